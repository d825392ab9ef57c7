// The capture Shutdown writes: code-profiler makes the run's summary, trace
// and report page from it, equal byte for byte to the ones Shutdown wrote.

#include <gtest/gtest.h>

#include <thread>

#include "profiler/capture/CaptureReader.h"
#include "profiler/timing/SpillFile.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

const char* const kCaptureName = "Code Profiler Capture.cpcap";

class CaptureShutdown : public ::testing::Test {
protected:
    CScratchFolder folder;
};

// Per-call and averaged records on the Init thread, a nested call, and a
// named worker's records, at scripted readings.
void TimeARun(CProfiler& profiler)
{
    profiler.NameThread("Main");
    for (int i = 0; i < 50; ++i)
        TimeCall(profiler, "Load", "Level()", false, 1, 100 + 10 * i, 105 + 10 * i + i % 3);
    for (int i = 0; i < 20; ++i)
        TimeCall(profiler, "Inner", "Loop()", true, 10, 1000 + 10 * i, 1004 + 10 * i);
    scripted_counter::Queue({2000, 2001, 2050, 2100});
    profiler.Start("Outer", "Main()", "", false, 1);
    profiler.Start("Caf\xE9", "Menu, \"main\"", "notes", false, 1);
    profiler.Stop("Caf\xE9", "Menu, \"main\"");
    profiler.Stop("Outer", "Main()");
    std::thread worker([&profiler] {
        profiler.NameThread("Worker");
        TimeCall(profiler, "Work", "Thread()", false, 1, 3000, 3500);
    });
    worker.join();
}

TEST_F(CaptureShutdown, TheCapturesSummaryTraceAndReportAreTheOnesShutdownWrote)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Capture Test");
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
    TimeARun(profiler);
    scripted_counter::Queue({5000});
    ASSERT_TRUE(profiler.Shutdown());
    ASSERT_TRUE(FileExists(kCaptureName));

    std::string out, errors;
    EXPECT_EQ(code_profiler::RunCommand({"summary", kCaptureName, "-o", "again.txt"}, out, errors), 0) << errors;
    EXPECT_EQ(code_profiler::RunCommand({"trace", kCaptureName, "-o", "again.json"}, out, errors), 0) << errors;
    EXPECT_EQ(code_profiler::RunCommand({"report", kCaptureName, "-o", "again.html"}, out, errors), 0) << errors;
    const std::pair<const char*, const char*> files[] = {{"again.txt", "Code Profiler Summary.txt"},
                                                         {"again.csv", "Code Profiler Summary.csv"},
                                                         {"again.json", "Code Profiler Trace.json"},
                                                         {"again.html", "Code Profiler Report.html"}};
    for (const auto& [made, own] : files) {
        SCOPED_TRACE(own);
        const std::string expected = ReadFileBytes(own);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_TRUE(ReadFileBytes(made) == expected);
    }
    // And the run compares with itself as the same.
    EXPECT_EQ(code_profiler::RunCommand({"compare", kCaptureName, kCaptureName}, out, errors), 0) << errors;
}

