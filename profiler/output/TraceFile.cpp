// The trace: the kept calls of every per-call record as complete events on
// their thread's timeline, in the Trace Event Format that Perfetto's UI,
// chrome://tracing and speedscope open; times in microseconds since Init.
// Within the run's budget (TracePlan.h): a hot record's longest calls, and
// in its region event how many calls the trace left out.

#include "profiler/output/TraceFile.h"

#include <limits>
#include <string>
#include <vector>

#include "profiler/output/OutputFile.h"
#include "profiler/output/SaturatingTicks.h"
#include "profiler/output/TraceEvent.h"
#include "profiler/output/TraceFrames.h"
#include "profiler/output/TracePlan.h"
#include "profiler/output/TraceTime.h"
#include "profiler/output/Average.h"

namespace profiler::detail {

namespace {

class CTraceVisitor final : public CRunVisitor {
public:
    CTraceVisitor(COutputFile& file, const RunFacts& facts, const TracePlan& plan)
        : file(file), facts(facts), plan(plan), pid(facts.processId)
    {
    }

    bool Done() const override { return !file.Good(); }

    void Thread(const ThreadFacts& thread) override
    {
        threadIds.push_back(thread.id);
        std::string event;
        AppendThreadNameEvent(event, pid, thread.id, thread.title);
        Event(event);
    }

    void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) override
    {
        const TraceRecordPlan planned = plan.For(place++, thread.id, record);
        const TraceLabels labels{planned.name, record.function, record.location, record.notes};
        std::string event;
        if (record.averaged) {
            if (record.markTicks < 0)
                return;   // no call closed yet: nothing to place
            // The window's figures, as the summary's (Average.h).
            const WindowFigures window = WindowFiguresOf(record);
            const TraceAverage average{window.calls,
                                       record.sampleCount,
                                       MeanNanoseconds(window),
                                       Nanoseconds(window.minTicks),
                                       Nanoseconds(window.maxTicks),
                                       window.calls > record.sampleCount};
            const TraceCallTimes times = CallTimes(record.markStart, record.markTicks, facts.initTicks, facts.frequency);
            AppendAveragedEvent(event, pid, thread.id, labels, plan.decimals, times.start, times.duration, average);
            Event(event);
            return;
        }

        const bool late = planned.placeable == std::numeric_limits<std::uint64_t>::max();
        AppendRegionEvent(event, pid, thread.id, labels,
                          late ? TraceCounts{planned.calls, planned.calls, 0, 0}
                               : TraceCounts{planned.calls, planned.inTrace, planned.placeable - planned.inTrace,
                                              planned.calls > planned.placeable ? planned.calls - planned.placeable : 0});
        Event(event);

        // A hot record: its longest calls, told apart before any is written.
        CTracedCalls traced(planned, samples);
        const CTraceRecordText text(pid, thread.id, planned.name, plan.decimals);
        const std::size_t room = kTraceEventSeparator.size() + text.MaxCallEventLength();
        samples.ForEach([&](const SampleSpan& span) {
            // Calls made before the trace was on have no start to place them by.
            if (span.starts == nullptr)
                return;
            for (std::size_t i = 0; i < span.count && file.Good(); ++i) {
                if (!traced.Next(span.ticks[i]))
                    continue;
                const TraceCallTimes times = CallTimes(span.starts[i], span.ticks[i], facts.initTicks, facts.frequency);
                if (room <= COutputFile::kRoomLimit) {
                    char* out = file.Room(room);
                    for (char c : kTraceEventSeparator)
                        *out++ = c;
                    file.Commit(text.WriteCall(out, times.start, times.duration));
                } else {
                    event.clear();
                    text.AppendCall(event, times.start, times.duration);
                    Event(event);
                }
            }
        });
    }

private:
    void Event(const std::string& event)
    {
        file.Text(kTraceEventSeparator);
        file.Text(event);
    }

    std::int64_t Nanoseconds(std::int64_t ticks) const { return TicksToNanoseconds(ticks, facts.frequency); }
    // The window's mean: its total's nanoseconds over its timed calls, truncated.
    std::int64_t MeanNanoseconds(const WindowFigures& window) const
    {
        if (window.timed == 0)
            return 0;
        const std::int64_t total = Nanoseconds(window.totalTicks);
        const std::uint64_t magnitude =
            total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
        const std::uint64_t quotient = magnitude / window.timed;
        return static_cast<std::int64_t>(total < 0 ? 0 - quotient : quotient);
    }

public:
    std::vector<std::uint32_t> threadIds;   // in walk order, for the frame tracks

private:
    COutputFile& file;
    const RunFacts& facts;
    const TracePlan& plan;
    std::size_t place = 0;   // of the record in the walk
    std::uint32_t pid;
};

}  // namespace

void WriteTraceFile(const CRun& run, CFailureTeller& teller, const char* path)
{
    TracePlan plan;
    try {
        plan = PlanTrace(run);
    } catch (const std::bad_alloc&) {
        TellFileFailure(teller, "the trace", path, COutputFile::Failure::memory, 0);
        return;
    }
    WriteTraceFile(run, plan, teller, path);
}

void WriteTraceFile(const CRun& run, const TracePlan& plan, CFailureTeller& teller, const char* path)
{
    auto write = [&run, &plan](COutputFile& file) {
        file.Text(kTraceDocumentStart);
        std::string process;
        AppendProcessNameEvent(process, run.Facts().processId, run.Facts().buildInfo);
        file.Text(process);
        CTraceVisitor visitor(file, run.Facts(), plan);
        run.Walk(visitor);
        WriteFrameTracks(file, run, plan, visitor.threadIds);
        file.Text(kTraceDocumentEnd);
    };
    WriteOutputFile(path, "the trace", COutputFile::LineEnds::asWritten, teller, write);
}

}  // namespace profiler::detail
