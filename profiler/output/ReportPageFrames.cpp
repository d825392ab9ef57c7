// The page's frames, in the compact form report-frames-data.js reads:
//
// {"regionsKept": 5, "sets": [{"name": "Frame", "budgetTicks": b, "lostFrames": n,
//   "firstStartTicks": t,          the first frame's start, from Init
//   "ticks": [t, ...],             each frame's ticks
//   "gaps": [frame, ticks, ...],   frames that do not start where the one before ended
//   "regions": [[row, self ticks, ...], ...],     per frame, largest first, at most regionsKept
//   "regionsLeftOut": [frame, count, ...],        frames with more regions than that
//   "medianTicks": [t, ...]}]}     per row of the page's records: its median self time a frame

#include "profiler/output/ReportPageFrames.h"

#include <algorithm>
#include <cstdint>

#include "profiler/output/FrameRegions.h"
#include "profiler/output/JsonWriter.h"
#include "profiler/output/SaturatingTicks.h"

namespace profiler::detail {

namespace {

// A record past the end of the map gets row 0, so the lookup never reads outside the vector.
std::size_t RowOf(const std::vector<std::size_t>& rowOfRecord, std::size_t record)
{
    return record < rowOfRecord.size() ? rowOfRecord[record] : 0;
}

// Writes one set as a JSON object appended to out. The inner braces end each array's writer before
// the next key is begun, so keep them when adding a member.
void AppendSet(std::string& out, const CRun& run, const FrameSet& set, const FrameBreakdown& breakdown,
               const std::vector<std::size_t>& rowOfRecord, const std::function<void(std::string&)>& flush)
{
    // Starts and ticks are read by the same index below, so the shorter of the two bounds every
    // loop over them.
    const std::size_t frames = std::min(set.starts.size(), set.ticks.size());
    CJsonObject object(out);
    object.String("name", set.name);
    AppendJsonSigned(object.Key("budgetTicks"), set.budgetTicks);
    object.Unsigned("lostFrames", set.lostFrames);
    AppendJsonSigned(object.Key("firstStartTicks"),
                     frames == 0 ? 0 : SaturatingDifference(set.starts[0], run.Facts().initTicks));
    {
        CJsonValues ticks(object.Key("ticks"));
        for (std::size_t i = 0; i < frames; ++i) {
            ticks.Signed(set.ticks[i]);
            // The callback may write out the text and clear it, as the report file's does once a
            // piece is large enough, so nothing here may keep an offset into out.
            flush(out);
        }
    }
    {
        CJsonValues gaps(object.Key("gaps"));
        for (std::size_t i = 1; i < frames; ++i) {
            // Starts of 100, 160 and 230 with ticks of 60, 50 and 40 give no entry for frame 1
            // (160 - 160) and the pair 2, 20 for frame 2 (230 - 210). A frame that starts before
            // the last one ended gives a negative gap, hence the signed value.
            const std::int64_t gap =
                SaturatingDifference(set.starts[i], SaturatingSum(set.starts[i - 1], set.ticks[i - 1]));
            if (gap != 0) {
                gaps.Unsigned(i);
                gaps.Signed(gap);
            }
        }
    }
    {
        CJsonValues regions(object.Key("regions"));
        for (std::size_t i = 0; i < frames && i < breakdown.frames.size(); ++i) {
            // The position of the inner array is the frame's index, so a frame with no regions
            // still gets its empty array.
            CJsonValues frame(regions.Next());
            const std::vector<FrameRegionTime>& times = breakdown.frames[i];
            // Nothing is sorted here: the first entries are taken as stored, so the breakdown must
            // already hold them largest first.
            for (std::size_t r = 0; r < times.size() && r < kPageFrameRegionsKept; ++r) {
                frame.Unsigned(RowOf(rowOfRecord, times[r].record));
                frame.Signed(times[r].selfTicks);
            }
            flush(out);
        }
    }
    {
        CJsonValues leftOut(object.Key("regionsLeftOut"));
        for (std::size_t i = 0; i < breakdown.frames.size(); ++i) {
            // A frame 7 with 8 regions adds the pair 7, 3; frames within the limit add nothing.
            if (breakdown.frames[i].size() > kPageFrameRegionsKept) {
                leftOut.Unsigned(i);
                leftOut.Unsigned(breakdown.frames[i].size() - kPageFrameRegionsKept);
            }
        }
    }
    // Turns medians in walk order into page row order. With rowOfRecord {2, 0, 1} and medians {10,
    // 20, 30} the result is {20, 30, 10}. The array grows only to the highest row met, and a row
    // that no record fills stays 0.
    std::vector<std::int64_t> medianOfRow;
    for (std::size_t record = 0; record < breakdown.medianSelfTicks.size(); ++record) {
        if (record >= rowOfRecord.size())
            break;
        const std::size_t row = rowOfRecord[record];
        if (row >= medianOfRow.size())
            medianOfRow.resize(row + 1, 0);
        medianOfRow[row] = breakdown.medianSelfTicks[record];
    }
    CJsonValues medians(object.Key("medianTicks"));
    for (const std::int64_t ticks : medianOfRow)
        medians.Signed(ticks);
}

}  // namespace

void AppendPageFrames(std::string& out, const CRun& run, const std::vector<FrameBreakdown>& breakdowns,
                      const std::vector<std::size_t>& rowOfRecord, const std::function<void(std::string&)>& flush)
{
    CJsonObject frames(out);
    frames.Unsigned("regionsKept", kPageFrameRegionsKept);
    CJsonValues sets(frames.Key("sets"));
    const std::vector<FrameSet>& all = run.FrameSets();
    // Set i is paired with breakdown i, so the breakdowns must be in the run's set order; a set
    // without one is left out.
    for (std::size_t i = 0; i < all.size() && i < breakdowns.size(); ++i) {
        AppendSet(sets.Next(), run, all[i], breakdowns[i], rowOfRecord, flush);
        // The gaps, left-out counts and medians are written without a flush of their own, so this
        // one hands them on.
        flush(out);
    }
}

void AppendPageFrames(std::string& out, const CRun& run, const std::vector<std::size_t>& rowOfRecord,
                      const std::function<void(std::string&)>& flush)
{
    // Made in the order of FrameSets, as the pairing by index in the other form needs.
    std::vector<FrameBreakdown> breakdowns;
    for (const FrameSet& set : run.FrameSets())
        breakdowns.push_back(BreakDownFrames(run, set));
    AppendPageFrames(out, run, breakdowns, rowOfRecord, flush);
}

}  // namespace profiler::detail
