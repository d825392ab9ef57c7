#ifndef PROFILER_RUN_RUN_COPIES_H
#define PROFILER_RUN_RUN_COPIES_H

// Internal to the profiler: the copies of the records that Profiles() and
// ThreadProfiles() return, made from the run as the writers read it
// (output/RunModel.h), as any writer makes its file.

#include <vector>

#include "profiler/Profiler.h"
#include "profiler/run/RunModel.h"

namespace profiler::detail {

// Every thread of the run in walk order, each with its records and its call
// tree; a thread's tree names records by their place among its profiles.
std::vector<CProfiler::THREAD_PROFILES> CopiesOf(const CRun& run);

}  // namespace profiler::detail

#endif
