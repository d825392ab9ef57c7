/*
 * Finds the records whose calls are timed one by one and number more than kHotRecordCalls, and
 * reckons how many bytes those calls add to the log and the trace. Nothing is estimated from
 * averages: the text of each call is formed, or its parts measured, and the lengths are summed.
 * The run is walked first just to learn whether there is such a record, and only then a second
 * time to measure, with a trace plan made in between if one is needed and was not given.
 */
#include "profiler/output/HotRecords.h"

#include "profiler/output/NumberText.h"
#include "profiler/output/TraceEvent.h"
#include "profiler/output/TracePlan.h"

namespace profiler::detail {

namespace {

constexpr std::uint64_t kLineEndBytes = 2;   // the log's lines end in CR LF

// Writes the digits to learn how many there are; the largest 64-bit count has 20, so they fit.
std::uint64_t CountLength(std::uint64_t count)
{
    char text[24];
    return static_cast<std::uint64_t>(WriteCount(text, count) - text);
}

// The log's two lines of a call: "Call Number: N", "Ticks: T Secs: S".
std::uint64_t LogCallBytes(std::uint64_t number, std::int64_t ticks, double frequency)
{
    // The labels must match those the log's writer uses. Each sizeof counts the closing zero,
    // hence the 1 taken off. For call 1 with ticks of one digit the sum is 13 + 1 + 2 + 7 + 1 + 7
    // + 2 = 33 bytes, plus the length of the seconds.
    char text[64];
    const std::uint64_t ticksLength = static_cast<std::uint64_t>(WriteTicks(text, ticks) - text);
    const std::uint64_t secondsLength =
        static_cast<std::uint64_t>(WriteSeconds(text, static_cast<double>(ticks) / frequency) - text);
    return sizeof "Call Number: " - 1 + CountLength(number) + kLineEndBytes + sizeof "Ticks: " - 1 + ticksLength +
           sizeof " Secs: " - 1 + secondsLength + kLineEndBytes;
}

class CHotVisitor final : public CRunVisitor {
public:
    CHotVisitor(const RunFacts& facts, const TracePlan* plan, bool logWritten)
        : facts(facts), plan(plan), logWritten(logWritten)
    {
    }

    void Thread(const ThreadFacts&) override {}

    void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) override
    {
        // Counted for every record, before the ones that are not hot are passed over: the plan is
        // asked by the record's place in the whole walk.
        const std::size_t here = place++;
        // Exactly kHotRecordCalls calls do not make a record hot; it takes one more.
        if (record.averaged || record.callCount <= kHotRecordCalls)
            return;
        HotRecord hot;
        hot.function = record.function;
        hot.location = record.location;
        hot.thread = thread.title;
        hot.calls = record.callCount;
        hot.logWritten = logWritten;
        hot.traceWritten = plan != nullptr;
        if (logWritten) {
            samples.ForEach([&](const SampleSpan& span) {
                // firstCall counts from 0 and the log from 1, so the number's length is that of
                // the number printed.
                for (std::size_t i = 0; i < span.count; ++i)
                    hot.logBytes += LogCallBytes(span.firstCall + i + 1, span.ticks[i],
                                                 static_cast<double>(facts.frequency));
            });
        }
        if (plan != nullptr) {
            const TraceRecordPlan planned = plan->For(here, thread.id, record);
            const CTraceRecordText text(facts.processId, thread.id, planned.name, plan->decimals);
            CTracedCalls traced(planned, samples);
            std::string event;
            samples.ForEach([&](const SampleSpan& span) {
                // A trace event needs a start time, so a span without starts adds no bytes.
                if (span.starts == nullptr)
                    return;
                for (std::size_t i = 0; i < span.count; ++i) {
                    // Calls that the plan keeps out of the trace are not counted.
                    if (!traced.Next(span.ticks[i]))
                        continue;
                    const TraceCallTimes times = CallTimes(span.starts[i], span.ticks[i], facts.initTicks,
                                                           facts.frequency);
                    // One string is cleared and used again for each event, which spares an
                    // allocation for each of a million or more calls.
                    event.clear();
                    text.AppendCall(event, times.start, times.duration);
                    // The separator is counted with every event.
                    hot.traceBytes += kTraceEventSeparator.size() + event.size();
                }
            });
        }
        found.push_back(std::move(hot));
    }

    std::vector<HotRecord> found;

private:
    const RunFacts& facts;
    const TracePlan* plan;
    bool logWritten;
    std::size_t place = 0;
};

std::string BytesIn(bool written, std::uint64_t bytes, const char* file)
{
    return written ? std::to_string(bytes) + " bytes in the " + file : std::string("no ") + file;
}

}  // namespace

std::vector<HotRecord> FindHotRecords(const CRun& run, bool logWritten, bool traceWritten)
{
    return FindHotRecords(run, nullptr, logWritten, traceWritten);
}

std::vector<HotRecord> FindHotRecords(const CRun& run, const TracePlan* plan, bool logWritten, bool traceWritten)
{
    // The plan only where a hot record makes it worth its walk.
    bool any = false;
    // Done turns true at the first hot record, so the walk can end there.
    struct CAnyHot final : CRunVisitor {
        bool& any;
        explicit CAnyHot(bool& any) : any(any) {}
        bool Done() const override { return any; }
        void Thread(const ThreadFacts&) override {}
        void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource&) override
        {
            // The same test as in CHotVisitor::Record, turned round; the two must change together,
            // or hot records could be missed.
            any = any || (!record.averaged && record.callCount > kHotRecordCalls);
        }
    } anyHot(any);
    run.Walk(anyHot);
    if (!any)
        return {};
    // Declared outside the if because plan may point to it throughout the second walk.
    TracePlan made;
    if (traceWritten && plan == nullptr) {
        made = PlanTrace(run);
        plan = &made;
    }
    // A plan given for a run that writes no trace is dropped here, as the visitor takes a plan to
    // mean that the trace is written.
    CHotVisitor visitor(run.Facts(), traceWritten ? plan : nullptr, logWritten);
    run.Walk(visitor);
    // The move is spelled out because a member of a local object is not moved from by itself on
    // return.
    return std::move(visitor.found);
}

std::string HotRecordText(const HotRecord& record)
{
    return "\"" + record.function + "\" (" + record.location + ") on " + record.thread + " made " +
           std::to_string(record.calls) + " per-call calls: " + BytesIn(record.logWritten, record.logBytes, "log") +
           ", " + BytesIn(record.traceWritten, record.traceBytes, "trace") + "; time a region this hot averaged";
}

}  // namespace profiler::detail