// Frames of the default set around the regions of TimeARun, marked from two
// threads, and a named set: the summary's frames block, the frames file and
// the trace's frame tracks that code-profiler makes from the capture are the
// ones Shutdown wrote, and the capture holds every frame.
TEST_F(CaptureShutdown, TheCapturesFramesAreTheOnesShutdownWrote)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Capture Test");
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
    profiler.SetFrameBudget(400);
    scripted_counter::Queue({50});
    profiler.MarkFrame();
    scripted_counter::Queue({60});
    profiler.MarkFrame("Physics");
    TimeARun(profiler);
    scripted_counter::Queue({1500});
    profiler.MarkFrame();
    scripted_counter::Queue({2500});
    profiler.MarkFrame("Physics");
    std::thread presenter([&profiler] {
        scripted_counter::Queue({4000});
        profiler.MarkFrame();
    });
    presenter.join();
    scripted_counter::Queue({5000});
    ASSERT_TRUE(profiler.Shutdown());

    profiler::detail::CCapturedRun run;
    std::string problem;
    ASSERT_TRUE(profiler::detail::ReadCaptureFile(kCaptureName, run, problem)) << problem;
    ASSERT_EQ(run.frameSets.size(), 2u);
    EXPECT_EQ(run.frameSets[0].name, "Frame");
    EXPECT_EQ(run.frameSets[0].starts, (std::vector<std::int64_t>{50, 1500}));
    EXPECT_EQ(run.frameSets[0].ticks, (std::vector<std::int64_t>{1450, 2500}));
    EXPECT_EQ(run.frameSets[0].budgetTicks, 400);
    EXPECT_EQ(run.frameSets[1].name, "Physics");
    EXPECT_EQ(run.frameSets[1].ticks, (std::vector<std::int64_t>{2440}));

    std::string out, errors;
    for (const char* command : {"summary", "frames", "trace", "report"}) {
        const std::string again = std::string("again-") + command;
        EXPECT_EQ(code_profiler::RunCommand({command, kCaptureName, "-o", again}, out, errors), 0) << errors;
    }
    const std::pair<const char*, const char*> files[] = {{"again-summary", "Code Profiler Summary.txt"},
                                                         {"again-summary.csv", "Code Profiler Summary.csv"},
                                                         {"again-frames", "Code Profiler Frames.csv"},
                                                         {"again-trace", "Code Profiler Trace.json"},
                                                         {"again-report", "Code Profiler Report.html"}};
    for (const auto& [made, own] : files) {
        SCOPED_TRACE(own);
        const std::string expected = ReadFileBytes(own);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_TRUE(ReadFileBytes(made) == expected);
    }
    EXPECT_NE(ReadFileBytes("Code Profiler Summary.txt").find("Physics: 1 frame"), std::string::npos);
    EXPECT_NE(ReadFileBytes("Code Profiler Trace.json").find("\"Frames\""), std::string::npos);
    // And its frames compare with themselves as the same.
    EXPECT_EQ(code_profiler::RunCommand({"compare", kCaptureName, kCaptureName}, out, errors), 0) << errors;
    EXPECT_NE(out.find("frames"), std::string::npos) << out;
}

// The averaged samples' sum of squares, kept by the owner and read by
// another thread alike, for the variance a comparison of means needs.
TEST_F(CaptureShutdown, TheCaptureHoldsEachAveragedRecordsSumOfSquares)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Capture Test");
    profiler.WriteCapture(true);
    // Limit 4: calls 1 to 3 are added, 2, 3 and 5 ticks.
    TimeCall(profiler, "Inner", "Loop()", true, 4, 100, 102);
    TimeCall(profiler, "Inner", "Loop()", true, 4, 110, 113);
    TimeCall(profiler, "Inner", "Loop()", true, 4, 120, 125);
    TimeCall(profiler, "Inner", "Loop()", true, 4, 130, 170);
    std::thread worker([&profiler] {
        TimeCall(profiler, "Work", "Thread()", true, 10, 200, 207);
        TimeCall(profiler, "Work", "Thread()", true, 10, 210, 211);
    });
    worker.join();
    scripted_counter::Queue({5000});
    profiler.Shutdown();

    profiler::detail::CCapturedRun run;
    std::string problem;
    ASSERT_TRUE(profiler::detail::ReadCaptureFile(kCaptureName, run, problem)) << problem;
    ASSERT_EQ(run.records.size(), 2u);
    EXPECT_EQ(run.records[0].facts.totalTicks, 10);
    EXPECT_EQ(run.records[0].facts.sumSquares, 4.0 + 9.0 + 25.0);
    EXPECT_EQ(run.records[1].facts.sumSquares, 49.0 + 1.0);
}

