/*
 * Judges every record's history of commits and ranks the records by what happened to them.
 * JudgeHistory makes two passes: the first turns each record into groups of log figures, tells its
 * presence and figures, sets outliers aside and tests its best split; the second, once all first
 * p-values are known and corrected together, searches the records that pass for further splits.
 * RecordWork carries the groups from one pass to the other, and commitOf leads from a group back
 * to its commit. Figures stay logs throughout the judging, so that differences are ratios, and
 * become seconds or fractions only when told.
 */
#include "profiler/history/HistoryAnalysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "profiler/history/ChangePoints.h"
#include "profiler/compare/HolmCorrection.h"
#include "profiler/compare/RunFigure.h"
#include "profiler/compare/RunSetChange.h"
#include "profiler/compare/StudentT.h"

namespace profiler::detail {

namespace {

// A spread pooled over groups of figures: the squares about each group's
// own mean, and their degrees of freedom.
struct PooledSpread {
    // Each group is measured from its own mean, so a shift between groups does not count as noise.
    double squares = 0;
    double degrees = 0;
    void Add(const std::vector<double>& logs)
    {
        // One figure shows no spread and brings no degree of freedom.
        if (logs.size() < 2)
            return;
        const double mean = std::accumulate(logs.begin(), logs.end(), 0.0) / static_cast<double>(logs.size());
        for (double f : logs)
            squares += (f - mean) * (f - mean);
        degrees += static_cast<double>(logs.size() - 1);
    }
    double Variance() const { return degrees > 0 ? squares / degrees : 0; }
};

// Student's quantile at the confidence, by degrees of freedom: a history
// asks for the same few (runs a commit less one) a million times.
double QuantileOf(double confidence, double degrees)
{
    // One cache a thread needs no lock. It is keyed by degrees alone, so it must be emptied when
    // the confidence changes.
    thread_local double lastConfidence = -1;
    thread_local std::map<double, double> known;
    if (confidence != lastConfidence) {
        known.clear();
        lastConfidence = confidence;
    }
    const auto found = known.find(degrees);
    if (found != known.end())
        return found->second;
    const double quantile = StudentQuantile(confidence, degrees);
    // Bounds the memory; past this many entries a new quantile is computed each time it is asked
    // for.
    if (known.size() < 4096)
        known.emplace(degrees, quantile);
    return quantile;
}

// The geometric mean of the figures with the interval of their mean: of
// their own spread with two or more, else of the pooled one.
Figure FigureOf(const std::vector<double>& logs, const PooledSpread& pooled, double confidence)
{
    Figure figure;
    if (logs.empty())
        return figure;
    const double n = static_cast<double>(logs.size());
    const double mean = std::accumulate(logs.begin(), logs.end(), 0.0) / n;
    figure.defined = true;
    // The interval starts out as the point itself and stays so when no spread is known.
    figure.seconds = figure.low = figure.high = std::exp(mean);
    double variance = 0, degrees = 0;
    if (logs.size() >= 2) {
        for (double f : logs)
            variance += (f - mean) * (f - mean) / (n - 1);
        degrees = n - 1;
    } else {
        // A lone run borrows the spread of the other groups, and their degrees with it.
        variance = pooled.Variance();
        degrees = pooled.degrees;
    }
    if (degrees > 0 && variance > 0) {
        // The half width is added on the log, so the interval is a factor either way: a half of
        // 0.1 around 2 s runs from about 1.81 s to 2.21 s.
        const double half = QuantileOf(confidence, degrees) * std::sqrt(variance / n);
        figure.low = std::exp(mean - half);
        figure.high = std::exp(mean + half);
    }
    return figure;
}

// A split as it is judged: its place among the groups and its p-values.
struct Split {
    std::size_t at = 0;
    double p = 1;
    double adjustedP = 1;
    ChangePoint change;
};

// Compares the figures of [begin, split.at) with those of [split.at, end), so the size of a change
// depends on which neighbouring splits still stand. An undefined estimate leaves the verdict at
// its default.
ChangePoint JudgeSplit(const std::vector<std::vector<double>>& groups, std::size_t begin, const Split& split,
                       std::size_t end, const HistoryOptions& options)
{
    ChangePoint change;
    change.p = split.p;
    change.adjustedP = split.adjustedP;
    const RunSetChange estimate =
        EstimateRunSetChange(FiguresOf(groups, begin, split.at), FiguresOf(groups, split.at, end), options.confidence);
    if (!estimate.defined)
        return change;
    CompareRow row;
    row.judged = true;
    // From a log ratio to a fraction: 0.0953 becomes about 0.10, ten percent slower.
    row.change = std::expm1(estimate.logShift);
    row.low = std::expm1(estimate.logLow);
    row.high = std::expm1(estimate.logHigh);
    // The p-values come from the search, which paid for choosing this split among many; the
    // estimate's own p knows nothing of that choice.
    row.p = split.p;
    row.adjustedP = split.adjustedP;
    change.change = row.change;
    change.low = row.low;
    change.high = row.high;
    change.verdict = JudgeRow(row, options.thresholdPercent, options.confidence).verdict;
    return change;
}

// Judges each split between its neighbours, dropping the smallest `same`
// one until none is left.
void JudgeSplits(const std::vector<std::vector<double>>& groups, std::vector<Split>& splits,
                 const HistoryOptions& options)
{
    // Dropping a split joins the stretches on both sides of it, which changes what its neighbours
    // are compared with. So one goes at a time and the rest are judged afresh. Each pass returns
    // or removes one split, so the loop ends.
    for (;;) {
        std::size_t smallest = splits.size();
        for (std::size_t s = 0; s < splits.size(); ++s) {
            const std::size_t begin = s == 0 ? 0 : splits[s - 1].at;
            const std::size_t end = s + 1 == splits.size() ? groups.size() : splits[s + 1].at;
            splits[s].change = JudgeSplit(groups, begin, splits[s], end, options);
            // Anything but slower or faster counts as not kept, unsure included.
            const bool kept = splits[s].change.verdict == Verdict::slower || splits[s].change.verdict == Verdict::faster;
            if (!kept && (smallest == splits.size() ||
                          std::fabs(splits[s].change.change) < std::fabs(splits[smallest].change.change)))
                smallest = s;
        }
        if (smallest == splits.size())
            return;
        splits.erase(splits.begin() + static_cast<std::ptrdiff_t>(smallest));
    }
}

// The first group at or after at that holds figures.
std::size_t HeldFrom(const std::vector<std::vector<double>>& groups, std::size_t at)
{
    // Stops at the last group even if that one is empty, so the result is a valid index as long as
    // at was.
    while (at + 1 < groups.size() && groups[at].empty())
        ++at;
    return at;
}

// What the later steps need of a record once its readings are released. The groups and commitOf
// run in parallel and must be filtered together.
struct RecordWork {
    std::vector<std::vector<double>> groups;   // one a commit with figures
    std::vector<std::size_t> commitOf;         // each group's commit
    BestSplit first;
};

// The verdict of one set of runs against another, as a comparison of sets
// gives it, with its p multiplied by tests (Bonferroni).
Verdict SetAgainstSet(const std::vector<double>& base, const std::vector<double>& next, double tests,
                      const HistoryOptions& options)
{
    // A change short of the threshold as it is shown is never slower or
    // faster: most commits are told so without a test.
    const double shift = std::accumulate(next.begin(), next.end(), 0.0) / static_cast<double>(next.size()) -
                         std::accumulate(base.begin(), base.end(), 0.0) / static_cast<double>(base.size());
    // The tenth of a percent allows for rounding: with a threshold of 5, changes below 4.9 % end
    // here. Both sets must hold a figure, since their sizes divide; Groups admits no empty one.
    if (std::fabs(std::expm1(shift)) < options.thresholdPercent / 100 - 0.001)
        return Verdict::same;
    const RunSetChange estimate = EstimateRunSetChange(base, next, options.confidence);
    if (!estimate.defined)
        return Verdict::same;
    CompareRow row;
    row.judged = true;
    row.change = std::expm1(estimate.logShift);
    row.low = std::expm1(estimate.logLow);
    row.high = std::expm1(estimate.logHigh);
    row.p = estimate.p;
    row.adjustedP = std::min(1.0, estimate.p * tests);
    return JudgeRow(row, options.thresholdPercent, options.confidence).verdict;
}

// Commits out of line with both neighbours, the newest never: told, and
// left out of the search. The first figures found, each against the
// figures of its neighbours as they came.
void LeaveOutOutliers(RecordWork& work, RecordJudgement& judgement, const HistoryOptions& options)
{
    const std::size_t count = work.groups.size();
    if (count < 3)
        return;
    // The first and last groups lack a neighbour on one side, so ten groups make eight candidates.
    const double tests = static_cast<double>(count - 2);
    std::vector<bool> outlier(count, false);
    for (std::size_t g = 1; g + 1 < count; ++g) {
        const Verdict before = SetAgainstSet(work.groups[g - 1], work.groups[g], tests, options);
        if (before != Verdict::slower && before != Verdict::faster)
            continue;
        // The commit stands as the later set in both comparisons, so equal verdicts mean it is
        // above both neighbours or below both. A lasting step differs from the commit before it
        // but not from the one after, and is no outlier.
        const Verdict after = SetAgainstSet(work.groups[g + 1], work.groups[g], tests, options);
        outlier[g] = after == before;
    }
    std::vector<std::vector<double>> kept;
    std::vector<std::size_t> commitOf;
    for (std::size_t g = 0; g < count; ++g) {
        if (outlier[g]) {
            // Relies on TellFigures having sized the commits already.
            judgement.commits[work.commitOf[g]].outlier = true;
            continue;
        }
        // Moved only after all verdicts are in, since each group also serves as a neighbour in the
        // comparisons above.
        kept.push_back(std::move(work.groups[g]));
        commitOf.push_back(work.commitOf[g]);
    }
    work.groups = std::move(kept);
    work.commitOf = std::move(commitOf);
}

// Picks one kind of figure for the whole record before collecting any: a single commit at the
// clock's resolution switches all of them to the resolution figures, because medians and means
// must not be compared with each other.
RecordWork Groups(const RecordHistory& history, RecordJudgement& judgement)
{
    RecordWork work;
    const std::uint64_t fewest = kFewestCallsToJudge;
    double smallestMedian = -1;
    for (const CommitReading& reading : history.commits) {
        if (!reading.present || history.averaged || reading.medianFigures.empty())
            continue;
        if (AtClockResolution(reading.medianTicks))
            judgement.byMean = judgement.atResolution = true;
        // The tick details told are those of the commit with the smallest median, where the
        // clock's step weighs most. The -1 marks that none has been seen yet.
        if (smallestMedian < 0 || reading.medianTicks < smallestMedian) {
            smallestMedian = reading.medianTicks;
            judgement.lowTicks = reading.lowTicks;
            judgement.highTicks = reading.highTicks;
            judgement.tickSeconds = reading.tickSeconds;
        }
    }
    judgement.byMean = judgement.byMean || history.averaged;
    for (std::size_t c = 0; c < history.commits.size(); ++c) {
        const CommitReading& reading = history.commits[c];
        const std::vector<double>& figures = judgement.byMean ? reading.resolutionFigures : reading.medianFigures;
        // A commit passed over leaves no empty group behind: if commit 2 of five has too few
        // samples, commitOf is 0, 1, 3, 4.
        if (!reading.present || reading.samples < fewest || figures.empty())
            continue;
        work.groups.push_back(figures);
        work.commitOf.push_back(c);
    }
    return work;
}

// Looks at every commit, including those with too few samples to be judged.
void TellPresence(const RecordHistory& history, RecordJudgement& judgement)
{
    for (std::size_t c = 1; c < history.commits.size(); ++c) {
        if (history.commits[c].present != history.commits[c - 1].present)
            judgement.presence.push_back(PresenceChange{c, history.commits[c].present});
    }
}

// Runs before the outliers are left out, so they still get a figure and add to the pooled spread.
void TellFigures(const RecordHistory& history, const RecordWork& work, RecordJudgement& judgement,
                 const HistoryOptions& options)
{
    PooledSpread within;
    for (const std::vector<double>& group : work.groups)
        within.Add(group);
    judgement.commits.resize(history.commits.size());
    for (std::size_t c = 0; c < history.commits.size(); ++c)
        judgement.commits[c].calls = history.commits[c].calls;
    for (std::size_t g = 0; g < work.groups.size(); ++g) {
        CommitFigure& commit = judgement.commits[work.commitOf[g]];
        commit.figure = FigureOf(work.groups[g], within, options.confidence);
        for (double f : work.groups[g])
            commit.runSeconds.push_back(std::exp(f));
    }
}

// The levels between the splits left, and the change points with their
// commits and levels.
void TellLevels(const RecordWork& work, const std::vector<std::vector<double>>& groups,
                const std::vector<Split>& splits, RecordJudgement& judgement, const HistoryOptions& options)
{
    // Splits at 3 and 7 of ten groups give the bounds 0, 3, 7, 10 and so three levels. With no
    // splits the whole history is one level.
    std::vector<std::size_t> bounds{0};
    for (const Split& split : splits)
        bounds.push_back(split.at);
    bounds.push_back(groups.size());
    // Pooled within levels rather than commits, so the differences between commits of one level
    // count as noise too.
    PooledSpread within;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b)
        within.Add(FiguresOf(groups, bounds[b], bounds[b + 1]));
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        Level level;
        level.first = work.commitOf[HeldFrom(groups, bounds[b])];
        // Steps back over empty groups, so that a level ends at a commit that has figures.
        std::size_t last = bounds[b + 1] - 1;
        while (last > bounds[b] && groups[last].empty())
            --last;
        level.last = work.commitOf[last];
        const std::vector<double> figures = FiguresOf(groups, bounds[b], bounds[b + 1]);
        level.runs = figures.size();
        level.figure = FigureOf(figures, within, options.confidence);
        judgement.levels.push_back(level);
    }
    for (std::size_t s = 0; s < splits.size(); ++s) {
        ChangePoint change = splits[s].change;
        change.commit = work.commitOf[HeldFrom(groups, splits[s].at)];
        // Split s lies between levels s and s + 1, as there is one level more than there are
        // splits.
        change.before = judgement.levels[s].figure.seconds;
        change.after = judgement.levels[s + 1].figure.seconds;
        judgement.changes.push_back(change);
    }
}

