#ifndef PROFILER_COMPARE_RUN_COMPARISON_H
#define PROFILER_COMPARE_RUN_COMPARISON_H

// Internal to the profiler: the records of two runs side by side, each with
// how much it moved and a verdict.
//
// Records match by their thread's name (threads of one name, the unnamed
// included, by their order among those), function and location. Per-call
// records compare their kept call durations (ShiftEstimate.h), averaged ones
// their means (MeanChange.h). A record is judged with at least
// FewestCallsToJudge samples in each run, else it is "too few calls".
// Holm's correction (HolmCorrection.h) runs over the p-values of every
// judged record. Then, with T the threshold:
//   slower  the corrected p-value is below 1 - confidence, the shift is up,
//           and its interval reaches +T: the slowdown is real, and could be
//           as large as the threshold (a region exactly T slower is caught);
//   faster  the same, downwards, reaching -T;
//   same    otherwise: no change told from noise, or one too small to care.

#include <cstdint>
#include <string>
#include <vector>

#include "profiler/output/RunModel.h"

namespace profiler::detail {

enum class Verdict { slower, faster, same, tooFewCalls, added, gone };

const char* VerdictText(Verdict verdict);   // "slower", ..., "too few calls", "new", "gone"

struct CompareOptions {
    double thresholdPercent = 5;
    double confidence = 0.95;
};

struct CompareRow {
    std::string thread;     // the new run's title, or the base run's for a gone record
    std::string function;
    std::string location;
    bool averaged = false;
    std::uint64_t baseCalls = 0;
    std::uint64_t newCalls = 0;
    std::uint64_t baseSamples = 0;
    std::uint64_t newSamples = 0;
    double baseSeconds = 0;     // median call, or mean for averaged records
    double newSeconds = 0;
    bool judged = false;
    double change = 0;          // new / base - 1
    double low = 0;             // its interval
    double high = 0;
    double p = 1;               // before the correction
    double adjustedP = 1;       // after it
    Verdict verdict = Verdict::same;
};

struct Comparison {
    std::vector<CompareRow> rows;   // the worst slowdown first
    std::size_t judged = 0;
    bool anySlower = false;
};

std::uint64_t FewestCallsToJudge(double confidence);

Comparison CompareRuns(const CRun& base, const CRun& next, const CompareOptions& options);

}  // namespace profiler::detail

#endif
