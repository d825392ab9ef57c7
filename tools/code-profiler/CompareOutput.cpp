/*
 * Renders a finished comparison of runs as one string, in the format CompareText is asked for. The
 * text and markdown forms share Headings and Cells, so both show the same rounded strings in the
 * same column order, while CSV and JSON take the figures from the rows at higher precision. A
 * figure that a row lacks becomes "-" in the tables, an empty field in CSV and null in JSON;
 * HasBase, HasNew and the row's judged flag decide that for all four. The only state kept between
 * calls is the constant list of headings.
 */
#include "tools/code-profiler/CompareOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "profiler/output/CsvField.h"
#include "profiler/output/DurationText.h"
#include "profiler/output/JsonWriter.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/NumberText.h"
#include "profiler/output/Utf8Text.h"

using profiler::detail::CompareRow;
using profiler::detail::Comparison;
using profiler::detail::Verdict;

namespace code_profiler {

namespace {

// The format must take exactly one double. A result longer than 63 characters is cut by snprintf,
// which still ends it with a zero.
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

// A ratio of 0.05 gives "+5.0 %": the plus flag prints the sign of a rise too.
std::string Percent(double ratio)
{
    return Printed("%+.1f %%", 100 * ratio);
}

// Built in two pieces because Printed takes one value at a time: low -0.012 and high 0.034 give
// "[-1.2, +3.4] %".
std::string Interval(const CompareRow& row)
{
    return Printed("[%+.1f", 100 * row.low) + Printed(", %+.1f] %%", 100 * row.high);
}

// A row with both flags set reads "frames", since that flag is tested first.
std::string Kind(const CompareRow& row)
{
    return row.frames ? "frames" : row.averaged ? "averaged" : "per-call";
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

// The verdict alone tells which side is missing: an added record has no base figures, a gone one
// no new figures. With any other verdict a row counts as having both.
bool HasBase(const CompareRow& row)
{
    return row.verdict != Verdict::added;
}
bool HasNew(const CompareRow& row)
{
    return row.verdict != Verdict::gone;
}

// "2–3 ticks of 100 ns": what the middle half of a record's calls take at
// the clock's resolution.
std::string Resolution(const CompareRow& row)
{
    // The empty string leaves a blank table cell or CSV field; AppendJsonRow tests the flag itself
    // and writes null instead.
    if (!row.atResolution)
        return {};
    const std::string ticks = row.lowTicks == row.highTicks
                                  ? Count(static_cast<std::uint64_t>(row.lowTicks))
                                  : Count(static_cast<std::uint64_t>(row.lowTicks)) + "\xE2\x80\x93" +
                                        Count(static_cast<std::uint64_t>(row.highTicks));
    // The singular needs both bounds to be 1: a range of 1 to 2 still reads "ticks".
    return ticks + (row.lowTicks == 1 && row.highTicks == 1 ? " tick of " : " ticks of ") +
           profiler::detail::DurationText(row.tickSeconds);
}

// Decides whether the two tables get the extra column. Heading and rows must follow the same
// answer, or their cell counts would differ.
bool AnyAtResolution(const Comparison& comparison)
{
    for (const CompareRow& row : comparison.rows) {
        if (row.atResolution)
            return true;
    }
    return false;
}

// One row's cells as people read them, "-" where a run has nothing.
std::vector<std::string> Cells(const CompareRow& row)
{
    const std::string none = "-";
    // The order must match Headings, and the positions matter too: RightAligned and the bold
    // verdict in AsMarkdown go by index. Change and interval depend on the judged flag, not on
    // which sides exist.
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
    // Built once, on the first call, and returned by reference; a caller that adds a column works
    // on a copy.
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

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). The dash in "2–3" takes
// three bytes but adds one here; counting bytes would leave that cell's padding two columns short.
std::size_t Width(const std::string& utf8)
{
    std::size_t width = 0;
    for (char c : utf8)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

std::string Tally(const Comparison& comparison)
{
    // Each comparison below adds 0 or 1. Rows with another verdict enter none of the three counts,
    // and the judged total comes from the comparison itself.
    std::size_t slower = 0, unsure = 0, faster = 0;
    for (const CompareRow& row : comparison.rows) {
        slower += row.verdict == Verdict::slower;
        unsure += row.verdict == Verdict::unsure;
        faster += row.verdict == Verdict::faster;
    }
    return Count(slower) + " slower, " + Count(unsure) + " unsure, " + Count(faster) + " faster of " +
           Count(comparison.judged) + " records judged";
}

std::string Runs(std::size_t runs)
{
    return Count(runs) + (runs == 1 ? " run" : " runs");
}

// What the runs let the comparison see, and what Base and New are.
std::string Method(const Comparison& comparison)
{
    // Both sides must have at most one run for this text; one run against five gets the other.
    // Both texts end with a line break, which AsMarkdown relies on.
    if (comparison.baseRuns <= 1 && comparison.newRuns <= 1)
        return "One capture a side: the noise between runs is not seen, so a change may be the machine's; for a gate, "
               "compare folders of five runs a side\n"
               "Base and New: the median call, or the mean for an averaged record or one at the clock's resolution\n";
    return "The run is the unit of noise: each run's figure of a record (the log of its median call, or of its mean) "
           "compared by Welch's t\n"
           "Base and New: the geometric mean of the runs' median calls, or of their means for an averaged record or "
           "one at the clock's resolution\n";
}

std::string Settings(const CompareHeading& heading)
{
    // The threshold is held in percent but the confidence as a fraction, so only the latter is
    // scaled: 0.95 prints as "95 %".
    return "threshold " + Printed("%g", heading.options.thresholdPercent) + " %, confidence " +
           Printed("%g", 100 * heading.options.confidence) + " %, Holm's correction over the records judged";
}

std::string AsText(const Comparison& comparison, const CompareHeading& heading)
{
    const bool resolution = AnyAtResolution(comparison);
    // The headings are row 0, so row r of the comparison sits at table[r + 1].
    std::vector<std::vector<std::string>> table{Headings()};
    for (const CompareRow& row : comparison.rows)
        table.push_back(Cells(row));
    if (resolution) {
        table[0].push_back("Resolution");
        for (std::size_t r = 0; r < comparison.rows.size(); ++r)
            table[r + 1].push_back(Resolution(comparison.rows[r]));
    }
    // Sized by the heading row, so no row may have more cells than it. Each cell is measured
    // before the first is printed, which keeps the unsigned subtraction for the padding below from
    // wrapping.
    std::vector<std::size_t> widths(table[0].size(), 0);
    for (const auto& cells : table) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], Width(cells[c]));
    }
    std::string out = "Base: " + Shown(heading.baseFile) + " (" + Runs(comparison.baseRuns) + ")\nNew:  " +
                      Shown(heading.newFile) + " (" + Runs(comparison.newRuns) + ")\n" + Tally(comparison) + " (" +
                      Settings(heading) + ")\n" + Method(comparison) + "\n";
    for (const auto& cells : table) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string pad(widths[c] - Width(cells[c]), ' ');
            if (c != 0)
                line += "  ";
            // Numbers take their padding in front, so they line up at the right; other cells take
            // it behind, except in the last column.
            line += RightAligned(c) ? pad + cells[c] : cells[c] + (c + 1 < cells.size() ? pad : "");
        }
        // A blank Resolution cell leaves the verdict's padding and the column gap at the end of
        // the line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

// A bare "|" would end the cell early and a line break would end the table row. "a_b|c" becomes
// "a\_b\|c", and a break becomes a space.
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
                      Tally(comparison) + " (" + Settings(heading) + "; base " + Runs(comparison.baseRuns) + ", new " +
                      Runs(comparison.newRuns) + ").\n\n";
    const bool resolution = AnyAtResolution(comparison);
    std::vector<std::string> headings = Headings();
    if (resolution)
        headings.push_back("Resolution");
    // Gathered in the same loop as the headings, so that both lines have the same number of
    // columns. The colon after the dashes right-aligns a column.
    std::string rule;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        out += "| " + headings[c] + " ";
        rule += RightAligned(c) ? "| ---: " : "| --- ";
    }
    out += "|\n" + rule + "|\n";
    for (const CompareRow& row : comparison.rows) {
        std::vector<std::string> cells = Cells(row);
        if (resolution)
            cells.push_back(Resolution(row));
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string cell = MarkdownCell(cells[c]);
            // The verdict is found by its index in Headings, not as the last cell, because
            // Resolution may follow it. The asterisks go on after MarkdownCell, which would
            // otherwise escape them.
            out += "| " + (c == Headings().size() - 1 && row.verdict == Verdict::slower ? "**" + cell + "**" : cell) + " ";
        }
        out += "|\n";
    }
    // The method's lines are joined into one paragraph, each break becoming ". ". As the text ends
    // with a break, a space is left at the end for pop_back to remove.
    std::string method = Method(comparison);
    for (std::size_t at = method.find('\n'); at != std::string::npos; at = method.find('\n'))
        method.replace(at, 1, ". ");
    method.pop_back();
    out += "\nBase: `" + MarkdownCell(Shown(heading.baseFile)) + "`, new: `" + MarkdownCell(Shown(heading.newFile)) +
           "`. " + MarkdownCell(method) + "\n";
    return out;
}

