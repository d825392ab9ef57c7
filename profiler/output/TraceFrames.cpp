/*
 * Streams the frame tracks into a trace whose document start and process event are already
 * written, so that each event here can open with a separator. For each set, WriteFrameTracks takes
 * an unused track id, writes the set's metadata, then passes its frames in order through the
 * plan's choice and writes those it keeps. The threads' sort indices come last, and only when the
 * run has frame sets.
 */
#include "profiler/output/TraceFrames.h"

#include <algorithm>

#include "profiler/output/TraceEvent.h"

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
    // Thread ids {1, 3} and two sets give 2 and 4. The id wraps to 0 after the highest one, which
    // ends the search with fewer ids than sets; WriteFrameTracks then stops at the last id.
    for (std::uint32_t id = 1; ids.size() < sets && id != 0; ++id) {
        if (!std::binary_search(taken.begin(), taken.end(), id))
            ids.push_back(id);
    }
    return ids;
}

void WriteFrameTracks(COutputFile& file, const CRun& run, const TracePlan& plan,
                      const std::vector<std::uint32_t>& threadIds)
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
        // Three sets get -3, -2 and -1, while the threads count up from 0.
        AppendThreadSortIndexEvent(event, facts.processId, tids[i],
                                   static_cast<std::int64_t>(i) - static_cast<std::int64_t>(sets.size()));
        Write(file, event);
        const std::size_t frames = std::min(set.starts.size(), set.ticks.size());
        TraceFramesPlan planned;
        if (i < plan.frameSets.size())
            planned = plan.frameSets[i];
        else   // not planned: every frame
            planned = {frames, frames, ChooseLongest(set.ticks.data(), frames, frames)};
        event.clear();
        AppendFramesEvent(event, facts.processId, tids[i], FrameTrackName(set), planned.frames, planned.inTrace);
        Write(file, event);
        CTracedCalls traced(planned.choice);
        for (std::size_t frame = 0; frame < frames && file.Good(); ++frame) {
            if (!traced.Next(set.ticks[frame]))
                continue;
            const TraceCallTimes times = FrameTimes(set.starts[frame], set.ticks[frame], facts.initTicks,
                                                    facts.frequency);
            event.clear();
            // Frames are numbered from 1 by their place in the set, so left out frames show as
            // gaps. A frame of exactly the budget is not over it.
            AppendFrameEvent(event, facts.processId, tids[i], set.name, frame + 1, times.start, times.duration,
                             set.ticks[frame] > set.budgetTicks);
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
