#ifndef TOOLS_CODE_PROFILER_COMPARE_OUTPUT_H
#define TOOLS_CODE_PROFILER_COMPARE_OUTPUT_H

// A comparison as text: aligned for a terminal, a markdown table for a pull
// request's comment, CSV and JSON for tools. All UTF-8, "\n" line ends
// (CSV's are CR LF, as RFC 4180 has them).

#include <string>
#include <vector>

#include "profiler/compare/RunComparison.h"

namespace code_profiler {

enum class CompareFormat { text, csv, json, markdown };

// A capture of a side that repeats an earlier one of that side, counted once.
struct RepeatedCapture {
    std::string file;
    std::string of;
    bool sameBytes = false;   // else the same run identity
};

struct CompareHeading {
    std::string baseFile;
    std::string newFile;
    profiler::detail::CompareOptions options;
    std::vector<RepeatedCapture> repeatedBase;
    std::vector<RepeatedCapture> repeatedNew;
};

std::string CompareText(const profiler::detail::Comparison& comparison, const CompareHeading& heading,
                        CompareFormat format);

}  // namespace code_profiler

#endif
