#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "demo/DemoWindow.h"
#include "support/ConsoleScreen.h"
#include "support/LogFileName.h"
#include "support/ProcessWindow.h"
#include "support/TestFiles.h"
#include "support/TextPattern.h"
#include "support/WaitFor.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int);

// The demo's own WinMain, run in this test program so that its console can be
// read back (another process's console cannot be attached to under Wine).
// A watcher thread reads the console once the workload has reported, then
// closes the window; it never touches the profiler.
TEST(DemoInProcess, ReportsLiveInOrderThenLogsWhenTheWindowCloses)
{
    CScratchFolder folder;
    DetachFromConsole();

    const std::string expectedConsole = ReadGolden("demo_console.txt");
    std::string console;
    std::atomic<bool> reported(false);
    std::thread watcher([&] {
        HWND window = nullptr;
        reported = WaitFor(
            [&] {
                if (window == nullptr)
                    window = FindDemoWindow(GetCurrentProcessId());
                return window != nullptr && MatchesPattern(console = ReadConsoleText(), expectedConsole);
            },
            60000);
        // Closed either way, so that WinMain returns.
        WaitFor([&] { return window != nullptr || (window = FindDemoWindow(GetCurrentProcessId())) != nullptr; },
                30000);
        PostMessageA(window, WM_CLOSE, 0, 0);
    });

    const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
    watcher.join();

    // The header, the window set-up, the inner region once, the workload
    // twice, in that order and nothing else.
    EXPECT_TRUE(reported) << console;
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(ProcessHasConsole());
    const std::string log = ReadFileBytes(folder.Path() + "\\" + kLogFileName);
    EXPECT_TRUE(MatchesPattern(log, WithCrLf(ReadGolden("demo_log.txt")))) << log;
}

// With its window class taken, the demo stops before it has a window: exit
// code 0 and no log, as it never reaches its shutdown.
TEST(DemoInProcess, AFailingClassRegistrationReturnsZeroWithoutALog)
{
    CScratchFolder folder;
    DetachFromConsole();
    WNDCLASSA taken = {};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = kDemoWindowClass;
    ASSERT_NE(RegisterClassA(&taken), 0);

    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL), 0);
    EXPECT_FALSE(FileExists(kLogFileName));
    EXPECT_EQ(FindDemoWindow(GetCurrentProcessId()), nullptr);
    EXPECT_TRUE(ProcessHasConsole());   // left open until the process ends
}