// As the JSON writer writes a number: nine significant digits, "null" where
// not finite.
std::string Number(double value)
{
    std::string text;
    profiler::detail::AppendJsonNumber(text, value);
    return text;
}

std::string AsCsv(const Comparison& comparison)
{
    std::string out = profiler::detail::CsvRecord(
        {"thread", "function", "location", "kind", "base_calls", "new_calls", "base_seconds", "new_seconds",
         "change_percent", "low_percent", "high_percent", "p", "adjusted_p", "verdict", "base_runs", "new_runs",
         "resolution"});
    for (const CompareRow& row : comparison.rows) {
        const std::string empty;
        // The fields must keep the order of the header record above. Change and its bounds are
        // scaled from ratios to percent (0.05 gives 5), while p and adjusted p stay as they are.
        // The resolution field is present even when no row uses it.
        out += profiler::detail::CsvRecord(
            {CsvCell(row.thread), CsvCell(row.function), CsvCell(row.location), Kind(row),
             HasBase(row) ? Count(row.baseCalls) : empty, HasNew(row) ? Count(row.newCalls) : empty,
             HasBase(row) ? Number(row.baseSeconds) : empty, HasNew(row) ? Number(row.newSeconds) : empty,
             row.judged ? Number(100 * row.change) : empty, row.judged ? Number(100 * row.low) : empty,
             row.judged ? Number(100 * row.high) : empty, row.judged ? Number(row.p) : empty,
             row.judged ? Number(row.adjustedP) : empty, profiler::detail::VerdictText(row.verdict),
             Count(row.baseRuns), Count(row.newRuns), Resolution(row)});
    }
    return out;
}

