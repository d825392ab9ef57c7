// The log file: every record of every thread with its timings, written by
// Shutdown in the modes that keep a log.

#include <memory>
#include <new>

#include "profiler/Average.h"
#include "profiler/LogWriter.h"
#include "profiler/Profiler.h"
#include "profiler/Record.h"
#include "profiler/Registry.h"
#include "profiler/SystemError.h"

using profiler::detail::CLogWriter;
using profiler::detail::CRecord;
using profiler::detail::RecordFigures;

namespace {

// A relative name, so the log lands in the process's current directory.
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

void WriteBlock(CLogWriter& log, const CProfiler& profiler, const CRecord& record, bool byOwner)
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

    // Read once, so that every number in the block comes from the same reading.
    const RecordFigures figures = record.ReadFigures(byOwner);
    if (figures.averaged) {
        WriteTicksAndSeconds(log, profiler, "Ticks: ", " Secs: ", figures.lastTicks);
        log.Text("\nNumber of times called: ");
        log.Count(profiler::detail::WindowCalls(figures));
        log.Text("\n");
        // The seconds are converted from the average already cut to whole ticks: 11 ticks over 4
        // samples show as 2 ticks and the time of 2.
        WriteTicksAndSeconds(log, profiler, "Avg Ticks: ", " Avg Secs: ", profiler::detail::AverageTicks(figures));
    } else {
        std::uint64_t kept = 0;
        // Calls count from 0 here and from 1 in the log. A call that was not kept leaves a gap in
        // the numbers: with 10 slots and calls 3 and 7 missing, the log skips numbers 4 and 8,
        // kept ends at 8 and the block closes with "Calls not kept: 2". That is why counting goes
        // on after a failed write.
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
        if (kept < figures.slots) {
            log.Text("Calls not kept: ");
            log.Count(figures.slots - kept);
            log.Text("\n");
        }
    }
    log.Text("\n\n");
}

}  // namespace

// Writes the build text and a rule, then a block for each record, table by table. Each way of
// failing tells its own message and returns false.
bool CProfiler::WriteLogFile()
{
    // The writer carries its 64 KB buffer inside itself, so it goes on the heap instead of the
    // stack.
    std::unique_ptr<CLogWriter> log;
    try {
        log = std::make_unique<CLogWriter>(kLogFileName);
    } catch (const std::bad_alloc&) {
        Tell(std::string("the log file \"") + kLogFileName + "\" could not be written: out of memory");
        return false;
    }
    if (!log->Good()) {
        Tell(std::string("the log file \"") + kLogFileName +
             "\" could not be opened: " + profiler::detail::ErrorText(log->Error()));
        return false;
    }

    log->Text(buildInfo);
    log->Text("\n");
    log->Text(kLogRule);
    log->Text("\n\n");

    profiler::detail::CRegistry& registry = profiler::detail::CRegistry::Get();
    // Only compared with the addresses of the tables below, to leave out the thread heading for
    // that one.
    const profiler::detail::CThreadTable* initTable = registry.initTable.load(std::memory_order_relaxed);
    for (profiler::detail::CThreadTable* table : registry.TablesInLogOrder()) {
        if (!log->Good())
            break;
        // Held while this table's records are written and released before the next table's lock is
        // taken.
        std::lock_guard<std::mutex> hold(table->lock);
        // True only for the table of the thread that writes the log; WriteBlock passes it on to
        // ReadFigures.
        const bool byOwner = table == profiler::detail::CRegistry::ThisThreadIfAny();
        if (table != initTable) {
            log->Text("Thread: ");
            log->Text(table->Title());
            log->Text("\n\n");
        }
        for (const auto& record : table->Records()) {
            if (!log->Good())
                break;
            WriteBlock(*log, *this, *record, byOwner);
        }
    }

    // Closed explicitly because the destructor has no way to report that its last flush or the
    // fclose failed. A loop that broke off early also ends up here.
    if (!log->Close()) {
        Tell(std::string("the log file \"") + kLogFileName +
             "\" could not be written whole: " + profiler::detail::ErrorText(log->Error()));
        return false;
    }
    return true;
}
