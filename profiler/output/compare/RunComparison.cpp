/*
 * Copies the records of two runs into memory, matches them by key and turns each match, or each
 * record without one, into a row with a verdict. CompareRuns judges in two passes: the first fills
 * the rows and tests those with enough samples, the second corrects the p-values of the tested
 * rows together and only then picks slower, faster or same. The verdicts have to wait for that
 * second pass because the correction takes all the p-values at once. The sort comes last, since it
 * orders by verdict.
 */
#include "profiler/output/compare/RunComparison.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "profiler/output/Average.h"
#include "profiler/output/compare/HolmCorrection.h"
#include "profiler/output/compare/MeanChange.h"
#include "profiler/output/compare/ShiftEstimate.h"

namespace profiler::detail {

namespace {

using Key = std::tuple<std::string, std::size_t, std::string, std::string>;

struct GatheredRecord {
    std::string threadTitle;
    RecordFacts facts;
    std::vector<std::int64_t> ticks;   // per-call records' kept calls
};

// The map holds indexes into records, not pointers, so they stay valid while the vector grows
// during the walk.
struct GatheredRun {
    double frequency = 0;
    std::vector<GatheredRecord> records;
    std::map<Key, std::size_t> byKey;
};

class CGatherer final : public CRunVisitor {
public:
    explicit CGatherer(GatheredRun& run) : run(run) {}

    void Thread(const ThreadFacts& thread) override
    {
        // Threads that share a name are numbered from 0 in walk order: the second thread named
        // "worker" gets 1. The number is kept for the records that follow, so a walk must announce
        // a thread before its records.
        occurrence = seen[thread.name]++;
    }
    void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) override
    {
        GatheredRecord gathered;
        gathered.threadTitle = thread.title;
        gathered.facts = record;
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
        // The index is the size before the push below, so the two lines must stay in this order.
        // emplace leaves an existing key alone: of two records with the same key, the first is the
        // one that gets compared.
        run.byKey.emplace(Key{thread.name, occurrence, record.function, record.location}, run.records.size());
        run.records.push_back(std::move(gathered));
    }

private:
    GatheredRun& run;
    std::map<std::string, std::size_t> seen;
    std::size_t occurrence = 0;
};

GatheredRun Gather(const CRun& run)
{
    GatheredRun gathered;
    gathered.frequency = static_cast<double>(run.Facts().frequency);
    CGatherer gatherer(gathered);
    run.Walk(gatherer);
    return gathered;
}

double Seconds(double ticks, double frequency)
{
    return frequency > 0 ? ticks / frequency : 0;
}

// Takes its own copy because nth_element reorders it. With an even count, everything before the
// middle is no larger than it, so the largest of that part is the other middle value: 4, 1, 3, 2
// gives upper 3, lower 2 and a median of 2.5.
double MedianTicks(std::vector<std::int64_t> ticks)
{
    if (ticks.empty())
        return 0;
    const std::size_t middle = ticks.size() / 2;
    std::nth_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(middle), ticks.end());
    const double upper = static_cast<double>(ticks[middle]);
    if (ticks.size() % 2 != 0)
        return upper;
    const double lower = static_cast<double>(*std::max_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(middle)));
    return (lower + upper) / 2;
}

// As the summary counts them: an averaged record's calls in its window.
std::uint64_t Calls(const GatheredRecord& record)
{
    return record.facts.averaged ? WindowCalls(record.facts) : record.facts.callCount;
}

// What a test can work with, which may be fewer than Calls: a per-call record counts only the
// durations it still holds.
std::uint64_t Samples(const GatheredRecord& record)
{
    return record.facts.averaged ? record.facts.sampleCount : record.ticks.size();
}

// An averaged record holds no single durations here, so its mean comes from its totals; no samples
// gives 0.
double Typical(const GatheredRecord& record, double frequency)
{
    if (record.facts.averaged) {
        const double count = static_cast<double>(record.facts.sampleCount);
        return count > 0 ? Seconds(static_cast<double>(record.facts.totalTicks) / count, frequency) : 0;
    }
    return Seconds(MedianTicks(record.ticks), frequency);
}

// Count, sum and sum of squares are enough to work out a mean and a variance without the single
// durations.
MeanSamples MeanSamplesOf(const GatheredRecord& record)
{
    return MeanSamples{record.facts.sampleCount, static_cast<double>(record.facts.totalTicks),
                       record.facts.sumSquares};
}

// Faster and same share a rank, so the sort orders them together by change alone.
int Rank(Verdict verdict)
{
    switch (verdict) {
    case Verdict::slower: return 0;
    case Verdict::faster:
    case Verdict::same: return 1;
    case Verdict::tooFewCalls: return 2;
    case Verdict::added: return 3;
    case Verdict::gone: return 4;
    }
    return 5;
}

}  // namespace

const char* VerdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::slower: return "slower";
    case Verdict::faster: return "faster";
    case Verdict::same: return "same";
    case Verdict::tooFewCalls: return "too few calls";
    case Verdict::added: return "new";
    case Verdict::gone: return "gone";
    }
    return "";
}

std::uint64_t FewestCallsToJudge(double confidence)
{
    // Ten is the floor, however few the shift's interval would need at a low confidence.
    return std::max<std::uint64_t>(10, FewestCallsForShift(confidence));
}

