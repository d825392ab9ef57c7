/*
 * Builds one paragraph of text for each frame set from two parallel inputs: the set's raw ticks,
 * and a breakdown that gives each frame its regions and their self times. The region labels are
 * worked out once for the run and shared by all sets, since a region's record number is an index
 * into them. A CSetText lives only for the one call of Text, which puts the paragraph together
 * from its private helpers. The form without breakdowns makes them first, in the order of the
 * sets, and hands them to the other.
 */
#include "profiler/output/FramesSummary.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "profiler/output/DurationText.h"
#include "profiler/output/FrameRegions.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/NumberText.h"
#include "profiler/output/SampleStatistics.h"
#include "profiler/output/SaturatingTicks.h"
#include "profiler/output/Utf8Text.h"

namespace profiler::detail {

namespace {

std::string Count(std::uint64_t count)
{
    return std::string(CNumberText::Count(count).view());
}

// Text that does not fit the buffer becomes "nan"; 59.94 gives "59.9".
std::string OneDecimal(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("nan");
}

std::string Frames(std::uint64_t count)
{
    return Count(count) + (count == 1 ? " frame" : " frames");
}

class CSetText {
public:
    // Frames are counted by the shorter of starts and ticks, so an index below frames is valid in
    // both. The frequency is kept as a double so that ticks divide into fractions of a second.
    CSetText(const CRun& run, const FrameSet& set, const FrameBreakdown& breakdown,
             const std::vector<RegionLabels>& labels)
        : run(run), set(set), breakdown(breakdown), labels(labels), frequency(static_cast<double>(run.Facts().frequency)),
          frames(std::min(set.starts.size(), set.ticks.size()))
    {
    }

    std::string Text() const
    {
        // Escaped and cut as the table's labels, so that a name never breaks
        // the block's lines or reaches a terminal as a command.
        std::string text = SummaryLabelText(CodePageToUtf8(set.name)) + ": ";
        // The figures below need at least one frame: Percentiles reads the last element of a
        // sorted copy, which must not be empty.
        if (frames == 0) {
            text += set.lostFrames == 0 ? "no frame: marked once, and a frame lasts from one mark to the next\n"
                                        : "no frame kept\n";
        } else {
            text += Frames(frames) + ", " + FramesASecond() + " frames a second\n";
            text += Percentiles();
            text += "  over the budget of " + Duration(set.budgetTicks) + ": " + Frames(OverBudget()) + "\n";
        }
        if (set.lostFrames > 0)
            text += "  lost: " + Frames(set.lostFrames) + " past the memory budget, in no figure here\n";
        if (frames > 0)
            text += Slowest();
        return text + "\n";
    }

private:
    std::string Duration(std::int64_t ticks) const { return DurationText(static_cast<double>(ticks) / frequency); }

    // "-" where the frames took no time, which has no rate.
    std::string FramesASecond() const
    {
        // The sum saturates, because signed overflow would be undefined; a total at the limit
        // still gives a rate.
        std::int64_t total = 0;
        for (std::size_t i = 0; i < frames; ++i)
            total = SaturatingSum(total, set.ticks[i]);
        if (total <= 0)
            return "-";
        // 120 frames that took 20000000 ticks in all, at 10000000 ticks a second, lasted 2
        // seconds: "60.0".
        return OneDecimal(static_cast<double>(frames) / (static_cast<double>(total) / frequency));
    }

    std::string Percentiles() const
    {
        // A copy is sorted, as the set's own order gives the frames their numbers.
        std::vector<std::int64_t> sorted(set.ticks.begin(), set.ticks.begin() + static_cast<std::ptrdiff_t>(frames));
        std::sort(sorted.begin(), sorted.end());
        // Ranks begin at 1 and indexes at 0, hence the 1 taken off: of 10 frames the 95th
        // percentile is rank 10, which is sorted[9].
        const auto at = [&](unsigned percent) { return sorted[NearestRank(percent, frames) - 1]; };
        return "  frame time: median " + Duration(at(50)) + ", 95th " + Duration(at(95)) + ", 99th " +
               Duration(at(99)) + ", max " + Duration(sorted.back()) + "\n";
    }

    std::uint64_t OverBudget() const
    {
        std::uint64_t over = 0;
        // The comparison adds 0 or 1; a frame that took exactly the budget is not over it.
        for (std::size_t i = 0; i < frames; ++i)
            over += set.ticks[i] > set.budgetTicks;
        return over;
    }

    // "frame 418  48.0 ms: Spike 24.0 ms (median 0 ns), Draw 10.0 ms (median 10.0 ms)"
    std::string Slowest() const
    {
        // Indexes are sorted in place of ticks, since the index leads to both the frame's number
        // and its breakdown.
        std::vector<std::size_t> order(frames);
        for (std::size_t i = 0; i < frames; ++i)
            order[i] = i;
        const std::size_t shown = std::min(frames, kSlowestFramesShown);
        // Only the first places are put in order, which is cheaper than a full sort when a set has
        // many frames.
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                          [this](std::size_t a, std::size_t b) {
                              // Equal times fall back to the earlier frame, so the same run gives
                              // the same list.
                              return set.ticks[a] != set.ticks[b] ? set.ticks[a] > set.ticks[b] : a < b;
                          });
        std::string text = "  slowest:\n";
        for (std::size_t i = 0; i < shown; ++i) {
            const std::size_t frame = order[i];
            // Frames are numbered from 1 for the reader: index 417 is shown as frame 418.
            text += "    frame " + Count(frame + 1) + "  " + Duration(set.ticks[frame]) + ": ";
            const std::vector<FrameRegionTime>& regions = breakdown.frames[frame];
            if (regions.empty())
                text += "no region";
            // Takes the leading regions in the order the breakdown holds them; nothing is sorted
            // here.
            for (std::size_t r = 0; r < regions.size() && r < kFrameRegionsShown; ++r) {
                const FrameRegionTime& region = regions[r];
                if (r != 0)
                    text += ", ";
                // A record beyond the labels is shown as "?" and not looked up.
                text += region.record < labels.size()
                            ? EscapedLabelText(CodePageToUtf8(labels[region.record].function))
                            : std::string("?");
                text += " " + Duration(region.selfTicks) + " (median " +
                        Duration(breakdown.medianSelfTicks[region.record]) + ")";
            }
            text += "\n";
        }
        return text;
    }

    const CRun& run;
    const FrameSet& set;
    const FrameBreakdown& breakdown;
    const std::vector<RegionLabels>& labels;
    const double frequency;
    const std::size_t frames;
};

}  // namespace

std::string FramesSummaryText(const CRun& run, const std::vector<FrameBreakdown>& frames)
{
    const std::vector<FrameSet>& sets = run.FrameSets();
    // Returns before the labels are worked out, so a run with no sets does not pay for them.
    if (sets.empty())
        return {};
    const std::vector<RegionLabels> labels = RegionLabelsInWalkOrder(run);
    std::string text;
    // Sets and breakdowns are paired by position; a set with no breakdown at its place is left
    // out.
    for (std::size_t i = 0; i < sets.size() && i < frames.size(); ++i)
        text += CSetText(run, sets[i], frames[i], labels).Text();
    return text;
}

std::string FramesSummaryText(const CRun& run)
{
    std::vector<FrameBreakdown> frames;
    for (const FrameSet& set : run.FrameSets())
        frames.push_back(BreakDownFrames(run, set));
    return FramesSummaryText(run, frames);
}

}  // namespace profiler::detail
