/*
 * Writes a run's frames as CSV: a heading record, then one row a frame, set after set, with the
 * frame's times, whether it went over budget and the region with the most self time in it. One
 * entry point breaks the frames down itself and hands the result to the other, which takes
 * breakdowns already made. Both write nothing for a run without frame sets. Breakdowns are matched
 * to sets by position, so they must be in the order of the run's frame sets.
 */
#include "profiler/output/FramesFile.h"

#include <string>
#include <vector>

#include "profiler/output/CsvField.h"
#include "profiler/output/FrameRegions.h"
#include "profiler/output/NumberText.h"
#include "profiler/output/OutputFile.h"
#include "profiler/output/Utf8Text.h"

namespace profiler::detail {

namespace {

// Decides whether the rows need a set column: one set with a name other than the default is enough
// to give it to the rows of all sets.
bool AnyNamedSet(const std::vector<FrameSet>& sets)
{
    for (const FrameSet& set : sets) {
        if (set.name != kDefaultFrameSetName)
            return true;
    }
    return false;
}

void WriteRows(COutputFile& file, const CRun& run, const std::vector<FrameBreakdown>& breakdowns)
{
    const std::vector<FrameSet>& sets = run.FrameSets();
    const bool withSet = AnyNamedSet(sets);
    std::vector<std::string> fields;
    if (withSet)
        fields.push_back("set");
    for (const char* heading : {"frame", "start ticks", "ticks", "seconds", "over budget", "top region",
                                "top region self ticks"})
        fields.push_back(heading);
    file.Text(CsvRecord(fields));
    // Read once for all sets: a region's record is an index in walk order, and so is a place in
    // this list.
    const std::vector<RegionLabels> labels = RegionLabelsInWalkOrder(run);
    const double frequency = static_cast<double>(run.Facts().frequency);
    for (std::size_t at = 0; at < sets.size() && at < breakdowns.size(); ++at) {
        const FrameSet& set = sets[at];
        const FrameBreakdown& breakdown = breakdowns[at];
        const std::string setName = CsvLabel(CodePageToUtf8(set.name));
        for (std::size_t frame = 0; frame < breakdown.frames.size() && file.Good(); ++frame) {
            fields.clear();
            if (withSet)
                fields.push_back(setName);
            const std::int64_t ticks = set.ticks[frame];
            // Frames are numbered from 1 within their set, so the count starts again with each
            // set.
            fields.emplace_back(CNumberText::Count(frame + 1).view());
            fields.emplace_back(CNumberText::Ticks(set.starts[frame]).view());
            fields.emplace_back(CNumberText::Ticks(ticks).view());
            fields.emplace_back(CNumberText::Seconds(static_cast<double>(ticks) / frequency).view());
            // A frame that takes exactly its budget is not over it: with a budget of 100 ticks,
            // 100 gives "no" and 101 "yes".
            fields.emplace_back(ticks > set.budgetTicks ? "yes" : "no");
            const std::vector<FrameRegionTime>& regions = breakdown.frames[frame];
            if (regions.empty() || regions.front().record >= labels.size()) {
                // Two empty fields keep the row as long as the heading when there is no region to
                // name.
                fields.emplace_back();
                fields.emplace_back();
            } else {
                const RegionLabels& top = labels[regions.front().record];
                fields.push_back(CsvLabel(CodePageToUtf8(FrameRegionName(top.function, top.location))));
                fields.emplace_back(CNumberText::Ticks(regions.front().selfTicks).view());
            }
            file.Text(CsvRecord(fields));
        }
    }
}

}  // namespace

// "Draw" at "a.cpp:7" becomes "Draw (a.cpp:7)"; without a location the function stands alone.
std::string FrameRegionName(const std::string& function, const std::string& location)
{
    return location.empty() ? function : function + " (" + location + ")";
}

void WriteFramesFile(const CRun& run, CFailureTeller& teller, const char* path)
{
    if (run.FrameSets().empty())
        return;
    std::vector<FrameBreakdown> frames;
    try {
        for (const FrameSet& set : run.FrameSets())
            frames.push_back(BreakDownFrames(run, set));
    } catch (const std::bad_alloc&) {
        // The breakdown runs before any output file is opened, so running out of memory here has
        // to be told separately.
        TellFileFailure(teller, "the frames", path, COutputFile::Failure::memory, 0);
        return;
    }
    WriteFramesFile(run, frames, teller, path);
}

void WriteFramesFile(const CRun& run, const std::vector<FrameBreakdown>& frames, CFailureTeller& teller,
                     const char* path)
{
    if (run.FrameSets().empty())
        return;
    auto write = [&run, &frames](COutputFile& file) { WriteRows(file, run, frames); };
    WriteOutputFile(path, "the frames", COutputFile::LineEnds::asWritten, teller, write);
}

}  // namespace profiler::detail
