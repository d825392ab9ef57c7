#ifndef PROFILER_OUTPUT_TRACE_FILE_H
#define PROFILER_OUTPUT_TRACE_FILE_H

// Internal to the profiler: the trace, "Code Profiler Trace.json": every
// kept call of every per-call record as a complete event on its thread's
// timeline, in the Trace Event Format; times in microseconds since Init.

#include "profiler/output/FailureTeller.h"
#include "profiler/output/RunModel.h"

namespace profiler::detail {

// Tells why where the trace was not written whole. A path other than the
// usual name is for the code-profiler command.
void WriteTraceFile(const CRun& run, CFailureTeller& teller, const char* path = nullptr);

}  // namespace profiler::detail

#endif
