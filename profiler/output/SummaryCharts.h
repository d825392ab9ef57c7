#ifndef PROFILER_OUTPUT_SUMMARY_CHARTS_H
#define PROFILER_OUTPUT_SUMMARY_CHARTS_H

// Internal to the profiler: each per-call row's histogram and strip for the
// report page, packed for every row into one buffer of variable-length
// integers as the rows are gathered, and read back a row at a time as the
// page is written: a record of a few calls keeps a few bytes, not vectors
// of bins beside its row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "profiler/output/DurationHistogram.h"
#include "profiler/output/TimeStrip.h"

namespace profiler::detail {

// A strip's slice that holds calls.
struct StripSlice {
    std::uint32_t slice;     // index among the run's slices
    std::uint64_t calls;
    std::int64_t maxTicks;   // the longest of its calls
};

// One row's charts, as read back.
struct RowCharts {
    bool hasHistogram = false;         // a positive duration was kept
    int firstBin = 0;                  // the histogram's first bin with a count (its k)
    std::vector<std::uint64_t> counts; // from there to the last bin with one
    bool hasStrip = false;             // the calls' starts were kept
    std::vector<StripSlice> strip;     // in slice order
};

class CChartStore {
public:
    static constexpr std::size_t kNone = SIZE_MAX;

    // Packs the histogram's bins (CDurationHistogram::Bins) and, when strip
    // is not null, its slices with calls; returns where the row's charts
    // start.
    std::size_t Add(const std::vector<DurationBin>& histogram, const CTimeStrip* strip);
    RowCharts Read(std::size_t at) const;
    std::size_t Bytes() const { return bytes.size(); }

private:
    void Put(std::uint64_t value);
    void PutSigned(std::int64_t value);

    std::vector<unsigned char> bytes;
};

}  // namespace profiler::detail

#endif
