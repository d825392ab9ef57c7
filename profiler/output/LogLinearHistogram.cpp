#include "profiler/output/LogLinearHistogram.h"

#include <cmath>
#include <limits>

namespace profiler::detail {

namespace {

constexpr int kSubBinBits = 10;                                 // 1024 bins a power of two
constexpr std::uint64_t kExactBelow = 2u << kSubBinBits;        // 2048: a bin for each value
constexpr int kLowestSplitPower = kSubBinBits + 1;              // 2^11
constexpr std::size_t kMagnitudeBinCount =
    kExactBelow + (static_cast<std::size_t>(64 - kLowestSplitPower) << kSubBinBits);

// Halving steps: portable, and a few branches for any value.
int HighestBit(std::uint64_t value)
{
    int bit = 0;
    for (int step = 32; step != 0; step /= 2) {
        if (value >> step) {
            value >>= step;
            bit += step;
        }
    }
    return bit;
}

std::size_t MagnitudeBin(std::uint64_t magnitude)
{
    if (magnitude < kExactBelow)
        return static_cast<std::size_t>(magnitude);
    const int power = HighestBit(magnitude);
    const std::uint64_t subBin = (magnitude >> (power - kSubBinBits)) & ((1u << kSubBinBits) - 1);
    return static_cast<std::size_t>(kExactBelow + (static_cast<std::uint64_t>(power - kLowestSplitPower) << kSubBinBits) +
                                    subBin);
}

// The middle of a magnitude bin, as a double: the top bins pass 2^63.
double MagnitudeBinMiddle(std::size_t bin)
{
    if (bin < kExactBelow)
        return static_cast<double>(bin);
    const std::uint64_t offset = bin - kExactBelow;
    const int power = static_cast<int>(offset >> kSubBinBits) + kLowestSplitPower;
    const std::uint64_t subBin = offset & ((1u << kSubBinBits) - 1);
    const double width = std::ldexp(1.0, power - kSubBinBits);
    const double lower = std::ldexp(1.0, power) + static_cast<double>(subBin) * width;
    return lower + (width - 1) / 2;
}

}  // namespace

CLogLinearHistogram::CLogLinearHistogram() : counts(2 * kMagnitudeBinCount, 0) {}

// Negative samples below the middle, in reverse, so that bins ascend with
// the values; magnitude 0 has the middle bin.
std::size_t CLogLinearHistogram::BinOf(std::int64_t ticks)
{
    if (ticks >= 0)
        return kMagnitudeBinCount + MagnitudeBin(static_cast<std::uint64_t>(ticks));
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(ticks);
    return kMagnitudeBinCount - MagnitudeBin(magnitude);
}

std::int64_t CLogLinearHistogram::ValueAtRank(std::uint64_t rank) const
{
    std::uint64_t seen = 0;
    std::size_t bin = 0;
    for (; bin + 1 < counts.size(); ++bin) {
        seen += counts[bin];
        if (seen >= rank)
            break;
    }
    const double middle = bin >= kMagnitudeBinCount ? MagnitudeBinMiddle(bin - kMagnitudeBinCount)
                                              : -MagnitudeBinMiddle(kMagnitudeBinCount - bin);
    constexpr double kLimit = 9223372036854775807.0;   // 2^63 once a double
    if (middle >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (middle <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::llround(middle));
}

}  // namespace profiler::detail
