// A long run, by hand: one per-call region timed N times (300 million by
// default) in a 32-bit program, far past the memory budget, then the log read
// back to check that it holds every call in order. The log of 300 million
// calls takes about 15 GB, the spill file 2.4 GB. Exits with 0 when the log
// holds them all. With "capture" after the count: no log, the capture alone
// ("Code Profiler Capture.cpcap"), for code-profiler to read back.

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "profiler/Profiler.h"

namespace {

// Counts the log's calls; those out of order too.
bool LogHoldsEveryCall(unsigned long long calls)
{
    std::FILE* log = std::fopen("Code Profiler Log.txt", "rb");
    if (log == nullptr)
        return false;
    static char line[256];
    unsigned long long next = 1;
    unsigned long long outOfOrder = 0;
    while (std::fgets(line, sizeof line, log) != nullptr) {
        if (std::strncmp(line, "Call Number: ", 13) != 0)
            continue;
        if (std::strtoull(line + 13, nullptr, 10) != next)
            ++outOfOrder;
        ++next;
    }
    std::fclose(log);
    std::printf("log: %llu calls, %llu out of order\n", next - 1, outOfOrder);
    return next - 1 == calls && outOfOrder == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned long long calls = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300000000ull;
    const bool capture = argc > 2 && std::strcmp(argv[2], "capture") == 0;
    CProfiler& profiler = CProfiler::GetInstance();
    // A mode outside 0 to 3 times and writes no log.
    profiler.Init("Long Run", capture ? 4 : PROFILE_OUTPUT_LOG);
    profiler.WriteCapture(capture);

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
    if (capture)
        return 0;
    return whole && LogHoldsEveryCall(calls) ? 0 : 1;
}
