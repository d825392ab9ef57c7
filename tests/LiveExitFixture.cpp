// A window program that makes live reports and returns from WinMain without
// calling Shutdown, its writer held up for good ("held") or slowed down with
// a long queue ("slow"), in console mode ("console") or debugger mode
// ("debugger"); or in log mode with threads that read the figures and time
// without end as it returns ("readers"). Run by LiveReportTest, which
// expects it to end with 7.

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "profiler/Profiler.h"
#include "profiler/live/LiveWriter.h"

namespace {

// The process ends while other threads hold the tables' locks now and then.
int EndAmidReaders(CProfiler& profiler)
{
    profiler.Init("Live Exit", PROFILE_OUTPUT_LOG);
    for (int call = 0; call < 2000; ++call) {
        const std::string function = "Step " + std::to_string(call % 50);
        profiler.Start(function, "Loop()", "", false, 1);
        profiler.Stop(function, "Loop()");
    }
    static std::atomic<int> readings{0};
    for (int reader = 0; reader < 4; ++reader) {
        std::thread([&profiler] {
            for (;;) {
                profiler.ThreadProfiles();
                ++readings;
            }
        }).detach();
    }
    std::thread([&profiler] {
        for (;;) {
            profiler.Start("Busy", "Thread()", "", false, 1);
            profiler.Stop("Busy", "Thread()");
        }
    }).detach();
    while (readings < 3)
        Sleep(1);
    return 7;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    if (std::strstr(commandLine, "readers") != nullptr)
        return EndAmidReaders(CProfiler::GetInstance());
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
