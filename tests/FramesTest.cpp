// Frames marked at scripted readings, and what Shutdown makes of them with
// the summary and the trace on: the frames file, the summary's frames block
// and the trace's frame tracks. Each test runs in a process of its own, so
// each starts with no frame marked.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "profiler/ProfilerC.h"
#include "profiler/output/OutputNames.h"
#include "profiler/timing/FrameMarks.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"

using nlohmann::json;

namespace {

const char* const kFramesName = profiler::detail::kFramesFileName;
const char* const kSummaryName = profiler::detail::kSummaryFileName;
const char* const kTraceName = profiler::detail::kTraceFileName;

void Mark(CProfiler& profiler, std::int64_t reading)
{
    scripted_counter::Queue({reading});
    profiler.MarkFrame();
}

void MarkNamed(CProfiler& profiler, const char* name, std::int64_t reading)
{
    scripted_counter::Queue({reading});
    profiler.MarkFrame(name);
}

// The readings are taken in turn: the other thread runs while this one waits.
void OnAnotherThread(void (*work)(CProfiler&), CProfiler& profiler)
{
    std::thread(work, std::ref(profiler)).join();
}

// The summary's frames block: from the line after the run's heading to the
// table's heading.
std::string FramesBlock(const std::string& summary)
{
    const std::vector<std::string> lines = TextLines(summary);
    std::string block;
    for (std::size_t i = 5; i < lines.size() && lines[i].rfind("Thread ", 0) != 0; ++i)
        block += lines[i] + "\n";
    return block;
}

// At 1000 ticks a second, readings are milliseconds. The default set's
// frames, [0, 16), [16, 64), [64, 74), [74, 90), [90, 106):
//   1: Update 4, Draw 10
//   2: Update 4, Spike 24 (a mark of Physics inside it), Draw 10, and Worker
//      8 on another thread, beside Spike
//   3: nothing, marked from another thread
//   4: Draw 8, and Load from 85 to 95, cut at the next frame's edge
//   5: the rest of Load, 5, and Draw 10
// Physics: [0, 30), [30, 106). Loading: marked once.
void TimeTheFrames(CProfiler& profiler)
{
    Mark(profiler, 0);
    MarkNamed(profiler, "Physics", 0);
    TimeCall(profiler, "Update", "Scene.cpp", false, 1, 2, 6);
    TimeCall(profiler, "Draw", "Scene.cpp", false, 1, 6, 16);
    Mark(profiler, 16);
    TimeCall(profiler, "Update", "Scene.cpp", false, 1, 16, 20);
    scripted_counter::Queue({20});
    profiler.Start("Spike", "Scene.cpp", "", false, 1);
    MarkNamed(profiler, "Physics", 30);
    OnAnotherThread([](CProfiler& worker) { TimeCall(worker, "Worker", "Jobs.cpp", false, 1, 32, 40); }, profiler);
    scripted_counter::Queue({44});
    profiler.Stop("Spike", "Scene.cpp");
    TimeCall(profiler, "Draw", "Scene.cpp", false, 1, 44, 54);
    OnAnotherThread([](CProfiler& presenter) { Mark(presenter, 64); }, profiler);
    MarkNamed(profiler, "Loading", 64);
    Mark(profiler, 74);
    TimeCall(profiler, "Draw", "Scene.cpp", false, 1, 76, 84);
    scripted_counter::Queue({85});
    profiler.Start("Load", "Assets.cpp", "", false, 1);
    Mark(profiler, 90);
    scripted_counter::Queue({95});
    profiler.Stop("Load", "Assets.cpp");
    TimeCall(profiler, "Draw", "Scene.cpp", false, 1, 96, 106);
    Mark(profiler, 106);
    MarkNamed(profiler, "Physics", 106);
}

class Frames : public ::testing::Test {
protected:
    CScratchFolder folder;
};

}  // namespace

