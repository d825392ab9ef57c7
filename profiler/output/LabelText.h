#ifndef PROFILER_LABEL_TEXT_H
#define PROFILER_LABEL_TEXT_H

// Internal to the profiler: a label as a cell of the summary's text, where it
// shares a line with others. Control characters are shown escaped (\t, \r,
// \n, \xHH, the C1 controls U+0080 to U+009F too), so that a label never
// breaks a line or reaches a terminal as a command; a label longer than the
// column's width is cut there and ends in "…", so that one long label does
// not pad every row. The CSV, the log, the trace and the page keep labels
// whole and exact.

#include <cstddef>
#include <string>
#include <string_view>

namespace profiler::detail {

// Characters a label column of the summary's text holds at most.
constexpr std::size_t kSummaryLabelWidth = 60;

// The UTF-8 label as the summary's text shows it, at most width characters.
std::string SummaryLabelText(std::string_view utf8, std::size_t width = kSummaryLabelWidth);
// The same escapes with nothing cut, for texts of other tables.
std::string EscapedLabelText(std::string_view utf8);

}  // namespace profiler::detail

#endif
