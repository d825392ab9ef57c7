// The trace: every kept call of every per-call record as a complete event on
// its thread's timeline, in the Trace Event Format that Perfetto's UI,
// chrome://tracing and speedscope open; times in microseconds since Init.

#include "profiler/output/TraceFile.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "profiler/output/OutputFile.h"
#include "profiler/output/OutputNames.h"
#include "profiler/output/SaturatingTicks.h"
#include "profiler/output/TraceEvent.h"
#include "profiler/output/TraceFrames.h"
#include "profiler/output/TraceTime.h"
#include "profiler/output/Average.h"

namespace profiler::detail {

namespace {

constexpr const char* kTraceName = kTraceFileName;

class CTraceVisitor final : public CRunVisitor {
public:
    CTraceVisitor(COutputFile& file, const RunFacts& facts)
        : file(file), frequency(facts.frequency), initTicks(facts.initTicks), pid(facts.processId)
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
        const CTraceRecordText text(pid, thread.id, record.function, record.location, record.notes,
                                    record.averaged ? "averaged" : "per-call");
        if (record.averaged) {
            if (record.markTicks < 0)
                return;   // no call closed yet: nothing to place
            // The window's closed calls are its samples and, once it closed,
            // the call that filled it, which the mark then holds.
            const STraceAverage average{WindowCalls(record),         record.sampleCount,
                                        Nanoseconds(AverageTicks(record)), Nanoseconds(record.minTicks),
                                        Nanoseconds(record.maxTicks),      WindowCalls(record) > record.sampleCount};
            std::string event;
            const std::int64_t start = Nanoseconds(SaturatingDifference(record.markStart, initTicks));
            const std::int64_t end =
                Nanoseconds(SaturatingDifference(SaturatingSum(record.markStart, record.markTicks), initTicks));
            text.AppendAveraged(event, start, SaturatingDifference(end, start), average);
            Event(event);
            return;
        }

        const std::size_t room = kTraceEventSeparator.size() + text.MaxCallEventLength();
        std::string event;
        samples.ForEach([&](const SampleSpan& span) {
            // Calls made before the trace was on have no start to place them by.
            if (span.starts == nullptr)
                return;
            for (std::size_t i = 0; i < span.count && file.Good(); ++i) {
                // Both ends from Init, so that a call inside another ends inside it too.
                const std::int64_t start = span.starts[i];
                // Saturating, for a crafted capture's starts and init.
                const std::int64_t startNanoseconds = Nanoseconds(SaturatingDifference(start, initTicks));
                const std::int64_t endNanoseconds =
                    Nanoseconds(SaturatingDifference(SaturatingSum(start, span.ticks[i]), initTicks));
                const std::int64_t duration = SaturatingDifference(endNanoseconds, startNanoseconds);
                const std::uint32_t number = static_cast<std::uint32_t>(span.firstCall + i + 1);
                if (room <= COutputFile::kRoomLimit) {
                    char* out = file.Room(room);
                    for (char c : kTraceEventSeparator)
                        *out++ = c;
                    file.Commit(text.WriteCall(out, startNanoseconds, duration, number));
                } else {
                    event.clear();
                    text.AppendCall(event, startNanoseconds, duration, number);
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

    std::int64_t Nanoseconds(std::int64_t ticks) const { return TicksToNanoseconds(ticks, frequency); }

public:
    std::vector<std::uint32_t> threadIds;   // in walk order, for the frame tracks

private:
    COutputFile& file;
    std::int64_t frequency;
    std::int64_t initTicks;
    std::uint32_t pid;
};

}  // namespace

void WriteTraceFile(const CRun& run, CFailureTeller& teller, const char* path)
{
    const char* name = path != nullptr ? path : kTraceName;
    const std::string subject = std::string("the trace \"") + name + "\"";
    std::unique_ptr<COutputFile> file;
    try {
        file = std::make_unique<COutputFile>(name, COutputFile::LineEnds::asWritten);
        if (file->Good()) {
            file->Text(kTraceDocumentStart);
            std::string process;
            AppendProcessNameEvent(process, run.Facts().processId, run.Facts().buildInfo);
            file->Text(process);
            CTraceVisitor visitor(*file, run.Facts());
            run.Walk(visitor);
            WriteFrameTracks(*file, run, visitor.threadIds);
            file->Text(kTraceDocumentEnd);
        }
    } catch (const std::bad_alloc&) {
        TellOutOfMemory(teller, subject);
        return;
    }
    CloseAndTell(*file, subject, teller);
}

}  // namespace profiler::detail
