#ifndef BENCH_PAIR_FIGURES_H
#define BENCH_PAIR_FIGURES_H

// What the figures of a Start/Stop pair share: the rounds, the table the
// timed region sits in, and the alternation of a pair with its baseline.

#define CATCH_CONFIG_ENABLE_BENCHMARKING
#include "catch.hpp"

#include <cstdint>
#include <string>

#include "Figures.h"
#include "profiler/Profiler.h"

constexpr std::uint32_t kOpenWindow = 4000000000u;   // averaged, never reached
constexpr int kTableRecords = 1000;

// Rounds of baseline and subject, from PROFILER_BENCH_ROUNDS (5 unless set).
int Rounds();

// "<what> <value> ns", for the detail of a figure.
std::string Nanoseconds(const char* what, double value);

// Makes the calling thread's table hold `records` records, the first of them
// the timed region "Function0" (averaged or per call), so that it is the
// oldest; the others are averaged regions that are never reported.
void MakeTable(CProfiler& profiler, int records, bool averagedRegion);

// One pair of the timed region made by MakeTable.
inline void TimedPair(CProfiler& profiler, bool averaged)
{
    profiler.Start("Function0", "Loop()", "", averaged, averaged ? kOpenWindow : 1);
    profiler.Stop("Function0", "Loop()");
}

// Times subject against baseline, one after the other, round by round.
template <typename Baseline, typename Subject>
void MeasureAlternately(const std::string& name, Baseline baseline, Subject subject)
{
    for (int round = 0; round < Rounds(); ++round) {
        BENCHMARK(RoundName(name, "baseline", round)) { return baseline(); };
        BENCHMARK(RoundName(name, "subject", round)) { subject(); };
    }
}

// Prints the figure of name: the median ratio, with the median over the
// rounds of each side's time and any further detail.
void PrintPairFigure(const char* figure, const std::string& name, const char* target, const char* subjectWhat,
                     const char* baselineWhat, const std::string& further = {});

#endif
