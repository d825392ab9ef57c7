#include "profiler/compare/RunComparison.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "profiler/output/Average.h"
#include "profiler/output/NearestRank.h"
#include "profiler/compare/CompareInput.h"
#include "profiler/compare/HolmCorrection.h"
#include "profiler/compare/MeanChange.h"
#include "profiler/compare/RunSetChange.h"
#include "profiler/compare/ShiftEstimate.h"

namespace profiler::detail {

namespace {

using Key = std::tuple<std::string, std::size_t, std::string, std::string>;

struct GatheredRecord {
    std::string threadTitle;
    RecordFacts facts;
    bool frames = false;               // a frame set's frames
    std::vector<std::int64_t> ticks;   // per-call records' kept calls
};

struct GatheredRun {
    double frequency = 0;
    std::vector<GatheredRecord> records;
    std::map<Key, std::size_t> byKey;
};

// A frame set's key: on no thread, so that it matches only a set of its name.
constexpr std::size_t kFrameSetOccurrence = SIZE_MAX;

class CGatherer final : public CComparisonVisitor {
public:
    explicit CGatherer(GatheredRun& run) : run(run) {}

    void Thread(const ThreadFacts& thread) override
    {
        occurrence = seen[thread.name]++;
    }
    void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) override
    {
        Add(Key{thread.name, occurrence, record.function, record.location}, thread.title, record, samples, false);
    }
    void Frames(const RecordFacts& set, const CSampleSource& frames) override
    {
        Add(Key{std::string(), kFrameSetOccurrence, set.function, set.location}, std::string(), set, frames, true);
    }

private:
    void Add(const Key& key, const std::string& threadTitle, const RecordFacts& record, const CSampleSource& samples,
             bool frames)
    {
        GatheredRecord gathered;
        gathered.threadTitle = threadTitle;
        gathered.facts = record;
        gathered.frames = frames;
        if (!record.averaged) {
            // The calls handed over, not the slots: a record may have lost
            // most of its calls' ticks.
            std::size_t kept = 0;
            samples.ForEach([&kept](const SampleSpan& span) { kept += span.count; });
            gathered.ticks.reserve(kept);
            samples.ForEach([&gathered](const SampleSpan& span) {
                gathered.ticks.insert(gathered.ticks.end(), span.ticks, span.ticks + span.count);
            });
        }
        run.byKey.emplace(key, run.records.size());
        run.records.push_back(std::move(gathered));
    }

