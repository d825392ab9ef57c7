#include "profiler/output/FrameRegions.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "profiler/output/SampleStatistics.h"
#include "profiler/output/SaturatingTicks.h"

namespace profiler::detail {

namespace {

struct KeptCall {
    std::int64_t start;
    std::int64_t end;
    std::size_t record;
};

bool ComesFirst(const FrameRegionTime& a, const FrameRegionTime& b)
{
    return a.selfTicks != b.selfTicks ? a.selfTicks > b.selfTicks : a.record < b.record;
}

// Frames with regions, in order of frame, each with its count of regions and
// the largest of them (at most kFrameRegionsKept, in the arrays' order).
struct SparseFrames {
    std::vector<std::uint32_t> frame;
    std::vector<std::uint32_t> regions;
    std::vector<std::uint32_t> records;
    std::vector<std::int64_t> ticks;

    void Push(std::size_t at, std::size_t count, const FrameRegionTime* largest, std::size_t kept)
    {
        if (at > UINT32_MAX || count > UINT32_MAX)
            throw std::bad_alloc();
        frame.push_back(static_cast<std::uint32_t>(at));
        regions.push_back(static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < kept; ++i) {
            records.push_back(static_cast<std::uint32_t>(largest[i].record));
            ticks.push_back(largest[i].selfTicks);
        }
    }
};

std::size_t Kept(std::uint32_t regions)
{
    return std::min<std::size_t>(regions, kFrameRegionsKept);
}

// The largest of a frame's regions put first; how many of them it keeps.
std::size_t PutLargestFirst(std::vector<FrameRegionTime>& regions)
{
    const std::size_t keep = std::min(regions.size(), kFrameRegionsKept);
    std::partial_sort(regions.begin(), regions.begin() + static_cast<std::ptrdiff_t>(keep), regions.end(), ComesFirst);
    return keep;
}

// A thread's list whose frames came out of order (a capture's frames that
// overlap) put in order of frame; a frame met twice keeps both entries,
// which the merge of the window's lists makes one.
SparseFrames InOrder(SparseFrames list)
{
    if (std::is_sorted(list.frame.begin(), list.frame.end()))
        return list;
    std::vector<std::size_t> firstKept(list.frame.size());
    std::vector<std::size_t> order(list.frame.size());
    for (std::size_t i = 0, kept = 0; i < list.frame.size(); kept += Kept(list.regions[i]), ++i) {
        firstKept[i] = kept;
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&list](std::size_t a, std::size_t b) { return list.frame[a] < list.frame[b]; });
    SparseFrames sorted;
    sorted.frame.reserve(list.frame.size());
    sorted.regions.reserve(list.frame.size());
    sorted.records.reserve(list.records.size());
    sorted.ticks.reserve(list.ticks.size());
    for (std::size_t i : order) {
        sorted.frame.push_back(list.frame[i]);
        sorted.regions.push_back(list.regions[i]);
        for (std::size_t r = firstKept[i]; r < firstKept[i] + Kept(list.regions[i]); ++r) {
            sorted.records.push_back(list.records[r]);
            sorted.ticks.push_back(list.ticks[r]);
        }
    }
    return sorted;
}

// A record's self ticks a frame, as the distinct values and how often each
// came: a median needs no more, and frames of like times share an entry.
class CValueCounts {
public:
    void Add(std::int64_t value)
    {
        pending.push_back(value);
        ++total;
        if (pending.size() >= std::max<std::size_t>(4096, counted.size()))
            Count();
    }

    std::uint64_t Total() const { return total; }

    // The rank-th smallest (from 1) of the values added.
    std::int64_t AtRank(std::uint64_t rank)
    {
        Count();
        std::uint64_t below = 0;
        for (const auto& entry : counted) {
            below += entry.second;
            if (below >= rank)
                return entry.first;
        }
        return counted.empty() ? 0 : counted.back().first;
    }

private:
    void Count()
    {
        if (pending.empty())
            return;
        std::sort(pending.begin(), pending.end());
        std::vector<std::pair<std::int64_t, std::uint64_t>> merged;
        merged.reserve(counted.size() + pending.size());
        std::size_t c = 0;
        for (std::size_t p = 0; p < pending.size();) {
            const std::int64_t value = pending[p];
            std::uint64_t count = 0;
            for (; p < pending.size() && pending[p] == value; ++p)
                ++count;
            for (; c < counted.size() && counted[c].first < value; ++c)
                merged.push_back(counted[c]);
            if (c < counted.size() && counted[c].first == value)
                count += counted[c++].second;
            merged.emplace_back(value, count);
        }
        merged.insert(merged.end(), counted.begin() + static_cast<std::ptrdiff_t>(c), counted.end());
        counted.swap(merged);
        pending.clear();
        pending.shrink_to_fit();
    }

