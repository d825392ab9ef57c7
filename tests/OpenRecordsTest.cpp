// The records with calls still open, as Shutdown names them: where their
// time went and how many calls are under them, read from the call tree of
// a run held in memory. The profiler's own run is read by the debugger
// output's test.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "profiler/output/OpenRecords.h"
#include "support/MemoryRun.h"

namespace {

using profiler::detail::CallTree;
using profiler::detail::CallTreeNode;

// Builds small one-thread runs by hand, passes them through FindOpenRecords and OpenRecordText,
// and compares the resulting sentences with the expected ones. Region makes a record, Node makes a
// place in the call tree, and TextsOf joins them into a run. Records and nodes are tied by
// position alone: a node gives its record as an index into the record list and its parent as an
// index into the node list, so reordering either list changes what a case means.
constexpr std::size_t kTop = CallTreeNode::kNoParent;

// A record of thread 0 located at "L", with its closed and open calls.
memory_run::Record Region(const char* function, std::uint64_t calls, std::uint64_t open)
{
    memory_run::Record record;
    record.facts.function = function;
    record.facts.location = "L";
    // Closed and open calls are counted apart: a record with 0 and 1 has been started once and
    // never stopped.
    record.facts.callCount = calls;
    record.facts.openCalls = open;
    return record;
}

CallTreeNode Node(std::size_t record, std::size_t parent, std::uint32_t depth, std::uint64_t calls)
{
    // The calls here are the closed ones, so a node reached only by open calls has 0. Node(2, 1,
    // 2, 4) is record 2 under node 1, at depth 2, with 4 closed calls.
    CallTreeNode node;
    node.record = record;
    node.parent = parent;
    node.depth = depth;
    node.calls = calls;
    return node;
}

std::vector<std::string> TextsOf(std::vector<memory_run::Record> records, std::vector<CallTreeNode> nodes)
{
    // Needed only for its run facts; the thread, the records and the trees are supplied below.
    memory_run::CMemoryRun oneThread = memory_run::OneThreadRun("Open", 100, {});
    std::vector<profiler::detail::ThreadFacts> threads(1);
    threads[0].id = 11;
    threads[0].title = "Main (11)";
    threads[0].initThread = true;
    std::vector<CallTree> trees;
    // An empty node list gives a run with no tree at all, not a tree without nodes.
    if (!nodes.empty()) {
        CallTree tree;
        tree.nodes = std::move(nodes);
        trees.push_back(std::move(tree));
    }
    const memory_run::CMemoryRun run(oneThread.Facts(), std::move(threads), std::move(records), std::move(trees));
    std::vector<std::string> texts;
    // The texts keep the order in which the records are found, and the comparison depends on it.
    for (const profiler::detail::OpenRecord& open : profiler::detail::FindOpenRecords(run))
        texts.push_back(profiler::detail::OpenRecordText(open));
    return texts;
}

// Fits only a record "A" at "L" on the thread titled "Main (11)" in TextsOf; a change to either
// place must be made in both.
const std::string kHead = "\"A\" (L) on Main (11): ";
const std::string kTail = "; stop every region on every way out";

}  // namespace

TEST(OpenRecords, EachRecordLeftOpenIsNamedWithWhereItsTimeWent)
{
    // In the second case A's node is at depth 1, and the two nodes after it, at depth 2, have 1
    // and 5 calls: the 6 calls under it. In the last case B's 4 calls count, but D's node is back
    // at depth 1, so its 7 do not. Nodes must therefore be listed depth first, a caller ahead of
    // what ran inside it.
    const struct Case {
        const char* name;
        std::vector<memory_run::Record> records;
        // The caller is named when A's open calls sit on one node with no closed calls. With nodes
        // under both P and Q, or 3 closed calls on the same node as the open one, the text speaks
        // only of "the region it was started in".
        std::vector<CallTreeNode> nodes;
        // One text for each record with open calls, however many it has; empty where all calls are
        // closed.
        std::vector<std::string> texts;
    } cases[] = {
        {"no call open: nothing to name",
         {Region("P", 1, 0), Region("A", 2, 0)},
         {Node(0, kTop, 0, 1), Node(1, 0, 1, 2)},
         {}},
        {"under a closed caller, with a call and an averaged window inside it",
         {Region("P", 1, 0), Region("A", 0, 1), Region("B", 1, 0), Region("C", 5, 0)},
         {Node(0, kTop, 0, 1), Node(1, 0, 1, 0), Node(2, 1, 2, 1), Node(3, 1, 2, 5)},
         {kHead + "1 call still open at Shutdown, in no figure; its time counts as the self time of \"P\" (L), "
                  "which it was started in, and the 6 calls started inside it are under it in the call tree" + kTail}},
        {"at the top, two calls open, one call inside",
         {Region("A", 0, 2), Region("B", 1, 0)},
         {Node(0, kTop, 0, 0), Node(1, 0, 1, 1)},
         {kHead + "2 calls still open at Shutdown, in no figure; its time is in no region's self time, and the 1 "
                  "call started inside it is under it in the call tree" + kTail}},
        {"inside a caller that is open too: both named, the inner one's time in no self time",
         {Region("W", 0, 1), Region("A", 0, 1)},
         {Node(0, kTop, 0, 0), Node(1, 0, 1, 0)},
         {"\"W\" (L) on Main (11): 1 call still open at Shutdown, in no figure; its time is in no region's self "
          "time" + kTail,
          kHead + "1 call still open at Shutdown, in no figure; its time is in no region's self time, as \"W\" (L), "
                  "which it was started in, is open too" + kTail}},
        {"open calls under two callers: the caller is not named",
         {Region("P", 1, 0), Region("Q", 1, 0), Region("A", 0, 2)},
         {Node(0, kTop, 0, 1), Node(2, 0, 1, 0), Node(1, kTop, 0, 1), Node(2, 2, 1, 0)},
         {kHead + "2 calls still open at Shutdown, in no figure; its time counts as the self time of the region it "
                  "was started in" + kTail}},
        {"its open call shares a node with closed calls, or the run has no tree: the caller is not named",
         {Region("P", 1, 0), Region("A", 3, 1)},
         {Node(0, kTop, 0, 1), Node(1, 0, 1, 3)},
         {kHead + "1 call still open at Shutdown, in no figure; its time counts as the self time of the region it "
                  "was started in" + kTail}},
        {"the calls under it end at the next node as shallow as it",
         {Region("P", 1, 0), Region("A", 0, 1), Region("B", 4, 0), Region("D", 7, 0)},
         {Node(0, kTop, 0, 1), Node(1, 0, 1, 0), Node(2, 1, 2, 4), Node(3, 0, 1, 7)},
         {kHead + "1 call still open at Shutdown, in no figure; its time counts as the self time of \"P\" (L), "
                  "which it was started in, and the 4 calls started inside it are under it in the call tree" +
          kTail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TextsOf takes both lists by value, so what it moves from are copies and the case stays
        // whole.
        EXPECT_EQ(TextsOf(c.records, c.nodes), c.texts);
    }
    // Without a tree neither a caller nor calls inside can be found, so the general wording stands
    // and the part about calls under it is left out.
    EXPECT_EQ(TextsOf({Region("A", 0, 1)}, {}),
              std::vector<std::string>{kHead + "1 call still open at Shutdown, in no figure; its time counts as the "
                                               "self time of the region it was started in" + kTail});
}
