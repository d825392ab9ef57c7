#ifndef PROFILER_CAPTURE_FILE_H
#define PROFILER_CAPTURE_FILE_H

// Internal to the profiler: the capture file: the whole run, for the code-profiler command to compare with another or to
// make its other files from (docs/capture-format.md).

#include "profiler/output/FailureTeller.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// To path, whole or not at all (OutputFile.h); tells why where it was not
// written. The usual names are in the list of outputs (OutputList.h).
void WriteCaptureFile(const CRun& run, CFailureTeller& teller, const char* path);

}  // namespace profiler::detail

#endif
