#ifndef PROFILER_CAPTURE_FILE_H
#define PROFILER_CAPTURE_FILE_H

// Internal to the profiler: the capture file, "Code Profiler Capture.cpcap":
// the whole run, for the code-profiler command to compare with another or to
// make its other files from (docs/capture-format.md).

#include "profiler/output/FailureTeller.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// Tells why where the capture was not written whole. A path other than the
// usual name is for tests and tools.
void WriteCaptureFile(const CRun& run, CFailureTeller& teller, const char* path = nullptr);

}  // namespace profiler::detail

#endif
