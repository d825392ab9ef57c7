#ifndef PROFILER_COMPARE_NORMAL_QUANTILE_H
#define PROFILER_COMPARE_NORMAL_QUANTILE_H

// Internal to the profiler: the standard normal distribution, for the
// intervals and p-values of a comparison.

namespace profiler::detail {

// The z with P(Z <= z) = probability, for probability in (0, 1); relative
// error below 1.2e-9 (Acklam's rational approximation, refined by one
// Halley step).
double NormalQuantile(double probability);
// P(|Z| >= |z|).
double TwoSidedNormalP(double z);

}  // namespace profiler::detail

#endif