    GatheredRun& run;
    std::map<std::string, std::size_t> seen;
    std::size_t occurrence = 0;
};

GatheredRun Gather(const CRun& run)
{
    GatheredRun gathered;
    gathered.frequency = static_cast<double>(run.Facts().frequency);
    CGatherer gatherer(gathered);
    WalkComparisonInputs(run, gatherer);
    return gathered;
}

// One record as each run of a set holds it, its ticks scaled to the first
// run's clock where the clocks' rates differ.
struct SideRecord {
    const GatheredRecord* record = nullptr;
    double frequency = 0;               // of the ticks as Ticks() gives them
    std::vector<std::int64_t> scaled;   // empty where no scaling was needed
    const std::vector<std::int64_t>& Ticks() const { return scaled.empty() ? record->ticks : scaled; }
};

struct Side {
    std::vector<SideRecord> runs;   // those that hold the record
    std::uint64_t calls = 0;
    std::uint64_t samples = 0;
};

// The median as the summary gives it (NearestRank.h); reorders ticks.
double MedianOf(std::vector<std::int64_t>& ticks)
{
    return static_cast<double>(NearestRankValue(ticks, 50));
}

// As the summary counts them: an averaged record's calls in its window.
std::uint64_t Calls(const GatheredRecord& record)
{
    return record.facts.averaged ? WindowCalls(record.facts) : record.facts.callCount;
}

std::uint64_t Samples(const GatheredRecord& record)
{
    return record.facts.averaged ? record.facts.sampleCount : record.ticks.size();
}

// An averaged record's window, as the summary shows it (Average.h).
MeanSamples MeanSamplesOf(const GatheredRecord& record)
{
    const WindowFigures window = WindowFiguresOf(record.facts);
    return MeanSamples{window.timed, static_cast<double>(window.totalTicks), window.sumSquares};
}

MeanSamples MeanSamplesOf(const std::vector<std::int64_t>& ticks)
{
    MeanSamples samples;
    for (std::int64_t t : ticks) {
        ++samples.count;
        samples.sum += static_cast<double>(t);
        samples.sumSquares += static_cast<double>(t) * static_cast<double>(t);
    }
    return samples;
}

std::vector<std::int64_t> Pooled(const Side& side)
{
    std::vector<std::int64_t> pooled;
    for (const SideRecord& run : side.runs)
        pooled.insert(pooled.end(), run.Ticks().begin(), run.Ticks().end());
    return pooled;
}

// One run's typical call in ticks of its frequency, or NaN with no call to
// tell.
double RunTicks(const SideRecord& run, bool byMean)
{
    if (run.record->facts.averaged) {
        const WindowFigures window = WindowFiguresOf(run.record->facts);
        return window.timed == 0 ? NAN : window.MeanTicks();
    }
    if (run.Ticks().empty())
        return NAN;
    if (byMean) {
        const MeanSamples samples = MeanSamplesOf(run.Ticks());
        return samples.sum / static_cast<double>(samples.count);
    }
    std::vector<std::int64_t> ticks = run.Ticks();
    return MedianOf(ticks);
}

// Its figure: the log of that call in seconds, under one tick counted as
// half a tick, as in the shift.
double RunFigure(const SideRecord& run, bool byMean)
{
    const double ticks = RunTicks(run, byMean);
    return std::isnan(ticks) ? NAN : std::log(std::max(ticks, 0.5) / run.frequency);
}

std::vector<double> RunFigures(const Side& side, bool byMean)
{
    std::vector<double> figures;
    for (const SideRecord& run : side.runs) {
        const double figure = RunFigure(run, byMean);
        if (!std::isnan(figure))
            figures.push_back(figure);
    }
    return figures;
}

double GeometricMean(const std::vector<double>& logs)
{
    double sum = 0;
    for (double f : logs)
        sum += f;
    return logs.empty() ? 0 : std::exp(sum / static_cast<double>(logs.size()));
}

// The typical call of a side of one run, in seconds.
double Typical(const SideRecord& run, bool byMean)
{
    const double ticks = RunTicks(run, byMean);
    return std::isnan(ticks) ? 0 : ticks / run.frequency;
}

int Rank(Verdict verdict)
{
    switch (verdict) {
    case Verdict::slower: return 0;
    case Verdict::unsure: return 1;
    case Verdict::faster:
    case Verdict::same: return 2;
    case Verdict::tooFewCalls: return 3;
    case Verdict::added: return 4;
    case Verdict::gone: return 5;
    }
    return 6;
}

// Whether a ratio reaches a threshold in percent, both as they are shown: to
// a tenth of a percent.
bool Reaches(double ratio, double thresholdPercent)
{
    return std::round(1000 * ratio) >= 10 * thresholdPercent - 1e-9;
}

struct Estimate {
    bool defined = false;
    double logShift = 0, logLow = 0, logHigh = 0, p = 1;
};

// One run a side.
Estimate EstimateOneRunEach(const Side& base, const Side& next, bool averaged, bool byMean, double confidence)
{
    Estimate estimate;
    const SideRecord& before = base.runs.front();
    const SideRecord& now = next.runs.front();
    if (averaged || byMean) {
        const MeanChange change =
            averaged ? EstimateMeanChange(MeanSamplesOf(*before.record), MeanSamplesOf(*now.record), confidence)
                     : EstimateMeanChange(MeanSamplesOf(before.Ticks()), MeanSamplesOf(now.Ticks()), confidence);
        if (!change.defined)
            return estimate;
        // Means in seconds, for runs of different clock rates.
        const double rates = std::log(before.frequency / now.frequency);
        estimate = Estimate{true, change.logShift + rates, change.logLow + rates, change.logHigh + rates, change.p};
        return estimate;
    }
    const ShiftEstimate shift = EstimateShift(before.Ticks(), now.Ticks(), confidence);
    return Estimate{true, shift.logShift, shift.logLow, shift.logHigh, shift.p};
}


// What holds for every row: whether a side holds more than one run, and the
// first base run's tick, the clock every side's ticks are in.
struct CompareBasis {
    bool sets = false;
    double tickSeconds = 0;
};

// Pair: each record of either side, by its key, with the runs of each side
// that hold it.
struct RecordPair {
    Side before;
    Side now;
    // Whose names the row takes: the new side's, or the base's for a gone record.
    const GatheredRecord& Named() const
    {
        return !now.runs.empty() ? *now.runs.front().record : *before.runs.front().record;
    }
};

// The runs of a side that hold key, their ticks in the first base run's
// clock: durations in seconds would differ only by the clocks' rates.
Side SideOf(const std::vector<GatheredRun>& runs, const Key& key, double tickSeconds)
{
    Side side;
    for (const GatheredRun& run : runs) {
        const auto found = run.byKey.find(key);
        if (found == run.byKey.end())
            continue;
        SideRecord record;
        record.record = &run.records[found->second];
        record.frequency = run.frequency;
        if (!record.record->facts.averaged && tickSeconds > 0 && run.frequency > 0 &&
            run.frequency * tickSeconds != 1) {
            const double factor = 1 / (run.frequency * tickSeconds);
            record.scaled.reserve(record.record->ticks.size());
            for (std::int64_t t : record.record->ticks)
                record.scaled.push_back(static_cast<std::int64_t>(std::llround(static_cast<double>(t) * factor)));
            record.frequency = 1 / tickSeconds;
        }
        side.calls += Calls(*record.record);
        side.samples += Samples(*record.record);
        side.runs.push_back(std::move(record));
    }
    return side;
}

// Every key of either side, the new side's first, in the order of keys.
std::vector<Key> PairedKeys(const std::vector<GatheredRun>& base, const std::vector<GatheredRun>& next)
{
    std::map<Key, bool> keys;   // true: in the new side
    for (const GatheredRun& run : next)
        for (const auto& entry : run.byKey)
            keys[entry.first] = true;
    std::vector<Key> order;
    for (const auto& entry : keys)
        order.push_back(entry.first);
    for (const GatheredRun& run : base)
        for (const auto& entry : run.byKey)
            if (keys.emplace(entry.first, false).second)
                order.push_back(entry.first);
    return order;
}

// One key's pair, made as its row is: a side's ticks scaled to another
// clock are a copy, held for one row at a time.
RecordPair PairOf(const std::vector<GatheredRun>& base, const std::vector<GatheredRun>& next, const Key& key,
                  double tickSeconds)
{
    return RecordPair{SideOf(base, key, tickSeconds), SideOf(next, key, tickSeconds)};
}

// Whether a run of either side holds the record of the other kind.
bool Mixed(const RecordPair& pair)
{
    const bool averaged = pair.Named().facts.averaged;
    for (const Side* side : {&pair.before, &pair.now})
        for (const SideRecord& run : side->runs)
            if (run.record->facts.averaged != averaged)
                return true;
    return false;
}

// A per-call record's pooled medians, and whether it is at the clock's
// resolution: one tick above the threshold of a median call of either side
// (then the row takes the ticks of the middle half of its calls).
struct Medians {
    bool byMean = false;
    double baseTicks = 0;
    double newTicks = 0;
};

Medians MediansOf(const RecordPair& pair, double thresholdPercent, CompareRow& row)
{
    Medians medians;
    const double share = std::max(thresholdPercent, 1.0) / 100;
    std::vector<std::int64_t> pooledBase = Pooled(pair.before), pooledNew = Pooled(pair.now);
    medians.baseTicks = MedianOf(pooledBase);
    medians.newTicks = MedianOf(pooledNew);
    medians.byMean = (!pooledBase.empty() && medians.baseTicks * share < 1) ||
                     (!pooledNew.empty() && medians.newTicks * share < 1);
    if (medians.byMean) {
        std::vector<std::int64_t> both = std::move(pooledBase);
        both.insert(both.end(), pooledNew.begin(), pooledNew.end());
        row.atResolution = true;
        row.lowTicks = NearestRankValue(both, 25);
        row.highTicks = NearestRankValue(both, 75);
    }
    return medians;
}

// The row's names and counts, before any figure.
CompareRow RowOf(const RecordPair& pair, double tickSeconds)
{
    const GatheredRecord& named = pair.Named();
    CompareRow row;
    row.thread = named.threadTitle;
    row.function = named.facts.function;
    row.location = named.facts.location;
    row.averaged = named.facts.averaged;
    row.frames = named.frames;
    row.baseCalls = pair.before.calls, row.newCalls = pair.now.calls;
    row.baseSamples = pair.before.samples, row.newSamples = pair.now.samples;
    row.baseRuns = pair.before.runs.size(), row.newRuns = pair.now.runs.size();
    row.tickSeconds = tickSeconds;
    return row;
}

// How a row's record is read: whether every run of both sides holds it in
// one kind, per call, and its pooled medians; for sets of runs, each run's
// figure.
struct RecordReading {
    bool mixed = false;
    bool perCall = false;
    Medians medians;
    std::vector<double> baseFigures, newFigures;
};

// Base and New: of a set, the geometric mean of its runs' figures; of one
// run, its median call or mean.
void TellTypical(const RecordPair& pair, const CompareBasis& basis, const RecordReading& reading, CompareRow& row)
{
    const Medians& medians = reading.medians;
    if (basis.sets) {
        row.baseSeconds = GeometricMean(reading.baseFigures);
        row.newSeconds = GeometricMean(reading.newFigures);
        return;
    }
    // The medians just found, where they are the figure.
    const bool byMedian = reading.perCall && !medians.byMean;
    if (!pair.before.runs.empty())
        row.baseSeconds = byMedian ? medians.baseTicks * basis.tickSeconds
                                   : Typical(pair.before.runs.front(), medians.byMean);
    if (!pair.now.runs.empty())
        row.newSeconds = byMedian ? medians.newTicks * basis.tickSeconds
                                  : Typical(pair.now.runs.front(), medians.byMean);
}

// The change of a record both sides hold, where each holds enough samples;
// undefined otherwise.
Estimate EstimateChange(const RecordPair& pair, const CompareBasis& basis, const RecordReading& reading,
                        const CompareOptions& options, CompareRow& row)
{
    const std::uint64_t fewest = FewestCallsToJudge(options.confidence);
    if (reading.mixed || row.baseSamples < fewest || row.newSamples < fewest)
        return Estimate{};
    if (basis.sets) {
        const RunSetChange change = EstimateRunSetChange(reading.baseFigures, reading.newFigures, options.confidence);
        return Estimate{change.defined, change.logShift, change.logLow, change.logHigh, change.p};
    }
    const Medians& medians = reading.medians;
    // One run cannot show how far a mean of a few ticks moves between runs:
    // a verdict needs a tick's change.
    if (medians.byMean && medians.baseTicks > 0)
        row.floorPercent = 100 / std::max(medians.baseTicks, 0.5);
    return EstimateOneRunEach(pair.before, pair.now, row.averaged, medians.byMean, options.confidence);
}

// Estimate: a row's Base and New, and where both sides hold enough samples,
// its change with its interval and p, not yet corrected.
CompareRow EstimateRow(const RecordPair& pair, const CompareBasis& basis, const CompareOptions& options)
{
    CompareRow row = RowOf(pair, basis.tickSeconds);
    RecordReading reading;
    reading.mixed = Mixed(pair);
    reading.perCall = !row.averaged && !reading.mixed;
    if (reading.perCall)
        reading.medians = MediansOf(pair, options.thresholdPercent, row);
    if (basis.sets) {
        reading.baseFigures = RunFigures(pair.before, reading.medians.byMean);
        reading.newFigures = RunFigures(pair.now, reading.medians.byMean);
    }
    TellTypical(pair, basis, reading, row);
    if (pair.before.runs.empty() || pair.now.runs.empty()) {
        row.verdict = pair.before.runs.empty() ? Verdict::added : Verdict::gone;
        return row;
    }
    const Estimate estimate = EstimateChange(pair, basis, reading, options, row);
    if (!estimate.defined) {
        row.verdict = Verdict::tooFewCalls;
        return row;
    }
    row.judged = true;
    row.change = std::expm1(estimate.logShift);
    row.low = std::expm1(estimate.logLow);
    row.high = std::expm1(estimate.logHigh);
    row.p = estimate.p;
    return row;
}

}  // namespace