    std::vector<std::int64_t> pending;
    std::vector<std::pair<std::int64_t, std::uint64_t>> counted;   // by value
    std::uint64_t total = 0;
};

// One thread's calls at a time: nested calls are told apart by their
// starts and ends, so the threads never mix.
class CFrameAccounting final : public CRunVisitor {
public:
    CFrameAccounting(const FrameSet& set, FrameBreakdown& breakdown)
        : set(set), breakdown(breakdown), frames(std::min(set.starts.size(), set.ticks.size()))
    {
        breakdown.frames = frames;
        // Frames come in mark order, which is order of start; a capture's
        // are put in order of start whatever it holds, so that each instant
        // is found by one search.
        if (!std::is_sorted(set.starts.begin(), set.starts.begin() + static_cast<std::ptrdiff_t>(frames))) {
            order.resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&set](std::size_t a, std::size_t b) { return set.starts[a] < set.starts[b]; });
            for (std::size_t i : order)
                orderedStarts.push_back(set.starts[i]);
        }
    }

    // The frames in order of start, and their starts.
    std::size_t FrameAt(std::size_t at) const { return order.empty() ? at : order[at]; }
    const std::vector<std::int64_t>& Starts() const { return order.empty() ? set.starts : orderedStarts; }

    // Whether the frames are in order and each ends by the next one's
    // start: then each frame's time lies between its start and the next,
    // and a window of frames can be read apart from the others.
    bool FramesApart() const
    {
        // A capture's frames out of order are read in one window: the
        // windows' frames are laid out one window after the other.
        if (!order.empty())
            return false;
        const std::vector<std::int64_t>& starts = Starts();
        for (std::size_t at = 0; at + 1 < frames; ++at) {
            const std::size_t frame = FrameAt(at);
            if (SaturatingSum(set.starts[frame], std::max<std::int64_t>(set.ticks[frame], 0)) > starts[at + 1])
                return false;
        }
        return true;
    }

    // The walk to come reads only the time from 'from' up to 'to'.
    void Window(std::int64_t from, std::int64_t to)
    {
        windowFrom = from;
        windowTo = to;
        records = 0;
    }

    void Thread(const ThreadFacts&) override { Account(); }

    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource& samples) override
    {
        const std::size_t index = records++;
        if (breakdown.medianSelfTicks.size() < records)
            breakdown.medianSelfTicks.push_back(0);
        if (record.averaged || frames == 0)
            return;
        samples.ForEach([&](const SampleSpan& span) {
            if (span.starts == nullptr)
                return;
            for (std::size_t i = 0; i < span.count; ++i) {
                const std::int64_t ticks = std::max<std::int64_t>(span.ticks[i], 0);
                const KeptCall call{span.starts[i], SaturatingSum(span.starts[i], ticks), index};
                if (call.start < windowTo && (call.end > windowFrom || call.start >= windowFrom))
                    calls.push_back(call);
            }
        });
    }

    // Ends a walk: the window's frames go after those of the windows
    // before, laid out by frame (a count a frame, the regions kept in
    // order of frame), each keeping the largest of its regions in every
    // thread. The threads' lists are merged once, here: merged a thread at
    // a time, the window's frames were copied once a thread into ever
    // larger blocks, which a heap short of memory cannot give.
    void Walked()
    {
        Account();
        struct Cursor {
            std::size_t entry = 0;
            std::size_t kept = 0;   // the entry's first kept region
        };
        std::vector<Cursor> cursors(lists.size());
        const auto frameOf = [&](std::size_t list) { return lists[list].frame[cursors[list].entry]; };
        const auto later = [&](std::size_t a, std::size_t b) { return frameOf(a) > frameOf(b); };
        std::vector<std::size_t> next(lists.size());   // a heap of the lists by their next frame
        for (std::size_t list = 0; list < lists.size(); ++list)
            next[list] = list;
        std::make_heap(next.begin(), next.end(), later);
        while (!next.empty()) {
            const std::uint32_t frame = frameOf(next.front());
            std::size_t count = 0;
            regions.clear();
            while (!next.empty() && frameOf(next.front()) == frame) {
                std::pop_heap(next.begin(), next.end(), later);
                const std::size_t list = next.back();
                const SparseFrames& from = lists[list];
                Cursor& cursor = cursors[list];
                for (; cursor.entry < from.frame.size() && from.frame[cursor.entry] == frame; ++cursor.entry) {
                    const std::size_t kept = Kept(from.regions[cursor.entry]);
                    for (std::size_t r = cursor.kept; r < cursor.kept + kept; ++r)
                        regions.push_back({from.records[r], from.ticks[r]});
                    cursor.kept += kept;
                    count += from.regions[cursor.entry];
                }
                if (cursor.entry < from.frame.size())
                    std::push_heap(next.begin(), next.end(), later);
                else
                    next.pop_back();
            }
            const std::size_t keep = PutLargestFirst(regions);
            if (breakdown.keptCounts.empty())
                breakdown.keptCounts.assign(frames, 0);
            breakdown.keptCounts[frame] = static_cast<std::uint8_t>(keep);
            if (count > kFrameRegionsKept)
                breakdown.moreRegions.emplace_back(frame, count);
            for (std::size_t r = 0; r < keep; ++r)
                breakdown.Keep(static_cast<std::uint32_t>(regions[r].record), regions[r].selfTicks);
        }
        std::vector<SparseFrames>().swap(lists);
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
        calls.shrink_to_fit();
        if (!thread.frame.empty()) {
            lists.push_back(InOrder(std::move(thread)));
            thread = SparseFrames();
        }
    }

    void Finish()
    {
        Dense();
        Medians();
    }

