/*
 * Writes a finished comparison as aligned text, markdown, CSV or JSON; CompareText picks the form.
 * The verdicts, intervals and test figures come ready in the Comparison, and nothing here judges a
 * row again. Text and markdown share the same headings and cells, rounded and escaped for people,
 * while CSV and JSON take the row's fields themselves and add the figures behind the verdict.
 * HasBase, HasNew and the row's judged flag decide which figures exist: a missing one is "-" for
 * people, empty in the CSV and null in the JSON.
 */
#include "tools/code-profiler/CompareOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "profiler/output/CsvField.h"
#include "profiler/output/DurationText.h"
#include "profiler/output/JsonWriter.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/NumberText.h"
#include "profiler/output/Utf8Text.h"
#include "tools/code-profiler/TableText.h"

using profiler::detail::CompareRow;
using profiler::detail::Comparison;
using profiler::detail::Verdict;

namespace code_profiler {

namespace {

// An end at zero that zero itself is not in, as a parenthesis: the test
// rejects no change, though the end shows as +0.0.
std::string Interval(const CompareRow& row)
{
    // The ends are fractions, shown as signed percentages: an open low of 0 and a closed high of
    // 0.052 give "(+0.0, +5.2] %". The doubled percent sign prints as one.
    return Printed(row.lowOpen ? "(%+.1f" : "[%+.1f", 100 * row.low) +
           Printed(row.highOpen ? ", %+.1f) %%" : ", %+.1f] %%", 100 * row.high);
}

std::string Kind(const CompareRow& row)
{
    return KindText(row.frames, row.averaged);
}

std::string Utf8(const std::string& label)
{
    // For the labels of a row, which come in a code page. The files' names in the heading are
    // UTF-8 already and must not pass through here, or they would be converted twice.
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
    // An added row has nothing on the base side, as a gone row has nothing on the new one. The
    // forms ask these two before they show a side's calls or seconds, so that a missing side does
    // not appear as zero.
    return row.verdict != Verdict::added;
}
bool HasNew(const CompareRow& row)
{
    return row.verdict != Verdict::gone;
}

std::string Resolution(const CompareRow& row)
{
    // The tick figures are read only for a row marked as at the resolution; other rows give an
    // empty text.
    return row.atResolution ? ResolutionText(row.lowTicks, row.highTicks, row.tickSeconds) : std::string();
}

bool AnyAtResolution(const Comparison& comparison)
{
    for (const CompareRow& row : comparison.rows) {
        if (row.atResolution)
            return true;
    }
    return false;
}

// Why a row is unsure, for the people who read it.
std::string Why(const CompareRow& row)
{
    // Only an unsure row shows its rule here, while the CSV and the JSON give the rule of every
    // row.
    return row.verdict == Verdict::unsure ? row.rule : std::string();
}

bool AnyUnsure(const Comparison& comparison)
{
    for (const CompareRow& row : comparison.rows) {
        if (row.verdict == Verdict::unsure)
            return true;
    }
    return false;
}

// The last columns, shown where a row has something in them.
std::vector<std::string> ExtraHeadings(const Comparison& comparison)
{
    // ExtraCells asks the same two questions in the same order. The two must change together, or
    // cells end up under the wrong heading.
    std::vector<std::string> headings;
    if (AnyAtResolution(comparison))
        headings.push_back("Resolution");
    if (AnyUnsure(comparison))
        headings.push_back("Why unsure");
    return headings;
}

std::vector<std::string> ExtraCells(const Comparison& comparison, const CompareRow& row)
{
    std::vector<std::string> cells;
    // Asks about the whole comparison and not this row: where another row has brought the column
    // in, this one still adds a cell, perhaps an empty one, so that all rows stay equally wide.
    if (AnyAtResolution(comparison))
        cells.push_back(Resolution(row));
    if (AnyUnsure(comparison))
        cells.push_back(Why(row));
    return cells;
}

// One row's cells as people read them, "-" where a run has nothing.
std::vector<std::string> Cells(const CompareRow& row)
{
    const std::string none = "-";
    // Eleven cells in the order of Headings(). Change and interval depend on the row being judged,
    // not on which sides it has.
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
    // Made once, so the reference handed out stays valid. RightAligned and the bold verdict in
    // AsMarkdown count on this order, which is why the extra columns are added after these.
    static const std::vector<std::string> headings = {"Thread", "Function", "Location", "Kind",
                                                      "Calls base", "Calls new", "Base", "New",
                                                      "Change", "Interval", "Verdict"};
    return headings;
}

// Columns 4 to 9 hold numbers: right-aligned.
bool RightAligned(std::size_t column)
{
    // Counted from 0: 4 is "Calls base" and 9 is "Interval". The verdict at 10 and the extra
    // columns after it stay left-aligned.
    return column >= 4 && column <= 9;
}

std::string Tally(const Comparison& comparison)
{
    std::size_t slower = 0, unsure = 0, faster = 0;
    for (const CompareRow& row : comparison.rows) {
        // Each comparison adds 1 or 0. Rows with another verdict are in none of the three counts.
        slower += row.verdict == Verdict::slower;
        unsure += row.verdict == Verdict::unsure;
        faster += row.verdict == Verdict::faster;
    }
    // The total is the comparison's own count of judged records and not the number of rows, since
    // a row can be listed without being judged.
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
    // One side with two or more runs is enough for the second text. Both texts end in a line
    // break, which AsMarkdown relies on when it joins the lines.
    if (comparison.baseRuns <= 1 && comparison.newRuns <= 1)
        return "One capture a side: the noise between runs is not seen, so a change may be the machine's; for a gate, "
               "compare folders of five runs a side\n"
               "Base and New: the median call, the 20 % trimmed mean of the calls at the clock's resolution (a median "
               "under 100 ticks), the mean of an averaged record\n";
    return "The run is the unit of noise: each run's figure of a record (the log of its median call, of its calls' 20 % "
           "trimmed mean at the clock's resolution, or of its mean) compared by Welch's t\n"
           "Base and New: the geometric mean of the runs' figures\n";
}

// "base/2.cpcap is base/1.cpcap again (the same bytes): counted once".
std::string Repeats(const CompareHeading& heading)
{
    std::string out;
    // Goes through pointers to the two lists, base first, so neither is copied. Without repeats
    // the result is empty and adds no line to the heading.
    for (const auto* repeated : {&heading.repeatedBase, &heading.repeatedNew}) {
        for (const RepeatedCapture& capture : *repeated)
            out += Shown(capture.file) + " is " + Shown(capture.of) + " again (" +
                   (capture.sameBytes ? "the same bytes" : "the same run identity") + "): counted once\n";
    }
    return out;
}

std::string Settings(const CompareHeading& heading)
{
    // The threshold is kept as a percentage but the confidence as a fraction, so only the latter
    // is multiplied: 0.95 is shown as 95.
    return "threshold " + Printed("%g", heading.options.thresholdPercent) + " %, confidence " +
           Printed("%g", 100 * heading.options.confidence) + " %, Holm's correction over the records judged";
}

std::string AsText(const Comparison& comparison, const CompareHeading& heading)
{
    // The headings are row 0 of the same table, so they are laid out together with the cells below
    // them.
    std::vector<std::vector<std::string>> table{Headings()};
    // Inside this loop heading is a column's name and hides the parameter, which is in reach again
    // from the loop's end.
    for (const std::string& heading : ExtraHeadings(comparison))
        table[0].push_back(heading);
    for (const CompareRow& row : comparison.rows) {
        table.push_back(Cells(row));
        for (const std::string& cell : ExtraCells(comparison, row))
            table.back().push_back(cell);
    }
    std::string out = "Base: " + Shown(heading.baseFile) + " (" + Runs(comparison.baseRuns) + ")\nNew:  " +
                      Shown(heading.newFile) + " (" + Runs(comparison.newRuns) + ")\n" + Repeats(heading) +
                      Tally(comparison) + " (" +
                      Settings(heading) + ")\n" + Method(comparison) + "\n";
    out += AlignedTable(table, RightAligned);
    return out;
}

std::string AsMarkdown(const Comparison& comparison, const CompareHeading& heading)
{
    // "No slowdown" says only that no row was found slower; unsure rows may remain, and the tally
    // right after it shows how many.
    std::string out = std::string(comparison.anySlower ? "**Slower**" : "**No slowdown**") + ": " +
                      Tally(comparison) + " (" + Settings(heading) + "; base " + Runs(comparison.baseRuns) + ", new " +
                      Runs(comparison.newRuns) + ").\n\n";
    std::vector<std::string> headings = Headings();
    for (const std::string& heading : ExtraHeadings(comparison))
        headings.push_back(heading);
    // The line under the headings is built in the same loop, so that each mark stands for the
    // column of the same index; "---:" aligns it to the right.
    std::string rule;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        out += "| " + headings[c] + " ";
        rule += RightAligned(c) ? "| ---: " : "| --- ";
    }
    out += "|\n" + rule + "|\n";
    for (const CompareRow& row : comparison.rows) {
        std::vector<std::string> cells = Cells(row);
        for (const std::string& cell : ExtraCells(comparison, row))
            cells.push_back(cell);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string cell = MarkdownCell(cells[c]);
            // The verdict is found by its index, 10, and not as the last cell, because extra
            // columns may follow it. The asterisks are added after MarkdownCell so that they do
            // not pass through it.
            out += "| " + (c == Headings().size() - 1 && row.verdict == Verdict::slower ? "**" + cell + "**" : cell) + " ";
        }
        out += "|\n";
    }
    std::string method = Method(comparison);
    // The lines become sentences of one paragraph: "a\nb\n" turns into "a. b. ", and the character
    // taken off afterwards is the last space. That holds only while the text ends in a line break.
    for (std::size_t at = method.find('\n'); at != std::string::npos; at = method.find('\n'))
        method.replace(at, 1, ". ");
    method.pop_back();
    std::string repeats = Repeats(heading);
    // The space after the last sentence is kept here, because the method follows it directly.
    for (std::size_t at = repeats.find('\n'); at != std::string::npos; at = repeats.find('\n'))
        repeats.replace(at, 1, ". ");
    out += "\nBase: `" + MarkdownCell(Shown(heading.baseFile)) + "`, new: `" + MarkdownCell(Shown(heading.newFile)) +
           "`. " + MarkdownCell(repeats + method) + "\n";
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

// A figure a test may lack: empty in the CSV.
std::string Optional(double value)
{
    // Tested by value and not by the judged flag, since which of these figures exist depends on
    // the test that was made.
    return std::isfinite(value) ? Number(value) : std::string();
}

std::string Figures(const std::vector<double>& seconds)
{
    std::string cell;
    // All runs share one cell, parted by spaces: 0.5 and 0.25 become "0.5 0.25". No run gives an
    // empty cell.
    for (double s : seconds)
        cell += (cell.empty() ? "" : " ") + Number(s);
    return cell;
}

std::string AsCsv(const Comparison& comparison)
{
    // Thirty names, matched to the cells below by position alone. A new column has to go into both
    // lists at the same place.
    std::string out = profiler::detail::CsvRecord(
        {"thread", "function", "location", "kind", "base_calls", "new_calls", "base_seconds", "new_seconds",
         "change_percent", "low_percent", "high_percent", "p", "adjusted_p", "verdict", "base_runs", "new_runs",
         "resolution", "figure", "base_run_seconds", "new_run_seconds", "test", "standard_error", "t", "degrees",
         "rank_u", "rank_deviation", "low_open", "high_open", "run_noise_seen", "rule"});
    for (const CompareRow& row : comparison.rows) {
        const std::string empty;
        // Change, low and high are fractions in the row and percentages here, 0.05 becoming 5, as
        // their names say. Only the three labels need CsvCell, being texts from the measured
        // program.
        out += profiler::detail::CsvRecord(
            {CsvCell(row.thread), CsvCell(row.function), CsvCell(row.location), Kind(row),
             HasBase(row) ? Count(row.baseCalls) : empty, HasNew(row) ? Count(row.newCalls) : empty,
             HasBase(row) ? Number(row.baseSeconds) : empty, HasNew(row) ? Number(row.newSeconds) : empty,
             row.judged ? Number(100 * row.change) : empty, row.judged ? Number(100 * row.low) : empty,
             row.judged ? Number(100 * row.high) : empty, row.judged ? Number(row.p) : empty,
             row.judged ? Number(row.adjustedP) : empty, profiler::detail::VerdictText(row.verdict),
             Count(row.baseRuns), Count(row.newRuns), Resolution(row), profiler::detail::FigureKindText(row.figure),
             Figures(row.baseRunSeconds), Figures(row.newRunSeconds), profiler::detail::RowTestText(row.test),
             Optional(row.standardError), Optional(row.t), Optional(row.degrees), Optional(row.rankU),
             Optional(row.rankDeviation), row.judged ? (row.lowOpen ? "true" : "false") : empty,
             row.judged ? (row.highOpen ? "true" : "false") : empty, row.runNoiseSeen ? "true" : "false",
             row.rule});
    }
    return out;
}

void AppendJsonRow(std::string& out, const CompareRow& row)
{
    profiler::detail::CJsonObject object(out);
    // A figure a row may lack: null.
    const auto count = [&object](const char* key, bool has, std::uint64_t value) {
        // The key is written either way, so every row has the same keys and a reader can tell
        // "does not apply" from a key it does not know.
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
    // The labels go to String as the row holds them, without Utf8(); StringUtf8 is for texts that
    // are UTF-8 already, such as files' names.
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
    if (row.atResolution)
        object.StringUtf8("resolution", Resolution(row));
    else
        object.Null("resolution");
    // What the verdict rests on: each run's figure, the test and its
    // figures, and the rule that decided it.
    object.String("figure", profiler::detail::FigureKindText(row.figure));
    // One loop for both sides: each pair holds a key and a pointer to that side's figures, so the
    // vectors are not copied.
    for (const auto& [key, seconds] : {std::pair<const char*, const std::vector<double>*>{"baseRunSeconds", &row.baseRunSeconds},
                                       {"newRunSeconds", &row.newRunSeconds}}) {
        // Key returns the string that the value has to be appended to, so the array must be
        // written before the next key is begun.
        std::string& array = object.Key(key);
        profiler::detail::AppendJsonArray(array, *seconds,
                                          [&array](double s) { profiler::detail::AppendJsonNumber(array, s); });
    }
    // Null for a row that was not judged, where the CSV writes the test's text for every row.
    if (row.judged)
        object.String("test", profiler::detail::RowTestText(row.test));
    else
        object.Null("test");
    object.Number("standardError", row.standardError);
    object.Number("t", row.t);
    object.Number("degrees", row.degrees);
    object.Number("rankU", row.rankU);
    object.Number("rankDeviation", row.rankDeviation);
    // An open end means something only where there is an interval, so these two are null, not
    // false, for a row that was not judged.
    if (row.judged) {
        object.Bool("lowOpen", row.lowOpen);
        object.Bool("highOpen", row.highOpen);
    } else {
        object.Null("lowOpen");
        object.Null("highOpen");
    }
    object.Bool("runNoiseSeen", row.runNoiseSeen);
    // Given in this form only; the CSV has no column for it.
    object.Bool("oneTickValue", row.oneTickValue);
    object.String("rule", row.rule);
}

void AppendJsonRepeats(profiler::detail::CJsonObject& object, const char* key,
                       const std::vector<RepeatedCapture>& repeated)
{
    // The key is written even when the list is empty, so a reader finds it in every comparison.
    profiler::detail::CJsonValues list(object.Key(key));
    for (const RepeatedCapture& capture : repeated) {
        // Lives for one turn of the loop, so each entry is ended before Next begins another.
        profiler::detail::CJsonObject entry(list.Next());
        entry.StringUtf8("file", capture.file);
        entry.StringUtf8("of", capture.of);
        entry.String("by", capture.sameBytes ? "bytes" : "run identity");
    }
}

// The rows a line each, for a diff of two comparisons.
std::string AsJson(const Comparison& comparison, const CompareHeading& heading)
{
    using profiler::detail::CJsonValues;
    std::string out;
    {
        // The braces around this object matter: they destroy rows and then object before out is
        // read for the return, so neither is still being written at that point.
        profiler::detail::CJsonObject object(out);
        object.StringUtf8("base", heading.baseFile);
        object.StringUtf8("new", heading.newFile);
        object.Number("thresholdPercent", heading.options.thresholdPercent);
        object.Number("confidence", heading.options.confidence);
        object.String("correction", "holm");
        object.Unsigned("judged", comparison.judged);
        object.Unsigned("baseRuns", comparison.baseRuns);
        object.Unsigned("newRuns", comparison.newRuns);
        object.Bool("anySlower", comparison.anySlower);
        AppendJsonRepeats(object, "repeatedBase", heading.repeatedBase);
        AppendJsonRepeats(object, "repeatedNew", heading.repeatedNew);
        // Made last and so destroyed first, which lets the list end before the object that holds
        // it; nothing may be added to object after this.
        CJsonValues rows(object.Key("rows"), CJsonValues::Layout::lines);
        for (const CompareRow& row : comparison.rows)
            AppendJsonRow(rows.Next(), row);
    }
    return out + "\n";
}

}  // namespace

std::string CompareText(const Comparison& comparison, const CompareHeading& heading, CompareFormat format)
{
    // There is no default case, so a compiler can warn when a new format is not handled. The CSV
    // gets no heading: the files' names, the settings and the repeats are not in it.
    switch (format) {
    case CompareFormat::text: return AsText(comparison, heading);
    case CompareFormat::markdown: return AsMarkdown(comparison, heading);
    case CompareFormat::csv: return AsCsv(comparison);
    case CompareFormat::json: return AsJson(comparison, heading);
    }
    // Reached only with a value that is none of the four formats.
    return {};
}

}  // namespace code_profiler
