#ifndef PROFILER_OUTPUT_SUMMARY_FILE_H
#define PROFILER_OUTPUT_SUMMARY_FILE_H

// Internal to the profiler: the summary, "Code Profiler Summary.txt" as
// aligned text for people and "Code Profiler Summary.csv" for spreadsheets
// and scripts, one row for each record of every thread, the costliest first.

#include <string>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/RunModel.h"
#include "profiler/output/SummaryRows.h"

namespace profiler::detail {

// Tells why where either file was not written whole. Paths other than the
// usual names are for the code-profiler command. The text's table follows
// framesBlock (FramesSummary.h), empty for a run with no frames.
void WriteSummaryFiles(const RunFacts& facts, const SummaryTable& table, CFailureTeller& teller,
                       const char* textPath = nullptr, const char* csvPath = nullptr,
                       const std::string& framesBlock = std::string());

}  // namespace profiler::detail

#endif
