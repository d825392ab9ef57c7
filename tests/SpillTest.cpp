// Per-call samples beyond the memory budget: moved to a spill file and read
// back into the log, or, where the spill file cannot be had, counted as not
// kept.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/ProfilerSession.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"
#include "support/TextDifference.h"

namespace {


// Runs a program of the test's folder in the working folder and waits for it.
DWORD RunHere(const std::string& program, const std::string& arguments)
{
    std::string commandLine = "\"" + ProgramFolder() + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, 120000);
    DWORD exitCode = 0xFFFFFFFE;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// What opens the log: the build text and the rule.
std::string LogHeader(const char* build)
{
    return std::string(profiler::detail::kBuildInfoPrefix) + build + "\n" + profiler::detail::kLogRule + "\n\n";
}

// The log's per-call block of one record: every call's two lines.
std::string PerCallBlock(const char* function, const char* location, int calls, const char* ticksLine)
{
    std::string block = std::string("Function: ") + function + "\nLocation: " + location + "\n";
    for (int call = 1; call <= calls; ++call)
        block += "Call Number: " + std::to_string(call) + "\n" + ticksLine + "\n";
    return block;
}

bool FolderIsEmpty(const std::string& folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool empty = true;
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..")
            empty = false;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return empty;
}

}  // namespace

TEST(Spill, SamplesPastTheBudgetGoToASpillFileThatTheLogReadsBackAndThatGoesAway)
{
    CScratchFolder folder;
    const std::string temporary = folder.Path() + "\\temporary";
    ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
    SetEnvironmentVariableA("TMP", temporary.c_str());
    SetEnvironmentVariableA("TEMP", temporary.c_str());

    constexpr int kCalls = 200000;   // 1.6 MB of samples against a budget of 64 KiB
    EXPECT_EQ(RunHere("spill_fixture.exe", std::to_string(kCalls)), 0u) << "2: nothing spilled, 3: Shutdown failed (the fixture says more on its standard error)";

    const std::string expected = LogHeader("Spill") + PerCallBlock("Long", "Run()", kCalls, "Ticks: 3 Secs: 0.00300000") + "\n\n";
    EXPECT_TRUE(SameText(ReadFileBytes(kLogFileName), WithCrLf(expected))) << "the log does not hold every call";
    EXPECT_TRUE(FolderIsEmpty(temporary)) << "the spill file was left behind";
}

TEST(Spill, WhereNoSpillFileCanBeMadeSamplesAreCountedAndTheLogSaysHowManyWereNotKept)
{
    CScratchFolder folder;
    const std::string missing = folder.Path() + "\\no such folder";
    SetEnvironmentVariableA("TMP", missing.c_str());
    SetEnvironmentVariableA("TEMP", missing.c_str());

    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Spill");
    profiler.SetMemoryBudget(64 * 1024);
    scripted_counter::Reset(0, 3);
    constexpr int kCalls = 200000;
    for (int i = 0; i < kCalls; ++i) {
        profiler.Start("Long", "Run()", "", false, 1);
        profiler.Stop("Long", "Run()");
    }
    const CProfiler::FUNCTION_PROFILE profile = profiler.Profiles()[0];
    EXPECT_EQ(profile.callCount, static_cast<std::uint64_t>(kCalls));
    ASSERT_GT(profile.droppedSamples, 0u);
    const int kept = static_cast<int>(profile.ticks.size());
    EXPECT_EQ(kept + profile.droppedSamples, static_cast<std::uint64_t>(kCalls));

    // What was kept is the calls up to where memory ran out, each whole.
    ASSERT_TRUE(profiler.Shutdown());
    const std::string expected =
        LogHeader("Spill") + PerCallBlock("Long", "Run()", kept, "Ticks: 3 Secs: 0.00300000") + "Calls not kept: " +
        std::to_string(profile.droppedSamples) + "\n\n\n";
    EXPECT_TRUE(SameText(ReadFileBytes(kLogFileName), WithCrLf(expected)));
}
