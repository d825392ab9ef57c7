#ifndef PROFILER_COMPARE_RUN_COMPARISON_H
#define PROFILER_COMPARE_RUN_COMPARISON_H

// Internal to the profiler: the records of two runs, or of two sets of runs,
// side by side, each with how much it moved and a verdict.
//
// Records match by their thread's name (threads of one name, the unnamed
// included, by their order among those), function and location. A frame
// set is judged as a per-call record whose calls are its frames
// (CompareInput.h), on no thread: it matches the set of its name.
//
// One run a side: per-call records compare their kept call durations
// (ShiftEstimate.h), those at the clock's resolution their calls' trimmed
// means (TrimmedMeanChange.h), averaged ones their means (MeanChange.h).
// RunFigure.h holds the rule of the clock's resolution: the ticks of the
// median call, never the threshold. Such a run sees nothing of the noise
// between runs, and its rows say so.
//
// Sets of runs (two or more on a side): each run gives each record one
// figure (RunFigure.h), and the logs of the sets' figures are compared
// (RunSetChange.h).
//
// A record is judged with at least kFewestCallsToJudge samples on each
// side (calls of 0 ticks are calls), else it is "too few calls". Holm's
// correction (HolmCorrection.h) runs over the p-values of every judged
// record. Each test's interval holds zero exactly where its p-value does
// not reject it. Then, with T the threshold and the change and the
// interval's ends compared with it to a tenth of a percent, as they are
// shown (so +5.0 % is the same verdict at every scale):
//   slower  the corrected p-value is below 1 - confidence (so the whole
//           interval lies above zero) and the change is T or more;
//   faster  the same, downwards;
//   same    the whole interval within T either way: no change worth the
//           threshold is shown;
//   unsure  otherwise, with the reason: the interval reaches T and nothing
//           is shown, or a change is shown that may be under T, or the
//           p-value is not below the level after the correction, or every
//           kept call of a side at the clock's resolution takes one tick
//           count and the clock cannot show the change's size. (Such calls
//           took anything within a tick of their count: the interval
//           reaches every ratio those durations allow, so 38 ticks to 45 is
//           [+12.8, +24.3] %, slower, and 2 ticks to 3 spans zero.)
// So a lower threshold or a lower confidence never takes a slower away,
// and a higher confidence never adds one: the figures, the resolution rule
// and the p-values do not depend on either, and a lower confidence only
// narrows an interval and raises the level.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "profiler/compare/RunFigure.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

enum class Verdict { slower, faster, same, unsure, tooFewCalls, added, gone };

const char* VerdictText(Verdict verdict);   // "slower", ..., "unsure", "too few calls", "new", "gone"

struct CompareOptions {
    double thresholdPercent = 5;
    double confidence = 0.95;
};

// The test a judged row's change, interval and p-value come from.
enum class RowTest {
    none,
    rankExact,      // Hodges-Lehmann shift, U's exact distribution (with ties where the calls tie)
    rankNormal,     // the same, U by the normal approximation
    trimmedMeans,   // Yuen's test on the log of the trimmed means' ratio
    logMeans,       // Welch's test on the log of the means' ratio, by the delta method
    runFigures,     // Welch's test on the runs' log figures
};

const char* RowTestText(RowTest test);   // "rank-sum exact", ..., "Welch on the runs' figures"

