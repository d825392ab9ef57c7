#ifndef PROFILER_SAMPLE_STATISTICS_H
#define PROFILER_SAMPLE_STATISTICS_H

// Internal to the profiler: the statistics of a record's tick samples, fed
// one at a time. Percentiles are by nearest rank (NearestRank.h). They are exact while the samples fit the exact limit; past
// it the samples go into a log-linear histogram instead, and percentiles are
// within 1/2048 of their value, marked approximate.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "profiler/output/LogLinearHistogram.h"
#include "profiler/output/NearestRank.h"

namespace profiler::detail {

struct SampleSummary {
    std::uint64_t count = 0;
    std::int64_t total = 0;   // wraps only past 2^63 ticks in all
    std::int64_t min = 0;
    std::int64_t max = 0;
    double mean = 0;          // ticks
    std::int64_t median = 0;
    std::int64_t percentile95 = 0;
    bool approximate = false;  // median and percentile95 from the histogram
};

class CSampleStatistics {
public:
    // 4 Mi samples: 32 MiB while they are kept.
    static constexpr std::size_t kDefaultExactLimit = std::size_t(4) << 20;

    explicit CSampleStatistics(std::size_t exactLimit = kDefaultExactLimit);

    // With the number of samples to come, when known: room for them at once,
    // or straight to the histogram when they are more than the limit.
    void Expect(std::uint64_t sampleCount);

    void Add(std::int64_t ticks);

    std::uint64_t Count() const { return count; }
    bool Approximate() const { return histogram != nullptr; }
    // Percent from 1 to 100; 0 with no samples.
    std::int64_t Percentile(unsigned percent);
    SampleSummary Summary();

private:
    void SwitchToHistogram();

    std::size_t exactLimit;
    std::uint64_t count = 0;
    std::int64_t total = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::vector<std::int64_t> samples;
    std::unique_ptr<CLogLinearHistogram> histogram;
};

// Ticks to seconds; a frequency of 0 gives inf or nan as the log does.
double TicksToSeconds(double ticks, std::int64_t frequency);

}  // namespace profiler::detail

#endif
