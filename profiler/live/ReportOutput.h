#ifndef PROFILER_LIVE_REPORT_OUTPUT_H
#define PROFILER_LIVE_REPORT_OUTPUT_H

// Internal to the profiler: how the writer thread shows a queued report, on
// the console (gathered with the reports that follow it into one coloured
// text) or in the debugger output (one call a piece), after the count of the
// reports dropped right before it. The caller holds the output lock.

#include <cstdint>
#include <string>

#include "console/DebugConsole.h"
#include "profiler/live/ColouredText.h"
#include "profiler/live/ReportPieces.h"

namespace profiler::detail {

// "Code Profiler: 12 reports not shown", with its line break.
std::string DroppedLine(std::uint64_t dropped);

void AddToConsoleText(CColouredText& text, const CReportReader& report, std::uint64_t droppedBefore);
// Writes text; in a console of the program's own, from the start of a line.
void WriteConsoleText(CDebugConsole& console, const CColouredText& text);
void WriteToDebugger(const CReportReader& report, std::uint64_t droppedBefore);

}  // namespace profiler::detail

#endif
