/*
 * Splits a sequence of groups wherever the mean of their figures moves, by a search that calls
 * itself on both sides of each split it accepts. BestSplitOf scans a segment once with running
 * sums and corrects its best t for the number of splits tried; Segment compares that p with the
 * level and recurses. The splits come out in the order of the groups, which callers can use as
 * bounds of the stretches between them.
 */
#include "profiler/history/ChangePoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "profiler/compare/StudentT.h"

namespace profiler::detail {

namespace {

// Count, sum and sum of squares are enough for a side's mean and spread, so moving a group from
// one side to the other needs no second pass.
struct Sums {
    double count = 0;
    double sum = 0;
    double squares = 0;
};

// The two-sample t of the split: the sides' means apart, in standard
// errors of the spread pooled about them; 0 where the runs agree to the
// last bit and the means too, infinite where only the means differ.
double PooledT(const Sums& before, const Sums& after)
{
    const double shift = after.sum / after.count - before.sum / before.count;
    // Rounding can take a side's squares just below zero when its figures are nearly equal; the
    // floor keeps the variance from going negative.
    const double squares = std::max(0.0, before.squares - before.sum * before.sum / before.count) +
                           std::max(0.0, after.squares - after.sum * after.sum / after.count);
    const double variance = squares / (before.count + after.count - 2);
    const double se2 = variance * (1 / before.count + 1 / after.count);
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
    // Left side, split, right side: this order sorts the list. Both sides hold at least one group,
    // so the recursion ends.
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
    // Any origin gives the same t, so passing over a first figure of exactly 0 changes nothing but
    // the rounding.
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
    // The pooled t has n - 2 degrees of freedom, so fewer than three figures leave none.
    if (total.count < 3)
        return best;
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
        // A split just after an empty group parts the figures as the one before it did. Counting
        // it again would inflate the correction: with figures, nothing, figures, only one split is
        // offered.
        if (before.count < 1 || after.count < 1 || groups[at - 1].empty())
            continue;
        ++offered;
        const double t = PooledT(before, after);
        // Strictly larger, so the earliest of equal splits is kept.
        if (t > largest) {
            largest = t;
            best.at = at;
        }
    }
    if (offered == 0)
        return best;
    best.defined = true;
    // A raw p of 0.01 for the best of 9 splits becomes 0.09.
    best.p = std::min(1.0, TwoSidedStudentP(largest, total.count - 2) * static_cast<double>(offered));
    return best;
}

std::vector<BestSplit> SegmentHistory(const std::vector<std::vector<double>>& groups, double level)
{
    std::vector<BestSplit> splits;
    Segment(groups, 0, groups.size(), level, splits);
    return splits;
}

}  // namespace profiler::detail
