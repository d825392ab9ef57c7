// The snapshot's moment at known readings (the scripted counter): a call
// that ended after it, or was open as the walk came to it and closed later,
// counts as open in every reading of the snapshot, however late; a thread
// that ended after the moment is read the same way.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "profiler/run/RunSnapshot.h"
#include "profiler/timing/ThreadTable.h"
#include "support/ProfilerSession.h"

namespace {

using profiler::detail::CRunSnapshot;
using profiler::detail::RunFacts;

// What a walk of the snapshot hands over of the record of that function.
struct Read {
    std::uint64_t calls = 0;
    std::uint64_t open = 0;
    std::vector<std::int64_t> ticks;
    bool operator==(const Read& other) const
    {
        return calls == other.calls && open == other.open && ticks == other.ticks;
    }
};

void PrintTo(const Read& read, std::ostream* out)
{
    *out << "{calls " << read.calls << ", open " << read.open << ", " << ::testing::PrintToString(read.ticks) << "}";
}

Read ReadOf(const CRunSnapshot& snapshot, const char* function)
{
    struct CVisitor final : profiler::detail::CRunVisitor {
        const char* function;
        Read read;
        void Thread(const profiler::detail::ThreadFacts&) override {}
        void Record(const profiler::detail::ThreadFacts&, const profiler::detail::RecordFacts& record,
                    const profiler::detail::CSampleSource& samples) override
        {
            if (record.function != function)
                return;
            read.calls = record.callCount;
            read.open = record.openCalls;
            samples.ForEach([this](const profiler::detail::SampleSpan& span) {
                read.ticks.insert(read.ticks.end(), span.ticks, span.ticks + span.count);
            });
        }
    } visitor;
    visitor.function = function;
    snapshot.Walk(visitor);
    return visitor.read;
}

RunFacts At(std::int64_t moment)
{
    RunFacts facts;
    facts.frequency = 1000;
    facts.endTicks = moment;
    return facts;
}

TEST(SnapshotMoment, ACallEndingAfterTheMomentIsOpenInEveryReading)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    profiler.WriteTrace(true);   // calls keep their starts
    std::atomic<int> step{0};
    std::thread worker([&] {
        TimeCall(profiler, "Work", "W()", false, 1, 100, 140);
        TimeCall(profiler, "Work", "W()", false, 1, 150, 200);
        scripted_counter::Queue({210});
        profiler.Start("Work", "W()", "", false, 1);
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        scripted_counter::Queue({300});
        profiler.Stop("Work", "W()");
        step = 3;
        while (step != 4)
            std::this_thread::yield();
    });
    while (step != 1)
        std::this_thread::yield();

    // At 170: the call of 150 to 200 ended after the moment, the one of 210 is open.
    const std::unique_ptr<CRunSnapshot> snapshot = profiler::detail::TakeRunSnapshot(At(170));
    const Read expected{1, 2, {40}};
    EXPECT_EQ(ReadOf(*snapshot, "Work"), expected);
    // The open call closes at 300, after the walk: the snapshot reads as before.
    step = 2;
    while (step != 3)
        std::this_thread::yield();
    EXPECT_EQ(ReadOf(*snapshot, "Work"), expected);
    // A snapshot of every ended call, now, holds all three.
    EXPECT_EQ(ReadOf(*profiler::detail::TakeRunSnapshot(At(INT64_MAX)), "Work"), (Read{3, 0, {40, 50, 90}}));
    step = 4;
    worker.join();
}

TEST(SnapshotMoment, AThreadThatEndedAfterTheMomentIsReadAsTheLiveOnesAre)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    profiler.WriteTrace(true);
    std::thread([&] {
        TimeCall(profiler, "Load", "L()", false, 1, 100, 140);
        TimeCall(profiler, "Load", "L()", false, 1, 150, 200);
    }).join();
    const std::uint64_t compactions = profiler::detail::CThreadTable::CompactionsSoFar();
    ASSERT_GT(compactions, 0u);
    // Compacted after the moment of 170: its call that ended at 200 is open.
    EXPECT_EQ(ReadOf(*profiler::detail::TakeRunSnapshotAt(At(170), nullptr, compactions - 1), "Load"),
              (Read{1, 1, {40}}));
    // Compacted by the moment: every call had ended by it, as read.
    EXPECT_EQ(ReadOf(*profiler::detail::TakeRunSnapshotAt(At(INT64_MAX), nullptr, compactions), "Load"),
              (Read{2, 0, {40, 50}}));
}

}  // namespace
