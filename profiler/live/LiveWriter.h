#ifndef PROFILER_LIVE_LIVE_WRITER_H
#define PROFILER_LIVE_LIVE_WRITER_H

// Internal to the profiler: the writer thread of the live reports. A Stop
// makes its report and queues it; the writer thread, started with the first
// report, writes the reports whole, one at a time, in the order they were
// queued, so that no timing thread waits for the console or the debugger.
// The writer takes no lock a timing thread holds around anything but a copy,
// is never profiled, and never keeps the process from ending.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/DebugConsole.h"
#include "profiler/output/OutputMode.h"
#include "profiler/live/ReportPieces.h"

namespace profiler::detail {

// Where the mode's live reports go.
inline LiveTarget LiveTargetOf(std::int32_t mode)
{
    return UsesConsole(mode) ? LiveTarget::console : UsesDebugger(mode) ? LiveTarget::debugger : LiveTarget::none;
}

// Any thread: hands a report made by CReportPieces to the writer (console
// reports go to console). Drops and counts it when the queue is full.
void QueueLiveReport(CDebugConsole& console, std::string_view report);
// Any thread, before making a report of about this size: true when the
// queue has no room for it, in which case it is counted as dropped and need
// not be made.
bool DropIfNoRoomFor(std::size_t reportSize);
// Returns once every report queued before the call is written or, its output
// closed meanwhile, passed over; at once when the writer never started.
void FlushLiveReports();
// At Shutdown: writes what is queued, then the count of reports not shown,
// if any, to target; the writer thread then ends (a later report starts
// another).
void EndLiveReports(LiveTarget target);

// A thread was named: reports look their thread's title up again.
void ThreadNamesChanged();

// Reports dropped so far, for the benchmark.
std::uint64_t LiveReportsDropped();

// Seams for tests: a held writer writes nothing until let go; a delay is
// waited before each report; the budget (bytes of queued reports) counts
// only when set before the first report.
void HoldLiveWriter(bool held);
void SetLiveWriterDelay(unsigned milliseconds);
void SetLiveReportBudget(std::size_t bytes);

}  // namespace profiler::detail

#endif
