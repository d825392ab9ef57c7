#ifndef PROFILER_OUTPUT_LOG_FILE_H
#define PROFILER_OUTPUT_LOG_FILE_H

// Internal to the profiler: the log file, "Code Profiler Log.txt": the
// build text, then every record of every thread with its timings.

#include "profiler/output/FailureTeller.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// True when the log was written whole; tells why where it was not.
bool WriteLogFile(const CRun& run, CFailureTeller& teller);

}  // namespace profiler::detail

#endif
