// Where the time goes: self time, covered time and the call tree of a
// thread, each case a run of Starts and Stops at scripted readings on a
// thread of its own, and the figures its copies then hold.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ProfilerSession.h"
#include "support/TimingSteps.h"

namespace {


// What one record must hold over all its calls. Covered time is the time with at least one call of
// the record open, so recursion counts once; self time leaves out what went to calls started
// inside. A call counts as accounted once it has stopped.
struct Figures {
    const char* function;
    std::int64_t covered;
    std::int64_t self;
    std::uint64_t accountedCalls;
};

// One expected place in the tree: a record as called from one chain of callers. Total and self are
// sums over the calls of that place only, so a record called from two parents has its time split
// between two nodes.
struct Node {
    const char* function;
    int parent;   // index in the expected preorder; -1 for a root
    std::uint32_t depth;
    std::uint64_t calls;
    std::int64_t total;
    std::int64_t self;
};

// One run of calls with both views of it. The self times of a record's nodes add up to the
// record's self time, unless the tree was cut.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Figures> records;   // in the order the thread made them
    std::vector<Node> tree;         // preorder
};

// Runs the steps on a new thread; returns its id.
DWORD RunOnThread(CProfiler& profiler, const std::vector<Step>& steps)
{
    // Written by the new thread and read only after the join, so it needs no lock.
    DWORD id = 0;
    std::thread thread([&] {
        id = GetCurrentThreadId();
        for (const Step& step : steps) {
            // Start and Stop each read the counter once, a Stop that closes nothing included, so
            // one queued reading per step keeps the script in time with the calls.
            scripted_counter::Queue({step.reading});
            if (step.start)
                profiler.Start(step.function, "L", "", step.averaged, step.sampleLimit);
            else
                profiler.Stop(step.function, "L");
        }
    });
    thread.join();
    return id;
}

// Copies the profiles of one thread, which may have ended already. An unknown id fails the test
// and gives an empty profile, so callers need no check of their own.
CProfiler::THREAD_PROFILES ThreadOf(CProfiler& profiler, DWORD id)
{
    for (CProfiler::THREAD_PROFILES& thread : profiler.ThreadProfiles()) {
        if (thread.threadId == id)
            return thread;
    }
    ADD_FAILURE() << "no records of thread " << id;
    return {};
}

// Compares by position, so both lists must be in the profiler's order: records as they were made,
// nodes in preorder.
void ExpectFigures(const CProfiler::THREAD_PROFILES& thread, const std::vector<Figures>& records,
                   const std::vector<Node>& tree)
{
    // Sizes are asserted before the loops because both lists are then indexed together.
    ASSERT_EQ(thread.profiles.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CProfiler::FUNCTION_PROFILE& profile = thread.profiles[i];
        SCOPED_TRACE(profile.function);
        EXPECT_EQ(profile.function, records[i].function);
        EXPECT_EQ(profile.coveredTicks, records[i].covered);
        EXPECT_EQ(profile.selfTicks, records[i].self);
        EXPECT_EQ(profile.accountedCalls, records[i].accountedCalls);
    }
    ASSERT_EQ(thread.callTree.size(), tree.size());
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const CProfiler::CALL_NODE& node = thread.callTree[i];
        SCOPED_TRACE("node " + std::to_string(i));
        // A node names its record by index into the same thread's profiles; asserted, as the next
        // line uses it to look up the name.
        ASSERT_LT(node.profile, thread.profiles.size());
        EXPECT_EQ(thread.profiles[node.profile].function, tree[i].function);
        // The tables write a root's parent as -1, the profiler as SIZE_MAX.
        EXPECT_EQ(node.parent, tree[i].parent < 0 ? SIZE_MAX : static_cast<std::size_t>(tree[i].parent));
        EXPECT_EQ(node.depth, tree[i].depth);
        EXPECT_EQ(node.calls, tree[i].calls);
        EXPECT_EQ(node.totalTicks, tree[i].total);
        EXPECT_EQ(node.selfTicks, tree[i].self);
    }
    // Zero says that no call was left out of the tree for its depth.
    EXPECT_EQ(thread.cutAtDepth, 0u);
}

