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
#include "profiler/compare/TrimmedMeanChange.h"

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

std::vector<std::int64_t> Pooled(const Side& side)
{
    std::vector<std::int64_t> pooled;
    for (const SideRecord& run : side.runs)
        pooled.insert(pooled.end(), run.Ticks().begin(), run.Ticks().end());
    return pooled;
}

// One run's figure in ticks of its frequency, NaN with no call to tell.
double RunTicks(const SideRecord& run, FigureKind kind)
{
    return FigureTicks(run.record->facts, run.Ticks(), kind);
}

// Each run's figure, as the log of seconds; runs with none left out.
std::vector<double> RunFigures(const Side& side, FigureKind kind)
{
    std::vector<double> figures;
    for (const SideRecord& run : side.runs) {
        const double ticks = RunTicks(run, kind);
        if (!std::isnan(ticks))
            figures.push_back(LogFigureSeconds(ticks, run.frequency));
    }
    return figures;
}

// Each run's figure in seconds, for the row.
std::vector<double> RunSeconds(const Side& side, FigureKind kind)
{
    std::vector<double> seconds;
    for (const SideRecord& run : side.runs) {
        const double ticks = RunTicks(run, kind);
        seconds.push_back(std::isnan(ticks) ? NAN : ticks / run.frequency);
    }
    return seconds;
}

double GeometricMean(const std::vector<double>& logs)
{
    double sum = 0;
    for (double f : logs)
        sum += f;
    return logs.empty() ? 0 : std::exp(sum / static_cast<double>(logs.size()));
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
    RowTest test = RowTest::none;
    double logShift = 0, logLow = 0, logHigh = 0, p = 1;
    bool lowOpen = false, highOpen = false;
    double standardError = NAN, t = NAN, degrees = NAN, rankU = NAN, rankDeviation = NAN;
};

// A change of a t test (of means, trimmed means or runs' figures) as a
// row's estimate, its log figures moved by rates (the log of the two
// clocks' rates, for means in ticks).
template <typename Change>
Estimate FromTTest(const Change& change, RowTest test, double rates = 0)
{
    Estimate estimate;
    if (!change.defined)
        return estimate;
    estimate.defined = true;
    estimate.test = test;
    estimate.logShift = change.logShift + rates;
    estimate.logLow = change.logLow + rates;
    estimate.logHigh = change.logHigh + rates;
    estimate.p = change.p;
    estimate.standardError = change.standardError;
    estimate.t = change.t;
    estimate.degrees = change.degrees;
    return estimate;
}

