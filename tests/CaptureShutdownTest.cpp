// The capture Shutdown writes: code-profiler makes the run's summary, trace
// and report page from it, equal byte for byte to the ones Shutdown wrote.

#include <gtest/gtest.h>

#include <thread>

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

}  // namespace
