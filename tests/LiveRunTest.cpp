// The run the writers read over the live tables: each thread's call tree
// names records by their place in the walk, as the copies of the records do
// (ThreadProfiles, the oracle), whichever walk came before and however it
// ended.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "profiler/run/LiveRun.h"
#include "support/ProfilerSession.h"

namespace {

using profiler::detail::CallTree;
using profiler::detail::CallTreeNode;

// Counts the records it is handed; with a limit, ends the walk there.
class CCountingVisitor final : public profiler::detail::CRunVisitor {
public:
    explicit CCountingVisitor(std::size_t limit = SIZE_MAX) : limit(limit) {}
    bool Done() const override { return records >= limit; }
    void Thread(const profiler::detail::ThreadFacts&) override {}
    void Record(const profiler::detail::ThreadFacts&, const profiler::detail::RecordFacts&,
                const profiler::detail::CSampleSource&) override
    {
        ++records;
    }
    std::size_t records = 0;

private:
    std::size_t limit;
};

void Region(CProfiler& profiler, const char* function, const std::vector<const char*>& inside = {})
{
    profiler.Start(function, "L", "", false, 1);
    for (const char* nested : inside)
        Region(profiler, nested);
    profiler.Stop(function, "L");
}

// Nested, repeated and recursive regions on the Init thread and two others.
void TimeThreeThreads(CProfiler& profiler)
{
    Region(profiler, "Frame", {"Draw", "Draw"});
    std::thread([&] {
        Region(profiler, "A", {"B"});
        profiler.Start("B", "L", "", false, 1);
        Region(profiler, "C");
        profiler.Stop("B", "L");
        profiler.Start("A", "L", "", false, 1);
        Region(profiler, "A", {"C"});
        profiler.Stop("A", "L");
    }).join();
    std::thread([&] { Region(profiler, "X", {"Y", "Z"}); }).join();
}

// The trees as the copies of the records name them, records counted across
// the threads in walk order.
std::vector<CallTree> TreesOfTheCopies(const CProfiler& profiler)
{
    std::vector<CallTree> trees;
    std::size_t before = 0;
    const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
    for (std::size_t thread = 0; thread < threads.size(); ++thread) {
        if (!threads[thread].callTree.empty()) {
            CallTree tree;
            tree.thread = thread;
            tree.cutAtDepth = threads[thread].cutAtDepth;
            for (const CProfiler::CALL_NODE& node : threads[thread].callTree) {
                CallTreeNode copy;
                copy.record = before + node.profile;
                copy.parent = node.parent;
                copy.calls = node.calls;
                copy.totalTicks = node.totalTicks;
                copy.selfTicks = node.selfTicks;
                copy.depth = node.depth;
                tree.nodes.push_back(copy);
            }
            trees.push_back(tree);
        }
        before += threads[thread].profiles.size();
    }
    return trees;
}

void ExpectTrees(const std::vector<CallTree>& trees, const std::vector<CallTree>& expected)
{
    ASSERT_EQ(trees.size(), expected.size());
    for (std::size_t t = 0; t < trees.size(); ++t) {
        SCOPED_TRACE("tree " + std::to_string(t));
        EXPECT_EQ(trees[t].thread, expected[t].thread);
        EXPECT_EQ(trees[t].cutAtDepth, expected[t].cutAtDepth);
        ASSERT_EQ(trees[t].nodes.size(), expected[t].nodes.size());
        for (std::size_t i = 0; i < trees[t].nodes.size(); ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            const CallTreeNode& node = trees[t].nodes[i];
            const CallTreeNode& want = expected[t].nodes[i];
            EXPECT_EQ(node.record, want.record);
            EXPECT_EQ(node.parent, want.parent);
            EXPECT_EQ(node.calls, want.calls);
            EXPECT_EQ(node.totalTicks, want.totalTicks);
            EXPECT_EQ(node.selfTicks, want.selfTicks);
            EXPECT_EQ(node.depth, want.depth);
        }
    }
}

}  // namespace

// Shutdown's writers walk one after another: each walk's trees replace the
// last's, a walk that ends early keeps none (they are read whole when
// asked), and a run not yet walked reads them when asked.
TEST(LiveRun, EachThreadsTreeNamesTheWalksRecordsAfterAnyWalk)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(0, 1);
    TimeThreeThreads(profiler);
    const std::vector<CallTree> expected = TreesOfTheCopies(profiler);
    ASSERT_EQ(expected.size(), 3u);

    {
        const profiler::detail::CLiveRun unwalked(profiler::detail::RunFacts{});
        ExpectTrees(unwalked.CallTrees(), expected);
    }
    const profiler::detail::CLiveRun run(profiler::detail::RunFacts{});
    CCountingVisitor whole;
    run.Walk(whole);
    EXPECT_EQ(whole.records, 8u);
    ExpectTrees(run.CallTrees(), expected);
    CCountingVisitor ended(4);
    run.Walk(ended);
    EXPECT_EQ(ended.records, 4u);
    ExpectTrees(run.CallTrees(), expected);

    // More records and nodes on the Init thread shift every later thread's
    // records: the next walk's trees name them so.
    Region(profiler, "Frame", {"Late", "Draw"});
    const std::vector<CallTree> later = TreesOfTheCopies(profiler);
    run.Walk(whole);
    ExpectTrees(run.CallTrees(), later);
    EXPECT_EQ(later[1].nodes.front().record, 3u);   // the second thread's "A"
}
