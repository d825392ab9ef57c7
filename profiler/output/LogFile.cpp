// The log file: every record of every thread with its timings, written by
// Shutdown in the modes that keep a log.

#include "profiler/output/LogFile.h"


#include "profiler/output/OutputFile.h"
#include "profiler/output/Average.h"
#include "profiler/output/OutputNames.h"

namespace profiler::detail {

namespace {

// Threads other than the Init thread under a heading of their own.
class CLogVisitor final : public CRunVisitor {
public:
    CLogVisitor(COutputFile& log, std::int64_t frequency) : log(log), frequency(static_cast<double>(frequency)) {}

    bool Done() const override { return !log.Good(); }

    void Thread(const ThreadFacts& thread) override
    {
        if (thread.initThread)
            return;
        log.Text("Thread: ");
        log.Text(thread.title);
        log.Text("\n\n");
    }

    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource& samples) override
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

        if (record.averaged) {
            TicksAndSeconds("Ticks: ", " Secs: ", record.lastTicks);
            log.Text("\nNumber of times called: ");
            log.Count(WindowCalls(record));
            log.Text("\n");
            TicksAndSeconds("Avg Ticks: ", " Avg Secs: ", AverageTicks(record));
        } else {
            const std::uint64_t kept = samples.ForEach([this](const SampleSpan& span) {
                for (std::size_t i = 0; i < span.count && log.Good(); ++i) {
                    log.Text("Call Number: ");
                    log.Count(span.firstCall + i + 1);
                    log.Text("\n");
                    TicksAndSeconds("Ticks: ", " Secs: ", span.ticks[i]);
                    log.Text("\n");
                }
            });
            // Calls whose ticks had neither memory nor spill file to go to.
            if (CallsNotKept(record, kept) > 0) {
                log.Text("Calls not kept: ");
                log.Count(CallsNotKept(record, kept));
                log.Text("\n");
            }
        }
        // Left out of every figure above; a line only where there are any.
        if (record.openCalls > 0) {
            if (record.averaged)
                log.Text("\n");
            log.Text("Calls still open: ");
            log.Count(record.openCalls);
            if (!record.averaged)
                log.Text("\n");
        }
        log.Text("\n\n");
    }

private:
    void TicksAndSeconds(std::string_view ticksLabel, std::string_view secondsLabel, std::int64_t ticks)
    {
        log.Text(ticksLabel);
        log.Ticks(ticks);
        log.Text(secondsLabel);
        log.Seconds(static_cast<double>(ticks) / frequency);
    }

    COutputFile& log;
    double frequency;
};

}  // namespace

bool WriteLogFile(const CRun& run, CFailureTeller& teller, const char* path)
{
    // Streamed: what the log holds goes through the file's buffer alone.
    auto write = [&run](COutputFile& log) {
        log.Text(run.Facts().buildInfo);
        log.Text("\n");
        log.Text(kLogRule);
        log.Text("\n\n");
        CLogVisitor visitor(log, run.Facts().frequency);
        run.Walk(visitor);
    };
    return WriteOutputFile(path, "the log file", COutputFile::LineEnds::text, teller, write);
}

}  // namespace profiler::detail
