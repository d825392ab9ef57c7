#ifndef PROFILER_SATURATING_TICKS_H
#define PROFILER_SATURATING_TICKS_H

// Internal to the profiler: sums and differences of tick counts that stop at
// the ends of the 64-bit range instead of overflowing. A live run's ticks are
// nowhere near them; a crafted capture's may be anything, and the writers
// still write a defined figure from it.

#include <cstdint>
#include <limits>

namespace profiler::detail {

inline std::int64_t SaturatingSum(std::int64_t a, std::int64_t b)
{
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    if (b > 0 && a > kMost - b)
        return kMost;
    if (b < 0 && a < kLeast - b)
        return kLeast;
    return a + b;
}

inline std::int64_t SaturatingDifference(std::int64_t a, std::int64_t b)
{
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    if (b < 0 && a > kMost + b)
        return kMost;
    if (b > 0 && a < kLeast + b)
        return kLeast;
    return a - b;
}

}  // namespace profiler::detail

#endif
