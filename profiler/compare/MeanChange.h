#ifndef PROFILER_COMPARE_MEAN_CHANGE_H
#define PROFILER_COMPARE_MEAN_CHANGE_H

// Internal to the profiler: how much an averaged record's mean moved between
// two runs, as log(new mean / base mean), with the interval and p-value of
// Welch's t test: each run's variance comes from the sum and the sum of
// squares of its samples, the log's standard error from the delta method,
// sqrt(var1 / (n1 mean1^2) + var2 / (n2 mean2^2)), and its degrees of
// freedom from Welch and Satterthwaite, so that 10 samples against 1,000
// get the wide interval they deserve.

#include <cstdint>

namespace profiler::detail {

struct MeanSamples {
    std::uint64_t count = 0;
    double sum = 0;
    double sumSquares = 0;
};

struct MeanChange {
    bool defined = false;   // both means above zero, each with a sum of squares it can have
    double logShift = 0;
    double logLow = 0;
    double logHigh = 0;
    double p = 1;
    double degrees = 0;     // of the t distribution used
    double standardError = 0;   // of the log
    double t = 0;               // logShift / standardError
};

MeanChange EstimateMeanChange(const MeanSamples& base, const MeanSamples& next, double confidence);

}  // namespace profiler::detail

#endif