// A call finds its node among its record's own nodes, not among its
// parent's children, which may be many: hundreds of roots here, and one
// record called in turn from each of several parents and as a root. The
// oracle is a map of every (record, caller) pair to its calls.
TEST(CallTree, ARecordCalledFromManyPlacesAmongManyRootsHasOneNodeUnderEach)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Call tree");
    scripted_counter::Reset(0, 1);
    // Keyed by function and caller, with an empty caller for a root.
    std::map<std::pair<std::string, std::string>, std::uint64_t> expected;
    DWORD id = 0;
    std::thread thread([&] {
        id = GetCurrentThreadId();
        // Makes one call and books it in the oracle under the caller given. The caller is only a
        // claim: the region of that name must be open around it, or none for "".
        const auto pair = [&](const std::string& function, const std::string& caller) {
            profiler.Start(function, "L", "", false, 1);
            profiler.Stop(function, "L");
            ++expected[{function, caller}];
        };
        // The first round makes the nodes, the next two must find them again: each root ends with
        // 3 calls, not with three nodes.
        for (int round = 0; round < 3; ++round) {
            for (int root = 0; root < 300; ++root)
                pair("Root" + std::to_string(root), "");
            for (int parent = 0; parent < 4; ++parent) {
                const std::string caller = "Parent" + std::to_string(parent);
                profiler.Start(caller, "L", "", false, 1);
                // Called while the parent is open, so it belongs under that parent; the same call
                // after the parent's Stop belongs to the roots. Shared thus gets 3 calls under
                // each of the four parents and 4 * 3 = 12 as a root.
                pair("Shared", caller);
                profiler.Stop(caller, "L");
                ++expected[{caller, ""}];
                pair("Shared", "");
            }
        }
    });
    thread.join();

    const CProfiler::THREAD_PROFILES profiles = ThreadOf(profiler, id);
    std::map<std::pair<std::string, std::string>, std::uint64_t> tree;
    for (const CProfiler::CALL_NODE& node : profiles.callTree) {
        const std::string caller =
            node.parent == SIZE_MAX ? "" : profiles.profiles[profiles.callTree[node.parent].profile].function;
        // emplace refuses a key it already holds. Without this check a second node for the same
        // pair would be dropped silently, and only a wrong count could give it away.
        const bool added = tree.emplace(std::make_pair(profiles.profiles[node.profile].function, caller), node.calls).second;
        EXPECT_TRUE(added) << "two nodes of " << profiles.profiles[node.profile].function << " under " << caller;
    }
    // Equal maps mean no node is missing or extra: 300 roots, 4 parents, Shared under each of them
    // and Shared as a root make 309.
    EXPECT_EQ(tree, expected);
}

}  // namespace

