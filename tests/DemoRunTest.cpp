/*
 * Launches the demo executable as a child process in a scratch folder, posts WM_CLOSE once its
 * window appears, and checks the exit code and log after it ends.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/LogFileName.h"
#include "support/ProcessWindow.h"
#include "support/TestFiles.h"
#include "support/TextPattern.h"
#include "support/WaitFor.h"

namespace {

class CDemoProcess {
public:
    explicit CDemoProcess(const std::string& folder)
    {
        // No application name is passed, so the program is parsed from this string; the quotes
        // keep a path with spaces whole.
        std::string commandLine = "\"" + ProgramFolder() + "CodeProfilerDemo.exe\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // The given folder becomes the child's working directory, where the test later looks for
        // the log.
        started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                 &startup, &process) != FALSE;
    }
    ~CDemoProcess()
    {
        if (!started)
            return;
        // A zero timeout only polls; a demo still running after a failed assertion is ended with
        // code 99.
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    bool Wait(DWORD timeoutMs) { return WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0; }
    // Meaningful only once Wait has returned true: a running process reports STILL_ACTIVE (259).
    DWORD ExitCode()
    {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }

    bool started = false;
    PROCESS_INFORMATION process = {};
};

}  // namespace

// The demo as a user runs it: its own program, closed by its window's Close.
TEST(DemoRun, ClosingTheWindowEndsTheRunAndLogsEveryRecord)
{
    // Declared before the process, so destroyed after it.
    CScratchFolder folder;
    CDemoProcess demo(folder.Path());
    ASSERT_TRUE(demo.started);

    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindDemoWindow(demo.process.dwProcessId)) != nullptr; }, 60000))
        << "the demo window did not appear within a minute";

    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(demo.Wait(60000)) << "the demo did not end within a minute of closing its window";
    EXPECT_EQ(demo.ExitCode(), 0u);

    const std::string log = ReadFileBytes(folder.Path() + "\\" + kLogFileName);
    EXPECT_TRUE(MatchesPattern(log, WithCrLf(ReadGolden("demo_log.txt")))) << log;
}
