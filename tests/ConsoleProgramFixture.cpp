// A console program (main, console subsystem) that profiles in console mode:
// run by CTest on a terminal of its own. Its reports go to its own console,
// whose title stays as it was and which is still the program's after
// Shutdown. Exits with 0 when all of that holds, else with a bit for each
// thing that did not: 1 no report, 2 title changed, 4 console gone; each
// fault is said on the console in words.
//
// With "mid-line": a worker's report made while the program's own line is
// unfinished starts on the next line and leaves the program's text as it
// was; exits with 0 when it does, else 8.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "support/ConsoleScreen.h"

namespace {

int ReportInTheMiddleOfALine(CProfiler& profiler)
{
    std::printf("[INFO]   1");
    std::fflush(stdout);
    std::thread worker([&] {
        profiler.NameThread("Solver");
        profiler.Start("Step", "Solve()", "", false, 1);
        profiler.Stop("Step", "Solve()");
    });
    worker.join();
    profiler.Flush();
    std::printf("8%% complete\n");
    std::fflush(stdout);

    const std::vector<ConsoleRow> rows = ReadConsoleRows();
    for (std::size_t at = 0; at + 7 < rows.size(); ++at) {
        if (rows[at].text != "[INFO]   1")
            continue;
        const bool own = rows[at + 1].text.rfind("Thread: Solver (", 0) == 0 &&
                         rows[at + 2].text == "Function: Step" && rows[at + 6].text.empty() &&
                         rows[at + 7].text == "8% complete";
        if (own)
            return 0;
    }
    for (const ConsoleRow& row : rows)
        std::printf("row: %s\n", row.text.c_str());
    return 8;
}

}  // namespace

int main(int argc, char** argv)
{
    char titleBefore[256] = "";
    GetConsoleTitleA(titleBefore, sizeof titleBefore);

    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Console Program", PROFILE_OUTPUT_CONSOLE);
    if (argc > 1 && std::strcmp(argv[1], "mid-line") == 0) {
        const int faults = ReportInTheMiddleOfALine(profiler);
        profiler.Shutdown();
        std::printf("console program: faults %d\n", faults);
        return faults;
    }
    profiler.Start("Step", "main()", "", false, 1);
    profiler.Stop("Step", "main()");

    int faults = 0;
    std::string found;
    profiler.Flush();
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