const char* VerdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::slower: return "slower";
    case Verdict::faster: return "faster";
    case Verdict::same: return "same";
    case Verdict::unsure: return "unsure";
    case Verdict::tooFewCalls: return "too few calls";
    case Verdict::added: return "new";
    case Verdict::gone: return "gone";
    }
    return "";
}

std::uint64_t FewestCallsToJudge(double confidence)
{
    return std::max<std::uint64_t>(10, FewestCallsForShift(confidence));
}

Verdict JudgeRow(const CompareRow& row, double thresholdPercent, double confidence)
{
    const double threshold = std::max(thresholdPercent, row.floorPercent);
    const bool real = row.adjustedP < 1 - confidence;
    if (real && row.low > 0 && Reaches(row.change, threshold))
        return Verdict::slower;
    if (real && row.high < 0 && Reaches(-row.change, threshold))
        return Verdict::faster;
    const bool proven = real && (row.low > 0 || row.high < 0);
    if (!proven && (Reaches(row.high, threshold) || Reaches(-row.low, threshold)))
        return Verdict::unsure;
    return Verdict::same;
}

namespace {

// Correct: Holm's correction over the p-values of the judged rows, then
// their verdicts.
void Correct(Comparison& comparison, const CompareOptions& options)
{
    std::vector<double> p;
    for (const CompareRow& row : comparison.rows) {
        if (row.judged)
            p.push_back(row.p);
    }
    const std::vector<double> adjusted = HolmAdjusted(p);
    std::size_t k = 0;
    for (CompareRow& row : comparison.rows) {
        if (!row.judged)
            continue;
        row.adjustedP = adjusted[k++];
        row.verdict = JudgeRow(row, options.thresholdPercent, options.confidence);
        comparison.anySlower = comparison.anySlower || row.verdict == Verdict::slower;
    }
    comparison.judged = p.size();
}

// Order: by verdict, the worst slowdown first; rows of one rank otherwise as
// they were paired.
void Order(std::vector<CompareRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const CompareRow& a, const CompareRow& b) {
        if (Rank(a.verdict) != Rank(b.verdict))
            return Rank(a.verdict) < Rank(b.verdict);
        return a.judged && b.judged && a.change > b.change;
    });
}

}  // namespace

Comparison CompareRuns(const CRun& base, const CRun& next, const CompareOptions& options)
{
    return CompareRunSets({&base}, {&next}, options);
}

Comparison CompareRunSets(const std::vector<const CRun*>& baseRuns, const std::vector<const CRun*>& nextRuns,
                          const CompareOptions& options)
{
    std::vector<GatheredRun> base, next;
    for (const CRun* run : baseRuns)
        base.push_back(Gather(*run));
    for (const CRun* run : nextRuns)
        next.push_back(Gather(*run));
    const CompareBasis basis{base.size() > 1 || next.size() > 1,
                             !base.empty() && base[0].frequency > 0 ? 1 / base[0].frequency : 0};

    Comparison comparison;
    comparison.baseRuns = base.size();
    comparison.newRuns = next.size();
    for (const Key& key : PairedKeys(base, next))
        comparison.rows.push_back(EstimateRow(PairOf(base, next, key, basis.tickSeconds), basis, options));
    Correct(comparison, options);
    Order(comparison.rows);
    return comparison;
}

}  // namespace profiler::detail
