// Run by SpillTest in a folder of its own, with the temporary folder pointed
// at another: times more per-call samples than a small memory budget holds.
// Exits with 0 when the samples went to a spill file that was there while
// the program ran, 2 when none was made, 3 when Shutdown failed, and says on
// its standard error what it found.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "profiler/timing/SpillFile.h"
#include "support/ProfilerSession.h"

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::atoi(argv[1]) : 200000;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Spill");
    profiler.SetMemoryBudget(64 * 1024);
    scripted_counter::Reset(0, 3);
    for (int i = 0; i < calls; ++i) {
        profiler.Start("Long", "Run()", "", false, 1);
        profiler.Stop("Long", "Run()");
    }
    const char* spillPath = profiler::detail::SpillFilePath();
    const bool spilled = spillPath[0] != '\0' && GetFileAttributesA(spillPath) != INVALID_FILE_ATTRIBUTES;
    if (!profiler.Shutdown()) {
        std::fprintf(stderr, "spill fixture: Shutdown said the log was not written whole\n");
        return 3;
    }
    if (!spilled) {
        if (spillPath[0] == '\0')
            std::fprintf(stderr, "spill fixture: no spill file was made for %d calls\n", calls);
        else
            std::fprintf(stderr, "spill fixture: the spill file \"%s\" was not there while the program ran\n", spillPath);
        return 2;
    }
    return 0;
}
