#ifndef TOOLS_CODE_PROFILER_HISTORY_OUTPUT_H
#define TOOLS_CODE_PROFILER_HISTORY_OUTPUT_H

// A history as text: aligned for a terminal, markdown for a CI comment, JSON
// for tools, and one self-contained HTML page of a chart a record. All UTF-8
// with "\n" line ends.

#include <cstddef>
#include <string>
#include <vector>

#include "profiler/history/HistoryAnalysis.h"

namespace code_profiler {

enum class HistoryFormat { text, markdown, json, html };

struct HistoryHeading {
    std::string folder;
    std::vector<std::string> commits;        // the folders' names, in the history's order
    std::vector<std::string> labels;         // each commit's runs' label, empty where none or mixed
    std::vector<std::size_t> runs;           // each commit's captures
    std::string order;                       // how the commits were ordered, as a phrase
    std::size_t gateFrom = 0;                // a slower change at this commit or later fails the gate
    bool since = false;                      // gateFrom came from --since
    profiler::detail::HistoryOptions options;
};

// Whether a slower change point lies where the gate looks.
bool GateFails(const profiler::detail::HistoryJudgement& history, std::size_t gateFrom);

std::string HistoryText(const profiler::detail::HistoryJudgement& history, const HistoryHeading& heading,
                        HistoryFormat format);

}  // namespace code_profiler

#endif
