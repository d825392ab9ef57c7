#ifndef PROFILER_OUTPUT_NEAREST_RANK_H
#define PROFILER_OUTPUT_NEAREST_RANK_H

// Internal to the profiler: the one definition of a median and of a
// percentile, for the summary, the page, the frames and code-profiler's
// comparison alike. By nearest rank: the p-th percentile of n values is the
// value of rank ceil(p/100 * n) in ascending order, rank 1 the smallest; the
// median is the 50th, so of 100, 100, 300 and 300 it is 100, a value that
// was measured.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace profiler::detail {

// The rank of the p-th percentile of n values, 1 to n (1 for none).
inline std::uint64_t NearestRank(unsigned percent, std::uint64_t count)
{
    // ceil(p * n / 100) without floating point; split so p * n cannot wrap.
    const std::uint64_t whole = count / 100 * percent;
    const std::uint64_t rest = (count % 100 * percent + 99) / 100;
    return std::max<std::uint64_t>(1, whole + rest);
}

// The p-th percentile of values, which it reorders; 0 with none.
inline std::int64_t NearestRankValue(std::vector<std::int64_t>& values, unsigned percent)
{
    if (values.empty())
        return 0;
    const std::uint64_t rank = std::min<std::uint64_t>(NearestRank(percent, values.size()), values.size());
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

}  // namespace profiler::detail

#endif