// Takes the record's first p as corrected over all records, and the factor its rank was held to.
// The search goes on only where the corrected p is below the level.
void JudgeRecord(const RecordWork& work, double adjustedFirst, double factor, RecordJudgement& judgement,
                 const HistoryOptions& options)
{
    const double level = 1 - options.confidence;
    std::vector<std::vector<double>> groups = work.groups;
    std::vector<Split> splits;
    if (adjustedFirst < level) {
        // Dividing the level is the same as multiplying each p by the factor: at 95 % confidence
        // and a factor of 10, a split needs p below 0.005.
        for (const BestSplit& found : SegmentHistory(groups, level / factor)) {
            Split split;
            split.at = found.at;
            split.p = found.p;
            // The first split keeps Holm's value, which can exceed its own p times the factor
            // because adjusted values never fall as the rank rises.
            split.adjustedP = found.at == work.first.at ? adjustedFirst : std::min(1.0, found.p * factor);
            splits.push_back(split);
        }
    }
    JudgeSplits(groups, splits, options);
    TellLevels(work, groups, splits, judgement, options);
    // With no change point left, the best split of the whole history is judged once more, and told
    // only if it is unsure: something may have moved, but the runs do not settle it.
    if (judgement.changes.empty() && work.first.defined) {
        Split split;
        split.at = work.first.at;
        split.p = work.first.p;
        split.adjustedP = adjustedFirst;
        ChangePoint change = JudgeSplit(groups, 0, split, groups.size(), options);
        if (change.verdict == Verdict::unsure) {
            change.commit = work.commitOf[HeldFrom(groups, split.at)];
            // Only the seconds are used here, so no pooled spread is needed for an interval.
            change.before = FigureOf(FiguresOf(groups, 0, split.at), PooledSpread{}, options.confidence).seconds;
            change.after = FigureOf(FiguresOf(groups, split.at, groups.size()), PooledSpread{}, options.confidence).seconds;
            judgement.unsure = true;
            judgement.unsureAt = change;
        }
    }
    // One slower change outweighs any number of faster ones, wherever it stands in the history.
    judgement.verdict = judgement.unsure ? Verdict::unsure : Verdict::same;
    for (const ChangePoint& change : judgement.changes) {
        if (change.verdict == Verdict::slower)
            judgement.verdict = Verdict::slower;
        else if (change.verdict == Verdict::faster && judgement.verdict != Verdict::slower)
            judgement.verdict = Verdict::faster;
    }
}

