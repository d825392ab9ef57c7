/*
 * Writes each frame set as a track of its own beside the threads' tracks. WriteFrameTracks gets
 * ids that no thread uses from FrameTrackIds, names and places each set's track, writes its
 * frames, and ends with a place for each thread. Each event begins with a separator, so another
 * event must already be in the file.
 */
#include "profiler/output/TraceFrames.h"

#include <algorithm>

#include "profiler/output/SaturatingTicks.h"
#include "profiler/output/TraceEvent.h"
#include "profiler/output/TraceTime.h"

namespace profiler::detail {

namespace {

void Write(COutputFile& file, const std::string& event)
{
    file.Text(kTraceEventSeparator);
    file.Text(event);
}

}  // namespace

std::string FrameTrackName(const FrameSet& set)
{
    return set.name == kDefaultFrameSetName ? std::string("Frames") : set.name;
}

std::vector<std::uint32_t> FrameTrackIds(std::size_t sets, const std::vector<std::uint32_t>& threadIds)
{
    std::vector<std::uint32_t> taken = threadIds;
    std::sort(taken.begin(), taken.end());
    std::vector<std::uint32_t> ids;
    // Tries ids upward from 1: threads 1 and 3 with two sets give 2 and 4. The loop also ends when
    // id wraps round to 0, so the result can be shorter than sets.
    for (std::uint32_t id = 1; ids.size() < sets && id != 0; ++id) {
        if (!std::binary_search(taken.begin(), taken.end(), id))
            ids.push_back(id);
    }
    return ids;
}

void WriteFrameTracks(COutputFile& file, const CRun& run, const std::vector<std::uint32_t>& threadIds)
{
    const std::vector<FrameSet>& sets = run.FrameSets();
    if (sets.empty())
        return;
    const RunFacts& facts = run.Facts();
    const std::vector<std::uint32_t> tids = FrameTrackIds(sets.size(), threadIds);
    std::string event;
    for (std::size_t i = 0; i < sets.size() && i < tids.size(); ++i) {
        const FrameSet& set = sets[i];
        event.clear();
        AppendThreadNameEvent(event, facts.processId, tids[i], FrameTrackName(set));
        Write(file, event);
        // Above every thread, the sets in the order of their first marks.
        event.clear();
        // Two sets get -2 and -1, before the threads' indices, which start at 0.
        AppendThreadSortIndexEvent(event, facts.processId, tids[i],
                                   static_cast<std::int64_t>(i) - static_cast<std::int64_t>(sets.size()));
        Write(file, event);
        const std::size_t frames = std::min(set.starts.size(), set.ticks.size());
        for (std::size_t frame = 0; frame < frames && file.Good(); ++frame) {
            const std::int64_t start = TicksToNanoseconds(SaturatingDifference(set.starts[frame], facts.initTicks),
                                                          facts.frequency);
            // The end is converted by itself and the duration taken from the two results, so a
            // frame that ends on the tick where the next one starts meets it with no gap from
            // rounding.
            const std::int64_t end = TicksToNanoseconds(
                SaturatingDifference(SaturatingSum(set.starts[frame], set.ticks[frame]), facts.initTicks),
                facts.frequency);
            event.clear();
            // Frames are numbered from 1, and one that takes exactly its budget is not over it.
            AppendFrameEvent(event, facts.processId, tids[i], set.name, frame + 1, start,
                             SaturatingDifference(end, start), set.ticks[frame] > set.budgetTicks);
            Write(file, event);
        }
    }
    for (std::size_t thread = 0; thread < threadIds.size(); ++thread) {
        event.clear();
        AppendThreadSortIndexEvent(event, facts.processId, threadIds[thread], static_cast<std::int64_t>(thread));
        Write(file, event);
    }
}

}  // namespace profiler::detail
