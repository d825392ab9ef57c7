/*
 * Runs calls at scripted readings through the profiler in its console modes and compares the rows
 * then on the screen with golden files. The reports are flushed before the screen is read, so that
 * they are there to compare.
 */
#include <gtest/gtest.h>

#include "support/ConsoleScreen.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"

// The console shows the header and then each report in its colours: labels
// dark grey, names light grey, notes blue, times green, counts red.
TEST(ConsoleReport, HeaderPerCallAndAveragedReportsInColour)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE, 1000, "Console Test");
    TimeCall(profiler, "Alpha", "Setup()", false, 1000, 100, 142, "Made once");
    // With a limit of 3, the first two Beta calls are added, 10 and 7 ticks; the third, of 69
    // ticks, is not.
    TimeCall(profiler, "Beta", "Loop()", true, 3, 0, 10);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 20, 27);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 30, 99);
    TimeCall(profiler, "Alpha", "Setup()", false, 1000, 200, 205, "Other notes");

    profiler.Flush();
    const std::string differences = CompareConsoleRowsWithGolden(ReadConsoleRows(), "console_reports.txt");
    EXPECT_EQ(differences, "") << ReadConsoleText();
}

TEST(ConsoleReport, AveragedReportWithNotes)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE_AND_LOG, 4, "Averaged");
    // Only the first call gives notes, and with a limit of 2 only its 6 ticks are added.
    TimeCall(profiler, "Gamma", "Tick()", true, 2, 0, 6, "Twice");
    TimeCall(profiler, "Gamma", "Tick()", true, 2, 10, 11);

    profiler.Flush();
    const std::string differences =
        CompareConsoleRowsWithGolden(ReadConsoleRows(), "console_averaged_notes.txt");
    EXPECT_EQ(differences, "") << ReadConsoleText();
}

// No call is timed, so the screen holds just what starting the profiler wrote.
TEST(ConsoleReport, TheConsoleIsTitledAndHasTheHeaderOnly)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE, 1000, "");
    char title[256] = "";
    GetConsoleTitleA(title, sizeof title);
    EXPECT_STREQ(title, "Code Pofiler Debug Console");
    EXPECT_TRUE(profiler.Console().IsOpen());
    EXPECT_EQ(ReadConsoleText(),
              "Build Info:\n"
              "-------------------------------------------------------------------------------\n");
}
