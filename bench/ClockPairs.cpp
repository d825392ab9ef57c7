/*
 * Builds the table that a timed pair runs against and runs the pairs, one loop for each kind, so
 * that the kind is chosen once a sample and not once a pair. MakePairTable must come first on each
 * thread: the empty-event pairs write into the buffer it makes, and the others find their record
 * already there. Two environment variables set the samples a side and the cases that run.
 */
#include "ClockPairs.h"

#include <cstdlib>

#include "CRegionPairs.h"
#include "EmptyEvent.h"

namespace {

// One site for every scope pair of the process: each case's thread finds
// its own record through it.
void ScopePairs(int pairs)
{
    for (int pair = 0; pair < pairs; ++pair) {
        PROFILE_SCOPE("Function0", "Loop()", "");
    }
}

}  // namespace

int SamplesPerSide()
{
    const char* samples = std::getenv("PROFILER_BENCH_SAMPLES");
    // atoi gives 0 for text that is no number, so unset, zero, negative and unreadable values all
    // end in 30.
    const int value = samples != nullptr ? std::atoi(samples) : 0;
    return value > 0 ? value : 30;
}

bool CaseChosen(const std::string& figure)
{
    const char* chosen = std::getenv("PROFILER_BENCH_CASE");
    return chosen == nullptr || figure.find(chosen) != std::string::npos;
}

void MakePairTable(CProfiler& profiler, PairKind kind, int others)
{
    if (kind == PairKind::emptyEvent)
        MakeEmptyEventBuffer(1u << 16);
    RunPairs(profiler, kind, 1);
    // Counts from 1, as Function0 is the scope pair's region.
    for (int i = 1; i <= others; ++i) {
        const std::string function = "Function" + std::to_string(i);
        profiler.Start(function, "Loop()", "", true, kOpenWindow);
        profiler.Stop(function, "Loop()");
    }
}

void RunPairs(CProfiler& profiler, PairKind kind, int pairs)
{
    switch (kind) {
    case PairKind::perCall:
        for (int pair = 0; pair < pairs; ++pair)
            TimedPair(profiler, false);
        break;
    case PairKind::averaged:
        for (int pair = 0; pair < pairs; ++pair)
            TimedPair(profiler, true);
        break;
    case PairKind::scope:
        ScopePairs(pairs);
        break;
    case PairKind::cRegion:
        CRegionPairs(pairs);
        break;
    case PairKind::emptyEvent: {
        // Only the address counts: an int's is even, which leaves the low bit free to mark a stop.
        static int site;
        for (int pair = 0; pair < pairs; ++pair) {
            EmptyEventStart(&site);
            EmptyEventStop(&site);
        }
        break;
    }
    }
}