// The order of the report, lowest first; verdicts not named here, such as tooFewCalls, go last.
int Rank(Verdict verdict)
{
    switch (verdict) {
    case Verdict::slower: return 0;
    case Verdict::faster: return 1;
    case Verdict::unsure: return 2;
    case Verdict::same: return 3;
    default: return 4;
    }
}

// Sizes count without their sign, and a record with no changes gives 0.
double LargestChange(const RecordJudgement& record)
{
    double largest = 0;
    for (const ChangePoint& change : record.changes)
        largest = std::max(largest, std::fabs(change.change));
    return largest;
}

}  // namespace

// Consumes its input: each record's commits are emptied once read, so the caller cannot judge the
// same records twice.
HistoryJudgement JudgeHistory(std::vector<RecordHistory>& records, std::size_t commits,
                              const HistoryOptions& options)
{
    HistoryJudgement history;
    history.commits = commits;
    std::vector<RecordWork> work(records.size());
    history.records.resize(records.size());
    std::vector<double> firstP;
    std::vector<std::size_t> judged;
    for (std::size_t r = 0; r < records.size(); ++r) {
        RecordJudgement& judgement = history.records[r];
        const RecordHistory& record = records[r];
        judgement.thread = record.thread;
        judgement.function = record.function;
        judgement.location = record.location;
        judgement.averaged = record.averaged;
        judgement.frames = record.frames;
        // Stands for records that never reach JudgeRecord, because they offer no split to test.
        judgement.verdict = Verdict::tooFewCalls;
        work[r] = Groups(record, judgement);
        TellPresence(record, judgement);
        // Must come before LeaveOutOutliers, which writes into the commits sized here and takes
        // groups away.
        TellFigures(record, work[r], judgement, options);
        LeaveOutOutliers(work[r], judgement, options);
        records[r].commits = {};   // all that is judged is in work and judgement now
        work[r].first = BestSplitOf(work[r].groups, 0, work[r].groups.size());
        if (work[r].first.defined) {
            judgement.judged = true;
            firstP.push_back(work[r].first.p);
            judged.push_back(r);
        }
    }
    // Holm's step-down over the first tests: the record of rank k (from 0,
    // the smallest p first) is held to the level over m - k.
    const std::vector<double> adjusted = HolmAdjusted(firstP);
    // Holds positions in judged and firstP, not record numbers. First p-values of 0.04, 0.001 and
    // 0.02 give the order 1, 2, 0 and the factors 3, 2, 1.
    std::vector<std::size_t> order(judged.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&firstP](std::size_t a, std::size_t b) { return firstP[a] < firstP[b]; });
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t j = order[k];
        const std::size_t r = judged[j];
        JudgeRecord(work[r], adjusted[j], static_cast<double>(order.size() - k), history.records[r], options);
        work[r] = RecordWork{};   // its figures are told; the copy is done with
    }
    history.judged = judged.size();
    // Last of all, since judged and work refer to records by their place before the sort. Records
    // of equal rank go by largest change, and full ties keep the order they came in.
    std::stable_sort(history.records.begin(), history.records.end(),
                     [](const RecordJudgement& a, const RecordJudgement& b) {
                         if (Rank(a.verdict) != Rank(b.verdict))
                             return Rank(a.verdict) < Rank(b.verdict);
                         return LargestChange(a) > LargestChange(b);
                     });
    return history;
}

}  // namespace profiler::detail
