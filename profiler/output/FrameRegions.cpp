#include "profiler/output/FrameRegions.h"

#include <algorithm>

#include "profiler/output/SampleStatistics.h"
#include "profiler/output/SaturatingTicks.h"

namespace profiler::detail {

namespace {

struct KeptCall {
    std::int64_t start;
    std::int64_t end;
    std::size_t record;
};

// One thread's calls at a time: nested calls are told apart by their
// starts and ends, so the threads never mix.
class CFrameAccounting final : public CRunVisitor {
public:
    CFrameAccounting(const FrameSet& set, FrameBreakdown& breakdown) : set(set), breakdown(breakdown)
    {
        const std::size_t frames = std::min(set.starts.size(), set.ticks.size());
        breakdown.frames.assign(frames, {});
        order.resize(frames);
        for (std::size_t i = 0; i < frames; ++i)
            order[i] = i;
        // Frames come in mark order; a capture's are put in order of start
        // whatever it holds, so that each instant is found by one search.
        std::stable_sort(order.begin(), order.end(),
                         [&set](std::size_t a, std::size_t b) { return set.starts[a] < set.starts[b]; });
        for (std::size_t i : order)
            orderedStarts.push_back(set.starts[i]);
    }

    void Thread(const ThreadFacts&) override { Account(); }

    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource& samples) override
    {
        const std::size_t index = records++;
        breakdown.medianSelfTicks.push_back(0);
        if (record.averaged || orderedStarts.empty())
            return;
        samples.ForEach([&](const SampleSpan& span) {
            if (span.starts == nullptr)
                return;
            for (std::size_t i = 0; i < span.count; ++i) {
                const std::int64_t ticks = std::max<std::int64_t>(span.ticks[i], 0);
                calls.push_back({span.starts[i], SaturatingSum(span.starts[i], ticks), index});
            }
        });
    }

    // The thread's calls in order of start, the outer of two that start
    // together first; each instant belongs to the innermost call open then.
    void Account()
    {
        std::sort(calls.begin(), calls.end(), [](const KeptCall& a, const KeptCall& b) {
            if (a.start != b.start)
                return a.start < b.start;
            if (a.end != b.end)
                return a.end > b.end;
            return a.record < b.record;
        });
        std::vector<KeptCall> open;
        std::int64_t now = 0;
        const auto runTo = [&](std::int64_t until) {
            while (!open.empty() && open.back().end <= until) {
                Self(open.back().record, now, open.back().end);
                now = std::max(now, open.back().end);
                open.pop_back();
            }
            if (!open.empty())
                Self(open.back().record, now, until);
            now = std::max(now, until);
        };
        for (const KeptCall& call : calls) {
            if (open.empty())
                now = call.start;
            runTo(call.start);
            open.push_back(call);
        }
        while (!open.empty())
            runTo(open.back().end);
        FlushFrame();
        calls.clear();
    }

    void Finish()
    {
        Account();
        for (std::vector<FrameRegionTime>& regions : breakdown.frames) {
            std::sort(regions.begin(), regions.end(), [](const FrameRegionTime& a, const FrameRegionTime& b) {
                return a.selfTicks != b.selfTicks ? a.selfTicks > b.selfTicks : a.record < b.record;
            });
        }
        Medians();
    }

private:
    // Self time of record from 'from' to 'to', cut at the frames' edges.
    void Self(std::size_t record, std::int64_t from, std::int64_t to)
    {
        if (to <= from)
            return;
        std::size_t at = static_cast<std::size_t>(
            std::upper_bound(orderedStarts.begin(), orderedStarts.end(), from) - orderedStarts.begin());
        if (at > 0)
            --at;
        for (; at < order.size() && orderedStarts[at] < to; ++at) {
            const std::size_t frame = order[at];
            const std::int64_t frameEnd = SaturatingSum(set.starts[frame], std::max<std::int64_t>(set.ticks[frame], 0));
            const std::int64_t overlap =
                SaturatingDifference(std::min(to, frameEnd), std::max(from, set.starts[frame]));
            if (overlap > 0)
                Add(frame, record, overlap);
        }
    }

    // A thread's time goes to its frames in order: one frame's sums are
    // kept at a time, a slot per record.
    void Add(std::size_t frame, std::size_t record, std::int64_t ticks)
    {
        if (frame != currentFrame)
            FlushFrame();
        currentFrame = frame;
        if (frameTicks.size() <= record)
            frameTicks.resize(record + 1, 0);
        if (frameTicks[record] == 0)
            touched.push_back(record);
        frameTicks[record] = SaturatingSum(frameTicks[record], ticks);
    }

    void FlushFrame()
    {
        if (touched.empty())
            return;
        std::vector<FrameRegionTime>& regions = breakdown.frames[currentFrame];
        for (std::size_t record : touched) {
            regions.push_back({record, frameTicks[record]});
            frameTicks[record] = 0;
        }
        touched.clear();
    }

    // Nearest rank over every frame, the frames a record was absent from
    // counting as 0.
    void Medians()
    {
        const std::size_t frames = breakdown.frames.size();
        if (frames == 0)
            return;
        std::vector<std::vector<std::int64_t>> present(records);
        for (const std::vector<FrameRegionTime>& regions : breakdown.frames) {
            for (const FrameRegionTime& region : regions)
                present[region.record].push_back(region.selfTicks);
        }
        const std::uint64_t rank = NearestRank(50, frames);
        for (std::size_t record = 0; record < records; ++record) {
            std::vector<std::int64_t>& values = present[record];
            const std::uint64_t zeros = frames - values.size();
            if (rank <= zeros)
                continue;
            const std::size_t at = static_cast<std::size_t>(rank - zeros - 1);
            std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
            breakdown.medianSelfTicks[record] = values[at];
        }
    }

    const FrameSet& set;
    FrameBreakdown& breakdown;
    std::vector<std::size_t> order;            // frames by start
    std::vector<std::int64_t> orderedStarts;   // their starts, ascending
    std::size_t records = 0;
    std::vector<KeptCall> calls;               // of the thread being walked
    std::size_t currentFrame = 0;
    std::vector<std::int64_t> frameTicks;      // per record, in currentFrame
    std::vector<std::size_t> touched;          // records with time in currentFrame
};

class CLabelReader final : public CRunVisitor {
public:
    explicit CLabelReader(std::vector<RegionLabels>& labels) : labels(labels) {}
    void Thread(const ThreadFacts&) override {}
    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource&) override
    {
        labels.push_back({record.function, record.location});
    }

private:
    std::vector<RegionLabels>& labels;
};

}  // namespace

std::vector<RegionLabels> RegionLabelsInWalkOrder(const CRun& run)
{
    std::vector<RegionLabels> labels;
    CLabelReader reader(labels);
    run.Walk(reader);
    return labels;
}

FrameBreakdown BreakDownFrames(const CRun& run, const FrameSet& set)
{
    FrameBreakdown breakdown;
    CFrameAccounting accounting(set, breakdown);
    run.Walk(accounting);
    accounting.Finish();
    return breakdown;
}

}  // namespace profiler::detail