// The cases share one session but run on a new thread each, so each begins with no records and an
// empty tree, and its readings may start from 0 again.
TEST(CallTree, SelfTimeCoveredTimeAndTheTreeOfEachRunOfCalls)
{
    // In the overlap case P opens at 0, A at 5 and B at 10; A stops at 30, B at 45, P at 50. A
    // keeps only 5 to 10, which is 5; B keeps 10 to 45, which is 35; P keeps 0 to 5 and 45 to 50,
    // which is 10. Together that is the 50 of P: no tick is counted twice or lost. B stays under A
    // in the tree, as A was the innermost open call when B started.
    const Case cases[] = {
        {"nesting three deep: each level's self time is its time less the level inside it",
         {S("A", 0), S("B", 10), S("C", 20), E("C", 50), E("B", 70), E("A", 100)},
         {{"A", 100, 40, 1}, {"B", 60, 30, 1}, {"C", 30, 30, 1}},
         {{"A", -1, 0, 1, 100, 40}, {"B", 0, 1, 1, 60, 30}, {"C", 1, 2, 1, 30, 30}}},
        {"recursion: the record covers the outer call once, each level is a node of its own",
         {S("R", 0), S("R", 10), S("R", 20), E("R", 25), E("R", 40), E("R", 100)},
         {{"R", 100, 100, 3}},
         {{"R", -1, 0, 1, 100, 70}, {"R", 0, 1, 1, 30, 25}, {"R", 1, 2, 1, 5, 5}}},
        {"recursion through another region",
         {S("R", 0), S("Q", 10), S("R", 20), E("R", 30), E("Q", 60), E("R", 100)},
         {{"R", 100, 60, 2}, {"Q", 50, 40, 1}},
         {{"R", -1, 0, 1, 100, 50}, {"Q", 0, 1, 1, 50, 40}, {"R", 1, 2, 1, 10, 10}}},
        {"a region called from two callers: one node under each, one record with the sum",
         {S("F", 0), S("D", 10), E("D", 30), E("F", 40), S("G", 50), S("D", 60), E("D", 65), S("D", 70), E("D", 75),
          E("G", 100)},
         {{"F", 40, 20, 1}, {"D", 30, 30, 3}, {"G", 50, 40, 1}},
         {{"F", -1, 0, 1, 40, 20}, {"D", 0, 1, 1, 20, 20}, {"G", -1, 0, 1, 50, 40}, {"D", 2, 1, 2, 10, 10}}},
        {"overlapping regions: A keeps the time until B started, B the rest, their caller what is left",
         {S("P", 0), S("A", 5), S("B", 10), E("A", 30), E("B", 45), E("P", 50)},
         {{"P", 50, 10, 1}, {"A", 25, 5, 1}, {"B", 35, 35, 1}},
         {{"P", -1, 0, 1, 50, 10}, {"A", 0, 1, 1, 25, 5}, {"B", 1, 2, 1, 35, 35}}},
        {"three regions closed in the order they opened",
         {S("A", 0), S("B", 10), S("C", 20), E("A", 30), E("B", 40), E("C", 50)},
         {{"A", 30, 10, 1}, {"B", 30, 10, 1}, {"C", 30, 30, 1}},
         {{"A", -1, 0, 1, 30, 10}, {"B", 0, 1, 1, 30, 10}, {"C", 1, 2, 1, 30, 30}}},
        {"a region opened inside an overlapped one counts in the caller after the overlap",
         {S("P", 0), S("A", 10), S("B", 20), E("A", 30), S("C", 40), E("C", 45), E("B", 60), E("P", 100)},
         {{"P", 100, 50, 1}, {"A", 20, 10, 1}, {"B", 40, 35, 1}, {"C", 5, 5, 1}},
         {{"P", -1, 0, 1, 100, 50}, {"A", 0, 1, 1, 20, 10}, {"B", 1, 2, 1, 40, 35}, {"C", 2, 3, 1, 5, 5}}},
        {"a region called again inside one that outlived its first call covers that time too",
         {S("A", 0), S("B", 10), E("A", 20), S("A", 30), E("A", 40), E("B", 50)},
         {{"A", 30, 20, 2}, {"B", 40, 30, 1}},
         {{"A", -1, 0, 1, 20, 10}, {"B", 0, 1, 1, 40, 30}, {"A", 1, 2, 1, 10, 10}}},
        {"a Stop with no open call changes nothing",
         {E("Z", 3), S("A", 10), E("A", 12), E("A", 15), S("C", 50), E("A", 55), E("C", 60)},
         {{"A", 2, 2, 1}, {"C", 10, 10, 1}},
         {{"A", -1, 0, 1, 2, 2}, {"C", -1, 0, 1, 10, 10}}},
        {"averaged records take part, every call, past the window too",
         {S("F", 0), A("X", 10, 2), E("X", 20), A("X", 30, 2), E("X", 35), A("X", 40, 2), E("X", 60), E("F", 100)},
         {{"F", 100, 65, 1}, {"X", 35, 35, 3}},
         {{"F", -1, 0, 1, 100, 65}, {"X", 0, 1, 3, 35, 35}}},
        {"an averaged region around per-call ones, and recursing",
         {A("X", 0, 100), S("D", 10), E("D", 20), A("X", 30, 100), E("X", 40), E("X", 50)},
         {{"X", 50, 40, 2}, {"D", 10, 10, 1}},
         {{"X", -1, 0, 1, 50, 30}, {"D", 0, 1, 1, 10, 10}, {"X", 0, 1, 1, 10, 10}}},
        {"a call still open adds nothing yet",
         {S("A", 0), S("B", 10), E("B", 15)},
         {{"A", 0, 0, 0}, {"B", 5, 5, 1}},
         {{"A", -1, 0, 0, 0, 0}, {"B", 0, 1, 1, 5, 5}}},
    };

    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Call tree");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The figures are read after the thread has ended, so they also show that its records
        // outlive it.
        const DWORD thread = RunOnThread(profiler, c.steps);
        ExpectFigures(ThreadOf(profiler, thread), c.records, c.tree);
    }
}

