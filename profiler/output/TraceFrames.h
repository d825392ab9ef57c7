#ifndef PROFILER_OUTPUT_TRACE_FRAMES_H
#define PROFILER_OUTPUT_TRACE_FRAMES_H

// Internal to the profiler: the trace's frame tracks, one for each frame
// set, named after it ("Frames" for the default set), each frame the plan
// keeps a complete event on it, placed above the threads' tracks, with the
// set's counts in a metadata event.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "profiler/output/OutputFile.h"
#include "profiler/output/TracePlan.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// The track's name: "Frames" for the default set, else the set's own.
std::string FrameTrackName(const FrameSet& set);

// Ids for the sets' tracks: the smallest positive ids that no thread of the
// run has, one a set, in the sets' order.
std::vector<std::uint32_t> FrameTrackIds(std::size_t sets, const std::vector<std::uint32_t>& threadIds);

// Each set's track (its name, sort index and counts) and the frames the
// plan keeps of it, then a sort index for each thread, in walk order, below
// the frames; each event after a separator. Nothing for a run with no frame
// set, whose trace is as it was.
void WriteFrameTracks(COutputFile& file, const CRun& run, const TracePlan& plan,
                      const std::vector<std::uint32_t>& threadIds);

}  // namespace profiler::detail

#endif
