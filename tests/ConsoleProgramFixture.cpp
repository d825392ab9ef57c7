// A console program (main, console subsystem) that profiles in console mode:
// run by CTest on a terminal of its own. Its reports go to its own console,
// whose title stays as it was and which is still the program's after
// Shutdown. Exits with 0 when all of that holds, else with a bit for each
// thing that did not: 1 no report, 2 title changed, 4 console gone; each
// fault is said on the console in words.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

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
    std::string found;
    const int functionRows = CountConsoleRows("Function: Step");
    const int callRows = CountConsoleRows("Call Number: 1");
    if (functionRows != 1 || callRows != 1) {
        faults |= 1;
        found += "console program: the console shows " + std::to_string(functionRows) + " rows \"Function: Step\" and " +
                 std::to_string(callRows) + " rows \"Call Number: 1\", not one each\n";
    }
    char titleAfter[256] = "";
    GetConsoleTitleA(titleAfter, sizeof titleAfter);
    if (std::strcmp(titleBefore, titleAfter) != 0) {
        faults |= 2;
        found += std::string("console program: the title \"") + titleBefore + "\" became \"" + titleAfter + "\"\n";
    }

    profiler.Shutdown();
    if (!ProcessHasConsole()) {
        faults |= 4;
        found += "console program: the program has no console after Shutdown\n";
    }
    // The program can still write to its console.
    std::printf("%sconsole program: faults %d\n", found.c_str(), faults);
    return std::fflush(stdout) == 0 ? faults : faults | 4;
}
