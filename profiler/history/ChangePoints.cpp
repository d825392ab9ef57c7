#include "profiler/history/ChangePoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "profiler/compare/RunSetChange.h"

namespace profiler::detail {

namespace {

struct Sums {
    double count = 0;
    double sum = 0;
    double squares = 0;
    double Variance() const { return count > 1 ? std::max(0.0, (squares - sum * sum / count) / (count - 1)) : 0; }
};

// Welch's |t| between two sides' sums, as RunSetChange computes it; NaN
// where the sides cannot be compared.
double WelchT(const Sums& before, const Sums& after)
{
    if (before.count < 1 || after.count < 1 || (before.count < 2 && after.count < 2))
        return NAN;
    const double shift = after.sum / after.count - before.sum / before.count;
    double se2;
    if (before.count >= 2 && after.count >= 2) {
        se2 = before.Variance() / before.count + after.Variance() / after.count;
    } else {
        const double variance = before.count >= 2 ? before.Variance() : after.Variance();
        se2 = variance / before.count + variance / after.count;
    }
    if (!(se2 > 0))
        return shift == 0 ? 0 : std::numeric_limits<double>::infinity();
    return std::fabs(shift) / std::sqrt(se2);
}

void Segment(const std::vector<std::vector<double>>& groups, std::size_t begin, std::size_t end, double level,
             std::vector<BestSplit>& splits)
{
    const BestSplit best = BestSplitOf(groups, begin, end);
    if (!best.defined || !(best.p < level))
        return;
    Segment(groups, begin, best.at, level, splits);
    splits.push_back(best);
    Segment(groups, best.at, end, level, splits);
}

}  // namespace

std::vector<double> FiguresOf(const std::vector<std::vector<double>>& groups, std::size_t begin, std::size_t end)
{
    std::vector<double> figures;
    for (std::size_t g = begin; g < end; ++g)
        figures.insert(figures.end(), groups[g].begin(), groups[g].end());
    return figures;
}

BestSplit BestSplitOf(const std::vector<std::vector<double>>& groups, std::size_t begin, std::size_t end)
{
    BestSplit best;
    if (end - begin < 2)
        return best;
    // Sums about the segment's first figure, so that squares of figures a
    // little apart do not cancel to nothing.
    double origin = 0;
    for (std::size_t g = begin; g < end && origin == 0; ++g)
        if (!groups[g].empty())
            origin = groups[g].front();
    Sums total;
    for (std::size_t g = begin; g < end; ++g)
        for (double f : groups[g]) {
            total.count += 1;
            total.sum += f - origin;
            total.squares += (f - origin) * (f - origin);
        }
    Sums before;
    double largest = -1;
    std::size_t offered = 0;
    for (std::size_t at = begin + 1; at < end; ++at) {
        for (double f : groups[at - 1]) {
            before.count += 1;
            before.sum += f - origin;
            before.squares += (f - origin) * (f - origin);
        }
        const Sums after{total.count - before.count, total.sum - before.sum, total.squares - before.squares};
        const double t = WelchT(before, after);
        if (std::isnan(t))
            continue;
        ++offered;
        if (t > largest) {
            largest = t;
            best.at = at;
        }
    }
    if (offered == 0)
        return best;
    // The p of the chosen split from the comparison's own test, on the
    // figures themselves.
    const RunSetChange change =
        EstimateRunSetChange(FiguresOf(groups, begin, best.at), FiguresOf(groups, best.at, end), 0.95);
    if (!change.defined)
        return best;
    best.defined = true;
    best.p = std::min(1.0, change.p * static_cast<double>(offered));
    return best;
}

std::vector<BestSplit> SegmentHistory(const std::vector<std::vector<double>>& groups, double level)
{
    std::vector<BestSplit> splits;
    Segment(groups, 0, groups.size(), level, splits);
    return splits;
}

}  // namespace profiler::detail
