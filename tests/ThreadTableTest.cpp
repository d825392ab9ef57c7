// A thread's table as it grows and as it is read: its list of records moves
// only at doubling sizes, so a new record costs the same at any size.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

#include "profiler/Profiler.h"
#include "profiler/timing/RecordWalk.h"
#include "profiler/timing/Registry.h"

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
    void Record(const profiler::detail::ThreadInWalk& thread, const profiler::detail::CRecord& record,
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
