#ifndef PROFILER_COMPARE_HOLM_CORRECTION_H
#define PROFILER_COMPARE_HOLM_CORRECTION_H

// Internal to the profiler: Holm's step-down correction of p-values, so that
// the chance of calling any record changed when none is stays at most the
// level asked for, however many records a comparison holds (the family-wise
// error rate; it holds whatever the records' dependence).

#include <vector>

namespace profiler::detail {

// Each p-value adjusted: compare it with the level as it is.
std::vector<double> HolmAdjusted(const std::vector<double>& p);

}  // namespace profiler::detail

#endif
