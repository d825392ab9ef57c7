/*
 * Checks a run's figures before they are compared and puts the first fault into words.
 * WalkComparisonInputs hands a visitor the run's own records first, then each frame set dressed as
 * a per-call record. Two visitors use that walk: ComparisonInputProblem's also looks at
 * duplicates, accounted calls and averaged sums, while DurationProblem's looks only for ticks
 * below 0. Each holds its finding in a string, and a non-empty string makes Done true, so the walk
 * can end early.
 */
#include "profiler/compare/CompareInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <tuple>

namespace profiler::detail {

namespace {

std::string Number(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Number(std::uint64_t value)
{
    return std::to_string(value);
}

std::string Number(std::int64_t value)
{
    return std::to_string(value);
}

// Samples an averaged record's window adds: calls 1 to limit - 1.
std::uint64_t MostSamples(const RecordFacts& record)
{
    // A limit of 0 gives a window of 0 instead of wrapping round. With limit 11 the window is 10:
    // 4 calls may have at most 4 samples, 100 calls at most 10.
    const std::uint64_t window = record.sampleLimit > 0 ? record.sampleLimit - 1u : 0u;
    return record.callCount < window ? record.callCount : window;
}

std::string AveragedProblem(const RecordFacts& r)
{
    if (r.sampleCount > MostSamples(r))
        return "samples " + Number(r.sampleCount) + " above the " + Number(MostSamples(r)) +
               " its window adds (calls " + Number(r.callCount) + ", limit " + Number(std::uint64_t{r.sampleLimit}) + ")";
    if (r.sampleCount == 0)
        return {};
    // The bounds on the squares below rest on this: min * x <= x * x holds for every x >= min only
    // when min is not negative.
    if (r.minTicks < 0)
        return "min " + Number(r.minTicks) + " below 0";
    if (r.minTicks > r.maxTicks)
        return "min " + Number(r.minTicks) + " above max " + Number(r.maxTicks);
    // Doubles, so that count times min or max cannot overflow an integer. Three samples of 10 to
    // 20 ticks must total 30 to 60, give or take the room.
    const double n = static_cast<double>(r.sampleCount);
    const double total = static_cast<double>(r.totalTicks);
    // Relative room for the rounding of a double summed over many samples.
    const double room = 1e-6;
    if (total < n * static_cast<double>(r.minTicks) * (1 - room) || total > n * static_cast<double>(r.maxTicks) * (1 + room))
        return "total " + Number(r.totalTicks) + " outside " + Number(r.sampleCount) + " samples of " +
               Number(r.minTicks) + " to " + Number(r.maxTicks) + " ticks";
    // A NaN would pass the range test below, since both of its comparisons would be false.
    if (!std::isfinite(r.sumSquares))
        return "squares " + Number(r.sumSquares) + " is not a finite number";
    // Each sample x in [min, max] has x * x between min * x and max * x, and
    // the squares sum to at least total^2 / n.
    const double least = std::max(total * total / n, static_cast<double>(r.minTicks) * total);
    // Samples 1 and 3 total 4: least is max(16 / 2, 1 * 4) = 8, most is 3 * 4 = 12, and the true
    // sum 10 lies between.
    const double most = static_cast<double>(r.maxTicks) * total;
    if (r.sumSquares < least * (1 - room) || r.sumSquares > most * (1 + room))
        return "squares " + Number(r.sumSquares) + " cannot be the sum of the squares of " + Number(r.sampleCount) +
               " samples totalling " + Number(r.totalTicks) + " ticks";
    return {};
}

// The first call or frame whose ticks are below 0, numbered from 1 as the log
// counts calls.
std::string NegativeTicks(const CSampleSource& samples, const char* call)
{
    std::string fault;
    // Should more spans follow a find, the loop condition skips them, so the first fault stays.
    // firstCall counts from 0: index 2 of a span with firstCall 100 is call 103.
    samples.ForEach([&fault, call](const SampleSpan& span) {
        for (std::size_t i = 0; i < span.count && fault.empty(); ++i) {
            if (span.ticks[i] < 0)
                fault = "ticks " + Number(span.ticks[i]) + " of " + call + " " + Number(span.firstCall + i + 1) +
                        " below 0";
        }
    });
    return fault;
}

class CInputChecker final : public CComparisonVisitor {
public:
    bool Done() const override { return !problem.empty(); }
    // Must come before the thread's records: this running number, not the title, goes into the
    // key, so two threads of equal title do not clash.
    void Thread(const ThreadFacts&) override { ++thread; }
    void Record(const ThreadFacts& threadFacts, const RecordFacts& record, const CSampleSource& samples) override
    {
        const std::string where = "record \"" + record.function + "\" at \"" + record.location + "\" on thread " +
                                  threadFacts.title;
        if (!seen.insert(std::make_tuple(thread, record.function, record.location)).second) {
            problem = where + " comes twice";
            return;
        }
        // Calls holds the closed calls, so open may pass it; an averaged
        // record accounts for calls past its window too.
        std::string fault;
        if (!record.averaged && record.accountedCalls > record.callCount)
            fault = "accounted " + Number(record.accountedCalls) + " above calls " + Number(record.callCount);
        else if (record.averaged)
            fault = AveragedProblem(record);
        else
            fault = NegativeTicks(samples, "call");
        if (!fault.empty())
            problem = where + ": " + fault;
    }
    void Frames(const RecordFacts& set, const CSampleSource& frames) override
    {
        const std::string where = "frame set \"" + set.function + "\"";
        if (!frameSets.insert(set.function).second) {
            problem = where + " comes twice";
            return;
        }
        const std::string fault = NegativeTicks(frames, "frame");
        if (!fault.empty())
            problem = where + ": " + fault;
    }

    std::string problem;

private:
    std::size_t thread = 0;
    std::set<std::tuple<std::size_t, std::string, std::string>> seen;
    std::set<std::string> frameSets;
};

// The first duration below 0, of a call, an averaged record or a frame.
class CDurationChecker final : public CComparisonVisitor {
public:
    bool Done() const override { return !problem.empty(); }
    void Thread(const ThreadFacts&) override {}
    void Record(const ThreadFacts& threadFacts, const RecordFacts& record, const CSampleSource& samples) override
    {
        std::string fault;
        // The last ticks of an averaged record are checked even when it has no samples; its min
        // counts only when it has some.
        if (!record.averaged)
            fault = NegativeTicks(samples, "call");
        else if (record.lastTicks < 0)
            fault = "last ticks " + Number(record.lastTicks) + " below 0";
        else if (record.sampleCount > 0 && record.minTicks < 0)
            fault = "min " + Number(record.minTicks) + " below 0";
        if (!fault.empty())
            problem = "record \"" + record.function + "\" at \"" + record.location + "\" on thread " +
                      threadFacts.title + ": " + fault;
    }
    void Frames(const RecordFacts& set, const CSampleSource& frames) override
    {
        const std::string fault = NegativeTicks(frames, "frame");
        if (!fault.empty())
            problem = "frame set \"" + set.function + "\": " + fault;
    }

    std::string problem;
};

class CFrameSamples final : public CSampleSource {
public:
    explicit CFrameSamples(const FrameSet& set) : set(set) {}

    std::uint64_t ForEachSpan(void (*visit)(void* context, const SampleSpan& span), void* context) const override
    {
        SampleSpan span;
        // Starts and ticks pair by index, so the longer list is cut: 5 starts and 4 ticks make 4
        // frames.
        span.count = std::min(set.starts.size(), set.ticks.size());
        span.ticks = set.ticks.data();
        span.starts = set.starts.data();
        if (span.count != 0)
            visit(context, span);
        return span.count;
    }

private:
    const FrameSet& set;
};

}  // namespace

void WalkComparisonInputs(const CRun& run, CComparisonVisitor& visitor)
{
    run.Walk(visitor);
    for (const FrameSet& set : run.FrameSets()) {
        // Asked before each set, the first too, so a problem found among the records is not
        // overwritten by one of a frame set.
        if (visitor.Done())
            return;
        RecordFacts asRecord;
        asRecord.function = set.name;
        const std::uint64_t kept = std::min(set.starts.size(), set.ticks.size());
        // The sum stops at UINT64_MAX instead of wrapping to a small count: 4 kept and UINT64_MAX
        // - 2 lost would otherwise give 1.
        asRecord.callCount = set.lostFrames > UINT64_MAX - kept ? UINT64_MAX : kept + set.lostFrames;
        asRecord.slots = asRecord.callCount;
        visitor.Frames(asRecord, CFrameSamples(set));
    }
}

std::string ComparisonInputProblem(const CRun& run)
{
    // Checked before the walk, so a bad frequency is told first even when records are faulty too.
    if (run.Facts().frequency <= 0)
        return "is not comparable: frequency " + Number(run.Facts().frequency) + " (ticks per second) is not above 0";
    CInputChecker checker;
    WalkComparisonInputs(run, checker);
    return checker.problem.empty() ? std::string() : "is not comparable: " + checker.problem;
}

std::string DurationProblem(const CRun& run)
{
    CDurationChecker checker;
    WalkComparisonInputs(run, checker);
    return checker.problem.empty() ? std::string() : "holds a duration below 0: " + checker.problem;
}

}  // namespace profiler::detail
