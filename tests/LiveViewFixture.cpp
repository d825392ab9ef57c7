// A program that times on two threads and marks frames while its live view
// is watched, for the browser test (browser/live-view.test.mjs): it prints
// the view's URL on a line of its own, then runs until a file named "stop"
// appears in its folder, or for 60 s at most, and shuts down. The main
// thread's frames take about 16 ms, every tenth one 40 ms more in
// SlowStep; the "Loader" thread parses for 5 ms (Parse inside Load) every
// 25 ms.
//
// For the debugger output's test (LiveViewTest.cpp), as its debuggee:
// "told" serves the view twice and shuts down at once; "taken PORT" asks
// for a port the test holds.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "profiler/Profiler.h"

namespace {

void Busy(DWORD milliseconds)
{
    Sleep(milliseconds);
}

}  // namespace

int main(int argc, char** argv)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Live fixture", PROFILE_OUTPUT_LOG);
    if (argc == 2 && std::strcmp(argv[1], "told") == 0) {
        const bool same = profiler.ServeLiveView() == profiler.ServeLiveView();
        return profiler.Shutdown() && same ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "taken") == 0) {
        const std::string none = profiler.ServeLiveView(static_cast<unsigned short>(std::atoi(argv[2])));
        return profiler.Shutdown() && none.empty() ? 0 : 1;
    }
    profiler.SetFrameBudget(30.0);
    const std::string url = profiler.ServeLiveView();
    std::printf("%s\n", url.empty() ? "no view" : url.c_str());
    std::fflush(stdout);
    if (url.empty())
        return 1;
    profiler.NameThread("Main");
    std::atomic<bool> running{true};
    std::thread loader([&] {
        profiler.NameThread("Loader");
        while (running.load()) {
            {
                PROFILE_SCOPE("Load", "Loader()", "");
                PROFILE_SCOPE("Parse", "Load()", "");
                Busy(5);
            }
            Busy(20);
        }
    });
    const DWORD start = GetTickCount();
    for (unsigned frame = 1; GetTickCount() - start < 60000; ++frame) {
        PROFILE_FRAME();
        {
            PROFILE_SCOPE("UpdateScene", "Frame()", "");
            Busy(4);
            if (frame % 10 == 0) {
                PROFILE_SCOPE("SlowStep", "UpdateScene()", "");
                Busy(40);
            }
        }
        {
            PROFILE_SCOPE("DrawScene", "Frame()", "");
            Busy(10);
        }
        if (GetFileAttributesA("stop") != INVALID_FILE_ATTRIBUTES)
            break;
    }
    running.store(false);
    loader.join();
    return profiler.Shutdown() ? 0 : 1;
}