// A per-call record's averaged-only field `last` holds nothing, as the
// format says: once its first call's ticks, or the lowest number with none.
TEST_F(CaptureShutdown, APerCallRecordsLastIsZero)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Capture Test");
    profiler.WriteCapture(true);
    TimeCall(profiler, "Draw", "Frame()", false, 1, 100, 722);
    TimeCall(profiler, "Draw", "Frame()", false, 1, 800, 805);
    scripted_counter::Queue({4000});
    profiler.Start("Open", "Frame()", "", false, 1);   // no call closed
    scripted_counter::Queue({5000});
    profiler.Shutdown();

    profiler::detail::CCapturedRun run;
    std::string problem;
    ASSERT_TRUE(profiler::detail::ReadCaptureFile(kCaptureName, run, problem)) << problem;
    ASSERT_EQ(run.records.size(), 2u);
    for (const auto& record : run.records) {
        SCOPED_TRACE(record.facts.function);
        EXPECT_FALSE(record.facts.averaged);
        EXPECT_EQ(record.facts.lastTicks, 0);
    }
}

// The capture keeps the run's settings: the trace's budget, the run's label
// (cut at 256 bytes) and its identity, 32 hex digits, the same for every
// capture of the process and another in the next.
TEST_F(CaptureShutdown, TheCaptureKeepsTheRunsBudgetLabelAndIdentity)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Capture Test");
    profiler.WriteCapture(true);
    profiler.SetTraceBudget(4321);
    profiler.SetRunLabel("0012-3f2a9c1");
    TimeCall(profiler, "Load", "Level()", false, 1, 100, 105);
    scripted_counter::Queue({5000});
    profiler.Shutdown();
    profiler::detail::CCapturedRun first;
    std::string problem;
    ASSERT_TRUE(profiler::detail::ReadCaptureFile(kCaptureName, first, problem)) << problem;
    EXPECT_EQ(first.facts.traceBudget, 4321u);
    EXPECT_EQ(first.facts.runLabel, "0012-3f2a9c1");
    ASSERT_EQ(first.facts.runId.size(), 32u);
    EXPECT_EQ(first.facts.runId.find_first_not_of("0123456789abcdef"), std::string::npos) << first.facts.runId;

    profiler.SetRunLabel(std::string(300, 'x'));
    EXPECT_EQ(profiler.RunLabel(), std::string(256, 'x'));
    scripted_counter::Queue({6000});
    profiler.Shutdown();
    profiler::detail::CCapturedRun second;
    ASSERT_TRUE(profiler::detail::ReadCaptureFile(kCaptureName, second, problem)) << problem;
    EXPECT_EQ(second.facts.runLabel, std::string(256, 'x'));
    EXPECT_EQ(second.facts.runId, first.facts.runId);
}

// Calls past the memory budget go to the spill file; the capture reads them
// back from there and holds every one, in call order.
TEST_F(CaptureShutdown, ACaptureHoldsTheCallsThatWentToTheSpillFile)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Capture Test");
    profiler.SetMemoryBudget(64 * 1024);
    profiler.WriteCapture(true);
    const int calls = 100000;
    for (int i = 0; i < calls; ++i)
        TimeCall(profiler, "Long", "Run()", false, 1, 10 * i, 10 * i + 1 + i % 101);
    EXPECT_NE(profiler::detail::SpillFilePath()[0], '\0') << "the calls went to a spill file";
    scripted_counter::Queue({10 * calls + 5});
    profiler.Shutdown();

    profiler::detail::CCapturedRun run;
    std::string problem;
    ASSERT_TRUE(profiler::detail::ReadCaptureFile(kCaptureName, run, problem)) << problem;
    ASSERT_EQ(run.records.size(), 1u);
    const std::vector<std::int64_t>& ticks = run.records[0].ticks;
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(calls));
    int wrong = 0;
    for (int i = 0; i < calls; ++i)
        wrong += ticks[static_cast<std::size_t>(i)] != 1 + i % 101;
    EXPECT_EQ(wrong, 0);
}

}  // namespace
