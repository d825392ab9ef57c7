#ifndef PROFILER_OUTPUT_HOT_RECORDS_H
#define PROFILER_OUTPUT_HOT_RECORDS_H

// Internal to the profiler: the per-call records of more than a million
// calls, with the bytes their calls add to the log and to the trace, for
// Shutdown to name them once: a region that hot is cheaper timed averaged.

#include <cstdint>
#include <string>
#include <vector>

#include "profiler/output/TracePlan.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

constexpr std::uint64_t kHotRecordCalls = 1000000;

struct HotRecord {
    std::string function;          // in the system's code page
    std::string location;
    std::string thread;            // its thread's title
    std::uint64_t calls = 0;
    bool logWritten = false;
    bool traceWritten = false;
    std::uint64_t logBytes = 0;    // of its call lines
    std::uint64_t traceBytes = 0;  // of its call events
};

// logWritten, traceWritten: which of the two the run writes; plan, the
// run's trace plan where it was made (RunReadings.h), else made here.
std::vector<HotRecord> FindHotRecords(const CRun& run, const TracePlan* plan, bool logWritten, bool traceWritten);
std::vector<HotRecord> FindHotRecords(const CRun& run, bool logWritten, bool traceWritten);

// "\"ResizeTable\" (table.c(120)) on Main (4242) made 3000000 per-call
// calls: 1 bytes in the log, 2 bytes in the trace; time a region this hot
// averaged" (where a file is not written, "no log", "no trace").
std::string HotRecordText(const HotRecord& record);

}  // namespace profiler::detail

#endif
