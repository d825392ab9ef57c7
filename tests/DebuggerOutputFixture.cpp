// Run under a debugger by DebuggerOutputTest, with a scripted counter.
// Without arguments: profiles in debugger mode, and exits with 0 when no
// console was opened, 2 otherwise. With "early": a region timed before Init
// and one after, in debugger mode. With "unwritable-log": a log whose name is
// taken by a folder; exits with 0 when Shutdown said the log was not written,
// 4 otherwise. On a fault it says on its standard error what it found (not
// in the debugger output, which the tests compare).

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "support/ProfilerSession.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"

namespace {

int ProfileInDebuggerMode()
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

    const bool profilersConsole = profiler.Console().IsOpen();
    const bool anyConsole = ProcessHasConsole();
    if (!profilersConsole && !anyConsole)
        return 0;
    std::fprintf(stderr, "debugger output fixture: a console was opened in debugger mode (%s)\n",
                 profilersConsole ? "the profiler's console is open" : "the process has a console");
    return 2;
}

int TimeBeforeAndAfterInit()
{
    CProfiler& profiler = CProfiler::GetInstance();
    TimeCall(profiler, "Early", "Boot()", false, 1, 0, 5);
    StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Debugger Test");
    TimeCall(profiler, "Late", "Run()", false, 1, 10, 12);
    return 0;
}

int ShutDownWithAnUnwritableLog()
{
    CScratchFolder folder;
    CreateDirectoryA(kLogFileName, nullptr);
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Debugger Test");
    TimeCall(profiler, "Any", "A()", false, 1, 0, 5);
    if (!profiler.Shutdown())
        return 0;
    std::fprintf(stderr, "debugger output fixture: Shutdown said the log was written, though a folder has its name\n");
    return 4;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "early") == 0)
        return TimeBeforeAndAfterInit();
    if (argc > 1 && std::strcmp(argv[1], "unwritable-log") == 0)
        return ShutDownWithAnUnwritableLog();
    return ProfileInDebuggerMode();
}
