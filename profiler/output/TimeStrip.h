#ifndef PROFILER_TIME_STRIP_H
#define PROFILER_TIME_STRIP_H

// Internal to the profiler: a record's calls over the run, for the report's
// strip. The run from its first tick to its last is cut into equal bins;
// each counts the calls that start in it and keeps their longest duration.
// Calls that start before the run count in the first bin, after it in the
// last.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace profiler::detail {

struct StripBin {
    std::uint64_t calls = 0;
    std::int64_t maxTicks = 0;   // of the calls in the bin; 0 with none
};

class CTimeStrip {
public:
    static constexpr std::size_t kDefaultBinCount = 200;

    CTimeStrip(std::int64_t runStartTick, std::int64_t runEndTick, std::size_t binCount = kDefaultBinCount);

    void Add(std::int64_t startTick, std::int64_t durationTicks);
    // Empty again: one strip serves many records.
    void Clear();

    std::size_t BinOf(std::int64_t startTick) const;
    const std::vector<StripBin>& Bins() const { return bins; }
    // The length of a bin, in ticks (a fraction when the run is short).
    double BinTicks() const;

private:
    std::int64_t runStart;
    std::uint64_t runLength;
    std::vector<StripBin> bins;
};

}  // namespace profiler::detail

#endif