// Writes the same keys for each row, with null for a missing figure, so a reader need not test
// whether a key is there.
void AppendJsonRow(std::string& out, const CompareRow& row)
{
    profiler::detail::CJsonObject object(out);
    // A figure a row may lack: null.
    const auto count = [&object](const char* key, bool has, std::uint64_t value) {
        if (has)
            object.Unsigned(key, value);
        else
            object.Null(key);
    };
    const auto number = [&object](const char* key, bool has, double value) {
        if (has)
            object.Number(key, value);
        else
            object.Null(key);
    };
    object.String("thread", row.thread);
    object.String("function", row.function);
    object.String("location", row.location);
    object.String("kind", Kind(row));
    count("baseCalls", HasBase(row), row.baseCalls);
    count("newCalls", HasNew(row), row.newCalls);
    number("baseSeconds", HasBase(row), row.baseSeconds);
    number("newSeconds", HasNew(row), row.newSeconds);
    number("changePercent", row.judged, 100 * row.change);
    number("lowPercent", row.judged, 100 * row.low);
    number("highPercent", row.judged, 100 * row.high);
    number("p", row.judged, row.p);
    number("adjustedP", row.judged, row.adjustedP);
    object.String("verdict", profiler::detail::VerdictText(row.verdict));
    object.Unsigned("baseRuns", row.baseRuns);
    object.Unsigned("newRuns", row.newRuns);
    // Resolution may hold a UTF-8 dash, hence StringUtf8; the labels above are passed on as the
    // row stores them.
    if (row.atResolution)
        object.StringUtf8("resolution", Resolution(row));
    else
        object.Null("resolution");
}

// The rows a line each, for a diff of two comparisons.
std::string AsJson(const Comparison& comparison, const CompareHeading& heading)
{
    using profiler::detail::CJsonValues;
    std::string out;
    {
        // The block ends the lifetime of both JSON writers before out is read for the return. The
        // array's writer is declared last and so is destroyed first, inside the object that holds
        // it.
        profiler::detail::CJsonObject object(out);
        object.StringUtf8("base", heading.baseFile);
        object.StringUtf8("new", heading.newFile);
        object.Number("thresholdPercent", heading.options.thresholdPercent);
        // Written as the fraction, 0.95, where the text and markdown forms show 95 %.
        object.Number("confidence", heading.options.confidence);
        object.String("correction", "holm");
        object.Unsigned("judged", comparison.judged);
        object.Unsigned("baseRuns", comparison.baseRuns);
        object.Unsigned("newRuns", comparison.newRuns);
        object.Bool("anySlower", comparison.anySlower);
        CJsonValues rows(object.Key("rows"), CJsonValues::Layout::lines);
        for (const CompareRow& row : comparison.rows)
            AppendJsonRow(rows.Next(), row);
    }
    return out + "\n";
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
    // Reached only with a value outside the four enumerators.
    return {};
}

}  // namespace code_profiler
