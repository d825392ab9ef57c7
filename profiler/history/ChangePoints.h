#ifndef PROFILER_HISTORY_CHANGE_POINTS_H
#define PROFILER_HISTORY_CHANGE_POINTS_H

// Internal to the profiler: where a record's level moves over a history, by
// binary segmentation (Scott and Knott 1974; Vostrikova 1981), the run as
// the unit of noise.
//
// The history is a sequence of groups, one a commit, each holding its runs'
// figures. A segment's best split is the one whose two sides differ most by
// Welch's t on their runs' figures (a side of one run takes the other's
// spread, as a comparison of sets does). Its p-value is Welch's for that
// split times the number of splits the segment offers (Bonferroni's bound
// for the largest of them), so that under no change the chance that the
// segment is split at all is at most the level, however long it is. A split
// found splits its segment, and each side is searched again at the same
// level; a segment that is not split is a level. Under no change anywhere,
// the first test is the only one, so the chance of any false change point
// in the whole history is at most the level.

#include <cstddef>
#include <vector>

namespace profiler::detail {

struct BestSplit {
    bool defined = false;   // the segment offers a split whose sides can be compared
    std::size_t at = 0;     // the first group of the later side
    double p = 1;           // Welch's p of that split times the splits offered, at most 1
};

// Of groups [begin, end).
BestSplit BestSplitOf(const std::vector<std::vector<double>>& groups, std::size_t begin, std::size_t end);

// Every split of [0, groups.size()) whose p is below level, in order, with
// its p; the whole range's best split is tested first.
std::vector<BestSplit> SegmentHistory(const std::vector<std::vector<double>>& groups, double level);

// The runs' figures of groups [begin, end), one after another.
std::vector<double> FiguresOf(const std::vector<std::vector<double>>& groups, std::size_t begin, std::size_t end);

}  // namespace profiler::detail

#endif
