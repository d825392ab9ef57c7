#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "profiler/output/DurationHistogram.h"
#include "profiler/output/SummaryCharts.h"
#include "profiler/output/TimeStrip.h"

using profiler::detail::CChartStore;
using profiler::detail::CDurationHistogram;
using profiler::detail::RowCharts;
using profiler::detail::CTimeStrip;
using profiler::detail::DurationBin;
using profiler::detail::StripBin;

namespace {

constexpr std::int64_t kNanosecondTicks = 1000000000;   // a tick a nanosecond

}  // namespace

TEST(DurationHistogram, BinsAreEighthsOfADecadeFromTheFirstUsedToTheLastUsed)
{
    CDurationHistogram histogram(kNanosecondTicks);
    histogram.Add(1000);   // 1 µs: the lower edge of its bin
    histogram.Add(1333);   // 10^(1/8) µs is 1.3335 µs: still the first bin
    histogram.Add(1334);
    histogram.Add(9999);   // just under 10 µs: the eighth bin
    histogram.Add(10000);  // 10 µs: the ninth
    const std::vector<DurationBin> bins = histogram.Bins();

    ASSERT_EQ(bins.size(), 9u);
    const std::uint64_t counts[] = {2, 1, 0, 0, 0, 0, 0, 1, 1};
    for (std::size_t i = 0; i < bins.size(); ++i) {
        EXPECT_EQ(bins[i].count, counts[i]) << i;
        EXPECT_DOUBLE_EQ(bins[i].lowerSeconds, std::pow(10.0, -6 + i / 8.0)) << i;
        EXPECT_DOUBLE_EQ(bins[i].upperSeconds, std::pow(10.0, -6 + (i + 1) / 8.0)) << i;
    }
    EXPECT_EQ(bins[0].lowerSeconds, 1e-6);
    EXPECT_EQ(bins[8].lowerSeconds, 1e-5);
    EXPECT_EQ(bins[7].upperSeconds, 1e-5);
    EXPECT_EQ(histogram.NonPositiveCount(), 0u);
}

TEST(DurationHistogram, DurationsOfNoTimeAreCountedApartAndOutOfRangeOnesInTheOutermostBins)
{
    CDurationHistogram histogram(1, 4);   // a tick a second, 4 bins a decade
    histogram.Add(0);
    histogram.Add(-3);
    EXPECT_TRUE(histogram.Bins().empty());
    EXPECT_EQ(histogram.NonPositiveCount(), 2u);

    histogram.Add(std::numeric_limits<std::int64_t>::max());
    const std::vector<DurationBin> bins = histogram.Bins();
    ASSERT_EQ(bins.size(), 1u);
    EXPECT_DOUBLE_EQ(bins[0].upperSeconds, 1e6);
    EXPECT_EQ(bins[0].count, 1u);

    CDurationHistogram fine(std::int64_t(1) << 62);   // a tick far below a picosecond
    fine.Add(1);
    ASSERT_EQ(fine.Bins().size(), 1u);
    EXPECT_DOUBLE_EQ(fine.Bins()[0].lowerSeconds, 1e-12);
}

TEST(TimeStrip, CallsCountInTheBinTheyStartInWithTheLongestDuration)
{
    CTimeStrip strip(1000, 2000, 10);   // bins of 100 ticks
    const struct {
        std::int64_t start;
        std::int64_t duration;
        std::size_t bin;
    } calls[] = {
        {1000, 5, 0}, {1099, 7, 0}, {1100, 3, 1}, {1550, 40, 5}, {1999, 1, 9},
        {2000, 9, 9},   // the end of the run
        {900, 2, 0},    // before it
        {5000, 4, 9},   // after it
    };
    for (const auto& call : calls) {
        EXPECT_EQ(strip.BinOf(call.start), call.bin) << call.start;
        strip.Add(call.start, call.duration);
    }

    const std::vector<StripBin>& bins = strip.Bins();
    ASSERT_EQ(bins.size(), 10u);
    const struct {
        std::uint64_t calls;
        std::int64_t maxTicks;
    } expected[] = {{3, 7}, {1, 3}, {0, 0}, {0, 0}, {0, 0}, {1, 40}, {0, 0}, {0, 0}, {0, 0}, {3, 9}};
    for (std::size_t i = 0; i < bins.size(); ++i) {
        EXPECT_EQ(bins[i].calls, expected[i].calls) << i;
        EXPECT_EQ(bins[i].maxTicks, expected[i].maxTicks) << i;
    }
    EXPECT_DOUBLE_EQ(strip.BinTicks(), 100.0);
}

