#ifndef PROFILER_HISTORY_CHANGE_POINTS_H
#define PROFILER_HISTORY_CHANGE_POINTS_H

// Internal to the profiler: where a record's level moves over a history, by
// binary segmentation (Scott and Knott 1974; Vostrikova 1981), the run as
// the unit of noise.
//
// The history is a sequence of groups, one a commit, each holding its runs'
// figures. A segment's best split is the one whose two sides' means differ
// most in the two-sample t of their runs' figures, the spread pooled about
// the two means (with n runs in the segment, Student's t of n - 2 degrees
// of freedom). Its p-value is that t's times the number of splits the
// segment offers (Bonferroni's bound for the largest of them, Worsley 1979),
// so that under no change the chance that the segment is split at all is
// at most the level, however long it is. A split found splits its segment,
// and each side is searched again at the same level; a segment that is not
// split is a level. Under no change anywhere, the first test is the only
// one, so the chance of any false change point in the whole history is at
// most the level.
//
// The spread is pooled, not each side's own as in Welch's test: a side of
// one commit has two or four runs, and the split that makes the largest t
// of them is the one whose few runs happen to agree, where Welch's p is far
// too small (a history of unchanged records called one in 300 changed at
// its first or its last commit). Under no change every run has the spread
// of every other, and the pooled t is exact.

#include <cstddef>
#include <vector>

namespace profiler::detail {

struct BestSplit {
    bool defined = false;   // the segment offers a split whose sides can be compared
    std::size_t at = 0;     // the first group of the later side
    double p = 1;           // the p of that split's t times the splits offered, at most 1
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