TEST_F(Frames, TheFramesFileHasARowAFrameWithItsTopRegion)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteSummary(true);
    TimeTheFrames(profiler);
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    const std::string bytes = ReadFileBytes(kFramesName);
    EXPECT_EQ(bytes, WithCrLf(ExactGolden("frames_file.txt", WithoutCr(bytes))));
}

TEST_F(Frames, TheSummaryOpensWithEachSetsFramesAndItsSlowestFrames)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteSummary(true);
    TimeTheFrames(profiler);
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    const std::string block = FramesBlock(ReadFileBytes(kSummaryName));
    EXPECT_EQ(block, ExactGolden("frames_summary.txt", block));
}

TEST_F(Frames, EachSetIsATrackOfItsOwnAboveTheThreads)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteTrace(true);
    TimeTheFrames(profiler);
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    const json trace = json::parse(ReadFileBytes(kTraceName));
    std::map<std::uint64_t, std::string> trackNames;
    std::map<std::uint64_t, std::int64_t> sortIndices;
    std::map<std::string, std::vector<json>> frames;   // by track name
    for (const json& event : trace["traceEvents"]) {
        if (event["name"] == "thread_name")
            trackNames[event["tid"]] = event["args"]["name"];
        if (event["name"] == "thread_sort_index")
            sortIndices[event["tid"]] = event["args"]["sort_index"];
    }
    for (const json& event : trace["traceEvents"]) {
        if (event.value("cat", "") == "frame")
            frames[trackNames[event["tid"]]].push_back(event);
    }
    ASSERT_EQ(frames.size(), 2u) << "Loading, marked once, has a track and no frame";
    ASSERT_EQ(frames["Frames"].size(), 5u);
    ASSERT_EQ(frames["Physics"].size(), 2u);
    const json& second = frames["Frames"][1];
    EXPECT_EQ(second["name"], "Frame 2");
    EXPECT_EQ(second["ph"], "X");
    EXPECT_EQ(second["ts"], 16000);
    EXPECT_EQ(second["dur"], 48000);
    EXPECT_EQ(second["args"]["frame"], 2);
    EXPECT_EQ(second["args"]["over budget"], true);
    EXPECT_EQ(frames["Frames"][2]["args"]["over budget"], false);
    EXPECT_EQ(frames["Physics"][1]["name"], "Physics 2");
    EXPECT_EQ(frames["Physics"][1]["dur"], 76000);

    // Every track has a sort index; each set's is below every thread's.
    std::int64_t lowestThread = INT64_MAX;
    std::int64_t highestSet = INT64_MIN;
    for (const auto& [tid, name] : trackNames) {
        ASSERT_EQ(sortIndices.count(tid), 1u) << name;
        const bool set = name == "Frames" || name == "Physics" || name == "Loading";
        (set ? highestSet : lowestThread) =
            set ? std::max(highestSet, sortIndices[tid]) : std::min(lowestThread, sortIndices[tid]);
    }
    EXPECT_EQ(trackNames.size(), 5u) << "two threads and three sets";
    EXPECT_LT(highestSet, lowestThread);
}

TEST_F(Frames, ARunWithNoMarkWritesNoFramesFile)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    TimeCall(profiler, "Draw", "Scene.cpp", false, 1, 6, 16);
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_FALSE(FileExists(kFramesName));
    EXPECT_EQ(TextLines(ReadFileBytes(kSummaryName)).at(5).rfind("Thread ", 0), 0u) << "the table comes first";
    EXPECT_EQ(ReadFileBytes(kTraceName).find("thread_sort_index"), std::string::npos);
}

TEST_F(Frames, WithoutTheSummaryNoFramesFileIsWritten)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    Mark(profiler, 0);
    Mark(profiler, 10);
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_FALSE(FileExists(kFramesName));
}

