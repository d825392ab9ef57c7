#ifndef PROFILER_OUTPUT_FRAME_REGIONS_H
#define PROFILER_OUTPUT_FRAME_REGIONS_H

// Internal to the profiler: what ran in each frame of a set, by self time,
// for the frames file, the summary's slowest frames and the page's click on
// a frame. Records are named by their index in the run's walk order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

struct FrameRegionTime {
    std::size_t record = 0;   // index in the run's walk order
    std::int64_t selfTicks = 0;
};

// The most regions of a frame any output shows: the page keeps five.
constexpr std::size_t kFrameRegionsKept = 5;

// What ran in each frame, kept compact so that a run of many frames of many
// regions holds at most kFrameRegionsKept regions a frame, and only the
// count of the others.
class FrameBreakdown {
public:
    std::size_t FrameCount() const { return frames; }
    // The frame's regions with self time in it, largest first (ties: walk
    // order), and how many it has in all, kept or not.
    std::size_t KeptRegionCount(std::size_t frame) const;
    FrameRegionTime KeptRegion(std::size_t frame, std::size_t at) const { return KeptAt(KeptFrom(frame) + at); }
    std::size_t RegionCount(std::size_t frame) const;
    // The kept regions of every frame lie one after the other in order of
    // frame: a frame's first, and a region by its place, for a writer that
    // goes through the frames in order and counts its own way.
    std::size_t KeptFrom(std::size_t frame) const;
    FrameRegionTime KeptAt(std::size_t index) const;
    void Keep(std::uint32_t record, std::int64_t ticks);

    // Per record in walk order: the median over all frames of its self ticks
    // in a frame (0 where absent), by nearest rank.
    std::vector<std::int64_t> medianSelfTicks;

    // Filled by BreakDownFrames.
    std::size_t frames = 0;
    std::vector<std::uint8_t> keptCounts;       // per frame; empty where no frame has a region
    std::vector<std::size_t> blockFrom;         // per block of kBlockFrames frames: its first kept region
    // The kept regions in chunks of kChunk, so that they grow by a small
    // block and never hold twice their size as one array would while it
    // grows; 16 bits of record and 32 of ticks each, the few that need more
    // named apart by their place (the largest value marks them).
    std::vector<std::vector<std::uint16_t>> keptRecords;
    std::vector<std::vector<std::uint32_t>> keptTicks;
    std::vector<std::pair<std::size_t, std::size_t>> wideRecords;    // (place, record)
    std::vector<std::pair<std::size_t, std::int64_t>> wideTicks;     // (place, ticks)
    std::size_t keptTotal = 0;
    static constexpr std::size_t kChunk = std::size_t(1) << 12;
    std::vector<std::pair<std::size_t, std::size_t>> moreRegions;   // (frame, regions) past those kept, by frame
    static constexpr std::size_t kBlockFrames = 64;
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
