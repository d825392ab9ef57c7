#ifndef PROFILER_LIVE_LIVE_REPORT_H
#define PROFILER_LIVE_LIVE_REPORT_H

// Internal to the profiler: one live report of a record after its Stop, made
// on the thread that stopped it and handed to the writer thread.

#include <atomic>
#include <cstdint>

#include "console/DebugConsole.h"
#include "profiler/live/ReportPieces.h"

namespace profiler::detail {

class CRecord;

// Makes the report of record's call callNumber, which took ticks, for target
// (console reports go to console) and queues it; nothing here waits on the
// console or the debugger. frequency is the profiler's counter rate, read
// again first, as a calibrated clock's rate improves as the run goes on.
void ReportLive(const CRecord& record, std::uint64_t callNumber, std::int64_t ticks, LiveTarget target,
                CDebugConsole& console, std::atomic<std::int64_t>& frequency);

}  // namespace profiler::detail

#endif
