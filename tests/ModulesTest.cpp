// One profiler per process: a program and the DLL it loads, linked to the
// shared profiler, write one log with the regions of both; where each has a
// static copy, the second copy to Init says so once and writes no files;
// a plug-in unloaded at run time takes its copy's hooks and claim with it.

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

// A plug-in loaded at run time and unloaded, once with a static copy of its
// own, once as the only user of the shared profiler; the program has a copy
// of its own.
namespace {

struct PluginBuild {
    const char* plugin;      // the DLL the program loads
    const char* copyModule;  // the module that carries the plug-in's profiler
};

const PluginBuild kPluginBuilds[] = {
    {"libmodules_plugin_static.dll", "libmodules_plugin_static.dll"},
    {"libmodules_plugin_shared.dll", "libprofiler_shared.dll"},
};

struct UnloadRun {
    DebugCapture capture;
    std::string output;   // the program's standard output
};

UnloadRun RunUnload(const PluginBuild& build, const std::string& which)
{
    UnloadRun run;
    run.capture = RunUnderDebugger(
        "\"" + ProgramFolder() + "modules_unload_fixture.exe\" " + build.plugin + " " + which, 60000);
    run.output = ReadFileBytes("Output.txt");
    return run;
}

const char* const kUnloadFailures =
    "10: not loaded or not unloaded, 11: still loaded after FreeLibrary, 12: a thread never ended, "
    "13: the program's Shutdown failed, 14: the program's log is missing or not its own; "
    "anything else: a crash";

// The run ended whole: every check held and its buffered output was written.
void ExpectWhole(const UnloadRun& run, const PluginBuild& build)
{
    ASSERT_TRUE(run.capture.finished) << build.plugin;
    EXPECT_EQ(run.capture.exitCode, 0u) << build.plugin << "; " << kUnloadFailures;
    EXPECT_EQ(run.output, "done\r\n") << build.plugin;
}

void ExpectNothingTold(const UnloadRun& run, const PluginBuild& build)
{
    EXPECT_TRUE(run.capture.texts.empty()) << build.plugin << ": " << run.capture.texts.front();
}

void ExpectNoInitToldOnce(const UnloadRun& run, const PluginBuild& build)
{
    ASSERT_EQ(run.capture.texts.size(), 1u) << build.plugin;
    const std::string& told = run.capture.texts[0];
    const std::string begins = "Code Profiler: the profiler in \"";
    EXPECT_EQ(told.substr(0, begins.size()), begins) << told;
    EXPECT_NE(told.find(std::string("\\") + build.copyModule +
                        "\" timed regions, but no Init started it, so they are in no output; start it with Init "
                        "and end it with Shutdown in that module, or link every module of the program to the "
                        "shared profiler (CodeProfiler::profiler_shared)\n"),
              std::string::npos)
        << told;
}

}  // namespace

TEST(ModulesUnload, AThreadThatTimedInAnUnloadedPluginEndsAndSoDoesTheProgram)
{
    for (const PluginBuild& build : kPluginBuilds) {
        CScratchFolder folder;
        const UnloadRun run = RunUnload(build, "thread-ends-after-unload");
        ExpectWhole(run, build);
        ExpectNothingTold(run, build);
    }
}

TEST(ModulesUnload, AProgramWhoseMainThreadTimedInAnUnloadedPluginExitsWhole)
{
    for (const PluginBuild& build : kPluginBuilds) {
        CScratchFolder folder;
        const UnloadRun run = RunUnload(build, "exit-after-unload");
        ExpectWhole(run, build);
        ExpectNothingTold(run, build);
    }
}

TEST(ModulesUnload, AClaimEndsWithItsModuleAndTheProgramsOwnCopyThenWritesTheLog)
{
    for (const PluginBuild& build : kPluginBuilds) {
        CScratchFolder folder;
        const UnloadRun run = RunUnload(build, "claim-ends-with-the-module");
        ExpectWhole(run, build);
        ExpectNothingTold(run, build);
    }
}

// Told at Init that it is a second copy, the program's copy still writes
// the log at Shutdown once the first has gone.
TEST(ModulesUnload, AClaimThatEndsAfterTheProgramsInitLetsTheProgramsShutdownWriteTheLog)
{
    for (const PluginBuild& build : kPluginBuilds) {
        CScratchFolder folder;
        const UnloadRun run = RunUnload(build, "claim-ends-after-the-programs-init");
        ExpectWhole(run, build);
        ASSERT_EQ(run.capture.texts.size(), 1u) << build.plugin;
        EXPECT_NE(run.capture.texts[0].find("modules_unload_fixture.exe\" is a second copy in this process, after "
                                            "the one in \""),
                  std::string::npos)
            << run.capture.texts[0];
        EXPECT_NE(run.capture.texts[0].find(std::string("\\") + build.copyModule + "\": it writes no files"),
                  std::string::npos)
            << run.capture.texts[0];
    }
}

TEST(ModulesUnload, ACopyThatTimedWithoutInitSaysSoOnceAsItsModuleIsUnloaded)
{
    for (const PluginBuild& build : kPluginBuilds) {
        CScratchFolder folder;
        const UnloadRun run = RunUnload(build, "no-init-then-unload");
        ExpectWhole(run, build);
        ExpectNoInitToldOnce(run, build);
    }
}

TEST(ModulesUnload, ACopyThatTimedWithoutInitSaysSoOnceAsTheProcessEnds)
{
    for (const PluginBuild& build : kPluginBuilds) {
        CScratchFolder folder;
        const UnloadRun run = RunUnload(build, "no-init-at-exit");
        ExpectWhole(run, build);
        ExpectNoInitToldOnce(run, build);
    }
}

// Without Shutdown the writer keeps the plug-in loaded to the end; after
// it, the plug-in goes as the writer ends.
TEST(ModulesUnload, APluginUnloadedWhileItsLiveReportsAreWrittenLeavesTheProgramWhole)
{
    for (const PluginBuild& build : kPluginBuilds) {
        for (const char* which : {"live-reports-then-unload", "live-reports-shutdown-then-unload"}) {
            SCOPED_TRACE(which);
            CScratchFolder folder;
            const UnloadRun run = RunUnload(build, which);
            ExpectWhole(run, build);
            bool reported = false;
            for (const std::string& text : run.capture.texts) {
                EXPECT_EQ(text.find("Code Profiler:"), std::string::npos) << build.plugin << ": " << text;
                reported = reported || text.find("PluginRegion") != std::string::npos;
            }
            EXPECT_TRUE(reported) << build.plugin;
        }
    }
}
