// The gate's workload, by hand (scripts/bench-gate): a program of a few
// seconds with regions from a few ticks of the performance counter to tens
// of milliseconds, which writes its capture and nothing else, for runs of
// `code-profiler compare` on this machine. GATE_SLOWER=Region makes that one
// region's work a fifth more (the same work, more of it), the change the
// gate has to catch.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "profiler/Profiler.h"

namespace {

volatile unsigned sink = 0;

// Work proportional to `steps`, that the optimizer keeps.
void Work(unsigned steps)
{
    unsigned x = sink;
    for (unsigned i = 0; i < steps; ++i)
        x = x * 1664525u + 1013904223u;
    sink = x;
}

struct Region {
    const char* function;
    unsigned steps;   // of Work, for one call
    unsigned calls;
    bool averaged;
};

// About 0.25 us, 5 us, 0.2 ms and 20 ms a call here, and an averaged one of
// about 1 us; about 2 s in all under Wine here.
const Region kRegions[] = {
    {"Tick", 150, 20000, false},
    {"Short", 3000, 5000, false},
    {"Medium", 120000, 2000, false},
    {"Long", 12000000, 100, false},
    {"Inner", 600, 200000, true},
};

}  // namespace

int main()
{
    const char* slower = std::getenv("GATE_SLOWER");
    CProfiler& profiler = CProfiler::GetInstance();
    // A mode outside 0 to 3 times and writes no log.
    profiler.Init("Gate Workload", 4);
    profiler.WriteCapture(true);
    // Interleaved, so that a change of the machine's pace reaches every
    // region alike.
    for (unsigned round = 0; round < 50; ++round) {
        for (const Region& region : kRegions) {
            const bool slowed = slower != nullptr && std::strcmp(slower, region.function) == 0;
            const unsigned steps = slowed ? region.steps + region.steps / 5 : region.steps;
            for (unsigned call = 0; call < region.calls / 50; ++call) {
                profiler.Start(region.function, "Gate()", "", region.averaged, region.averaged ? 100001 : 1);
                Work(steps);
                profiler.Stop(region.function, "Gate()");
            }
        }
    }
    return profiler.Shutdown() ? 0 : 1;
}
