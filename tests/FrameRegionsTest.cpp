// What ran in each frame, by self time: calls cut at the frames' edges,
// nested calls each with their own time, the threads' calls together, and
// each record's median over the frames; and the frames file and summary
// block made of it from a crafted run. Small runs held in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "profiler/output/OutputNames.h"
#include "profiler/output/FrameRegions.h"
#include "profiler/output/FramesFile.h"
#include "profiler/output/FramesSummary.h"
#include "profiler/output/LabelText.h"
#include "support/InFolderOfItsOwn.h"
#include "support/MemoryRun.h"
#include "support/ToldFailures.h"

namespace {

using profiler::detail::BreakDownFrames;
using profiler::detail::FrameBreakdown;
using profiler::detail::FrameRegionTime;
using profiler::detail::FrameSet;
using profiler::detail::RecordFacts;
using profiler::detail::ThreadFacts;

using memory_run::PerCall;

// Frames from marks at the readings given: frame i from marks[i] to marks[i + 1].
FrameSet Marks(std::vector<std::int64_t> marks)
{
    FrameSet set;
    set.name = "Frame";
    set.budgetTicks = 100;
    for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
        set.starts.push_back(marks[i]);
        set.ticks.push_back(marks[i + 1] - marks[i]);
    }
    return set;
}

memory_run::CMemoryRun TwoThreadRun(std::vector<memory_run::Record> records)
{
    memory_run::CMemoryRun oneThread = memory_run::OneThreadRun("Frames", 1000, {});
    std::vector<ThreadFacts> threads(2);
    threads[0].id = 11;
    threads[0].title = "11";
    threads[0].initThread = true;
    threads[1].id = 12;
    threads[1].title = "12";
    return memory_run::CMemoryRun(oneThread.Facts(), std::move(threads), std::move(records));
}

struct Region {
    std::size_t record;
    std::int64_t selfTicks;
    bool operator==(const Region& other) const { return record == other.record && selfTicks == other.selfTicks; }
};

void PrintTo(const Region& region, std::ostream* out)
{
    *out << "{" << region.record << ", " << region.selfTicks << "}";
}

std::vector<std::vector<Region>> FramesOf(const FrameBreakdown& breakdown)
{
    std::vector<std::vector<Region>> frames;
    for (std::size_t frame = 0; frame < breakdown.FrameCount(); ++frame) {
        frames.emplace_back();
        for (std::size_t at = 0; at < breakdown.KeptRegionCount(frame); ++at) {
            const FrameRegionTime region = breakdown.KeptRegion(frame, at);
            frames.back().push_back({region.record, region.selfTicks});
        }
        EXPECT_EQ(breakdown.RegionCount(frame), frames.back().size());
    }
    return frames;
}

// Walk order: Draw (0), Update (1), Spike (2) on the Init thread, Load (3)
// on the worker. Frames [0, 100), [100, 200), [200, 300), [300, 400).
memory_run::CMemoryRun FourFrameRun()
{
    std::vector<memory_run::Record> records;
    // Across the first edge: 50 in frame 0, 30 in frame 1.
    records.push_back(PerCall(0, "Draw", {{0, 80, 50}, {1, 40, 250}}));
    // Update holds Spike: its own time is what Spike leaves of it.
    records.push_back(PerCall(0, "Update", {{0, 60, 130}}));
    records.push_back(PerCall(0, "Spike", {{0, 20, 150}}));
    // The worker's call lies beside Draw's in frame 2.
    records.push_back(PerCall(1, "Load", {{0, 70, 210}}));
    return TwoThreadRun(std::move(records));
}

TEST(FrameRegions, CallsAreCutAtTheFramesEdgesAndNestedCallsKeepTheirOwnTime)
{
    const memory_run::CMemoryRun run = FourFrameRun();
    const FrameBreakdown breakdown = BreakDownFrames(run, Marks({0, 100, 200, 300, 400}));
    const std::vector<std::vector<Region>> expected = {
        {{0, 50}},
        {{1, 40}, {0, 30}, {2, 20}},
        {{3, 70}, {0, 40}},
        {},   // nothing ran in the last frame
    };
    EXPECT_EQ(FramesOf(breakdown), expected);
    // Nearest rank over 4 frames is the 2nd smallest: Draw 30 (of 0 30 40
    // 50), the others absent from 3 frames of 4.
    EXPECT_EQ(breakdown.medianSelfTicks, (std::vector<std::int64_t>{30, 0, 0, 0}));
}

