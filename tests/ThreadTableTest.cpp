// A thread's table as it grows and as it is read: its list of records moves
// only at doubling sizes, so a new record costs the same at any size.

#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "profiler/timing/RecordWalk.h"
#include "profiler/timing/Registry.h"
#include "support/ThreadFigures.h"

using profiler::detail::CRegistry;

TEST(ThreadTable, TheListOfRecordsMovesOnlyWhenItsSizeDoubles)
{
    CProfiler& profiler = CProfiler::GetInstance();
    const void* at = nullptr;
    int moves = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string function = "Grow" + std::to_string(i);
        profiler.Start(function, "G()", "", false, 1);
        profiler.Stop(function, "G()");
        const void* now = CRegistry::ThisThread()->Records().data();
        moves += now != at;
        at = now;
    }
    EXPECT_EQ(CRegistry::ThisThread()->Records().size(), 20000u);
    EXPECT_LE(moves, 14);   // 4, 8, ... 32768: fourteen sizes
}

namespace {

// Whether another thread could take the table's lock just now.
bool LockIsFree(const profiler::detail::CThreadTable& table)
{
    bool free = false;
    std::thread([&] {
        std::mutex& lock = const_cast<profiler::detail::CThreadTable&>(table).lock;
        free = lock.try_lock();
        if (free)
            lock.unlock();
    }).join();
    return free;
}

// Checks, while it is told of a record and of its samples, that the table's
// owner could add a record or a block.
struct CLockCheckingVisitor {
    int records = 0;
    int heldInRecord = 0;
    int heldInSamples = 0;
    bool Done() const { return false; }
    void Thread(const profiler::detail::ThreadInWalk&) {}
    void Record(const profiler::detail::ThreadInWalk& thread, profiler::detail::CRecordRef record,
                const profiler::detail::RecordFigures& figures)
    {
        ++records;
        heldInRecord += !LockIsFree(thread.table);
        std::uint64_t visited = 0;
        record.ForEachSample(figures.slots, [&](std::uint64_t, std::int64_t, std::int64_t, bool) {
            if (visited++ % 3000 == 0)
                heldInSamples += !LockIsFree(thread.table);
        });
    }
};

}  // namespace

// The walk that Shutdown's writers take holds a table's lock only to copy,
// never while a writer works, so the owner's Start never waits for a writer.
TEST(ThreadTable, TheWalkHoldsNoLockWhileItsVisitorWorks)
{
    CProfiler& profiler = CProfiler::GetInstance();
    for (int i = 0; i < 10000; ++i) {
        profiler.Start("Many", "M()", "", false, 1);
        profiler.Stop("Many", "M()");
    }
    profiler.Start("Once", "O()", "", false, 1);
    profiler.Stop("Once", "O()");
    CLockCheckingVisitor visitor;
    profiler::detail::WalkRecords(visitor);
    EXPECT_GE(visitor.records, 2);
    EXPECT_EQ(visitor.heldInRecord, 0);
    EXPECT_EQ(visitor.heldInSamples, 0);
}

namespace {

// Calls nested depth deep, each record of one label pair per level, deeper
// than the stack of calls a table makes up front.
void TimeNested(CProfiler& profiler, int depth)
{
    const std::string function = "Level" + std::to_string(depth);
    profiler.Start(function, "Nest()", "", depth % 2 == 0, 3);
    if (depth > 0)
        TimeNested(profiler, depth - 1);
    profiler.Stop(function, "Nest()");
}

}  // namespace

// What a table gives back when its thread ends (and when it is told so
// early, as a fiber's end may): every figure stays as it was, and the table
// times on, deeper than before, should its thread time again.
TEST(ThreadTable, GivingBackKeepsEveryFigureAndTheTableTimesOn)
{
    CProfiler& profiler = CProfiler::GetInstance();
    std::string before;
    std::string after;
    std::string timedOn;
    std::size_t nodesTimedOn = 0;
    std::thread([&] {
        const DWORD id = GetCurrentThreadId();
        for (int round = 0; round < 4; ++round)
            TimeNested(profiler, 20);
        profiler.Start("Open", "Nest()", "", false, 1);   // left open over the give-back
        before = FiguresText(*ThreadOf(profiler.ThreadProfiles(), id));
        CRegistry::ThisThread()->CompactAsThreadEnds();
        after = FiguresText(*ThreadOf(profiler.ThreadProfiles(), id));
        profiler.Stop("Open", "Nest()");
        CRegistry::ThisThread()->CompactAsThreadEnds();
        TimeNested(profiler, 30);
        const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
        const CProfiler::THREAD_PROFILES* thread = ThreadOf(threads, id);
        timedOn = FiguresText(*thread);
        nodesTimedOn = thread->callTree.size();
        EXPECT_EQ(thread->profiles.size(), 32u);
        ASSERT_EQ(thread->profiles[1].function, "Level19");   // per call
        EXPECT_EQ(thread->profiles[1].callCount, 5u);
        EXPECT_EQ(thread->profiles[1].ticks.size(), 5u);
    }).join();
    EXPECT_EQ(after, before);
    EXPECT_NE(timedOn, before);
    EXPECT_EQ(nodesTimedOn, 21u + 1 + 31);   // the first nest, Open, the deeper nest
}

// A thread that ended gave back its owner's state at its end; what other
// threads read of it stays whole, and the profiler times on for the others.
TEST(ThreadTable, AnEndedThreadsFiguresStayWholeAndOthersTimeOn)
{
    CProfiler& profiler = CProfiler::GetInstance();
    DWORD id = 0;
    std::string atItsEnd;
    std::thread([&] {
        id = GetCurrentThreadId();
        for (int round = 0; round < 3; ++round)
            TimeNested(profiler, 12);
        profiler.Start("Never", "Closed()", "", false, 1);
        atItsEnd = FiguresText(*ThreadOf(profiler.ThreadProfiles(), id));
    }).join();
    const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
    const CProfiler::THREAD_PROFILES* ended = ThreadOf(threads, id);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(FiguresText(*ended), atItsEnd);
    EXPECT_EQ(ended->profiles.back().openCalls, 1u);
    std::thread([&] {
        TimeNested(profiler, 12);
        const std::vector<CProfiler::THREAD_PROFILES> others = profiler.ThreadProfiles();
        const CProfiler::THREAD_PROFILES* other = ThreadOf(others, GetCurrentThreadId());
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->callTree.size(), 13u);
    }).join();
    EXPECT_EQ(FiguresText(*ThreadOf(profiler.ThreadProfiles(), id)), atItsEnd);
}
