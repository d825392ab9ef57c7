/*
 * Runs the profiler against a scripted clock in a scratch folder and checks the log that Shutdown
 * leaves there, byte for byte where the content matters. A test starts the profiler in some output
 * mode, times regions with chosen counter readings, calls Shutdown and then reads the file back,
 * since the log is looked at only after that call. Other tests follow the console beside it: which
 * modes open one, who owns it, and what a second Init or an unopenable log does to it. The
 * profiler is one instance per process, so each test sets its mode and clock before it times
 * anything.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/LogFileName.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"

namespace {

class LogFile : public ::testing::Test {
protected:
    // A fixture member, so it exists before the test body runs and goes after it; tests can
    // create, replace or block the log without meeting one another's files.
    CScratchFolder folder;
};

// A per-call record of three calls, an averaged record that ran past its
// window, one that did not fill it, and one with a window of 0.
void TimeTheRecordsOfTheGoldenLog(CProfiler& profiler)
{
    // The last two numbers are the counter readings at start and stop, so these calls take 5, 7
    // and 11 ticks. Only the first passes the text.
    TimeCall(profiler, "Load", "Level()", false, 1000, 100, 105, "Three calls");
    TimeCall(profiler, "Load", "Level()", false, 1000, 200, 207);
    TimeCall(profiler, "Load", "Level()", false, 1000, 300, 311);

    // Calls of 10, 7, 69, 10 and 10 ticks against a window of 3, so the last two fall beyond it.
    // The fourth starts at 40 although the third stopped at 99: only the difference within a call
    // counts.
    TimeCall(profiler, "Inner", "Loop()", true, 3, 0, 10);
    TimeCall(profiler, "Inner", "Loop()", true, 3, 20, 27);
    TimeCall(profiler, "Inner", "Loop()", true, 3, 30, 99);
    TimeCall(profiler, "Inner", "Loop()", true, 3, 40, 50);
    TimeCall(profiler, "Inner", "Loop()", true, 3, 50, 60);

    // Five calls against a window of 10000. Call i takes 2 * i ticks: the third runs from 300 to
    // 306, which is 6.
    for (int i = 1; i <= 5; ++i)
        TimeCall(profiler, "Partial", "Wait()", true, 10000, 100 * i, 100 * i + 2 * i, i == 1 ? "Five of many" : "");

    TimeCall(profiler, "Never", "Zero()", true, 0, 0, 5);
}

}  // namespace

TEST_F(LogFile, AnEmptyTableWritesTheHeaderOnly)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Log Test");
    profiler.Shutdown();
    const std::string bytes = ReadFileBytes(kLogFileName);
    // Carriage returns are taken out for the golden comparison and put back into the expected
    // text, so the final check still covers the file's real line ends.
    EXPECT_EQ(bytes, WithCrLf(ExactGolden("log_empty.txt", WithoutCr(bytes))));
}

TEST_F(LogFile, EveryRecordHasItsBlockInCreationOrder)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Log Test");
    TimeTheRecordsOfTheGoldenLog(profiler);
    profiler.Shutdown();

    const std::string bytes = ReadFileBytes(kLogFileName);
    // Raw bytes: text-mode line ends, no byte-order mark.
    EXPECT_EQ(bytes.substr(0, 11), "Build Info:");
    EXPECT_EQ(bytes, WithCrLf(ExactGolden("log_records.txt", WithoutCr(bytes))));
}

TEST_F(LogFile, ARunReplacesAnEarlierLongerFile)
{
    // Longer than the new log, so a file that was overwritten without being cut short would keep a
    // tail of x and fail the comparison.
    WriteFileBytes(kLogFileName, std::string(20000, 'x'));
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE_AND_LOG, 1000, "Log Test");
    TimeTheRecordsOfTheGoldenLog(profiler);
    profiler.Shutdown();
    const std::string bytes = ReadFileBytes(kLogFileName);
    EXPECT_EQ(bytes, WithCrLf(ExactGolden("log_records.txt", WithoutCr(bytes))));
}

TEST_F(LogFile, ALongPerCallRecordIsWrittenWhole)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Long");
    // The counter moves on by 1 at each reading, so every call lasts one tick, 0.001 seconds at a
    // frequency of 1000.
    scripted_counter::Reset(0, 1);
    for (int i = 0; i < 50000; ++i) {
        profiler.Start("Many", "Calls()", "", false, 1);
        profiler.Stop("Many", "Calls()");
    }
    profiler.Shutdown();

    const std::string bytes = ReadFileBytes(kLogFileName);
    const std::string tail = "Call Number: 50000\r\nTicks: 1 Secs: 0.00100000\r\n\r\n\r\n";
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    // Looks at a seam in the middle as well as the end: two neighbouring calls must follow each
    // other with nothing lost or repeated between them.
    EXPECT_NE(bytes.find("\r\nCall Number: 25000\r\nTicks: 1 Secs: 0.00100000\r\nCall Number: 25001\r\n"),
              std::string::npos);
}

TEST_F(LogFile, OutputModesDecideOnTheFileAndTheConsole)
{
    // The values -1 and 4 name no mode and must act like debugger output, with neither console nor
    // file.
    const struct {
        std::int32_t mode;
        bool consoleWhileRunning;
        bool logWritten;
    } cases[] = {
        {PROFILE_OUTPUT_DEBUGGER, false, false},
        {PROFILE_OUTPUT_CONSOLE, true, false},
        {PROFILE_OUTPUT_LOG, false, true},
        {PROFILE_OUTPUT_CONSOLE_AND_LOG, true, true},
        {-1, false, false},
        {4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Without this, a log written by an earlier case would count as written by this one.
        DeleteFileA(kLogFileName);
        CProfiler& profiler = StartProfiler(c.mode);
        EXPECT_EQ(profiler.Console().IsOpen(), c.consoleWhileRunning);
        EXPECT_EQ(ProcessHasConsole(), c.consoleWhileRunning);
        EXPECT_TRUE(profiler.Shutdown());   // written whole, or no log to write
        EXPECT_EQ(FileExists(kLogFileName), c.logWritten);
        EXPECT_FALSE(profiler.Console().IsOpen());
        EXPECT_FALSE(ProcessHasConsole());
    }
}

TEST_F(LogFile, ModeZeroLeavesAConsoleOfTheProgramsOwnOpen)
{
    StartProfiler(PROFILE_OUTPUT_DEBUGGER);
    // AllocConsole fails when the process already has a console, so its success also shows that
    // this mode opened none. Shutdown must then leave this one alone.
    ASSERT_TRUE(AllocConsole());
    CProfiler::GetInstance().Shutdown();
    EXPECT_TRUE(ProcessHasConsole());
}

TEST_F(LogFile, TheProfilerStaysUsableAfterShutdown)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE_AND_LOG, 1000, "Log Test");
    TimeCall(profiler, "Before", "B()", false, 1, 0, 3);
    profiler.Shutdown();
    TimeCall(profiler, "Before", "B()", false, 1, 10, 14);
    TimeCall(profiler, "After", "A()", false, 1, 20, 22);
    ASSERT_EQ(profiler.Profiles().size(), 2u);
    // The call after Shutdown, 10 to 14, joins the record made before it instead of starting a new
    // one.
    EXPECT_EQ(profiler.Profiles()[0].ticks, (std::vector<std::int64_t>{3, 4}));
}

TEST_F(LogFile, ALogThatCannotBeOpenedIsSkippedAndTheConsoleStillCloses)
{
    // A folder that bears the log's name makes opening the file fail.
    ASSERT_TRUE(CreateDirectoryA(kLogFileName, nullptr));
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE_AND_LOG);
    TimeCall(profiler, "Any", "A()", false, 1, 0, 3);
    EXPECT_FALSE(profiler.Shutdown());
    EXPECT_FALSE(ProcessHasConsole());
    EXPECT_NE(GetFileAttributesA(kLogFileName) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(LogFile, ARegionTimedBeforeInitIsKeptAndLoggedWithItsSeconds)
{
    // Set up by hand, because the region has to be timed before Init is called.
    DetachFromConsole();
    scripted_counter::Reset();
    scripted_counter::SetFrequency(1000);
    CProfiler& profiler = CProfiler::GetInstance();
    // One reading for Start and one for Stop: 250 ticks at a frequency of 1000 are the 0.25
    // seconds expected below.
    scripted_counter::Queue({0, 250});
    profiler.Start("Early", "Boot()", "", false, 1);
    profiler.Stop("Early", "Boot()");

    profiler.Init("Log Test", PROFILE_OUTPUT_CONSOLE_AND_LOG);
    // Waits for queued live reports to reach the screen, so that finding no row means none was
    // made.
    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Function: Early"), 0);   // nothing live before Init
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_EQ(ReadFileBytes(kLogFileName),
              WithCrLf("Build Info: Log Test\n"
                       "----------------------------------------------------------------------------\n\n"
                       "Function: Early\nLocation: Boot()\nCall Number: 1\nTicks: 250 Secs: 0.25000000\n\n\n"));
}

TEST_F(LogFile, ASecondInitTakesTheNewModeKeepsTheTableAndFreesTheConsoleItOpened)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE_AND_LOG, 1000, "First");
    ASSERT_TRUE(ProcessHasConsole());
    TimeCall(profiler, "Kept", "K()", false, 1, 0, 4);

    // The new mode has no use for a console, so the one the first Init opened must go at once, not
    // at Shutdown.
    profiler.Init("Second", PROFILE_OUTPUT_LOG);
    EXPECT_FALSE(ProcessHasConsole());
    EXPECT_FALSE(profiler.Console().IsOpen());
    EXPECT_EQ(profiler.OutputMode(), PROFILE_OUTPUT_LOG);
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_EQ(ReadFileBytes(kLogFileName),
              WithCrLf("Build Info: Second\n"
                       "----------------------------------------------------------------------------\n\n"
                       "Function: Kept\nLocation: K()\nCall Number: 1\nTicks: 4 Secs: 0.00400000\n\n\n"));
}

TEST_F(LogFile, ASecondInitThatAsksForAConsoleKeepsTheOneOpen)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE, 1000, "First");
    const CDebugConsole::Handle first = profiler.Console().OutputHandle();
    profiler.Init("Second", PROFILE_OUTPUT_CONSOLE_AND_LOG);
    EXPECT_EQ(profiler.Console().OutputHandle(), first);
    EXPECT_EQ(CountConsoleRows("Build Info: First"), 1);   // the same console shows both headers
    EXPECT_EQ(CountConsoleRows("Build Info: Second"), 1);
    EXPECT_TRUE(profiler.Shutdown());
    EXPECT_FALSE(ProcessHasConsole());
}
