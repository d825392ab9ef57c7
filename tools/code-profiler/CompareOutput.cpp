#include "tools/code-profiler/CompareOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "profiler/output/CsvField.h"
#include "profiler/output/DurationText.h"
#include "profiler/output/JsonString.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/NumberText.h"
#include "profiler/output/Utf8Text.h"

using profiler::detail::CompareRow;
using profiler::detail::Comparison;
using profiler::detail::Verdict;

namespace code_profiler {

namespace {

std::string Printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Count(std::uint64_t count)
{
    return std::string(profiler::detail::CNumberText::Count(count).view());
}

std::string Percent(double ratio)
{
    return Printed("%+.1f %%", 100 * ratio);
}

std::string Interval(const CompareRow& row)
{
    return Printed("[%+.1f", 100 * row.low) + Printed(", %+.1f] %%", 100 * row.high);
}

std::string Kind(const CompareRow& row)
{
    return row.averaged ? "averaged" : "per-call";
}

std::string Utf8(const std::string& label)
{
    return profiler::detail::CodePageToUtf8(label);
}

// A label or a file's name where people read it (the text, markdown): its
// control characters escaped, so that none breaks a row or reaches the
// terminal.
std::string Shown(const std::string& utf8)
{
    return profiler::detail::EscapedLabelText(utf8);
}

// A label cell of the CSV, guarded as the summary's are.
std::string CsvCell(const std::string& label)
{
    return profiler::detail::CsvLabel(Utf8(label));
}

bool HasBase(const CompareRow& row)
{
    return row.verdict != Verdict::added;
}
bool HasNew(const CompareRow& row)
{
    return row.verdict != Verdict::gone;
}

// One row's cells as people read them, "-" where a run has nothing.
std::vector<std::string> Cells(const CompareRow& row)
{
    const std::string none = "-";
    return {Shown(Utf8(row.thread)),
            Shown(Utf8(row.function)),
            Shown(Utf8(row.location)),
            Kind(row),
            HasBase(row) ? Count(row.baseCalls) : none,
            HasNew(row) ? Count(row.newCalls) : none,
            HasBase(row) ? profiler::detail::DurationText(row.baseSeconds) : none,
            HasNew(row) ? profiler::detail::DurationText(row.newSeconds) : none,
            row.judged ? Percent(row.change) : none,
            row.judged ? Interval(row) : none,
            profiler::detail::VerdictText(row.verdict)};
}

const std::vector<std::string>& Headings()
{
    static const std::vector<std::string> headings = {"Thread", "Function", "Location", "Kind",
                                                      "Calls base", "Calls new", "Base", "New",
                                                      "Change", "Interval", "Verdict"};
    return headings;
}

// Columns 4 to 9 hold numbers: right-aligned.
bool RightAligned(std::size_t column)
{
    return column >= 4 && column <= 9;
}

std::size_t Width(const std::string& utf8)
{
    std::size_t width = 0;
    for (char c : utf8)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

std::string Tally(const Comparison& comparison)
{
    std::size_t slower = 0, faster = 0;
    for (const CompareRow& row : comparison.rows) {
        slower += row.verdict == Verdict::slower;
        faster += row.verdict == Verdict::faster;
    }
    return Count(slower) + " slower, " + Count(faster) + " faster of " + Count(comparison.judged) +
           " records judged";
}

std::string Settings(const CompareHeading& heading)
{
    return "threshold " + Printed("%g", heading.options.thresholdPercent) + " %, confidence " +
           Printed("%g", 100 * heading.options.confidence) + " %, Holm's correction over the records judged";
}

std::string AsText(const Comparison& comparison, const CompareHeading& heading)
{
    std::vector<std::vector<std::string>> table{Headings()};
    for (const CompareRow& row : comparison.rows)
        table.push_back(Cells(row));
    std::vector<std::size_t> widths(Headings().size(), 0);
    for (const auto& cells : table) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], Width(cells[c]));
    }
    std::string out = "Base: " + Shown(heading.baseFile) + "\nNew:  " + Shown(heading.newFile) + "\n" + Tally(comparison) +
                      " (" + Settings(heading) + ")\nBase and New: the median call, or an averaged record's mean\n\n";
    for (const auto& cells : table) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string pad(widths[c] - Width(cells[c]), ' ');
            if (c != 0)
                line += "  ";
            line += RightAligned(c) ? pad + cells[c] : cells[c] + (c + 1 < cells.size() ? pad : "");
        }
        out += line + "\n";
    }
    return out;
}

std::string MarkdownCell(const std::string& text)
{
    std::string cell;
    for (char c : text) {
        if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_')
            cell += '\\';
        cell += c == '\n' || c == '\r' ? ' ' : c;
    }
    return cell;
}

