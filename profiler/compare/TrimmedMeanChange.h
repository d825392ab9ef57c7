#ifndef PROFILER_COMPARE_TRIMMED_MEAN_CHANGE_H
#define PROFILER_COMPARE_TRIMMED_MEAN_CHANGE_H

// Internal to the profiler: the calls of a record at the clock's resolution
// (RunFigure.h), judged by their 20 % trimmed mean: the fifth of the calls
// at each end set aside, so that no call, however long, moves the figure
// more than the call at the trim's edge does, while the mean of the middle
// three fifths moves in steps finer than a tick where a median moves in
// whole ticks. Two runs' trimmed means are compared by Yuen's test on the
// log of their ratio: each mean's standard error from the winsorized
// variance, sqrt((n - 1) s_w^2 / (h (h - 1))) with h the calls kept, the
// log's by the delta method, and the degrees of freedom from Welch and
// Satterthwaite with h - 1 for each side.

#include <cstdint>
#include <vector>

namespace profiler::detail {

constexpr double kTrimmedShare = 0.2;   // of the calls, at each end

struct TrimmedMean {
    std::size_t calls = 0;
    std::size_t kept = 0;            // h = calls - 2 floor(0.2 calls)
    double mean = 0;                 // of the kept calls, in ticks
    double winsorizedVariance = 0;   // n - 1 in the denominator
    double standardError = 0;        // of the trimmed mean, Yuen's
    bool oneValue = false;           // every kept call of one tick count
};

// Calls of 0 ticks are calls: they count as they are.
TrimmedMean TrimmedMeanOf(std::vector<std::int64_t> ticks);

struct TrimmedMeanChange {
    bool defined = false;    // two calls kept a side at least
    double logShift = 0;     // log(new / base), a mean under half a tick taken as half a tick
    double logLow = 0;
    double logHigh = 0;
    double p = 1;
    double standardError = 0;   // of the log
    double t = 0;
    double degrees = 0;
};

TrimmedMeanChange EstimateTrimmedMeanChange(const TrimmedMean& base, const TrimmedMean& next, double confidence);

}  // namespace profiler::detail

#endif
