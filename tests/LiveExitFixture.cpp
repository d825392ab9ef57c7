// A window program that makes live reports and returns from WinMain without
// calling Shutdown, its writer held up for good ("held") or slowed down with
// a long queue ("slow"), in console mode ("console") or debugger mode
// ("debugger"). Run by LiveReportTest, which expects it to end with 7.

#include <windows.h>

#include <cstring>

#include "profiler/Profiler.h"
#include "profiler/live/LiveWriter.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    const bool debugger = std::strstr(commandLine, "debugger") != nullptr;
    const bool held = std::strstr(commandLine, "held") != nullptr;
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Live Exit", debugger ? PROFILE_OUTPUT_DEBUGGER : PROFILE_OUTPUT_CONSOLE);
    if (held)
        profiler::detail::HoldLiveWriter(true);
    else
        profiler::detail::SetLiveWriterDelay(20);
    for (int call = 0; call < 500; ++call) {
        profiler.Start("Step", "Loop()", "", false, 1);
        profiler.Stop("Step", "Loop()");
    }
    return 7;
}