Comparison CompareRuns(const CRun& baseRun, const CRun& nextRun, const CompareOptions& options)
{
    const GatheredRun base = Gather(baseRun);
    const GatheredRun next = Gather(nextRun);
    const std::uint64_t fewest = FewestCallsToJudge(options.confidence);

    Comparison comparison;
    auto rowOf = [](const GatheredRecord& record) {
        CompareRow row;
        row.thread = record.threadTitle;
        row.function = record.facts.function;
        row.location = record.facts.location;
        row.averaged = record.facts.averaged;
        return row;
    };
    // Every record of the new run, then those gone from it; each in label
    // order until the sort.
    for (const auto& [key, index] : next.byKey) {
        const GatheredRecord& now = next.records[index];
        CompareRow row = rowOf(now);
        row.newCalls = Calls(now);
        row.newSamples = Samples(now);
        row.newSeconds = Typical(now, next.frequency);
        const auto found = base.byKey.find(key);
        if (found == base.byKey.end()) {
            row.verdict = Verdict::added;
            comparison.rows.push_back(std::move(row));
            continue;
        }
        const GatheredRecord& before = base.records[found->second];
        row.baseCalls = Calls(before);
        row.baseSamples = Samples(before);
        row.baseSeconds = Typical(before, base.frequency);
        // A record averaged in one run and per call in the other has no common measure, so it gets
        // this verdict whatever its counts. The row stays unjudged and adds no p-value to the
        // correction.
        if (before.facts.averaged != now.facts.averaged || row.baseSamples < fewest || row.newSamples < fewest) {
            row.verdict = Verdict::tooFewCalls;
            comparison.rows.push_back(std::move(row));
            continue;
        }
        double logShift = 0, logLow = 0, logHigh = 0, p = 1;
        if (now.facts.averaged) {
            const MeanChange change = EstimateMeanChange(MeanSamplesOf(before), MeanSamplesOf(now), options.confidence);
            if (!change.defined) {
                row.verdict = Verdict::tooFewCalls;
                comparison.rows.push_back(std::move(row));
                continue;
            }
            logShift = change.logShift, logLow = change.logLow, logHigh = change.logHigh, p = change.p;
        } else {
            // Durations in seconds would differ only by the two runs' clock
            // rates: compare ticks scaled to the base run's rate.
            std::vector<std::int64_t> scaled;
            // Points at the record's own ticks unless the rates differ, which saves a copy. From a
            // 20 MHz run against a 10 MHz base the factor is 0.5, and 300 ticks become 150. The
            // scaled vector is declared outside the branch because the pointer is used after it.
            const std::vector<std::int64_t>* nowTicks = &now.ticks;
            if (base.frequency > 0 && next.frequency > 0 && base.frequency != next.frequency) {
                scaled.reserve(now.ticks.size());
                const double factor = base.frequency / next.frequency;
                for (std::int64_t t : now.ticks)
                    scaled.push_back(static_cast<std::int64_t>(std::llround(static_cast<double>(t) * factor)));
                nowTicks = &scaled;
            }
            const ShiftEstimate shift = EstimateShift(before.ticks, *nowTicks, options.confidence);
            logShift = shift.logShift, logLow = shift.logLow, logHigh = shift.logHigh, p = shift.p;
        }
        row.judged = true;
        // The estimates are logarithms of new over base: a shift of 0.0953 becomes a change of
        // 0.10, or 10% longer. expm1 rises steadily, so low and high keep their order.
        row.change = std::expm1(logShift);
        row.low = std::expm1(logLow);
        row.high = std::expm1(logHigh);
        row.p = p;
        comparison.rows.push_back(std::move(row));
    }
    for (const auto& [key, index] : base.byKey) {
        // Matched records already have their row from the loop above.
        if (next.byKey.count(key) != 0)
            continue;
        const GatheredRecord& before = base.records[index];
        CompareRow row = rowOf(before);
        row.baseCalls = Calls(before);
        row.baseSamples = Samples(before);
        row.baseSeconds = Typical(before, base.frequency);
        row.verdict = Verdict::gone;
        comparison.rows.push_back(std::move(row));
    }

    // Collected in row order and read back below by k in the same order, so rows must not be
    // sorted, added or removed between the two loops.
    std::vector<double> p;
    for (const CompareRow& row : comparison.rows) {
        if (row.judged)
            p.push_back(row.p);
    }
    const std::vector<double> adjusted = HolmAdjusted(p);
    const double level = 1 - options.confidence;
    // The changes are fractions, so 5 percent becomes 0.05.
    const double threshold = options.thresholdPercent / 100;
    std::size_t k = 0;
    for (CompareRow& row : comparison.rows) {
        if (!row.judged)
            continue;
        row.adjustedP = adjusted[k++];
        // With a threshold of 5%, a real change of +3% is slower if its interval reaches +6%, but
        // same if it stops at +4%.
        const bool real = row.adjustedP < level;
        if (real && row.change > 0 && row.high >= threshold)
            row.verdict = Verdict::slower;
        else if (real && row.change < 0 && row.low <= -threshold)
            row.verdict = Verdict::faster;
        else
            row.verdict = Verdict::same;
        comparison.anySlower = comparison.anySlower || row.verdict == Verdict::slower;
    }
    comparison.judged = p.size();

    // Within a rank the rows are either all judged or all unjudged, which keeps this ordering
    // consistent. Judged rows go from the largest increase down; unjudged ones tie, and the stable
    // sort leaves them in label order.
    std::stable_sort(comparison.rows.begin(), comparison.rows.end(), [](const CompareRow& a, const CompareRow& b) {
        if (Rank(a.verdict) != Rank(b.verdict))
            return Rank(a.verdict) < Rank(b.verdict);
        return a.judged && b.judged && a.change > b.change;
    });
    return comparison;
}

}  // namespace profiler::detail
