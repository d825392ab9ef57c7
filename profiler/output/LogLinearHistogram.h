#ifndef PROFILER_LOG_LINEAR_HISTOGRAM_H
#define PROFILER_LOG_LINEAR_HISTOGRAM_H

// Internal to the profiler: counts of tick samples in bins no wider than
// 1/1024 of their values, for percentiles of more samples than can be kept.
// Magnitudes below 2048 have a bin each; above, every power of two is split
// into 1024 equal bins. Negative samples mirror the positive bins.

#include <cstdint>
#include <vector>

namespace profiler::detail {

class CLogLinearHistogram {
public:
    CLogLinearHistogram();

    void Add(std::int64_t ticks)
    {
        ++counts[BinOf(ticks)];
        ++count;
    }
    std::uint64_t Count() const { return count; }

    // The value of the sample at the rank (1 = smallest, up to Count()),
    // within half a bin: the middle of the bin that holds it.
    std::int64_t ValueAtRank(std::uint64_t rank) const;

    static std::size_t BinOf(std::int64_t ticks);

private:
    std::vector<std::uint64_t> counts;
    std::uint64_t count = 0;
};

}  // namespace profiler::detail

#endif
