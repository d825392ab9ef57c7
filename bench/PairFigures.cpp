/*
 * Reads the round count, fills the table and words the printed figure for the benchmarks that time
 * pairs.
 */
#include "PairFigures.h"

#include <cstdio>
#include <cstdlib>

int Rounds()
{
    const char* rounds = std::getenv("PROFILER_BENCH_ROUNDS");
    const int value = rounds != nullptr ? std::atoi(rounds) : 0;
    // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all fall back to 5.
    return value > 0 ? value : 5;
}

std::string Nanoseconds(const char* what, double value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %.1f ns", what, value);
    return text;
}

void MakeTable(CProfiler& profiler, int records, bool averagedRegion)
{
    TimedPair(profiler, averagedRegion);
    // Starts at 1 because TimedPair has already made Function0: records = 3 adds Function1 and
    // Function2.
    for (int i = 1; i < records; ++i) {
        const std::string function = "Function" + std::to_string(i);
        profiler.Start(function, "Loop()", "", true, kOpenWindow);
        profiler.Stop(function, "Loop()");
    }
}

void PrintPairFigure(const char* figure, const std::string& name, const char* target, const char* subjectWhat,
                     const char* baselineWhat, const std::string& further)
{
    PrintFigure(figure, MedianRatio(name, Rounds()), target,
                Nanoseconds(subjectWhat, MedianOverRounds(name, "subject", Rounds())) + ", " +
                    Nanoseconds(baselineWhat, MedianOverRounds(name, "baseline", Rounds())) + further);
}