// Each thread keeps its own tree and figures, for the same labels too.
TEST(CallTree, EachThreadHasATreeOfItsOwn)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Call tree");
    // The two threads use the same labels in opposite order: a shared record or tree would show as
    // a wrong order or as summed times.
    const DWORD first = RunOnThread(profiler, {S("A", 0), S("B", 10), E("B", 20), E("A", 30)});
    const DWORD second = RunOnThread(profiler, {S("B", 100), S("A", 105), E("A", 109), E("B", 120), S("B", 130),
                                                E("B", 131)});
    // The Init thread's records and tree, beside the others.
    scripted_counter::Queue({200, 260});
    profiler.Start("A", "L", "", false, 1);
    profiler.Stop("A", "L");

    ExpectFigures(ThreadOf(profiler, first), {{"A", 30, 20, 1}, {"B", 10, 10, 1}},
                  {{"A", -1, 0, 1, 30, 20}, {"B", 0, 1, 1, 10, 10}});
    // B runs from 100 to 120 and from 130 to 131, so 21 in total; A took 4 of it, which leaves 17.
    // Both calls of B are roots and share one node.
    ExpectFigures(ThreadOf(profiler, second), {{"B", 21, 17, 2}, {"A", 4, 4, 1}},
                  {{"B", -1, 0, 2, 21, 17}, {"A", 0, 1, 1, 4, 4}});
    ExpectFigures(ThreadOf(profiler, GetCurrentThreadId()), {{"A", 60, 60, 1}}, {{"A", -1, 0, 1, 60, 60}});
    const std::vector<CProfiler::FUNCTION_PROFILE> own = profiler.Profiles();
    // Profiles gives the records of this thread alone: one, although the other two threads hold
    // records of their own.
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].selfTicks, 60);
}

// Past the depth cap calls take no node: the tree says where it was cut,
// and the records still hold every call.
TEST(CallTree, DeepRecursionIsCutInTheTreeAndWholeInTheRecord)
{
    // More than the 64 levels the tree holds, so the last six calls get no node.
    constexpr int kLevels = 70;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Call tree");
    std::vector<Step> steps;
    for (int level = 0; level < kLevels; ++level)
        steps.push_back(S("R", level));
    // Stops go from the innermost level out: level 69 at 71, level 0 at 140. One tick passes
    // between neighbouring steps, except for the two between the last Start and the first Stop.
    for (int level = kLevels - 1; level >= 0; --level)
        steps.push_back(E("R", 2 * kLevels - level));
    const CProfiler::THREAD_PROFILES thread = ThreadOf(profiler, RunOnThread(profiler, steps));

    ASSERT_EQ(thread.profiles.size(), 1u);
    // The outermost call spans 0 to 140 and covers all the others. The self time is 140 as well,
    // as each of the 70 levels has 2 ticks of its own.
    EXPECT_EQ(thread.profiles[0].coveredTicks, 2 * kLevels);
    EXPECT_EQ(thread.profiles[0].selfTicks, 2 * kLevels);
    EXPECT_EQ(thread.profiles[0].accountedCalls, static_cast<std::uint64_t>(kLevels));
    // Names the first depth without a node; the kept ones are 0 to 63.
    EXPECT_EQ(thread.cutAtDepth, 64u);
    ASSERT_EQ(thread.callTree.size(), 64u);
    for (std::size_t depth = 0; depth < 64; ++depth) {
        const CProfiler::CALL_NODE& node = thread.callTree[depth];
        SCOPED_TRACE("depth " + std::to_string(depth));
        EXPECT_EQ(node.depth, depth);
        // Each level has a single child, so in preorder a node's parent is the entry just before
        // it.
        EXPECT_EQ(node.parent, depth == 0 ? SIZE_MAX : depth - 1);
        EXPECT_EQ(node.calls, 1u);
        // Level k runs from k to 2 * kLevels - k.
        EXPECT_EQ(node.totalTicks, 2 * (kLevels - static_cast<std::int64_t>(depth)));
        // Its own time; the deepest node's total holds the calls cut below it.
        EXPECT_EQ(node.selfTicks, 2);
    }
}
