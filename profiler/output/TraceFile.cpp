// The trace: every kept call of every per-call record as a complete event on
// its thread's timeline, in the Trace Event Format that Perfetto's UI,
// chrome://tracing and speedscope open; times in microseconds since Init.

#include <memory>
#include <new>
#include <string>

#include "profiler/timing/Average.h"
#include "profiler/output/LogWriter.h"
#include "profiler/Profiler.h"
#include "profiler/output/RecordWalk.h"
#include "profiler/timing/ThreadName.h"
#include "profiler/output/TraceEvent.h"
#include "profiler/output/TraceTime.h"

using profiler::detail::CLogWriter;
using profiler::detail::CRecord;
using profiler::detail::RecordFigures;
using profiler::detail::ThreadInWalk;

namespace {

constexpr const char* kTraceName = "Code Profiler Trace.json";

class CTraceVisitor {
public:
    CTraceVisitor(CLogWriter& file, std::int64_t frequency, std::int64_t initTicks)
        : file(file), frequency(frequency), initTicks(initTicks), pid(profiler::detail::ThisProcessId())
    {
    }

    bool Done() const { return !file.Good(); }

    void Event(const std::string& event)
    {
        file.Text(profiler::detail::kTraceEventSeparator);
        file.Text(event);
    }

    void Thread(const ThreadInWalk& thread)
    {
        std::string event;
        profiler::detail::AppendThreadNameEvent(event, pid, thread.table.threadId, thread.title);
        Event(event);
    }

    void Record(const ThreadInWalk& thread, const CRecord& record, const RecordFigures& figures)
    {
        const profiler::detail::CTraceRecordText text(pid, thread.table.threadId, record.function, record.location,
                                                      record.notes, figures.averaged ? "averaged" : "per-call");
        if (figures.averaged) {
            if (figures.markTicks < 0)
                return;   // no call closed yet: nothing to place
            const profiler::detail::STraceAverage average{
                profiler::detail::WindowCalls(figures), figures.sampleCount,
                Nanoseconds(profiler::detail::AverageTicks(figures)), Nanoseconds(figures.minTicks),
                Nanoseconds(figures.maxTicks)};
            std::string event;
            const std::int64_t start = Nanoseconds(figures.markStart - initTicks);
            text.AppendAveraged(event, start, Nanoseconds(figures.markStart + figures.markTicks - initTicks) - start,
                                average);
            Event(event);
            return;
        }

        const std::size_t room = profiler::detail::kTraceEventSeparator.size() + text.MaxCallEventLength();
        std::string event;
        record.ForEachSample(figures.slots, [&](std::uint64_t call, std::int64_t ticks, std::int64_t start,
                                                bool hasStart) {
            // Calls made before the trace was on have no start to place them by.
            if (!hasStart || !file.Good())
                return;
            // Both ends from Init, so that a call inside another ends inside it too.
            const std::int64_t startNanoseconds = Nanoseconds(start - initTicks);
            const std::int64_t duration = Nanoseconds(start + ticks - initTicks) - startNanoseconds;
            const std::uint32_t number = static_cast<std::uint32_t>(call + 1);
            if (room <= CLogWriter::kRoomLimit) {
                char* out = file.Room(room);
                for (char c : profiler::detail::kTraceEventSeparator)
                    *out++ = c;
                file.Commit(text.WriteCall(out, startNanoseconds, duration, number));
            } else {
                event.clear();
                text.AppendCall(event, startNanoseconds, duration, number);
                Event(event);
            }
        });
    }

private:
    std::int64_t Nanoseconds(std::int64_t ticks) const
    {
        return profiler::detail::TicksToNanoseconds(ticks, frequency);
    }

    CLogWriter& file;
    std::int64_t frequency;
    std::int64_t initTicks;
    std::uint32_t pid;
};

}  // namespace

void CProfiler::WriteTraceFile()
{
    std::unique_ptr<CLogWriter> file;
    try {
        file = std::make_unique<CLogWriter>(kTraceName, CLogWriter::LineEnds::asWritten);
        if (file->Good()) {
            file->Text(profiler::detail::kTraceDocumentStart);
            std::string process;
            profiler::detail::AppendProcessNameEvent(process, profiler::detail::ThisProcessId(), buildInfo);
            file->Text(process);
            CTraceVisitor visitor(*file, Frequency(), initTicks.load(std::memory_order_relaxed));
            profiler::detail::WalkRecords(visitor);
            file->Text(profiler::detail::kTraceDocumentEnd);
        }
    } catch (const std::bad_alloc&) {
        Tell(std::string("the trace \"") + kTraceName + "\" could not be written: out of memory");
        return;
    }
    CloseOutput(*file, std::string("the trace \"") + kTraceName + "\"");
}
