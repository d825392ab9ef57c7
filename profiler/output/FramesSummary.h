#ifndef PROFILER_OUTPUT_FRAMES_SUMMARY_H
#define PROFILER_OUTPUT_FRAMES_SUMMARY_H

// Internal to the profiler: the block that opens the summary's text, one
// paragraph for each frame set: how many frames and how many a second, the
// frame time's median, 95th and 99th percentile and maximum, the frames over
// the budget, and the slowest frames with the regions that took most of
// each. Empty for a run with no frame set, whose summary is as it was.

#include <cstddef>
#include <string>

#include <vector>

#include "profiler/output/FrameRegions.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// Slowest frames shown per set, and regions shown beside each.
constexpr std::size_t kSlowestFramesShown = 10;
constexpr std::size_t kFrameRegionsShown = 3;

// UTF-8, lines ending in "\n", an empty line after each set.
// frames holds each set's breakdown (RunReadings.h); the other form makes them.
std::string FramesSummaryText(const CRun& run, const std::vector<FrameBreakdown>& frames);
std::string FramesSummaryText(const CRun& run);

}  // namespace profiler::detail

#endif
