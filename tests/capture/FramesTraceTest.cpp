// The trace's frame tracks: within the trace's budget beside the records,
// the longest frames kept and the others counted, every frame with --all,
// and each frame's end the very number the next one starts at.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SyntheticRuns.h"
#include "profiler/output/TraceFile.h"
#include "profiler/output/TracePlan.h"
#include "support/ToldFailures.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

using profiler::detail::FrameSet;

// One set of frames back to back from startTicks, each of the ticks given.
FrameSet FramesOf(const std::string& name, const std::vector<std::int64_t>& ticks, std::int64_t startTicks = 0)
{
    FrameSet set;
    set.name = name;
    set.budgetTicks = 166667;
    std::int64_t at = startTicks;
    for (const std::int64_t frame : ticks) {
        set.starts.push_back(at);
        set.ticks.push_back(frame);
        at += frame;
    }
    return set;
}

// Frames of 15 to 17 ms at 10 MHz, a few of them far longer.
std::vector<std::int64_t> GameFrameTicks(std::size_t frames)
{
    std::mt19937_64 random(34);
    std::uniform_int_distribution<std::int64_t> ordinary(150000, 170000);
    std::vector<std::int64_t> ticks(frames);
    for (std::size_t i = 0; i < frames; ++i)
        ticks[i] = i % 1000 == 7 ? 900000 + static_cast<std::int64_t>(i % 13) : ordinary(random);
    return ticks;
}

// A run of a few records with frames of one or two sets.
synthetic::CCapturedRun FramesRun(std::vector<FrameSet> sets, std::int64_t frequency = 10000000)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun(frequency);
    synthetic::AddThread(run, "Main", 4242);
    synthetic::AddPerCall(run, "Draw", "Scene()", {30000, 40000, 50000}, {100, 200000, 400000});
    run.frameSets = std::move(sets);
    return run;
}

// The trace's frame events by track, in their order, and each track's counts.
struct FrameTracks {
    std::uintmax_t bytes = 0;
    std::map<std::string, std::vector<nlohmann::json>> frames;
    std::map<std::string, nlohmann::json> counts;
};

FrameTracks ReadFrameTracks(const std::filesystem::path& path)
{
    FrameTracks tracks;
    tracks.bytes = std::filesystem::file_size(path);
    std::ifstream file(path, std::ios::binary);
    const nlohmann::json trace = nlohmann::json::parse(file);
    std::map<std::uint64_t, std::string> names;
    for (const nlohmann::json& event : trace.at("traceEvents")) {
        if (event.at("name") == "thread_name")
            names[event.at("tid")] = event.at("args").at("name");
    }
    for (const nlohmann::json& event : trace.at("traceEvents")) {
        if (event.value("cat", "") == "frame")
            tracks.frames[names.at(event.at("tid"))].push_back(event);
        if (event.at("name") == "frames")
            tracks.counts[event.at("args").at("name")] = event.at("args");
    }
    return tracks;
}

class FramesTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 (std::string("code-profiler-frames-trace-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                  std::to_string(std::random_device{}()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Path(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

// Ten million frames once wrote 1.4 GB with a budget of 5 MB.
TEST_F(FramesTrace, TenMillionFramesKeepToTheBudgetWithTheLongestKept)
{
    constexpr std::size_t kFrames = 10000000;
    const synthetic::CCapturedRun run = FramesRun({FramesOf("Frame", GameFrameTicks(kFrames))});
    CToldFailures teller;
    profiler::detail::WriteTraceFile(run, teller, Path("trace.json").c_str());
    ASSERT_TRUE(teller.told.empty());
    const FrameTracks tracks = ReadFrameTracks(Path("trace.json"));
    EXPECT_LE(tracks.bytes, profiler::detail::kDefaultTraceBudget);

    const std::vector<nlohmann::json>& kept = tracks.frames.at("Frames");
    ASSERT_GT(kept.size(), 10000u) << "most of the budget goes to the frames";
    const nlohmann::json& counts = tracks.counts.at("Frames");
    EXPECT_EQ(counts.at("frames"), kFrames);
    EXPECT_EQ(counts.at("in trace"), kept.size());
    EXPECT_EQ(counts.at("left out for the budget"), kFrames - kept.size());
    // The record keeps every call.
    const profiler::detail::TracePlan plan = profiler::detail::PlanTrace(run);
    EXPECT_EQ(plan.records.at(0).inTrace, 3u);

    // The kept frames are the longest: none shorter than the kept-th longest,
    // in frame order.
    std::vector<std::int64_t> ticks = run.frameSets[0].ticks;
    std::nth_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(kept.size() - 1), ticks.end(),
                     std::greater<std::int64_t>());
    std::uint64_t previous = 0;
    for (const nlohmann::json& frame : kept) {
        const std::uint64_t number = frame.at("args").at("frame");
        ASSERT_GT(number, previous);
        previous = number;
        ASSERT_GE(run.frameSets[0].ticks[number - 1], ticks[kept.size() - 1]) << "frame " << number;
    }
}

// Two sets and a record share the budget; the summary's closing lines name
// the set whose frames the trace left out; --all gives every frame.
TEST_F(FramesTrace, TheSummaryCountsTheFramesLeftOutAndTraceAllGivesEveryOne)
{
    constexpr std::size_t kFrames = 200000;
    synthetic::CCapturedRun run =
        FramesRun({FramesOf("Frame", GameFrameTicks(kFrames)), FramesOf("Physics", {50000, 60000, 70000})});
    run.facts.traceBudget = 1000000;
    std::ofstream(Path("run.cpcap"), std::ios::binary) << synthetic::CaptureBytes(run);

    std::string out;
    std::string errors;
    ASSERT_EQ(code_profiler::RunCommand({"trace", Path("run.cpcap"), "-o", Path("trace.json")}, out, errors), 0)
        << errors;
    const FrameTracks budgeted = ReadFrameTracks(Path("trace.json"));
    EXPECT_LE(budgeted.bytes, 1000000u);
    EXPECT_EQ(budgeted.frames.at("Physics").size(), 3u);
    const std::uint64_t kept = budgeted.frames.at("Frames").size();
    ASSERT_LT(kept, kFrames);

    ASSERT_EQ(code_profiler::RunCommand({"summary", Path("run.cpcap"), "-o", Path("summary.txt")}, out, errors), 0)
        << errors;
    std::ifstream file(Path("summary.txt"), std::ios::binary);
    const std::string summary((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string told = "\r\nThe trace keeps to 1000000 bytes: of these frame sets it holds the longest frames "
                             "and leaves out the others\r\n  Frame: " +
                             std::to_string(kFrames - kept) + " of " + std::to_string(kFrames) +
                             " frames left out\r\n";
    ASSERT_GE(summary.size(), told.size());
    EXPECT_EQ(summary.substr(summary.size() - told.size()), told) << summary;

    ASSERT_EQ(code_profiler::RunCommand({"trace", Path("run.cpcap"), "--all", "-o", Path("all.json")}, out, errors), 0)
        << errors;
    const FrameTracks all = ReadFrameTracks(Path("all.json"));
    EXPECT_EQ(all.frames.at("Frames").size(), kFrames);
    EXPECT_EQ(all.counts.at("Frames").at("left out for the budget"), 0);
}

// A viewer adds each frame's start and duration as doubles: the sum must be
// the next frame's start exactly, or it nests the next frame under this
// one. Clocks whose ticks are not whole nanoseconds, and frames before Init.
TEST_F(FramesTrace, EachFrameEndsAtTheVeryNumberTheNextOneStartsAt)
{
    const struct {
        std::int64_t frequency;
        std::int64_t startTicks;   // from Init (0)
    } cases[] = {{3579545, 0}, {10000000, 12345}, {2994000000, 7}, {10000000, -1000001}, {1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        std::mt19937_64 random(static_cast<std::uint64_t>(c.frequency));
        std::uniform_int_distribution<std::int64_t> length(c.frequency / 70, c.frequency / 50);
        std::vector<std::int64_t> ticks(3000);
        for (std::int64_t& frame : ticks)
            frame = length(random);
        const synthetic::CCapturedRun run = FramesRun({FramesOf("Frame", ticks, c.startTicks)}, c.frequency);
        CToldFailures teller;
        profiler::detail::WriteTraceFile(run, teller, Path("trace.json").c_str());
        ASSERT_TRUE(teller.told.empty());
        const FrameTracks tracks = ReadFrameTracks(Path("trace.json"));
        const std::vector<nlohmann::json>& frames = tracks.frames.at("Frames");
        ASSERT_EQ(frames.size(), ticks.size());
        std::size_t apart = 0;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            const double end = frames[i].at("ts").get<double>() + frames[i].at("dur").get<double>();
            apart += end != frames[i + 1].at("ts").get<double>();
        }
        EXPECT_EQ(apart, 0u) << "frames whose end is not the next one's start";
    }
}

// The choice in place is the one made on a copy, over ties, negative ticks
// and every number to keep.
TEST(TracePlan, TheLongestChosenInPlaceAreThoseChosenFromACopy)
{
    const std::vector<std::vector<std::int64_t>> tables = {
        {5},
        {3, 3, 3, 3},
        {-5, 7, -5, 0, 7, INT64_MIN, INT64_MAX, 1},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 256, 257, 65536, -256},
    };
    for (const std::vector<std::int64_t>& ticks : tables) {
        for (std::uint64_t keep = 0; keep <= ticks.size() + 1; ++keep) {
            SCOPED_TRACE(keep);
            const profiler::detail::TraceCallChoice copied = profiler::detail::ChooseLongestCalls(ticks, keep);
            const profiler::detail::TraceCallChoice inPlace =
                profiler::detail::ChooseLongest(ticks.data(), ticks.size(), keep);
            EXPECT_EQ(inPlace.longerThan, copied.longerThan);
            EXPECT_EQ(inPlace.alsoOfLength, copied.alsoOfLength);
        }
    }
}

}  // namespace
