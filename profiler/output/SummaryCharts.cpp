/*
 * Packs the charts of each row onto the end of one byte buffer and unpacks them again from the
 * offset that Add returned. The bytes carry no tags and no row length, so Read has to take the
 * values in exactly the order Add put them: a change to one needs the same change in the other.
 */
#include "profiler/output/SummaryCharts.h"

#include "profiler/capture/VarInt.h"

namespace profiler::detail {

// A row's bytes: the histogram's bin count (0: none), then its first bin and
// each count; the strip's slice count plus one (0: no strip), then each
// slice's index, calls and longest ticks.

void CChartStore::Put(std::uint64_t value)
{
    unsigned char packed[kMaxVarIntBytes];
    unsigned char* const end = PutVarUnsigned(packed, value);
    bytes.insert(bytes.end(), packed, end);
}

void CChartStore::PutSigned(std::int64_t value)
{
    Put(ZigZag(value));
}

std::size_t CChartStore::Add(const std::vector<DurationBin>& histogram, const CTimeStrip* strip)
{
    // Taken before the first Put, and it stays valid because bytes are only ever appended.
    const std::size_t at = bytes.size();
    Put(histogram.size());
    if (!histogram.empty()) {
        PutSigned(histogram.front().index);
        // Only the first bin's index is stored, so the bins must be consecutive, empty ones
        // included: bins 5, 6, 7 with counts 2, 0, 1 are packed as 3, 5, 2, 0, 1, the 5 in zigzag
        // form.
        for (const DurationBin& bin : histogram)
            Put(bin.count);
    }
    if (strip == nullptr) {
        Put(0);
        return at;
    }
    const std::vector<StripBin>& bins = strip->Bins();
    std::uint64_t used = 0;
    for (const StripBin& bin : bins)
        used += bin.calls != 0;
    // One more than the count keeps a strip with no calls (1) apart from no strip (0); three used
    // slices give 4.
    Put(used + 1);
    for (std::size_t slice = 0; slice < bins.size(); ++slice) {
        if (bins[slice].calls == 0)
            continue;
        Put(slice);
        Put(bins[slice].calls);
        PutSigned(bins[slice].maxTicks);
    }
    return at;
}

// Reads what Add wrote, so never past its end.
RowCharts CChartStore::Read(std::size_t at) const
{
    RowCharts charts;
    if (at == kNone)
        return charts;
    const unsigned char* next = bytes.data() + at;
    const unsigned char* const end = bytes.data() + bytes.size();
    // Each call moves next on, so the order of the get calls below is the format.
    const auto get = [&next, end]() {
        std::uint64_t value = 0;
        next = GetVarUnsigned(next, end, value);
        return value;
    };
    const std::uint64_t binCount = get();
    charts.hasHistogram = binCount != 0;
    if (charts.hasHistogram) {
        charts.firstBin = static_cast<int>(UnZigZag(get()));
        charts.counts.reserve(static_cast<std::size_t>(binCount));
        for (std::uint64_t i = 0; i < binCount; ++i)
            charts.counts.push_back(get());
    }
    const std::uint64_t slices = get();
    charts.hasStrip = slices != 0;
    if (charts.hasStrip) {
        charts.strip.reserve(static_cast<std::size_t>(slices - 1));
        for (std::uint64_t i = 1; i < slices; ++i) {
            StripSlice slice;
            slice.slice = static_cast<std::uint32_t>(get());
            slice.calls = get();
            slice.maxTicks = UnZigZag(get());
            charts.strip.push_back(slice);
        }
    }
    return charts;
}

}  // namespace profiler::detail
