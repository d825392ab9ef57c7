#ifndef PROFILER_DURATION_HISTOGRAM_H
#define PROFILER_DURATION_HISTOGRAM_H

// Internal to the profiler: how a record's durations spread over a log scale,
// for the report's histogram. Bin k holds durations from 10^(k/b) seconds up
// to, not including, 10^((k+1)/b), with b bins a decade; durations of no
// time (0 ticks or less) are counted apart. Bins span 1 ps to 10^6 s; longer
// and shorter durations go to the outermost bins.

#include <cstdint>
#include <vector>

namespace profiler::detail {

struct DurationBin {
    double lowerSeconds;  // included
    double upperSeconds;  // not included
    std::uint64_t count;
    int index;            // k
};

class CDurationHistogram {
public:
    static constexpr int kDefaultBinsPerDecade = 8;

    explicit CDurationHistogram(std::int64_t frequency, int binsPerDecade = kDefaultBinsPerDecade);

    void Add(std::int64_t ticks);
    // Empty again, with the same bins: one histogram serves many records.
    void Clear();

    std::uint64_t NonPositiveCount() const { return nonPositive; }
    // From the first bin with a count to the last, empty bins between them
    // included; none with no positive duration.
    std::vector<DurationBin> Bins() const;

private:
    double EdgeSeconds(int edge) const;
    double EdgeTicks(int edge, double frequency) const;

    int binsPerDecade;
    int lowestEdge;                  // k of the first bin
    std::vector<double> edgeTicks;   // lower edge of each bin after the first, in ticks
    std::vector<std::uint64_t> counts;
    std::uint64_t nonPositive = 0;
};

}  // namespace profiler::detail

#endif
