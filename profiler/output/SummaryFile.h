#ifndef PROFILER_OUTPUT_SUMMARY_FILE_H
#define PROFILER_OUTPUT_SUMMARY_FILE_H

// Internal to the profiler: the summary, as aligned text for people and as
// CSV for spreadsheets and scripts, one row for each record of every thread, the costliest first.

#include <string>

#include "profiler/output/FailureTeller.h"
#include "profiler/run/RunModel.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TracePlan.h"

namespace profiler::detail {

// Each file to its path, whole or not at all (OutputFile.h); tells why where
// one was not written. The usual names are in the list of outputs
// (OutputList.h). The text's table follows
// framesBlock (FramesSummary.h), empty for a run with no frames, and the
// text ends with the records whose calls a trace of the run leaves out for
// its budget.
void WriteSummaryFiles(const RunFacts& facts, const SummaryTable& table, CFailureTeller& teller,
                       const char* textPath, const char* csvPath, const std::string& framesBlock = std::string(),
                       const std::vector<TraceLeftOut>& traceLeftOut = {});

}  // namespace profiler::detail

#endif
