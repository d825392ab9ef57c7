#ifndef PROFILER_OUTPUT_REPORT_PAGE_FRAMES_H
#define PROFILER_OUTPUT_REPORT_PAGE_FRAMES_H

// Internal to the profiler: the report page's frame sets, for its frame-time
// chart and the list of what ran in a frame. Kept compact, so that a run of
// a hundred thousand frames makes a page that a browser still opens at once.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "profiler/output/FrameRegions.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// The regions the page keeps for a frame, largest self time first; the page
// says how many more ran in it.
constexpr std::size_t kPageFrameRegionsKept = 5;

// The value of the page's "frames" member: each set's frames in ticks, each
// frame's regions named by their row in the page's records (rowOfRecord maps
// the run's walk order to them), and each row's median self time a frame.
// flush is handed the text now and then, to write out what it has so far.
// breakdowns holds each set's (RunReadings.h); the other form makes them.
void AppendPageFrames(std::string& out, const CRun& run, const std::vector<FrameBreakdown>& breakdowns,
                      const std::vector<std::size_t>& rowOfRecord, const std::function<void(std::string&)>& flush);
void AppendPageFrames(std::string& out, const CRun& run, const std::vector<std::size_t>& rowOfRecord,
                      const std::function<void(std::string&)>& flush);

}  // namespace profiler::detail

#endif
