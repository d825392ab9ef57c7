#ifndef PROFILER_OUTPUT_NAMES_H
#define PROFILER_OUTPUT_NAMES_H

// Internal to the profiler: the names of the files it writes in the working
// folder and the text that opens the log, in one place for the writers and
// the tests. tests/OutputNames.cmake reads this file for tests/CMakeLists.txt:
// keep each text on one line, as `constexpr const char* kName = "text";`.

namespace profiler::detail {

constexpr const char* kLogFileName = "Code Profiler Log.txt";
constexpr const char* kSummaryFileName = "Code Profiler Summary.txt";
constexpr const char* kSummaryCsvFileName = "Code Profiler Summary.csv";
constexpr const char* kTraceFileName = "Code Profiler Trace.json";
constexpr const char* kReportFileName = "Code Profiler Report.html";
constexpr const char* kCaptureFileName = "Code Profiler Capture.cpcap";
constexpr const char* kFramesFileName = "Code Profiler Frames.csv";

// The log opens with the build text (the prefix and what Init was given),
// the rule on the next line, and an empty line.
constexpr const char* kBuildInfoPrefix = "Build Info: ";
constexpr const char* kLogRule = "----------------------------------------------------------------------------";

}  // namespace profiler::detail

#endif
