#ifndef TOOLS_CODE_PROFILER_TABLE_TEXT_H
#define TOOLS_CODE_PROFILER_TABLE_TEXT_H

// The texts that compare and history print alike: numbers and percentages,
// a record's kind and its clock's resolution, a markdown cell, and a table
// aligned for a terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace code_profiler {

std::string Printed(const char* format, double value);
std::string Count(std::uint64_t count);
// "+12.3 %" of a ratio's change.
std::string Percent(double ratio);
// "frames", "averaged" or "per-call".
std::string KindText(bool frames, bool averaged);
// "2–3 ticks of 100 ns": what the middle half of a record's calls take at
// the clock's resolution.
std::string ResolutionText(std::int64_t lowTicks, std::int64_t highTicks, double tickSeconds);
// A cell's text with markdown's own characters escaped and no line break.
std::string MarkdownCell(const std::string& text);
// Each row a line, its columns two spaces apart, each as wide as its widest
// cell in characters (UTF-8), right-aligned where rightAligned says so, with
// no trailing space.
std::string AlignedTable(const std::vector<std::vector<std::string>>& rows, bool (*rightAligned)(std::size_t column));

}  // namespace code_profiler

#endif
