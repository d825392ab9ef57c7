// One profiler per process: a program and the DLL it loads, linked to the
// shared profiler, write one log with the regions of both; where each has a
// static copy, the second copy to Init says so once and writes no files.

#include <gtest/gtest.h>

#include <string>

#include "support/DebugCapture.h"
#include "support/TestFiles.h"

TEST(Modules, AProgramAndItsDllLinkedToTheSharedProfilerWriteOneLogWithTheRegionsOfBoth)
{
    CScratchFolder folder;
    const DebugCapture capture =
        RunUnderDebugger("\"" + ProgramFolder() + "modules_shared_fixture.exe\" shared", 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u) << "2: a module's region is missing from the log, 4: Shutdown failed";
    EXPECT_TRUE(capture.texts.empty()) << capture.texts.front();
}

TEST(Modules, ASecondStaticCopySaysSoOnceAndNeverOverwritesTheFirstsFiles)
{
    CScratchFolder folder;
    const DebugCapture capture =
        RunUnderDebugger("\"" + ProgramFolder() + "modules_static_fixture.exe\" static", 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u) << "3: the second copy wrote the log, 4: the first copy's Shutdown failed";
    ASSERT_EQ(capture.texts.size(), 1u);
    const std::string& told = capture.texts[0];
    const std::string begins = "Code Profiler: the profiler in \"";
    EXPECT_EQ(told.substr(0, begins.size()), begins) << told;
    EXPECT_NE(told.find("modules_plugin_static.dll\" is a second copy in this process, after the one in \""),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("modules_static_fixture.exe\": it writes no files, so as not to overwrite that one's; "
                        "link every module of the program to the shared profiler "
                        "(CodeProfiler::profiler_shared)\n"),
              std::string::npos)
        << told;
}
