#include "profiler/output/DurationHistogram.h"

#include <algorithm>
#include <cmath>

namespace profiler::detail {

namespace {

constexpr int kLowestDecade = -12;   // 1 ps
constexpr int kHighestDecade = 6;    // 10^6 s

// 10^n, exact for n up to 22: products of exact powers, where pow() of
// some runtimes is a few units off.
double PowerOfTen(int n)
{
    double power = 1;
    for (int i = 0; i < n; ++i)
        power *= 10;
    return power;
}

}  // namespace

CDurationHistogram::CDurationHistogram(std::int64_t frequency, int binsPerDecade)
    : binsPerDecade(binsPerDecade), lowestEdge(kLowestDecade * binsPerDecade)
{
    const int binCount = (kHighestDecade - kLowestDecade) * binsPerDecade;
    counts.assign(static_cast<std::size_t>(binCount), 0);
    edgeTicks.reserve(static_cast<std::size_t>(binCount));
    for (int bin = 1; bin < binCount; ++bin)
        edgeTicks.push_back(EdgeTicks(lowestEdge + bin, static_cast<double>(frequency)));
}

// A whole decade's edge from exact powers of ten, so that a duration of
// exactly 1 µs at 1 GHz, 1000 ticks, lands on it and not a hair below.
double CDurationHistogram::EdgeTicks(int edge, double frequency) const
{
    if (edge % binsPerDecade != 0)
        return EdgeSeconds(edge) * frequency;
    const int decade = edge / binsPerDecade;
    const double power = PowerOfTen(decade < 0 ? -decade : decade);
    return decade < 0 ? frequency / power : frequency * power;
}

double CDurationHistogram::EdgeSeconds(int edge) const
{
    // Whole decades as their nearest doubles, as the report labels them.
    if (edge % binsPerDecade == 0) {
        const int decade = edge / binsPerDecade;
        return decade < 0 ? 1 / PowerOfTen(-decade) : PowerOfTen(decade);
    }
    return std::pow(10.0, static_cast<double>(edge) / binsPerDecade);
}

void CDurationHistogram::Add(std::int64_t ticks)
{
    if (ticks <= 0) {
        ++nonPositive;
        return;
    }
    // A binary search of the edges: a few comparisons, no logarithm a sample.
    const auto above = std::upper_bound(edgeTicks.begin(), edgeTicks.end(), static_cast<double>(ticks));
    ++counts[static_cast<std::size_t>(above - edgeTicks.begin())];
}

void CDurationHistogram::Clear()
{
    std::fill(counts.begin(), counts.end(), 0);
    nonPositive = 0;
}

std::vector<DurationBin> CDurationHistogram::Bins() const
{
    std::vector<DurationBin> bins;
    const auto isUsed = [](std::uint64_t count) { return count != 0; };
    const auto first = std::find_if(counts.begin(), counts.end(), isUsed);
    if (first == counts.end())
        return bins;
    const auto last = std::find_if(counts.rbegin(), counts.rend(), isUsed).base();
    for (auto it = first; it != last; ++it) {
        const int edge = lowestEdge + static_cast<int>(it - counts.begin());
        bins.push_back({EdgeSeconds(edge), EdgeSeconds(edge + 1), *it, edge});
    }
    return bins;
}

}  // namespace profiler::detail