private:
    // Self time of record from 'from' to 'to', cut at the frames' edges
    // and at the window's.
    void Self(std::size_t record, std::int64_t from, std::int64_t to)
    {
        from = std::max(from, windowFrom);
        to = std::min(to, windowTo);
        if (to <= from)
            return;
        const std::vector<std::int64_t>& starts = Starts();
        const auto first = starts.begin();
        const auto last = starts.begin() + static_cast<std::ptrdiff_t>(frames);
        std::size_t at = static_cast<std::size_t>(std::upper_bound(first, last, from) - first);
        if (at > 0)
            --at;
        for (; at < frames && starts[at] < to; ++at) {
            const std::size_t frame = FrameAt(at);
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
        regions.clear();
        for (std::size_t record : touched) {
            regions.push_back({record, frameTicks[record]});
            if (values.size() <= record)
                values.resize(record + 1);
            values[record].Add(frameTicks[record]);
            frameTicks[record] = 0;
        }
        touched.clear();
        const std::size_t keep = PutLargestFirst(regions);
        thread.Push(currentFrame, regions.size(), regions.data(), keep);
    }

    // Where each block of frames starts among the regions kept.
    void Dense()
    {
        if (breakdown.keptCounts.empty())
            return;
        breakdown.blockFrom.reserve(frames / FrameBreakdown::kBlockFrames + 1);
        std::size_t from = 0;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (frame % FrameBreakdown::kBlockFrames == 0)
                breakdown.blockFrom.push_back(from);
            from += breakdown.keptCounts[frame];
        }
    }

    // Nearest rank over every frame, the frames a record was absent from
    // counting as 0.
    void Medians()
    {
        if (frames == 0)
            return;
        const std::uint64_t rank = NearestRank(50, frames);
        for (std::size_t record = 0; record < values.size() && record < records; ++record) {
            const std::uint64_t zeros = frames - values[record].Total();
            if (rank <= zeros)
                continue;
            breakdown.medianSelfTicks[record] = values[record].AtRank(rank - zeros);
        }
    }

    const FrameSet& set;
    FrameBreakdown& breakdown;
    const std::size_t frames;
    std::vector<std::size_t> order;            // frames by start, where they came out of order
    std::vector<std::int64_t> orderedStarts;   // their starts, ascending
    std::size_t records = 0;
    std::vector<KeptCall> calls;               // of the thread being walked
    std::size_t currentFrame = 0;
    std::vector<std::int64_t> frameTicks;      // per record, in currentFrame
    std::vector<std::size_t> touched;          // records with time in currentFrame
    std::vector<FrameRegionTime> regions;      // a frame's, as it is flushed or merged
    SparseFrames thread;                       // the frames of the thread being walked
    std::vector<SparseFrames> lists;           // the frames of the window's threads walked before
    std::int64_t windowFrom = INT64_MIN;
    std::int64_t windowTo = INT64_MAX;
    std::vector<CValueCounts> values;          // per record: its self ticks a frame
};

// How many calls with starts begin in each bucket of frames (in order of
// start), so that the frames can be read a window at a time, each window
// holding about kCallsAWindow calls (half a million).
constexpr std::size_t kFramesABucket = 1024;
constexpr std::uint64_t kCallsAWindow = std::uint64_t(1) << 19;

class CCallCounter final : public CRunVisitor {
public:
    CCallCounter(const std::vector<std::int64_t>& starts, std::size_t frames)
        : frames(frames), counts(frames / kFramesABucket + 1, 0)
    {
        for (std::size_t at = 0; at < frames; at += kFramesABucket)
            bucketStarts.push_back(starts[at]);
    }

