#ifndef PROFILER_OUTPUT_FRAMES_FILE_H
#define PROFILER_OUTPUT_FRAMES_FILE_H

// Internal to the profiler: the frames file, one row for each
// marked frame of every set: when it began, how long it took, whether it
// went over the budget, and the region whose self time in it was largest.
// A run with no frame set writes no file.

#include "profiler/output/FailureTeller.h"
#include <vector>

#include "profiler/output/FrameRegions.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// To path, whole or not at all (OutputFile.h); tells why where it was not
// written. The usual names are in the list of outputs (OutputList.h).
// frames holds each set's breakdown (RunReadings.h); the other form makes
// them.
void WriteFramesFile(const CRun& run, const std::vector<FrameBreakdown>& frames, CFailureTeller& teller,
                     const char* path);
void WriteFramesFile(const CRun& run, CFailureTeller& teller, const char* path);

// "Draw (Frame.cpp)", or the function alone where the location is empty.
std::string FrameRegionName(const std::string& function, const std::string& location);

}  // namespace profiler::detail

#endif
