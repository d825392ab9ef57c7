#ifndef PROFILER_OUTPUT_TRACE_FILE_H
#define PROFILER_OUTPUT_TRACE_FILE_H

// Internal to the profiler: the trace: the kept
// calls of every per-call record as complete events on their thread's
// timeline, in the Trace Event Format; times in microseconds since Init; at
// most the run's trace budget (RunFacts), streamed to the file.

#include "profiler/output/FailureTeller.h"
#include "profiler/output/TracePlan.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// To path, whole or not at all (OutputFile.h); tells why where it was not
// written. The usual names are in the list of outputs (OutputList.h).
// plan is the run's (RunReadings.h); the other form makes it.
void WriteTraceFile(const CRun& run, const TracePlan& plan, CFailureTeller& teller, const char* path);
void WriteTraceFile(const CRun& run, CFailureTeller& teller, const char* path);

}  // namespace profiler::detail

#endif
