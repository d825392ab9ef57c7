// Run by SpillTest in a folder of its own, with the temporary folder pointed
// at another: times more per-call samples than a small memory budget holds.
// Exits with 0 when the samples went to a spill file that was there while
// the program ran, 2 when none was made, 3 when Shutdown failed.

#include <windows.h>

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
    if (!profiler.Shutdown())
        return 3;
    return spilled ? 0 : 2;
}