TEST(FrameRegions, TimeBeforeTheFirstMarkAndAfterTheLastIsInNoFrame)
{
    const memory_run::CMemoryRun run = FourFrameRun();
    // One frame, [135, 235): Draw's first call ended before it, its second
    // starts after it; Update and Load are cut at its edges.
    const FrameBreakdown breakdown = BreakDownFrames(run, Marks({135, 235}));
    const std::vector<std::vector<Region>> expected = {{{1, 35}, {3, 25}, {2, 20}}};
    EXPECT_EQ(FramesOf(breakdown), expected);
    EXPECT_EQ(breakdown.medianSelfTicks, (std::vector<std::int64_t>{0, 35, 20, 25}));
}

TEST(FrameRegions, ASetOfNoFrameHasNoRegionAndEveryMedianIsZero)
{
    const memory_run::CMemoryRun run = FourFrameRun();
    const FrameBreakdown breakdown = BreakDownFrames(run, Marks({100}));
    EXPECT_EQ(breakdown.FrameCount(), 0u);
    EXPECT_EQ(breakdown.medianSelfTicks, (std::vector<std::int64_t>{0, 0, 0, 0}));
}

TEST(FrameRegions, AveragedRecordsAndCallsWithoutStartsAreLeftOut)
{
    std::vector<memory_run::Record> records;
    records.push_back(PerCall(0, "Averaged", {{0, 90, 0}}));
    records.back().facts.averaged = true;
    records.push_back(PerCall(0, "NoStarts", {{0, 90, 0}}));
    records.back().withStarts = false;
    records.push_back(PerCall(0, "Kept", {{0, 10, 20}}));
    const memory_run::CMemoryRun run = TwoThreadRun(std::move(records));
    const FrameBreakdown breakdown = BreakDownFrames(run, Marks({0, 100}));
    const std::vector<std::vector<Region>> expected = {{{2, 10}}};
    EXPECT_EQ(FramesOf(breakdown), expected);
}

TEST(FrameRegions, EqualSelfTimesGoInWalkOrderAndARecursiveCallCountsOnce)
{
    std::vector<memory_run::Record> records;
    records.push_back(PerCall(0, "First", {{0, 25, 0}}));
    // A recursion: the inner call of the same record takes its own time,
    // which the outer one does not count again.
    records.push_back(PerCall(0, "Recurse", {{0, 40, 25}, {1, 20, 35}}));
    records.push_back(PerCall(1, "Worker", {{0, 40, 0}}));
    const memory_run::CMemoryRun run = TwoThreadRun(std::move(records));
    const FrameBreakdown breakdown = BreakDownFrames(run, Marks({0, 100}));
    const std::vector<std::vector<Region>> expected = {{{1, 40}, {2, 40}, {0, 25}}};
    EXPECT_EQ(FramesOf(breakdown), expected);
}

TEST(FrameRegions, ACapturesCraftedFramesGiveDefinedFigures)
{
    const memory_run::CMemoryRun run = FourFrameRun();
    FrameSet set = Marks({200, 300});
    // A frame of negative ticks lasts nothing; frames out of order are
    // still found.
    set.starts.push_back(0);
    set.ticks.push_back(-5);
    set.starts.push_back(0);
    set.ticks.push_back(100);
    const FrameBreakdown breakdown = BreakDownFrames(run, set);
    const std::vector<std::vector<Region>> expected = {{{3, 70}, {0, 40}}, {}, {{0, 50}}};
    EXPECT_EQ(FramesOf(breakdown), expected);
}

