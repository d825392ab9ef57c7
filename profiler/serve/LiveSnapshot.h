#ifndef PROFILER_SERVE_LIVE_SNAPSHOT_H
#define PROFILER_SERVE_LIVE_SNAPSHOT_H

// Internal to the profiler: the run at one moment as the live view serves
// it, the report page's own data (output/ReportPageFile.h: the summary's
// rows, so that every figure is the summary's, the threads, the call trees
// and the frames) with what a running program adds: each row's last call,
// and of each frame set only the latest frames, numbered on from the ones
// left out.

#include <cstddef>
#include <string>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

// Frames of each set that a snapshot holds, the latest.
constexpr std::size_t kLiveFramesKept = 600;

// The run's data as JSON: the page data's members and
// "lastCallTicks": [ticks per row of "records", or null], and
// "framesLeftOut": [frames left out before the first kept, per set].
std::string LiveSnapshotJson(const CRun& run);

}  // namespace profiler::detail

#endif
