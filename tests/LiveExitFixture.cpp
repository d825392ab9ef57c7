// A window program that makes live reports and returns from WinMain without
// calling Shutdown, its writer held up for good ("held") or slowed down with
// a long queue ("slow"), in console mode ("console") or debugger mode
// ("debugger"); or in log mode while another thread holds its table's lock
// ("table locked"). Run by LiveReportTest, which expects it to end with 7.

#include <windows.h>

#include <cstring>
#include <thread>

#include "profiler/Profiler.h"
#include "profiler/live/LiveWriter.h"
#include "profiler/timing/Registry.h"

namespace {

// The process ends while another thread holds the ending thread's table
// lock, as a reader cut off by the process's end may: nothing on the way out
// may wait for it.
int EndWhileItsTableIsLocked(CProfiler& profiler)
{
    profiler.Init("Live Exit", PROFILE_OUTPUT_LOG);
    profiler.Start("Step", "Loop()", "", false, 1);
    profiler.Stop("Step", "Loop()");
    profiler::detail::CThreadTable* table = profiler::detail::CRegistry::ThisThread();
    const HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (table == nullptr || locked == nullptr)
        return 3;
    std::thread([table, locked] {
        table->lock.lock();
        SetEvent(locked);
        Sleep(INFINITE);
    }).detach();
    WaitForSingleObject(locked, INFINITE);
    return 7;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    if (std::strstr(commandLine, "table locked") != nullptr)
        return EndWhileItsTableIsLocked(CProfiler::GetInstance());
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
