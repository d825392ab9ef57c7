#ifndef PROFILER_OUTPUT_RUN_READINGS_H
#define PROFILER_OUTPUT_RUN_READINGS_H

// Internal to the profiler: what more than one output reads of a run, made
// once beside it and handed to every writer that needs it: the summary's
// rows (the summary and the report), the trace's plan (the trace, the
// summary's closing lines and the hot records told at Shutdown), and each
// frame set's breakdown (the frames file, the summary's frames block and
// the report page).

#include <vector>

#include "profiler/output/FrameRegions.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TracePlan.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

struct RunReadings {
    SummaryTable rows;
    bool haveRows = false;
    TracePlan plan;
    bool havePlan = false;
    std::vector<FrameBreakdown> frames;   // one a frame set of the run, in its order
    bool haveFrames = false;
};

// What the readers ask for; each is made by one pass over the run.
struct ReadingsWanted {
    bool rows = false;
    bool charts = false;   // the rows with each row's charts, for the page
    bool plan = false;
    bool frames = false;
};

// Throws bad_alloc, keeping what it made before (the have flags say what).
void ReadRun(const CRun& run, const ReadingsWanted& wanted, RunReadings& readings);

}  // namespace profiler::detail

#endif
