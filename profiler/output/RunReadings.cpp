/*
 * Fills in the readings that are wanted and not yet made, so repeated calls with the same
 * RunReadings add to it without redoing work.
 */
#include "profiler/output/RunReadings.h"

namespace profiler::detail {

void ReadRun(const CRun& run, const ReadingsWanted& wanted, RunReadings& readings)
{
    if (wanted.plan && !readings.havePlan) {
        readings.plan = PlanTrace(run);
        readings.havePlan = true;
    }
    if ((wanted.rows || wanted.charts) && !readings.haveRows) {
        readings.rows = CollectSummary(run, wanted.charts);
        readings.haveRows = true;
    }
    if (wanted.frames && !readings.haveFrames) {
        // Built aside and moved in when complete: running out of memory midway leaves
        // readings.frames untouched and its flag false.
        std::vector<FrameBreakdown> frames;
        frames.reserve(run.FrameSets().size());
        for (const FrameSet& set : run.FrameSets())
            frames.push_back(BreakDownFrames(run, set));
        readings.frames = std::move(frames);
        readings.haveFrames = true;
    }
}

}  // namespace profiler::detail
