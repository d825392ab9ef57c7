/*
 * Checks the figures drawn from a stream of tick samples, and the histogram bins that keep large
 * values to a bounded relative error. Expected figures are worked by hand in tables or taken from
 * a sorted copy of the same samples. Up to a limit the percentiles must be exact; past it they may
 * be off by half a bin and the summary must say so, while count, total, least and greatest stay
 * exact. The histogram is also tested alone, for the order of its bins and for the value it gives
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "profiler/output/LogLinearHistogram.h"
#include "profiler/output/SampleStatistics.h"

using profiler::detail::CLogLinearHistogram;
using profiler::detail::CSampleStatistics;
using profiler::detail::NearestRank;
using profiler::detail::SampleSummary;

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Adds the samples without announcing their number through Expect, so exactLimit alone decides
// whether they stay exact.
SampleSummary SummaryOf(const std::vector<std::int64_t>& samples, std::size_t exactLimit)
{
    CSampleStatistics statistics(exactLimit);
    for (std::int64_t sample : samples)
        statistics.Add(sample);
    return statistics.Summary();
}

// The nearest-rank percentile of a sorted copy: the oracle.
std::int64_t SortedPercentile(std::vector<std::int64_t> samples, unsigned percent)
{
    // The samples came by value, so sorting leaves the caller's order alone. They must not be
    // empty, as rank 1 is read even then.
    std::sort(samples.begin(), samples.end());
    // Ranks count from 1: 95% of 21 samples is 19.95, so rank 20, which is index 19.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(samples.size()));
    return samples[static_cast<std::size_t>(std::max(rank, 1.0)) - 1];
}

// Durations spread over six decades, as real records are.
std::vector<std::int64_t> LogUniformSamples(std::size_t count, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(1.0, 7.0);
    std::vector<std::int64_t> samples(count);
    // Exponents from 1 to 7 give values from 10 to about 10,000,000. All are positive, which the
    // tolerance relative to the exact value relies on.
    for (std::int64_t& sample : samples)
        sample = static_cast<std::int64_t>(std::pow(10.0, exponent(random)));
    return samples;
}

}  // namespace

TEST(NearestRank, IsTheCeilingOfTheShareOfTheCountAndAtLeastOne)
{
    // 95% of 21 is 19.95 and gives rank 20; 1% of 50 is 0.5 and gives 1. For 2^62 the expected
    // rank takes whole hundreds and the remainder apart, so no product overflows, and the 99 added
    // before the last division rounds it up.
    const struct {
        unsigned percent;
        std::uint64_t count;
        std::uint64_t rank;
    } cases[] = {
        {50, 1, 1},   {50, 2, 1},    {50, 3, 2},     {50, 4, 2},          {95, 1, 1},
        {95, 19, 19}, {95, 20, 19},  {95, 21, 20},   {95, 100, 95},       {95, 101, 96},
        {1, 1000, 10}, {1, 50, 1},   {100, 7, 7},    {100, 1, 1},
        // p * n passes 64 bits.
        {95, 1ull << 62, (1ull << 62) / 100 * 95 + ((1ull << 62) % 100 * 95 + 99) / 100},
        {100, ~0ull, ~0ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestRank(c.percent, c.count), c.rank) << c.percent << "% of " << c.count;
}

TEST(SampleStatistics, SmallSetsHaveExactFiguresByNearestRank)
{
    // The samples are mostly out of order, as the answer must not depend on it. For -4, 10, -2, 0
    // the median has rank 2 of 4, so it is -2 and not a mean of the middle two; the 95th has rank
    // 4 and is 10. The lowest and highest 64-bit values add up to -1, so their total still fits.
    const struct {
        std::vector<std::int64_t> samples;
        std::int64_t total, min, max, median, percentile95;
        double mean;
    } cases[] = {
        {{7}, 7, 7, 7, 7, 7, 7.0},
        {{9, 3}, 12, 3, 9, 3, 9, 6.0},
        {{5, 1, 3}, 9, 1, 5, 3, 5, 3.0},
        {{-4, 10, -2, 0}, 4, -4, 10, -2, 10, 1.0},
        // 20 samples: the 95th is the 19th; 21: the 20th.
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 210, 1, 20, 10, 19, 10.5},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 231, 1, 21, 11, 20, 11.0},
        {{kInt64Min, kInt64Max}, -1, kInt64Min, kInt64Max, kInt64Min, kInt64Max, -0.5},
    };
    for (const auto& c : cases) {
        const SampleSummary summary = SummaryOf(c.samples, CSampleStatistics::kDefaultExactLimit);
        SCOPED_TRACE(testing::PrintToString(c.samples));
        EXPECT_EQ(summary.count, c.samples.size());
        EXPECT_EQ(summary.total, c.total);
        EXPECT_EQ(summary.min, c.min);
        EXPECT_EQ(summary.max, c.max);
        EXPECT_EQ(summary.median, c.median);
        EXPECT_EQ(summary.percentile95, c.percentile95);
        EXPECT_DOUBLE_EQ(summary.mean, c.mean);
        EXPECT_FALSE(summary.approximate);
    }
}

TEST(SampleStatistics, NoSamplesGiveZeros)
{
    CSampleStatistics statistics;
    const SampleSummary summary = statistics.Summary();
    EXPECT_EQ(summary.count, 0u);
    EXPECT_EQ(summary.total, 0);
    EXPECT_EQ(summary.min, 0);
    EXPECT_EQ(summary.max, 0);
    EXPECT_EQ(summary.median, 0);
    EXPECT_EQ(summary.percentile95, 0);
    EXPECT_EQ(summary.mean, 0.0);
    // No sample has any rank in an empty set, so a percentile asked for directly must give zero
    // too, not just the summary's.
    EXPECT_EQ(statistics.Percentile(50), 0);
}

TEST(SampleStatistics, ExactPercentilesMatchASortedCopyWhateverWasAskedBefore)
{
    // This count has to stay within the default exact limit, or the summary below would be
    // approximate. Being odd, it has a true middle: the median is rank 5,001.
    const std::vector<std::int64_t> samples = LogUniformSamples(10001, 1);
    CSampleStatistics statistics;
    for (std::int64_t sample : samples)
        statistics.Add(sample);
    // Each question reorders the kept samples; no answer may depend on that.
    for (unsigned percent : {99u, 1u, 50u, 95u, 100u, 37u})
        EXPECT_EQ(statistics.Percentile(percent), SortedPercentile(samples, percent)) << percent;
    const SampleSummary summary = statistics.Summary();
    EXPECT_EQ(summary.median, SortedPercentile(samples, 50));
    EXPECT_EQ(summary.percentile95, SortedPercentile(samples, 95));
    EXPECT_EQ(summary.min, *std::min_element(samples.begin(), samples.end()));
    EXPECT_EQ(summary.max, *std::max_element(samples.begin(), samples.end()));
    EXPECT_FALSE(summary.approximate);
}

TEST(SampleStatistics, PastTheExactLimitPercentilesAreWithinHalfABinAndMarkedApproximate)
{
    const std::vector<std::int64_t> samples = LogUniformSamples(200000, 2);
    constexpr std::size_t kLimit = 1000;

    CSampleStatistics streamed(kLimit);
    CSampleStatistics expected(kLimit);
    // Announcing more samples than the limit makes the statistics approximate before the first
    // Add, whereas streamed only becomes so on its way. Both must keep the same promises
    // afterwards.
    expected.Expect(samples.size());
    EXPECT_TRUE(expected.Approximate());
    for (std::int64_t sample : samples) {
        streamed.Add(sample);
        expected.Add(sample);
    }

    for (CSampleStatistics* statistics : {&streamed, &expected}) {
        const SampleSummary summary = statistics->Summary();
        EXPECT_TRUE(summary.approximate);
        EXPECT_EQ(summary.count, samples.size());
        std::int64_t total = 0;
        for (std::int64_t sample : samples)
            total += sample;
        EXPECT_EQ(summary.total, total);
        EXPECT_EQ(summary.min, *std::min_element(samples.begin(), samples.end()));
        EXPECT_EQ(summary.max, *std::max_element(samples.begin(), samples.end()));
        for (unsigned percent : {1u, 50u, 95u, 99u, 100u}) {
            const double exact = static_cast<double>(SortedPercentile(samples, percent));
            const double approximate = static_cast<double>(statistics->Percentile(percent));
            // Half a bin is at most 1/2048 of the value, and one tick more is allowed. An exact
            // value of 2,048,000 may thus come back up to 1,001 ticks off.
            EXPECT_LE(std::fabs(approximate - exact), exact / 2048 + 1) << percent << "%";
        }
        EXPECT_EQ(summary.median, statistics->Percentile(50));
        EXPECT_EQ(summary.percentile95, statistics->Percentile(95));
    }
}

TEST(SampleStatistics, ExpectingFewerSamplesThanTheLimitKeepsThemExact)
{
    CSampleStatistics statistics(100);
    statistics.Expect(100);
    // Added from the greatest down, so the 95th smallest is right only if the samples are put in
    // order. The factor sets them far apart and well above the values that have a bin each.
    for (std::int64_t sample = 100; sample >= 1; --sample)
        statistics.Add(sample * 1000003);
    EXPECT_FALSE(statistics.Approximate());
    EXPECT_EQ(statistics.Percentile(95), 95 * 1000003);
    // This is the 101st sample, one past both the limit and the announced count; exactness ends
    // here even though Expect promised fewer.
    statistics.Add(1);
    EXPECT_TRUE(statistics.Approximate());
}

TEST(LogLinearHistogram, BinsAscendWithTheValuesOverTheWholeRange)
{
    // Must be listed in ascending order, since each value is compared with the one before it. They
    // sit on both sides of zero and of powers of two, where bins change width.
    const std::int64_t values[] = {kInt64Min, kInt64Min + 1, -(1ll << 40) - 1, -(1ll << 40), -2049, -2048, -2047,
                                   -1, 0, 1, 2046, 2047, 2048, 2049, 2050, 4095, 4096, (1ll << 40) - 1,
                                   1ll << 40, (1ll << 62) + 12345, kInt64Max};
    for (std::size_t i = 1; i < sizeof values / sizeof values[0]; ++i)
        EXPECT_LE(CLogLinearHistogram::BinOf(values[i - 1]), CLogLinearHistogram::BinOf(values[i])) << values[i];
    // A bin for each value below 2048; 2 values a bin from 2048 to 4095.
    EXPECT_NE(CLogLinearHistogram::BinOf(2046), CLogLinearHistogram::BinOf(2047));
    EXPECT_EQ(CLogLinearHistogram::BinOf(2048), CLogLinearHistogram::BinOf(2049));
    EXPECT_NE(CLogLinearHistogram::BinOf(2049), CLogLinearHistogram::BinOf(2050));
    // Zero must not share a bin with -1, as it would if bins were found by rounding towards zero.
    EXPECT_NE(CLogLinearHistogram::BinOf(-1), CLogLinearHistogram::BinOf(0));
}

TEST(LogLinearHistogram, ALoneSampleComesBackWithinHalfABin)
{
    const std::int64_t values[] = {kInt64Min, -123456789012, -5000, -1, 0, 1, 2047, 2048, 2049, 3001,
                                   123456789, 987654321098765, kInt64Max};
    for (std::int64_t value : values) {
        CLogLinearHistogram histogram;
        histogram.Add(value);
        EXPECT_EQ(histogram.Count(), 1u);
        const double back = static_cast<double>(histogram.ValueAtRank(1));
        // With no extra tick allowed here, a value below 2048 must come back exactly: 2047 may be
        // off by less than one tick, and 0 by nothing. The sums are in double because the
        // magnitude of kInt64Min does not fit in 64 signed bits.
        EXPECT_LE(std::fabs(back - static_cast<double>(value)), std::fabs(static_cast<double>(value)) / 2048)
            << value;
    }
}