// The breakdown packs a region's record in 16 bits and its ticks in 32: a
// record past 65,534 in walk order and a self time past 2^32 ticks keep
// their whole values.
TEST(FrameRegions, ARecordFarInWalkOrderAndALongSelfTimeKeepTheirValues)
{
    constexpr std::size_t kRecords = 70000;
    constexpr std::int64_t kLong = std::int64_t(5) << 32;
    std::vector<memory_run::Record> records;
    for (std::size_t i = 0; i + 1 < kRecords; ++i) {
        records.push_back(PerCall(0, "Idle", {}));
        records.back().facts.callCount = 0;
        records.back().facts.slots = 0;
    }
    records.push_back(PerCall(0, "Far", {{0, 10, 5}, {1, kLong, 200}}));
    const memory_run::CMemoryRun run = TwoThreadRun(std::move(records));
    const FrameBreakdown breakdown = BreakDownFrames(run, Marks({0, 100, 200, 200 + kLong}));
    const std::vector<std::vector<Region>> expected = {{{kRecords - 1, 10}}, {}, {{kRecords - 1, kLong}}};
    EXPECT_EQ(FramesOf(breakdown), expected);
}

// A frame's regions on both threads, more than it keeps, in a run of more
// calls than one window of frames reads: each frame keeps the five largest
// of all its regions, counts every one, and a call across a window's edge
// is cut there. Checked against each frame's regions sorted whole.
TEST(FrameRegions, AFramesRegionsOnSeveralThreadsAndWindowsKeepTheLargestOfAll)
{
    constexpr std::size_t kFrames = 80000;   // 8 calls a frame: 640,000 calls
    constexpr std::int64_t kFrameTicks = 100;
    const char* const names[] = {"A", "B", "C", "D", "E", "F", "G"};
    std::vector<memory_run::Record> records;
    std::vector<std::vector<Region>> expected(kFrames);
    for (std::size_t record = 0; record < 7; ++record) {
        const bool worker = record >= 4;   // A to D on one thread, E to G on the other
        std::vector<memory_run::KeptCall> calls;
        calls.reserve(kFrames);
        for (std::size_t frame = 0; frame < kFrames; ++frame) {
            // 1 to 10 ticks, one call after another from the frame's start
            // (the worker's from 30).
            std::int64_t start = static_cast<std::int64_t>(frame) * kFrameTicks + (worker ? 30 : 0);
            for (std::size_t before = worker ? 4 : 0; before < record; ++before)
                start += 1 + static_cast<std::int64_t>((frame * 7 + before * 3) % 10);
            const std::int64_t ticks = 1 + static_cast<std::int64_t>((frame * 7 + record * 3) % 10);
            calls.push_back({frame, ticks, start});
            expected[frame].push_back({record, ticks});
        }
        records.push_back(PerCall(worker ? 1 : 0, names[record], std::move(calls)));
    }
    // On the worker, from 70 in every frame to 20 in the next: 30 of a
    // frame's time at its end and 20 at its start.
    std::vector<memory_run::KeptCall> across;
    for (std::size_t frame = 0; frame + 1 < kFrames; ++frame)
        across.push_back({frame, 50, static_cast<std::int64_t>(frame) * kFrameTicks + 70});
    for (std::size_t frame = 0; frame < kFrames; ++frame)
        expected[frame].push_back({7, (frame + 1 < kFrames ? 30 : 0) + (frame > 0 ? 20 : 0)});
    records.push_back(PerCall(1, "Across", std::move(across)));
    std::vector<std::int64_t> marks;
    for (std::size_t frame = 0; frame <= kFrames; ++frame)
        marks.push_back(static_cast<std::int64_t>(frame) * kFrameTicks);
    const memory_run::CMemoryRun run = TwoThreadRun(std::move(records));
    const FrameBreakdown breakdown = BreakDownFrames(run, Marks(marks));
    ASSERT_EQ(breakdown.FrameCount(), kFrames);
    for (std::size_t frame = 0; frame < kFrames; ++frame) {
        std::vector<Region>& regions = expected[frame];
        std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
            return a.selfTicks != b.selfTicks ? a.selfTicks > b.selfTicks : a.record < b.record;
        });
        ASSERT_EQ(breakdown.RegionCount(frame), regions.size()) << "frame " << frame;
        regions.resize(5);
        std::vector<Region> kept;
        for (std::size_t at = 0; at < breakdown.KeptRegionCount(frame); ++at) {
            const FrameRegionTime region = breakdown.KeptRegion(frame, at);
            kept.push_back({region.record, region.selfTicks});
        }
        ASSERT_EQ(kept, regions) << "frame " << frame;
    }
}