struct CompareRow {
    std::string thread;     // the new run's title, or the base run's for a gone record; empty for a frame set
    std::string function;   // a frame set's name
    std::string location;   // empty for a frame set
    bool averaged = false;
    bool frames = false;    // a frame set's frames, judged as a per-call record's calls
    std::uint64_t baseCalls = 0;    // over every run of the set
    std::uint64_t newCalls = 0;
    std::uint64_t baseSamples = 0;
    std::uint64_t newSamples = 0;
    std::size_t baseRuns = 0;       // runs of the set that hold the record
    std::size_t newRuns = 0;
    FigureKind figure = FigureKind::median;
    // Each run's figure of the record, in seconds, in the order of the runs.
    std::vector<double> baseRunSeconds;
    std::vector<double> newRunSeconds;
    // One run: its figure; of a set, the geometric mean of its runs' figures.
    double baseSeconds = 0;
    double newSeconds = 0;
    // At the clock's resolution: the middle half of the calls of both sides
    // take lowTicks to highTicks ticks of tickSeconds.
    bool atResolution = false;
    std::int64_t lowTicks = 0;
    std::int64_t highTicks = 0;
    double tickSeconds = 0;
    // At the clock's resolution, every kept call of a side on one tick
    // count: the interval reaches every ratio within a tick of it.
    bool oneTickValue = false;
    // Sets of runs see the noise between runs; one run a side does not.
    bool runNoiseSeen = false;
    bool judged = false;
    RowTest test = RowTest::none;
    double change = 0;          // new / base - 1
    double low = 0;             // its interval
    double high = 0;
    bool lowOpen = false;       // an end at zero that zero itself is not in
    bool highOpen = false;
    // Of the log of the change: standard error, t and degrees of freedom
    // for the t tests; U (ties as half) and, by the normal way, its
    // standard deviation for the rank test. NaN where the test has none.
    double standardError = NAN;
    double t = NAN;
    double degrees = NAN;
    double rankU = NAN;
    double rankDeviation = NAN;
    double p = 1;               // before the correction
    double adjustedP = 1;       // after it
    Verdict verdict = Verdict::same;
    std::string rule;           // what decided the verdict
};

struct Comparison {
    std::vector<CompareRow> rows;   // the worst slowdown first
    std::size_t judged = 0;
    std::size_t baseRuns = 0;
    std::size_t newRuns = 0;
    bool anySlower = false;
};

// The same at every confidence: a confidence changes no record's count of
// being judged, nor Holm's number of records.
constexpr std::uint64_t kFewestCallsToJudge = 10;

Comparison CompareRuns(const CRun& base, const CRun& next, const CompareOptions& options);
// Each set holds one run at least.
Comparison CompareRunSets(const std::vector<const CRun*>& base, const std::vector<const CRun*>& next,
                          const CompareOptions& options);

struct Judgement {
    Verdict verdict = Verdict::same;
    const char* rule = "";
};

// The verdict of a judged row from its change, interval and corrected p,
// and the rule that decided it.
Judgement JudgeRow(const CompareRow& row, double thresholdPercent, double confidence);

// One set of runs read as a side of a comparison reads it, for a history of
// many sets: each record (matched as above) with each run's figure, both by
// its median call and by the figure at the clock's resolution (RunFigure.h),
// so that a reader of many sets can apply the rule over all of them.
struct RunSetRecord {
    std::string threadName;     // with occurrence, function, location and frames: the record's key
    std::size_t occurrence = 0;
    std::string thread;         // the first run's title
    std::string function;
    std::string location;
    bool averaged = false;      // of the first run that holds it
    bool frames = false;
    bool mixed = false;         // runs of the set hold it in both kinds
    std::uint64_t calls = 0;
    std::uint64_t samples = 0;
    // Per-call: the pooled median call and, where it is at the clock's
    // resolution, the middle half of the calls, in ticks of tickSeconds (the
    // first run's clock).
    double medianTicks = 0;
    std::int64_t lowTicks = 0;
    std::int64_t highTicks = 0;
    double tickSeconds = 0;
    // The runs' figures (log seconds) as a set of runs is compared: by the
    // median call, and by the trimmed mean of the clock's resolution
    // (averaged records: both their mean).
    std::vector<double> medianFigures;
    std::vector<double> resolutionFigures;
};

std::vector<RunSetRecord> ReadRunSet(const std::vector<const CRun*>& runs);

}  // namespace profiler::detail

#endif
