#ifndef PROFILER_OUTPUT_AVERAGE_H
#define PROFILER_OUTPUT_AVERAGE_H

// Internal to the profiler: the average that the live report, the log and
// the trace show for an averaged record, from its figures as the owner keeps
// them or as the writers read them (any type with these fields).

#include <cstdint>

namespace profiler::detail {

// Average of the samples added into totalTicks, truncated; 0 with none.
// Divided as magnitudes, so that any count (a crafted capture's 2^64 - 1
// too) divides any total without overflow.
template <typename Figures>
std::int64_t AverageTicks(const Figures& figures)
{
    if (figures.sampleCount == 0)
        return 0;
    const std::uint64_t total = static_cast<std::uint64_t>(figures.totalTicks);
    const bool negative = figures.totalTicks < 0;
    const std::uint64_t quotient = (negative ? 0 - total : total) / figures.sampleCount;
    return static_cast<std::int64_t>(negative ? 0 - quotient : quotient);
}

// The window's closed calls, the count every output shows: counting runs
// one past the limit, and a copy taken with calls open has them out already.
template <typename Figures>
std::uint64_t WindowCalls(const Figures& figures)
{
    return figures.callCount < figures.sampleLimit ? figures.callCount : figures.sampleLimit;
}

}  // namespace profiler::detail

#endif
