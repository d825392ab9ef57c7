// A long run, by hand: one per-call region timed N times (300 million by
// default) in a 32-bit program, far past the memory budget, then the log read
// back to check that it holds every call in order. The log of 300 million
// calls takes about 15 GB, the spill file 2.4 GB. Exits with 0 when the log
// holds them all.
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "profiler/Profiler.h"
int main(int argc, char** argv)
{
    const unsigned long long calls = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300000000ull;
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Long Run", PROFILE_OUTPUT_LOG);
    const DWORD started = GetTickCount();
    for (unsigned long long i = 0; i < calls; ++i) {
        profiler.Start("Long", "Run()", "", false, 1);
        profiler.Stop("Long", "Run()");
    }
    const DWORD timed = GetTickCount();
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    const bool whole = profiler.Shutdown();
    const DWORD written = GetTickCount();
    std::printf("timed %llu calls in %.1f s, peak working set %.1f MB, Shutdown %s in %.1f s\n", calls,
                (timed - started) / 1000.0, memory.PeakWorkingSetSize / 1e6, whole ? "whole" : "NOT whole",
                (written - timed) / 1000.0);
    std::FILE* log = std::fopen("Code Profiler Log.txt", "rb");
    if (!log) return 2;
    static char line[256];
    unsigned long long expected = 1, bad = 0;
    while (std::fgets(line, sizeof line, log)) {
        if (std::strncmp(line, "Call Number: ", 13) == 0) {
            if (std::strtoull(line + 13, nullptr, 10) != expected) ++bad;
            ++expected;
        }
    }
    std::fclose(log);
    std::printf("log: %llu calls, %llu out of order\n", expected - 1, bad);
    return expected - 1 == calls && bad == 0 ? 0 : 1;
}
