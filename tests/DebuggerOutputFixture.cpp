// Run under a debugger by DebuggerOutputTest: profiles in debugger mode with
// a scripted counter. Exits with 0 when no console was opened, 2 otherwise.

#include <windows.h>

#include "support/ProfilerSession.h"

int main()
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Debugger Test");
    TimeCall(profiler, "Alpha", "Setup()", false, 1000, 100, 142, "Made once");
    TimeCall(profiler, "Beta", "Loop()", true, 3, 0, 10);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 20, 27);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 30, 99);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 40, 50);
    TimeCall(profiler, "Gamma", "Tick()", true, 2, 0, 6, "Twice");
    TimeCall(profiler, "Gamma", "Tick()", true, 2, 10, 11);
    TimeCall(profiler, "Alpha", "Setup()", false, 1000, 200, 205);
    profiler.Shutdown();

    const bool consoleOpened = profiler.Console().IsOpen() || ProcessHasConsole();
    return consoleOpened ? 2 : 0;
}