// One run a side.
Estimate EstimateOneRunEach(const Side& base, const Side& next, FigureKind kind, double confidence)
{
    const SideRecord& before = base.runs.front();
    const SideRecord& now = next.runs.front();
    if (kind == FigureKind::mean) {
        // Means in seconds, for runs of different clock rates.
        const double rates = std::log(before.frequency / now.frequency);
        return FromTTest(EstimateMeanChange(MeanSamplesOf(*before.record), MeanSamplesOf(*now.record), confidence),
                         RowTest::logMeans, rates);
    }
    if (kind == FigureKind::trimmedMean)
        return FromTTest(
            EstimateTrimmedMeanChange(TrimmedMeanOf(before.Ticks()), TrimmedMeanOf(now.Ticks()), confidence),
            RowTest::trimmedMeans);
    Estimate estimate;
    const ShiftEstimate shift = EstimateShift(before.Ticks(), now.Ticks(), confidence);
    estimate.defined = true;
    estimate.test = shift.exact ? RowTest::rankExact : RowTest::rankNormal;
    estimate.logShift = shift.logShift, estimate.logLow = shift.logLow, estimate.logHigh = shift.logHigh;
    estimate.p = shift.p;
    estimate.lowOpen = shift.lowOpen, estimate.highOpen = shift.highOpen;
    estimate.rankU = shift.u;
    if (!shift.exact)
        estimate.rankDeviation = shift.uDeviation;
    return estimate;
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

// A per-call record's figure by the rule of the clock's resolution, on the
// pooled median call of either side; at the clock's resolution, the ticks
// of the middle half of its calls, for the row.
FigureKind PerCallFigure(const RecordPair& pair, CompareRow& row)
{
    std::vector<std::int64_t> pooledBase = Pooled(pair.before), pooledNew = Pooled(pair.now);
    const bool atResolution = (!pooledBase.empty() && AtClockResolution(MedianTicks(pooledBase))) ||
                              (!pooledNew.empty() && AtClockResolution(MedianTicks(pooledNew)));
    if (!atResolution)
        return FigureKind::median;
    std::vector<std::int64_t> both = std::move(pooledBase);
    both.insert(both.end(), pooledNew.begin(), pooledNew.end());
    row.atResolution = true;
    row.lowTicks = NearestRankValue(both, 25);
    row.highTicks = NearestRankValue(both, 75);
    return FigureKind::trimmedMean;
}

// Whether every kept call of every run of a side takes one tick count.
bool OnOneTickValue(const Side& side)
{
    for (const SideRecord& run : side.runs) {
        if (!TrimmedMeanOf(run.Ticks()).oneValue)
            return false;
    }
    return !side.runs.empty();
}

// Calls that all take one tick count took anything within a tick of it:
// the interval reaches every ratio those durations allow, a side whose
// calls spread over the ticks taken at its figure (their steps average
// out), a figure under half a tick as half a tick.
void ReachTheClocksSteps(CompareRow& row, bool baseOnOneValue, bool newOnOneValue)
{
    const double base = std::max(row.baseSeconds / row.tickSeconds, 0.5);
    const double next = std::max(row.newSeconds / row.tickSeconds, 0.5);
    const double baseLow = baseOnOneValue ? std::max(base - 1, 0.5) : base;
    const double baseHigh = baseOnOneValue ? base + 1 : base;
    const double newLow = newOnOneValue ? std::max(next - 1, 0.5) : next;
    const double newHigh = newOnOneValue ? next + 1 : next;
    const double low = newLow / baseHigh - 1, high = newHigh / baseLow - 1;
    if (low < row.low) {
        row.low = low;
        row.lowOpen = false;
    }
    if (high > row.high) {
        row.high = high;
        row.highOpen = false;
    }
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
// one kind, its figure, and each run's figure as the log of seconds.
struct RecordReading {
    bool mixed = false;
    std::vector<double> baseFigures, newFigures;
};

// The change of a record both sides hold, where each holds enough samples;
// undefined otherwise.
Estimate EstimateChange(const RecordPair& pair, const CompareBasis& basis, const RecordReading& reading,
                        const CompareOptions& options, const CompareRow& row)
{
    if (reading.mixed || row.baseSamples < kFewestCallsToJudge || row.newSamples < kFewestCallsToJudge)
        return Estimate{};
    if (!basis.sets)
        return EstimateOneRunEach(pair.before, pair.now, row.figure, options.confidence);
    return FromTTest(EstimateRunSetChange(reading.baseFigures, reading.newFigures, options.confidence),
                     RowTest::runFigures);
}

// Estimate: a row's figures, and where both sides hold enough samples, its
// change with its interval and p, not yet corrected.
CompareRow EstimateRow(const RecordPair& pair, const CompareBasis& basis, const CompareOptions& options)
{
    CompareRow row = RowOf(pair, basis.tickSeconds);
    RecordReading reading;
    reading.mixed = Mixed(pair);
    row.figure = row.averaged ? FigureKind::mean : reading.mixed ? FigureKind::median : PerCallFigure(pair, row);
    row.runNoiseSeen = basis.sets;
    row.baseRunSeconds = RunSeconds(pair.before, row.figure);
    row.newRunSeconds = RunSeconds(pair.now, row.figure);
    reading.baseFigures = RunFigures(pair.before, row.figure);
    reading.newFigures = RunFigures(pair.now, row.figure);
    // Base and New: of a set, the geometric mean of its runs' figures; of
    // one run, its figure.
    row.baseSeconds = GeometricMean(reading.baseFigures);
    row.newSeconds = GeometricMean(reading.newFigures);
    if (!basis.sets) {
        if (!row.baseRunSeconds.empty() && !std::isnan(row.baseRunSeconds.front()))
            row.baseSeconds = row.baseRunSeconds.front();
        if (!row.newRunSeconds.empty() && !std::isnan(row.newRunSeconds.front()))
            row.newSeconds = row.newRunSeconds.front();
    }
    if (pair.before.runs.empty() || pair.now.runs.empty()) {
        row.verdict = pair.before.runs.empty() ? Verdict::added : Verdict::gone;
        return row;
    }
    const Estimate estimate = EstimateChange(pair, basis, reading, options, row);
    if (!estimate.defined) {
        row.verdict = Verdict::tooFewCalls;
        row.rule = reading.mixed ? "per-call in one run, averaged in another" : "under 10 calls on a side";
        return row;
    }
    const bool baseOnOneValue = row.atResolution && OnOneTickValue(pair.before);
    const bool newOnOneValue = row.atResolution && OnOneTickValue(pair.now);
    row.oneTickValue = baseOnOneValue || newOnOneValue;
    row.judged = true;
    row.test = estimate.test;
    row.change = std::expm1(estimate.logShift);
    row.low = std::expm1(estimate.logLow);
    row.high = std::expm1(estimate.logHigh);
    row.lowOpen = estimate.lowOpen, row.highOpen = estimate.highOpen;
    row.p = estimate.p;
    row.standardError = estimate.standardError, row.t = estimate.t, row.degrees = estimate.degrees;
    row.rankU = estimate.rankU, row.rankDeviation = estimate.rankDeviation;
    if (row.oneTickValue)
        ReachTheClocksSteps(row, baseOnOneValue, newOnOneValue);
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

const char* RowTestText(RowTest test)
{
    switch (test) {
    case RowTest::none: return "";
    case RowTest::rankExact: return "rank-sum exact";
    case RowTest::rankNormal: return "rank-sum normal";
    case RowTest::trimmedMeans: return "Yuen on the trimmed means";
    case RowTest::logMeans: return "Welch on the log means";
    case RowTest::runFigures: return "Welch on the runs' figures";
    }
    return "";
}

Judgement JudgeRow(const CompareRow& row, double thresholdPercent, double confidence)
{
    const double level = 1 - confidence;
    const bool above = row.low > 0 || (row.low == 0 && row.lowOpen);
    const bool below = row.high < 0 || (row.high == 0 && row.highOpen);
    const bool real = row.adjustedP < level;
    const bool up = real && above && Reaches(row.change, thresholdPercent);
    const bool down = real && below && Reaches(-row.change, thresholdPercent);
    if (up)
        return {Verdict::slower, "change at the threshold or more, interval above zero"};
    if (down)
        return {Verdict::faster, "change at the threshold or more, interval below zero"};
    if (!Reaches(row.high, thresholdPercent) && !Reaches(-row.low, thresholdPercent))
        return {Verdict::same, "interval within the threshold"};
    if (row.oneTickValue)
        return {Verdict::unsure, "calls on one tick value: the clock cannot show the change's size"};
    if (!real && row.p < level && (above || below))
        return {Verdict::unsure, "p not below the level after Holm's correction"};
    if (real && (above || below))
        return {Verdict::unsure, "change shown, but not whether it reaches the threshold"};
    return {Verdict::unsure, "interval reaching the threshold, no change shown"};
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
        const Judgement judgement = JudgeRow(row, options.thresholdPercent, options.confidence);
        row.verdict = judgement.verdict;
        row.rule = judgement.rule;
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

std::vector<RunSetRecord> ReadRunSet(const std::vector<const CRun*>& runs)
{
    std::vector<GatheredRun> gathered;
    for (const CRun* run : runs)
        gathered.push_back(Gather(*run));
    const double tickSeconds = !gathered.empty() && gathered[0].frequency > 0 ? 1 / gathered[0].frequency : 0;
    std::vector<RunSetRecord> records;
    for (const Key& key : PairedKeys({}, gathered)) {
        const Side side = SideOf(gathered, key, tickSeconds);
        const GatheredRecord& named = *side.runs.front().record;
        RunSetRecord record;
        record.threadName = std::get<0>(key);
        record.occurrence = std::get<1>(key);
        record.thread = named.threadTitle;
        record.function = named.facts.function;
        record.location = named.facts.location;
        record.averaged = named.facts.averaged;
        record.frames = named.frames;
        for (const SideRecord& run : side.runs)
            record.mixed = record.mixed || run.record->facts.averaged != record.averaged;
        record.calls = side.calls;
        record.samples = side.samples;
        record.tickSeconds = tickSeconds;
        if (!record.averaged && !record.mixed) {
            std::vector<std::int64_t> pooled = Pooled(side);
            record.medianTicks = pooled.empty() ? 0 : MedianTicks(pooled);
            // The middle half tells a record at the clock's resolution.
            if (!pooled.empty() && AtClockResolution(record.medianTicks)) {
                record.lowTicks = NearestRankValue(pooled, 25);
                record.highTicks = NearestRankValue(pooled, 75);
            }
        }
        record.medianFigures = RunFigures(side, FigureKind::median);
        record.resolutionFigures = RunFigures(side, FigureKind::trimmedMean);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace profiler::detail
