#ifndef PROFILER_OUTPUT_REPORT_PAGE_FILE_H
#define PROFILER_OUTPUT_REPORT_PAGE_FILE_H

// Internal to the profiler: the report page file: the summary's figures with each per-call region's histogram and strip, as
// data in one self-contained HTML page.

#include <string>

#include "profiler/output/FailureTeller.h"
#include "profiler/run/RunModel.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/FrameRegions.h"

namespace profiler::detail {

// The page's data, the JSON that goes between its head and its tail.
// The table is the run's, gathered with charts; the call trees come from the
// run itself.
std::string ReportPageData(const CRun& run, const SummaryTable& table);
// To path, whole or not at all (OutputFile.h); tells why where it was not
// written. The usual names are in the list of outputs (OutputList.h).
// frames holds each frame set's breakdown (RunReadings.h); the other form
// makes them.
void WriteReportFile(const CRun& run, const SummaryTable& table, const std::vector<FrameBreakdown>& frames,
                     CFailureTeller& teller, const char* path);
void WriteReportFile(const CRun& run, const SummaryTable& table, CFailureTeller& teller, const char* path);

}  // namespace profiler::detail

#endif