// Past the memory budget a set keeps no more marks, and counts the frames
// they would have ended.
TEST_F(Frames, FramesPastTheMemoryBudgetAreCountedAsLost)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteSummary(true);
    profiler.SetMemoryBudget(0);
    for (std::int64_t reading = 0; reading <= 40; reading += 10)
        Mark(profiler, reading);
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_EQ(FramesBlock(ReadFileBytes(kSummaryName)),
              "Frame: no frame kept\n"
              "  lost: 4 frames past the memory budget, in no figure here\n"
              "\n");
    EXPECT_EQ(ReadFileBytes(kFramesName), "frame,start ticks,ticks,seconds,over budget,top region,top region self ticks\r\n");
}

// With frames kept, every lost mark ends a lost frame: a budget of one
// block of 64 marks keeps 63 frames, and the 6 marks past it end 6 more.
TEST_F(Frames, FramesLostAfterKeptOnesAreCountedEach)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteSummary(true);
    profiler.SetMemoryBudget(profiler::detail::FrameMarkBytes(64));
    for (std::int64_t reading = 0; reading < 700; reading += 10)
        Mark(profiler, reading);
    scripted_counter::Queue({1000});
    ASSERT_TRUE(profiler.Shutdown());
    const std::string block = FramesBlock(ReadFileBytes(kSummaryName));
    const std::vector<std::string> lines = TextLines(block);
    ASSERT_GE(lines.size(), 5u) << block;
    EXPECT_EQ(lines[0], "Frame: 63 frames, 100.0 frames a second");
    EXPECT_EQ(lines[3], "  lost: 6 frames past the memory budget, in no figure here") << block;
    EXPECT_EQ(TextLines(ReadFileBytes(kFramesName)).size(), 1u + 63u);
}

// The C functions mark the same sets; a null name is the default set, and
// the budget is the frame's.
// NaN and the infinities leave the budget as it was: once NaN became
// "over the budget of -922337203685 s".
TEST_F(Frames, ABudgetThatIsNoNumberLeavesTheBudgetAsItWas)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteSummary(true);
    profiler.SetFrameBudget(25.0);
    profiler.SetFrameBudget(std::nan(""));
    cprof_set_frame_budget(INFINITY);
    cprof_set_frame_budget(-INFINITY);
    for (const std::int64_t reading : {0, 20, 50})
        Mark(profiler, reading);
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_NE(FramesBlock(ReadFileBytes(kSummaryName)).find("  over the budget of 25.0 ms: 1 frame\n"),
              std::string::npos)
        << FramesBlock(ReadFileBytes(kSummaryName));
}

TEST_F(Frames, TheCFunctionsMarkTheSameSetsWithTheirBudget)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.WriteSummary(true);
    cprof_set_frame_budget(25.0);
    const std::int64_t readings[] = {0, 20, 50};
    for (std::int64_t reading : readings) {
        scripted_counter::Queue({reading});
        cprof_mark_frame();
    }
    scripted_counter::Queue({60});
    cprof_mark_frame_named(nullptr);
    scripted_counter::Queue({60});
    cprof_mark_frame_named("Audio");
    scripted_counter::Queue({120});
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_EQ(FramesBlock(ReadFileBytes(kSummaryName)),
              "Frame: 3 frames, 50.0 frames a second\n"
              "  frame time: median 20.0 ms, 95th 30.0 ms, 99th 30.0 ms, max 30.0 ms\n"
              "  over the budget of 25.0 ms: 1 frame\n"
              "  slowest:\n"
              "    frame 2  30.0 ms: no region\n"
              "    frame 1  20.0 ms: no region\n"
              "    frame 3  10.0 ms: no region\n"
              "\n"
              "Audio: no frame: marked once, and a frame lasts from one mark to the next\n"
              "\n");
}

// A mark reads the counter once: it costs less than a Start and a Stop.
TEST_F(Frames, AMarkReadsTheCounterOnce)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Frames Test");
    profiler.MarkFrame();
    const std::uint64_t before = scripted_counter::Reads();
    profiler.MarkFrame();
    profiler.MarkFrame("Physics");
    PROFILE_FRAME();
    PROFILE_FRAME_NAMED("Physics");
    EXPECT_EQ(scripted_counter::Reads() - before, 4u);
}
