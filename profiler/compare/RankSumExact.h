#ifndef PROFILER_COMPARE_RANK_SUM_EXACT_H
#define PROFILER_COMPARE_RANK_SUM_EXACT_H

// Internal to the profiler: the exact distribution of Mann-Whitney's U for
// small samples without ties (every ordering of the n + m calls equally
// likely), so that the p-value and the interval of a few dozen calls a side
// come from one distribution and agree: the interval lies above zero only
// where the p-value is below the level. With ties the true distribution is
// narrower than this one, so the test stays on the safe side.

#include <cstddef>

namespace profiler::detail {

// Two-sided p of a U (ties counted as half) from n base and m new calls.
double RankSumExactP(std::size_t n, std::size_t m, double u);
// How many of the lowest (and highest) ranks of the n*m differences lie
// outside the interval at this confidence: the largest k with
// P(U <= k - 1) <= (1 - confidence) / 2.
std::size_t RankSumExactReach(std::size_t n, std::size_t m, double confidence);

}  // namespace profiler::detail

#endif
