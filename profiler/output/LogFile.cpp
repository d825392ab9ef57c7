// The log file: every record of every thread with its timings, written by
// Shutdown in the modes that keep a log.

#include <memory>
#include <new>

#include "profiler/timing/Average.h"
#include "profiler/output/LogWriter.h"
#include "profiler/Profiler.h"
#include "profiler/timing/Record.h"
#include "profiler/output/RecordWalk.h"

using profiler::detail::CLogWriter;
using profiler::detail::CRecord;
using profiler::detail::RecordFigures;

namespace {

constexpr const char* kLogFileName = "Code Profiler Log.txt";
constexpr std::string_view kLogRule =
    "----------------------------------------------------------------------------";

void WriteTicksAndSeconds(CLogWriter& log, const CProfiler& profiler, std::string_view ticksLabel,
                          std::string_view secondsLabel, std::int64_t ticks)
{
    log.Text(ticksLabel);
    log.Ticks(ticks);
    log.Text(secondsLabel);
    log.Seconds(profiler.TicksToSeconds(ticks));
}

void WriteBlock(CLogWriter& log, const CProfiler& profiler, const CRecord& record, const RecordFigures& figures)
{
    log.Text("Function: ");
    log.Text(record.function);
    log.Text("\nLocation: ");
    log.Text(record.location);
    log.Text("\n");
    if (!record.notes.empty()) {
        log.Text("Notes: ");
        log.Text(record.notes);
        log.Text("\n");
    }

    if (figures.averaged) {
        WriteTicksAndSeconds(log, profiler, "Ticks: ", " Secs: ", figures.lastTicks);
        log.Text("\nNumber of times called: ");
        log.Count(profiler::detail::WindowCalls(figures));
        log.Text("\n");
        WriteTicksAndSeconds(log, profiler, "Avg Ticks: ", " Avg Secs: ", profiler::detail::AverageTicks(figures));
    } else {
        std::uint64_t kept = 0;
        record.ForEachSample(figures.slots, [&](std::uint64_t call, std::int64_t ticks, std::int64_t, bool) {
            ++kept;
            if (!log.Good())
                return;   // the file is lost anyway: only count
            log.Text("Call Number: ");
            log.Count(call + 1);
            log.Text("\n");
            WriteTicksAndSeconds(log, profiler, "Ticks: ", " Secs: ", ticks);
            log.Text("\n");
        });
        // Calls whose ticks had neither memory nor spill file to go to.
        if (kept + figures.openCalls < figures.slots) {
            log.Text("Calls not kept: ");
            log.Count(figures.slots - figures.openCalls - kept);
            log.Text("\n");
        }
    }
    // Left out of every figure above; a line only where there are any.
    if (figures.openCalls > 0) {
        if (figures.averaged)
            log.Text("\n");
        log.Text("Calls still open: ");
        log.Count(figures.openCalls);
        if (!figures.averaged)
            log.Text("\n");
    }
    log.Text("\n\n");
}

// Threads other than the Init thread under a heading of their own.
class CLogVisitor {
public:
    CLogVisitor(CLogWriter& log, const CProfiler& profiler) : log(log), profiler(profiler) {}
    bool Done() const { return !log.Good(); }
    void Thread(const profiler::detail::ThreadInWalk& thread)
    {
        if (thread.initThread)
            return;
        log.Text("Thread: ");
        log.Text(thread.title);
        log.Text("\n\n");
    }
    void Record(const profiler::detail::ThreadInWalk&, const CRecord& record, const RecordFigures& figures)
    {
        WriteBlock(log, profiler, record, figures);
    }

private:
    CLogWriter& log;
    const CProfiler& profiler;
};

}  // namespace

bool CProfiler::WriteLogFile()
{
    std::unique_ptr<CLogWriter> log;
    try {
        log = std::make_unique<CLogWriter>(kLogFileName);
    } catch (const std::bad_alloc&) {
        Tell(std::string("the log file \"") + kLogFileName + "\" could not be written: out of memory");
        return false;
    }
    // Where the file did not open, the writes are dropped and the walk ends
    // at once; closing tells why.
    log->Text(buildInfo);
    log->Text("\n");
    log->Text(kLogRule);
    log->Text("\n\n");

    CLogVisitor visitor(*log, *this);
    profiler::detail::WalkRecords(visitor);

    return CloseOutput(*log, std::string("the log file \"") + kLogFileName + "\"");
}