    void Thread(const ThreadFacts&) override {}
    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource& samples) override
    {
        if (record.averaged)
            return;
        samples.ForEach([&](const SampleSpan& span) {
            if (span.starts == nullptr)
                return;
            for (std::size_t i = 0; i < span.count; ++i) {
                const auto after = std::upper_bound(bucketStarts.begin(), bucketStarts.end(), span.starts[i]);
                const std::size_t bucket = after == bucketStarts.begin() ? 0 : static_cast<std::size_t>(after - bucketStarts.begin()) - 1;
                ++counts[bucket];
                ++total;
            }
        });
    }

    // The first frame (in order of start) of each window after the first.
    std::vector<std::size_t> WindowStarts() const
    {
        std::vector<std::size_t> firsts;
        if (total <= kCallsAWindow)
            return firsts;
        std::uint64_t held = 0;
        for (std::size_t bucket = 0; bucket < counts.size(); ++bucket) {
            if (held > 0 && held + counts[bucket] > kCallsAWindow && bucket * kFramesABucket < frames) {
                firsts.push_back(bucket * kFramesABucket);
                held = 0;
            }
            held += counts[bucket];
        }
        return firsts;
    }

private:
    const std::size_t frames;
    std::vector<std::int64_t> bucketStarts;
    std::vector<std::uint64_t> counts;
    std::uint64_t total = 0;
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

std::size_t FrameBreakdown::KeptRegionCount(std::size_t frame) const
{
    return frame < keptCounts.size() ? keptCounts[frame] : 0;
}

void FrameBreakdown::Keep(std::uint32_t record, std::int64_t ticks)
{
    constexpr std::uint16_t kWideRecord = UINT16_MAX;
    constexpr std::uint32_t kWideTicks = UINT32_MAX;
    // The first chunk grows as a vector does, so that a run of few frames
    // takes no whole chunk; the others are made whole at once, so that no
    // chunk is copied as it grows.
    if (keptRecords.empty() || keptRecords.back().size() == kChunk) {
        keptRecords.emplace_back();
        keptTicks.emplace_back();
        if (keptRecords.size() > 1) {
            keptRecords.back().reserve(kChunk);
            keptTicks.back().reserve(kChunk);
        }
    }
    const std::size_t place = keptTotal++;
    if (record >= kWideRecord) {
        keptRecords.back().push_back(kWideRecord);
        wideRecords.emplace_back(place, record);
    } else {
        keptRecords.back().push_back(static_cast<std::uint16_t>(record));
    }
    if (ticks < 0 || ticks >= static_cast<std::int64_t>(kWideTicks)) {
        keptTicks.back().push_back(kWideTicks);
        wideTicks.emplace_back(place, ticks);
    } else {
        keptTicks.back().push_back(static_cast<std::uint32_t>(ticks));
    }
}

FrameRegionTime FrameBreakdown::KeptAt(std::size_t index) const
{
    FrameRegionTime region{keptRecords[index / kChunk][index % kChunk], keptTicks[index / kChunk][index % kChunk]};
    if (region.record == UINT16_MAX) {
        const auto wide = std::lower_bound(wideRecords.begin(), wideRecords.end(), std::make_pair(index, std::size_t(0)));
        region.record = wide->second;
    }
    if (region.selfTicks == static_cast<std::int64_t>(UINT32_MAX)) {
        const auto wide =
            std::lower_bound(wideTicks.begin(), wideTicks.end(), std::make_pair(index, INT64_MIN));
        region.selfTicks = wide->second;
    }
    return region;
}

std::size_t FrameBreakdown::KeptFrom(std::size_t frame) const
{
    if (keptCounts.empty())
        return 0;
    const std::size_t block = frame / kBlockFrames;
    std::size_t index = blockFrom[block];
    for (std::size_t before = block * kBlockFrames; before < frame; ++before)
        index += keptCounts[before];
    return index;
}

std::size_t FrameBreakdown::RegionCount(std::size_t frame) const
{
    const std::size_t kept = KeptRegionCount(frame);
    if (kept < kFrameRegionsKept)
        return kept;
    const auto more = std::lower_bound(moreRegions.begin(), moreRegions.end(), std::make_pair(frame, std::size_t(0)));
    return more != moreRegions.end() && more->first == frame ? more->second : kept;
}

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
    // A run of many calls is read a window of frames at a time, so that
    // only a window's calls are held at once; frames that overlap (a
    // capture's) are read in one.
    std::vector<std::size_t> windowStarts;
    const std::size_t frames = breakdown.FrameCount();
    if (frames > 0 && accounting.FramesApart()) {
        CCallCounter counter(accounting.Starts(), frames);
        run.Walk(counter);
        windowStarts = counter.WindowStarts();
    }
    std::int64_t from = INT64_MIN;
    for (std::size_t window = 0; window <= windowStarts.size(); ++window) {
        const std::int64_t to = window < windowStarts.size() ? accounting.Starts()[windowStarts[window]] : INT64_MAX;
        accounting.Window(from, to);
        run.Walk(accounting);
        accounting.Walked();
        from = to;
    }
    accounting.Finish();
    return breakdown;
}

}  // namespace profiler::detail
