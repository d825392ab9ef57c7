/*
 * Spreads calls over equal slices of a run by their start tick, keeping each slice's call count
 * and longest duration. Add finds the slice through BinOf, which puts starts outside the run into
 * an end slice, so no call is dropped. Clear empties the slices for reuse over the same run.
 */
#include "profiler/output/TimeStrip.h"

#include <algorithm>

namespace profiler::detail {

CTimeStrip::CTimeStrip(std::int64_t runStartTick, std::int64_t runEndTick, std::size_t binCount)
    : runStart(runStartTick),
      runLength(runEndTick > runStartTick
                    ? static_cast<std::uint64_t>(runEndTick) - static_cast<std::uint64_t>(runStartTick)
                    : 0),
      bins(std::max<std::size_t>(binCount, 1))
{
}

std::size_t CTimeStrip::BinOf(std::int64_t startTick) const
{
    if (startTick <= runStart || runLength == 0)
        return 0;
    const std::uint64_t offset = static_cast<std::uint64_t>(startTick) - static_cast<std::uint64_t>(runStart);
    if (offset >= runLength)
        return bins.size() - 1;
    // floor(offset * bins / length), exact while the product fits 64 bits.
    const std::uint64_t binCount = bins.size();
    // With 10 bins and a length of 1000, offset 250 gives 2500 / 1000, so bin 2.
    if (offset <= UINT64_MAX / binCount)
        return static_cast<std::size_t>(offset * binCount / runLength);
    const double bin = static_cast<double>(offset) / static_cast<double>(runLength) * static_cast<double>(binCount);
    // Rounding can bring the result up to binCount, one past the last bin.
    return std::min(static_cast<std::size_t>(bin), bins.size() - 1);
}

void CTimeStrip::Add(std::int64_t startTick, std::int64_t durationTicks)
{
    StripBin& bin = bins[BinOf(startTick)];
    bin.maxTicks = bin.calls == 0 ? durationTicks : std::max(bin.maxTicks, durationTicks);
    ++bin.calls;
}

void CTimeStrip::Clear()
{
    std::fill(bins.begin(), bins.end(), StripBin{});
}

double CTimeStrip::BinTicks() const
{
    return static_cast<double>(runLength) / static_cast<double>(bins.size());
}

}  // namespace profiler::detail
