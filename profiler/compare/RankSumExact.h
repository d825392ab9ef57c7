#ifndef PROFILER_COMPARE_RANK_SUM_EXACT_H
#define PROFILER_COMPARE_RANK_SUM_EXACT_H

// Internal to the profiler: the exact distribution of Mann-Whitney's U for
// small samples without ties (every ordering of the n + m calls equally
// likely), so that the p-value and the interval of a few dozen calls a side
// come from one distribution and agree: the interval lies above zero only
// where the p-value is below the level. With ties, the exact distribution
// with ties: every choice of which m of the n + m calls are the new ones
// equally likely, tied calls sharing their ranks (mid-ranks, a tie counted
// as half in U), so that calls on a few tick values get their own p-value,
// not one of untied calls.

#include <cstddef>
#include <vector>

namespace profiler::detail {

// Two-sided p of a U (ties counted as half) from n base and m new calls.
double RankSumExactP(std::size_t n, std::size_t m, double u);
// How many of the lowest (and highest) ranks of the n*m differences lie
// outside the interval at this confidence: the largest k with
// P(U <= k - 1) <= (1 - confidence) / 2.
std::size_t RankSumExactReach(std::size_t n, std::size_t m, double confidence);

// The calls of both runs that share one duration, lowest duration first.
struct TieGroup {
    std::size_t base = 0;
    std::size_t next = 0;
};

struct RankSumTest {
    double u = 0;       // pairs where the new call is longer, ties as half
    double p = 1;       // two-sided: P(|U - nm/2| >= |u - nm/2|)
    // The fewest pairs counted below a shift that the test accepts: the
    // interval runs from the ceil(reach)-th smallest difference to the
    // ceil(reach)-th largest (no end inside the pairs when below 1).
    double reach = 0;
    bool tied = false;  // the distribution with ties was taken
};

// U, its p-value and the interval's reach at this confidence, from U's
// exact distribution given the groups' sizes (without ties, the cached one
// of RankSumExactP). A U is accepted where its p-value is not below
// 1 - confidence, so that the interval holds zero exactly where p does not
// reject it.
RankSumTest RankSumExactTest(const std::vector<TieGroup>& groups, double confidence);

}  // namespace profiler::detail

#endif
