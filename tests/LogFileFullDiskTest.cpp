#include <gtest/gtest.h>

#include <cstdlib>

#include "support/ProfilerSession.h"

// Run by CTest in a folder where the log's name leads to a device that
// refuses every write (a full disk); elsewhere there is nothing to test.
TEST(LogFileFullDisk, AFailingWriteStopsTheLogAndTheRunGoesOn)
{
    const char* folder = std::getenv("PROFILER_FULL_DISK_FOLDER");
    if (folder == nullptr)
        GTEST_SKIP() << "PROFILER_FULL_DISK_FOLDER is not set";
    ASSERT_TRUE(SetCurrentDirectoryA(folder)) << folder;

    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE_AND_LOG);
    scripted_counter::Reset(0, 1);
    // Far more than one buffer of log text, and quiet on the console: a
    // window of 0 is never reported.
    for (int record = 0; record < 2000; ++record) {
        const std::string function = "Record " + std::to_string(record);
        profiler.Start(function, "Full()", "", true, 0);
        profiler.Stop(function, "Full()");
    }
    EXPECT_FALSE(profiler.Shutdown());   // not written whole

    EXPECT_FALSE(ProcessHasConsole());
    TimeCall(profiler, "Record 0", "Full()", false, 1, 0, 2);
    EXPECT_EQ(profiler.Profiles()[0].callCount, 2u);
}
