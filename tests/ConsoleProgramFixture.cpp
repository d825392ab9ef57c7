// A console program (main, console subsystem) that profiles in console mode:
// run by CTest on a terminal of its own. Its reports go to its own console,
// whose title stays as it was and which is still the program's after
// Shutdown. Exits with 0 when all of that holds, else with a bit for each
// thing that did not: 1 no report, 2 title changed, 4 console gone.

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "profiler/Profiler.h"
#include "support/ConsoleScreen.h"

int main()
{
    char titleBefore[256] = "";
    GetConsoleTitleA(titleBefore, sizeof titleBefore);

    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Console Program", PROFILE_OUTPUT_CONSOLE);
    profiler.Start("Step", "main()", "", false, 1);
    profiler.Stop("Step", "main()");

    int faults = 0;
    profiler.Flush();
    if (CountConsoleRows("Function: Step") != 1 || CountConsoleRows("Call Number: 1") != 1)
        faults |= 1;
    char titleAfter[256] = "";
    GetConsoleTitleA(titleAfter, sizeof titleAfter);
    if (std::strcmp(titleBefore, titleAfter) != 0)
        faults |= 2;

    profiler.Shutdown();
    if (!ProcessHasConsole())
        faults |= 4;
    // The program can still write to its console.
    std::printf("console program: faults %d\n", faults);
    return std::fflush(stdout) == 0 ? faults : faults | 4;
}