TEST(TimeStrip, ABinKeepsTheLongestEvenWhenEveryDurationIsNegative)
{
    CTimeStrip strip(0, 10, 1);
    strip.Add(1, -5);
    strip.Add(2, -3);
    EXPECT_EQ(strip.Bins()[0].maxTicks, -3);
    EXPECT_EQ(strip.Bins()[0].calls, 2u);
}

TEST(TimeStrip, RunsOfNoLengthOrOfTheWholeTickRangeStillPlaceEveryCall)
{
    CTimeStrip empty(500, 500);
    EXPECT_EQ(empty.Bins().size(), CTimeStrip::kDefaultBinCount);
    EXPECT_EQ(empty.BinOf(500), 0u);
    EXPECT_EQ(empty.BinOf(501), 0u);

    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    CTimeStrip whole(lowest, highest, 200);
    EXPECT_EQ(whole.BinOf(lowest), 0u);
    EXPECT_EQ(whole.BinOf(0), 100u);
    EXPECT_EQ(whole.BinOf(highest - 1), 199u);
    EXPECT_EQ(whole.BinOf(highest), 199u);
}

// Rows' charts packed one after another in one store read back as the
// histogram and the strip made them (the oracle), whichever row is read: bins
// of either sign of k, counts and ticks of one byte and of many, durations of
// no time, negative and longest ones, calls before and after the run.
TEST(ChartStore, EachRowReadsBackTheBinsItsHistogramAndStripHeld)
{
    constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();
    struct Call {
        std::int64_t start;
        std::int64_t ticks;
    };
    const struct {
        const char* name;
        std::vector<Call> calls;
        bool withStrip;
    } rows[] = {
        {"no calls", {}, true},
        {"durations of no time", {{10, 0}, {20, -4}}, true},
        {"no starts kept", {{10, 3}, {20, 300000}}, false},
        {"one call", {{1500, 2}}, true},
        {"longest and before the run", {{-50, kHighest}, {0, 1}}, true},
        {"after the run, negative", {{kHighest, -7}, {5000, 8}}, true},
        {"many in a bin", std::vector<Call>(300, Call{1234, 5}), true},
        {"seconds long", {{100, 3000000}, {1900, 123456789}}, true},
    };
    // A tick a microsecond over a run of 2,000 ticks: a call of 2 ticks is
    // in a bin of negative k, one of 3,000,000 ticks (3 s) of positive k.
    constexpr std::int64_t kFrequency = 1000000;
    CChartStore store;
    std::vector<std::size_t> at;
    std::vector<std::vector<DurationBin>> bins;
    std::vector<std::vector<StripBin>> slices;
    for (const auto& row : rows) {
        CDurationHistogram histogram(kFrequency);
        CTimeStrip strip(0, 2000);
        for (const Call& call : row.calls) {
            histogram.Add(call.ticks);
            strip.Add(call.start, call.ticks);
        }
        at.push_back(store.Add(histogram.Bins(), row.withStrip ? &strip : nullptr));
        bins.push_back(histogram.Bins());
        slices.push_back(strip.Bins());
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const RowCharts charts = store.Read(at[i]);
        ASSERT_EQ(charts.hasHistogram, !bins[i].empty());
        if (charts.hasHistogram) {
            EXPECT_EQ(charts.firstBin, bins[i].front().index);
        }
        std::vector<std::uint64_t> counts;
        for (const DurationBin& bin : bins[i])
            counts.push_back(bin.count);
        EXPECT_EQ(charts.counts, counts);
        ASSERT_EQ(charts.hasStrip, rows[i].withStrip);
        std::size_t next = 0;
        for (std::size_t slice = 0; rows[i].withStrip && slice < slices[i].size(); ++slice) {
            if (slices[i][slice].calls == 0)
                continue;
            ASSERT_LT(next, charts.strip.size());
            EXPECT_EQ(charts.strip[next].slice, slice);
            EXPECT_EQ(charts.strip[next].calls, slices[i][slice].calls);
            EXPECT_EQ(charts.strip[next].maxTicks, slices[i][slice].maxTicks);
            ++next;
        }
        EXPECT_EQ(next, charts.strip.size());
    }
    const RowCharts none = store.Read(CChartStore::kNone);
    EXPECT_FALSE(none.hasHistogram);
    EXPECT_FALSE(none.hasStrip);
}
