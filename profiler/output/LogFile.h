#ifndef PROFILER_OUTPUT_LOG_FILE_H
#define PROFILER_OUTPUT_LOG_FILE_H

// Internal to the profiler: the log file: the build text, then every record of every thread with its timings.

#include "profiler/output/FailureTeller.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// The log to path (the usual name is kLogFileName, OutputNames.h); true when
// it was written whole, tells why where it was not.
bool WriteLogFile(const CRun& run, CFailureTeller& teller, const char* path);

}  // namespace profiler::detail

#endif
