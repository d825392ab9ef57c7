#ifndef PROFILER_HISTORY_HISTORY_ANALYSIS_H
#define PROFILER_HISTORY_HISTORY_ANALYSIS_H

// Internal to the profiler: a history judged, record by record.
//
// Each record's figure at a commit is as a comparison reads a set of runs:
// each run gives one figure (RunFigure.h), the log of its median call, of
// its mean for an averaged record, or of its calls' trimmed mean for one at
// the clock's resolution (AtClockResolution at any commit's pooled median:
// then at every commit, so that the figures stay of one kind). A commit with fewer samples than a comparison needs
// (kFewestCallsToJudge) gives the record no figure there.
//
// Change points (ChangePoints.h) are searched in every record of two
// commits with figures or more. Holm's correction runs over the records'
// first tests, as a comparison's runs over its records, so that a history of
// unchanged records calls any record changed with a chance of at most
// 1 - confidence; a record's later splits are held to the level its first
// one met. Each split found is then judged as a comparison judges a row,
// between the levels on either side of it (the change and its interval
// from a comparison of the two levels' runs, EstimateRunSetChange, and
// JudgeRow with the split's corrected p): a split judged `same`
// moves the level by less than the threshold and is no change point, so it
// is dropped and its neighbours are judged again over the merged levels,
// the smallest first.
//
// Before the search, a commit out of line with both its neighbours (judged
// against each as a comparison of the two sets of runs, `slower` than both
// or `faster` than both, Bonferroni over the commits so tested) is one
// commit's noise (one bad runner), not a level that stays: it is told as an
// outlier and left out. The newest commit is never one: a step there is a
// change, and fails a gate.
//
// A record with no change point whose best split, judged so, is `unsure` is
// told as unsure there: the data cannot tell no change from one of the
// threshold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "profiler/history/HistoryTable.h"
#include "profiler/compare/RunComparison.h"

namespace profiler::detail {

struct HistoryOptions {
    double thresholdPercent = 5;
    double confidence = 0.95;
};

// A figure with its interval, in seconds: the geometric mean of runs'
// figures, the interval of their mean by Student's t.
struct Figure {
    bool defined = false;
    double seconds = 0;
    double low = 0;
    double high = 0;
};

struct CommitFigure {
    Figure figure;                     // undefined: no figure at this commit
    std::vector<double> runSeconds;    // each run's
    std::uint64_t calls = 0;
    bool outlier = false;
};

// A level from commit first to last (indices into the history's commits).
struct Level {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t runs = 0;
    Figure figure;
};

struct ChangePoint {
    std::size_t commit = 0;   // where the new level begins
    double before = 0;        // the levels, in seconds
    double after = 0;
    double change = 0;        // after / before - 1
    double low = 0;           // its interval
    double high = 0;
    double p = 1;             // the split's, before the correction over records
    double adjustedP = 1;
    Verdict verdict = Verdict::same;   // slower, faster or unsure
};

// A commit where the record is held by some run and was not at the commit
// before (appeared), or the reverse (gone).
struct PresenceChange {
    std::size_t commit = 0;
    bool appeared = false;
};

struct RecordJudgement {
    std::string thread;
    std::string function;
    std::string location;
    bool averaged = false;
    bool frames = false;
    bool byMean = false;        // averaged, or at the clock's resolution: not by the median
    bool atResolution = false;
    std::int64_t lowTicks = 0;  // then what the middle half of its calls take, at the commit of the smallest median
    std::int64_t highTicks = 0;
    double tickSeconds = 0;
    bool judged = false;        // two commits with figures or more
    Verdict verdict = Verdict::same;   // slower or faster (any change so), unsure, same; or too few calls
    std::vector<CommitFigure> commits;
    std::vector<Level> levels;
    std::vector<ChangePoint> changes;   // slower or faster, in order
    bool unsure = false;                // no change, and the best split is unsure:
    ChangePoint unsureAt;               // where, judged as a change
    std::vector<PresenceChange> presence;
};

struct HistoryJudgement {
    std::vector<RecordJudgement> records;   // records with a change first, then the unsure, then the rest
    std::size_t commits = 0;
    std::size_t judged = 0;
};

// Takes the records' readings (their commits are left empty): a history of
// many commits is held once.
HistoryJudgement JudgeHistory(std::vector<RecordHistory>& records, std::size_t commits,
                              const HistoryOptions& options);

}  // namespace profiler::detail

#endif
