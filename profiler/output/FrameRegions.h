#ifndef PROFILER_OUTPUT_FRAME_REGIONS_H
#define PROFILER_OUTPUT_FRAME_REGIONS_H

// Internal to the profiler: what ran in each frame of a set, by self time,
// for the frames file, the summary's slowest frames and the page's click on
// a frame. Records are named by their index in the run's walk order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

struct FrameRegionTime {
    std::size_t record = 0;   // index in the run's walk order
    std::int64_t selfTicks = 0;
};

struct FrameBreakdown {
    // Per frame: the regions with self time in it, largest first (ties: walk order).
    std::vector<std::vector<FrameRegionTime>> frames;
    // Per record in walk order: the median over all frames of its self ticks
    // in a frame (0 where absent), by nearest rank.
    std::vector<std::int64_t> medianSelfTicks;
};

// A region as the frames' outputs name it.
struct RegionLabels {
    std::string function;   // in the system's code page
    std::string location;
};

// Every record's labels, in walk order.
std::vector<RegionLabels> RegionLabelsInWalkOrder(const CRun& run);

// Self time of each per-call record's kept calls (with starts) inside each
// frame of the set, calls cut at the frame's edges, across all threads; a
// nested region's time is its own, not its caller's.
FrameBreakdown BreakDownFrames(const CRun& run, const FrameSet& set);

}  // namespace profiler::detail

#endif
