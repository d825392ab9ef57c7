/*
 * Gathers tick samples one at a time and sums them up as count, total, extremes, mean and
 * percentiles. Samples are kept as they are until the limit would be passed; then they move to a
 * histogram for good, and percentiles are read from there. Count, total, minimum and maximum are
 * tracked apart from both, so they do not depend on which one is in use.
 */
#include "profiler/output/SampleStatistics.h"

#include <algorithm>

namespace profiler::detail {

double TicksToSeconds(double ticks, std::int64_t frequency)
{
    return ticks / static_cast<double>(frequency);
}

CSampleStatistics::CSampleStatistics(std::size_t exactLimit) : exactLimit(exactLimit) {}

void CSampleStatistics::Expect(std::uint64_t sampleCount)
{
    const std::uint64_t total = count + sampleCount;
    if (histogram)
        return;
    if (total > exactLimit)
        SwitchToHistogram();
    else
        samples.reserve(static_cast<std::size_t>(total));
}

void CSampleStatistics::Add(std::int64_t ticks)
{
    if (count == 0) {
        min = max = ticks;
    } else {
        min = std::min(min, ticks);
        max = std::max(max, ticks);
    }
    ++count;
    // Added as unsigned, where overflow wraps; in signed arithmetic it would be undefined.
    total = static_cast<std::int64_t>(static_cast<std::uint64_t>(total) + static_cast<std::uint64_t>(ticks));

    if (histogram) {
        histogram->Add(ticks);
        return;
    }
    // With a limit of 4, the fourth sample is still kept exactly and the fifth causes the switch.
    if (samples.size() == exactLimit) {
        SwitchToHistogram();
        histogram->Add(ticks);
        return;
    }
    samples.push_back(ticks);
}

void CSampleStatistics::SwitchToHistogram()
{
    histogram = std::make_unique<CLogLinearHistogram>();
    for (std::int64_t sample : samples)
        histogram->Add(sample);
    // Swapping with an empty vector gives the memory back, which clear() would not promise.
    std::vector<std::int64_t>().swap(samples);
}

std::int64_t CSampleStatistics::Percentile(unsigned percent)
{
    if (count == 0)
        return 0;
    const std::uint64_t rank = NearestRank(percent, count);
    // A histogram value is approximate, so it is held within the true extremes.
    if (histogram)
        return std::clamp(histogram->ValueAtRank(rank), min, max);
    // Ranks count from 1: for 20 samples the 95th percentile has rank 19, at index 18. The search
    // reorders the samples, so their order of arrival is lost.
    const auto nth = samples.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(samples.begin(), nth, samples.end());
    return *nth;
}

SampleSummary CSampleStatistics::Summary()
{
    SampleSummary summary;
    summary.count = count;
    summary.total = total;
    summary.min = min;
    summary.max = max;
    summary.mean = count == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(count);
    // The 95th first: nth_element leaves every sample below it in front, so
    // the median is then found among those alone.
    summary.percentile95 = Percentile(95);
    if (!histogram && count != 0) {
        const auto p95 = samples.begin() + static_cast<std::ptrdiff_t>(NearestRank(95, count) - 1);
        const auto median = samples.begin() + static_cast<std::ptrdiff_t>(NearestRank(50, count) - 1);
        // For 20 samples this looks for index 9 among the first 18 only. With one sample both
        // iterators are equal, the call does nothing, and the median is that sample.
        std::nth_element(samples.begin(), median, p95);
        summary.median = *median;
    } else {
        summary.median = Percentile(50);
    }
    summary.approximate = histogram != nullptr;
    return summary;
}

}  // namespace profiler::detail
