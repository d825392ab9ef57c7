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
// (ShiftEstimate.h), averaged ones their means (MeanChange.h). A per-call
// record at the clock's resolution (one tick more than the threshold of its
// median call, the threshold taken as 1 % at least) compares the means of
// its calls' ticks instead, whose steps are finer than a tick where the
// median's are whole ticks; and as one run cannot show how far a mean of a
// few ticks moves between runs, its change must also reach one tick of the
// base median. Such a run sees nothing of the noise between runs.
//
// Sets of runs (two or more on a side): each run gives each record one
// figure, the log of its median call (its mean for an averaged record or
// one at the clock's resolution), and the sets' figures are compared
// (RunSetChange.h).
//
// A record is judged with at least FewestCallsToJudge samples on each side,
// else it is "too few calls". Holm's correction (HolmCorrection.h) runs over
// the p-values of every judged record. Then, with T the threshold, the
// change and the interval's ends compared with it to a tenth of a percent,
// as they are shown (so +5.0 % is the same verdict at every scale):
//   slower  the corrected p-value is below 1 - confidence, the whole
//           interval lies above zero and the change is T or more;
//   faster  the same, downwards;
//   unsure  not either, with the change not proven (the corrected p-value
//           not below the level, or the interval reaching zero) and the
//           interval reaching +T or -T: neither no change nor one of T is
//           ruled out;
//   same    otherwise: no change worth the threshold.
// A wider interval (fewer calls or runs, a higher confidence) only moves a
// record from slower towards unsure or same, never the other way.

#include <cstdint>
#include <string>
#include <vector>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

enum class Verdict { slower, faster, same, unsure, tooFewCalls, added, gone };

const char* VerdictText(Verdict verdict);   // "slower", ..., "unsure", "too few calls", "new", "gone"

struct CompareOptions {
    double thresholdPercent = 5;
    double confidence = 0.95;
};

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
    // Median call, or mean for averaged records and those at the clock's
    // resolution; of a set, the geometric mean of its runs' figures.
    double baseSeconds = 0;
    double newSeconds = 0;
    // At the clock's resolution: the middle half of the calls of both sides
    // take lowTicks to highTicks ticks of tickSeconds.
    bool atResolution = false;
    std::int64_t lowTicks = 0;
    std::int64_t highTicks = 0;
    double tickSeconds = 0;
    // The change a verdict needs, if more than the threshold: one tick of
    // the base median, for a record at the clock's resolution in one run.
    double floorPercent = 0;
    bool judged = false;
    double change = 0;          // new / base - 1
    double low = 0;             // its interval
    double high = 0;
    double p = 1;               // before the correction
    double adjustedP = 1;       // after it
    Verdict verdict = Verdict::same;
};

struct Comparison {
    std::vector<CompareRow> rows;   // the worst slowdown first
    std::size_t judged = 0;
    std::size_t baseRuns = 0;
    std::size_t newRuns = 0;
    bool anySlower = false;
};

std::uint64_t FewestCallsToJudge(double confidence);

Comparison CompareRuns(const CRun& base, const CRun& next, const CompareOptions& options);
// Each set holds one run at least.
Comparison CompareRunSets(const std::vector<const CRun*>& base, const std::vector<const CRun*>& next,
                          const CompareOptions& options);

// The verdict of a judged row from its change, interval and corrected p.
Verdict JudgeRow(const CompareRow& row, double thresholdPercent, double confidence);

// The clock's resolution rule: whether a per-call record whose median call
// takes medianTicks is judged by the mean of its calls' ticks.
bool AtClockResolution(double medianTicks, double thresholdPercent);

// One set of runs read as a side of a comparison reads it, for a history of
// many sets: each record (matched as above) with each run's figure, both by
// its median call and by its mean, so that a reader of many sets can apply
// the clock's resolution rule over all of them.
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
    // resolution at some threshold (under 100 ticks), the middle half of the
    // calls, in ticks of tickSeconds (the first run's clock).
    double medianTicks = 0;
    std::int64_t lowTicks = 0;
    std::int64_t highTicks = 0;
    double tickSeconds = 0;
    // The runs' figures (log seconds) as a set of runs is compared: by the
    // median call, and by the mean (averaged records: both their mean).
    std::vector<double> medianFigures;
    std::vector<double> meanFigures;
};

std::vector<RunSetRecord> ReadRunSet(const std::vector<const CRun*>& runs);

}  // namespace profiler::detail

#endif