class FramesFile : public CInFolderOfItsOwn {};

// Labels and set names a spreadsheet would misread keep their guards; a
// frame of a crafted capture whose region lies past the records has none.
TEST_F(FramesFile, LabelsAndSetNamesAreGuardedAsTheSummarysCsvGuardsThem)
{
    std::vector<memory_run::Record> records;
    records.push_back(PerCall(0, "=SUM(A1)", {{0, 30, 10}}));
    records.back().facts.location = "a, \"b\"";
    memory_run::CMemoryRun run = TwoThreadRun(std::move(records));
    FrameSet named = Marks({0, 50, 150});
    named.name = "+Physics, main";
    run.SetFrameSets({Marks({0, 100}), named});
    CToldFailures told;
    profiler::detail::WriteFramesFile(run, told, profiler::detail::kFramesFileName);
    EXPECT_TRUE(told.told.empty());
    EXPECT_EQ(Bytes("Code Profiler Frames.csv"),
              "set,frame,start ticks,ticks,seconds,over budget,top region,top region self ticks\r\n"
              "Frame,1,0,100,0.10000000,no,\"'=SUM(A1) (a, \"\"b\"\")\",30\r\n"
              "\"'+Physics, main\",1,0,50,0.05000000,no,\"'=SUM(A1) (a, \"\"b\"\")\",30\r\n"
              "\"'+Physics, main\",2,50,100,0.10000000,no,,\r\n");
}

TEST_F(FramesFile, ARunWithNoFrameSetWritesNoFileAndNoBlock)
{
    const memory_run::CMemoryRun run = FourFrameRun();
    CToldFailures told;
    profiler::detail::WriteFramesFile(run, told, profiler::detail::kFramesFileName);
    EXPECT_FALSE(std::filesystem::exists("Code Profiler Frames.csv"));
    EXPECT_EQ(profiler::detail::FramesSummaryText(run), "");
}

// A crafted capture's frames: frames of no time (whose rate is "-", once
// "inf"), a budget below zero, lost frames beside kept ones; every text is
// still defined.
TEST_F(FramesFile, ACraftedRunsFramesGiveDefinedTexts)
{
    memory_run::CMemoryRun run = FourFrameRun();
    FrameSet set = Marks({0, 0, 0});
    set.budgetTicks = -1;
    set.lostFrames = 3;
    run.SetFrameSets({set});
    EXPECT_EQ(profiler::detail::FramesSummaryText(run),
              "Frame: 2 frames, - frames a second\n"
              "  frame time: median 0 ns, 95th 0 ns, 99th 0 ns, max 0 ns\n"
              "  over the budget of -1.00 ms: 2 frames\n"
              "  lost: 3 frames past the memory budget, in no figure here\n"
              "  slowest:\n"
              "    frame 1  0 ns: no region\n"
              "    frame 2  0 ns: no region\n"
              "\n");
}

// A set's name in the block is escaped and cut as the table's labels are:
// a line break, a carriage return, a terminal's escape and bell, and a name
// of 100 KB, which once went out raw and whole.
TEST_F(FramesFile, ASetsNameIsEscapedAndCutAsLabelsAre)
{
    memory_run::CMemoryRun run = FourFrameRun();
    FrameSet set = Marks({0, 10, 20});
    set.name = "Step\nOne\rTwo\x1b[2J\a" + std::string(100000, 'x');
    run.SetFrameSets({set});
    const std::string text = profiler::detail::FramesSummaryText(run);
    const std::string firstLine = text.substr(0, text.find('\n'));
    EXPECT_EQ(firstLine, profiler::detail::SummaryLabelText(set.name) + ": 2 frames, 100.0 frames a second");
    EXPECT_EQ(firstLine.rfind("Step\\nOne\\rTwo\\x1b[2J\\x07xxx", 0), 0u) << firstLine;
    EXPECT_LT(firstLine.size(), 200u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

}  // namespace