std::string AsMarkdown(const Comparison& comparison, const CompareHeading& heading)
{
    std::string out = std::string(comparison.anySlower ? "**Slower**" : "**No slowdown**") + ": " +
                      Tally(comparison) + " (" + Settings(heading) + ").\n\n";
    const std::vector<std::string>& headings = Headings();
    std::string rule;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        out += "| " + headings[c] + " ";
        rule += RightAligned(c) ? "| ---: " : "| --- ";
    }
    out += "|\n" + rule + "|\n";
    for (const CompareRow& row : comparison.rows) {
        const std::vector<std::string> cells = Cells(row);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string cell = MarkdownCell(cells[c]);
            out += "| " + (c == cells.size() - 1 && row.verdict == Verdict::slower ? "**" + cell + "**" : cell) + " ";
        }
        out += "|\n";
    }
    out += "\nBase: `" + MarkdownCell(Shown(heading.baseFile)) + "`, new: `" + MarkdownCell(Shown(heading.newFile)) +
           "`. Base and New: the median call, or an averaged record's mean.\n";
    return out;
}

std::string Number(double value)
{
    return std::isfinite(value) ? Printed("%.9g", value) : std::string("null");
}

std::string AsCsv(const Comparison& comparison)
{
    std::string out = profiler::detail::CsvRecord(
        {"thread", "function", "location", "kind", "base_calls", "new_calls", "base_seconds", "new_seconds",
         "change_percent", "low_percent", "high_percent", "p", "adjusted_p", "verdict"});
    for (const CompareRow& row : comparison.rows) {
        const std::string empty;
        out += profiler::detail::CsvRecord(
            {CsvCell(row.thread), CsvCell(row.function), CsvCell(row.location), Kind(row),
             HasBase(row) ? Count(row.baseCalls) : empty, HasNew(row) ? Count(row.newCalls) : empty,
             HasBase(row) ? Number(row.baseSeconds) : empty, HasNew(row) ? Number(row.newSeconds) : empty,
             row.judged ? Number(100 * row.change) : empty, row.judged ? Number(100 * row.low) : empty,
             row.judged ? Number(100 * row.high) : empty, row.judged ? Number(row.p) : empty,
             row.judged ? Number(row.adjustedP) : empty, profiler::detail::VerdictText(row.verdict)});
    }
    return out;
}

std::string AsJson(const Comparison& comparison, const CompareHeading& heading)
{
    using profiler::detail::AppendJsonString;
    using profiler::detail::AppendJsonStringUtf8;
    std::string out = "{\"base\":";
    AppendJsonStringUtf8(out, heading.baseFile);
    out += ",\"new\":";
    AppendJsonStringUtf8(out, heading.newFile);
    out += ",\"thresholdPercent\":" + Number(heading.options.thresholdPercent) +
           ",\"confidence\":" + Number(heading.options.confidence) + ",\"correction\":\"holm\",\"judged\":" +
           Count(comparison.judged) + ",\"anySlower\":" + (comparison.anySlower ? "true" : "false") + ",\"rows\":[";
    bool first = true;
    for (const CompareRow& row : comparison.rows) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "{\"thread\":";
        AppendJsonString(out, row.thread);
        out += ",\"function\":";
        AppendJsonString(out, row.function);
        out += ",\"location\":";
        AppendJsonString(out, row.location);
        out += ",\"kind\":\"" + Kind(row) + "\"";
        out += ",\"baseCalls\":" + (HasBase(row) ? Count(row.baseCalls) : "null");
        out += ",\"newCalls\":" + (HasNew(row) ? Count(row.newCalls) : "null");
        out += ",\"baseSeconds\":" + (HasBase(row) ? Number(row.baseSeconds) : "null");
        out += ",\"newSeconds\":" + (HasNew(row) ? Number(row.newSeconds) : "null");
        out += ",\"changePercent\":" + (row.judged ? Number(100 * row.change) : "null");
        out += ",\"lowPercent\":" + (row.judged ? Number(100 * row.low) : "null");
        out += ",\"highPercent\":" + (row.judged ? Number(100 * row.high) : "null");
        out += ",\"p\":" + (row.judged ? Number(row.p) : "null");
        out += ",\"adjustedP\":" + (row.judged ? Number(row.adjustedP) : "null");
        out += ",\"verdict\":\"" + std::string(profiler::detail::VerdictText(row.verdict)) + "\"}";
    }
    out += "\n]}\n";
    return out;
}

}  // namespace

std::string CompareText(const Comparison& comparison, const CompareHeading& heading, CompareFormat format)
{
    switch (format) {
    case CompareFormat::text: return AsText(comparison, heading);
    case CompareFormat::markdown: return AsMarkdown(comparison, heading);
    case CompareFormat::csv: return AsCsv(comparison);
    case CompareFormat::json: return AsJson(comparison, heading);
    }
    return {};
}

}  // namespace code_profiler
