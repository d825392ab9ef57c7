/*
 * Presents the profiler's own records to a CRunVisitor as plain facts. Walk drives WalkRecords
 * with a CWalkAdapter, which copies what it is given of each thread and record into ThreadFacts
 * and RecordFacts. Along with a record's facts goes a CRecordSamples, through which the visitor
 * can pull the single calls if it wants them. That source lives on the stack of the adapter's
 * Record, so a visitor has to use it before its own Record returns.
 */
#include "profiler/LiveRun.h"

#include "profiler/timing/Record.h"
#include "profiler/timing/RecordWalk.h"

namespace profiler::detail {

namespace {

// A record's kept calls, read from its store in spans of consecutive calls
// that share whether their starts were kept.
class CRecordSamples final : public CSampleSource {
public:
    CRecordSamples(const CRecord& record, std::uint64_t slots) : record(record), slots(slots) {}

    std::uint64_t ForEachSpan(void (*visit)(void* context, const SampleSpan& span), void* context) const override
    {
        // These arrays are refilled for the next span, so a visitor must copy whatever it wants to
        // keep.
        constexpr std::size_t kSpan = 256;
        std::int64_t ticks[kSpan];
        std::int64_t starts[kSpan];
        std::uint64_t first = 0;
        std::size_t count = 0;
        bool withStarts = false;
        std::uint64_t handed = 0;
        const auto handOver = [&]() {
            if (count == 0)
                return;
            const SampleSpan span{first, count, ticks, withStarts ? starts : nullptr};
            visit(context, span);
            handed += count;
            count = 0;
        };
        record.ForEachSample(slots, [&](std::uint64_t call, std::int64_t callTicks, std::int64_t start,
                                        bool hasStart) {
            // A span names only its first call, so a gap in the numbers has to end it: with call
            // 100 missing, calls 0 to 99 make one span and 101 starts the next. An unbroken run of
            // 300 splits at 256.
            if (count != 0 && (count == kSpan || call != first + count || hasStart != withStarts))
                handOver();
            if (count == 0) {
                first = call;
                withStarts = hasStart;
            }
            ticks[count] = callTicks;
            starts[count] = start;
            ++count;
        });
        // The last span is rarely full and no later call pushes it out, so it is handed over here.
        handOver();
        return handed;
    }

private:
    const CRecord& record;
    std::uint64_t slots;
};

RecordFacts FactsOf(std::size_t thread, const CRecord& record, const RecordFigures& figures)
{
    RecordFacts facts;
    facts.thread = thread;
    facts.function = record.function;
    facts.location = record.location;
    facts.notes = record.notes;
    facts.averaged = figures.averaged;
    facts.callCount = figures.callCount;
    facts.sampleLimit = figures.sampleLimit;
    facts.slots = figures.slots;
    facts.lastTicks = figures.lastTicks;
    facts.totalTicks = figures.totalTicks;
    facts.sampleCount = figures.sampleCount;
    facts.minTicks = figures.minTicks;
    facts.maxTicks = figures.maxTicks;
    facts.markStart = figures.markStart;
    facts.markTicks = figures.markTicks;
    facts.sumSquares = figures.sumSquares;
    facts.openCalls = figures.openCalls;
    return facts;
}

// Hands the walk over the tables on as the run's walk.
class CWalkAdapter {
public:
    explicit CWalkAdapter(CRunVisitor& visitor) : visitor(visitor) {}

    bool Done() const { return visitor.Done(); }
    void Thread(const ThreadInWalk& walked)
    {
        // Kept in a member because Record passes it on with each record: the walk has to announce
        // a thread before that thread's records.
        thread.id = walked.table.threadId;
        thread.name = walked.table.Name();
        thread.title = walked.title;
        thread.initThread = walked.initThread;
        visitor.Thread(thread);
    }
    void Record(const ThreadInWalk& walked, const CRecord& record, const RecordFigures& figures)
    {
        // Bounded by the slots of the same figures, so samples and facts describe the same calls.
        const CRecordSamples samples(record, figures.slots);
        visitor.Record(thread, FactsOf(walked.index, record, figures), samples);
    }

private:
    CRunVisitor& visitor;
    ThreadFacts thread;
};

}  // namespace

void CLiveRun::Walk(CRunVisitor& visitor) const
{
    CWalkAdapter adapter(visitor);
    WalkRecords(adapter);
}

}  // namespace profiler::detail
