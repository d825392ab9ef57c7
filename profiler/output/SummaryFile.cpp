// The summary: one row for each record of every thread, the costliest
// first, as aligned text for people and as CSV for spreadsheets and scripts.

#include "profiler/output/SummaryFile.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "profiler/output/CsvField.h"
#include "profiler/output/DurationText.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/OutputFile.h"
#include "profiler/output/SummaryColumns.h"
#include "profiler/output/Utf8Text.h"

namespace profiler::detail {

namespace {

// Characters a UTF-8 text takes on a line: its bytes that begin one.
std::size_t Width(const std::string& utf8)
{
    // Continuation bytes of UTF-8 have the form 10xxxxxx and are not counted: a letter of two
    // bytes adds 1, so the padding lines up by characters and not by bytes.
    std::size_t width = 0;
    for (char c : utf8)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

// The columns the text shows, in order.
std::vector<const SummaryColumn*> TextColumns()
{
    std::vector<const SummaryColumn*> columns;
    for (std::size_t i = 0; i < kSummaryColumnCount; ++i) {
        if (kSummaryColumns[i].heading != nullptr)
            columns.push_back(&kSummaryColumns[i]);
    }
    return columns;
}

// One line of cells, padded to the columns' widths.
void WriteLine(COutputFile& file, const std::vector<const SummaryColumn*>& columns,
               const std::vector<std::size_t>& widths, const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        // The subtraction is unsigned, so a width must be no less than its cell's, or it wraps to
        // a huge padding. WriteText ensures this by measuring the headings and every row's cells
        // before it writes the first line. With a width of 8 and a cell of 5 characters the
        // padding is 3 spaces.
        const std::string padding(widths[column] - Width(cells[column]), ' ');
        if (column != 0)
            line += "  ";
        line += columns[column]->alignRight ? padding + cells[column] : cells[column] + padding;
    }
    // A last column aligned left would otherwise leave its padding at the end of the line.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    file.Text(line);
    file.Text("\n");
}

// The cells of one row, as the text shows them.
void RowCells(const std::vector<const SummaryColumn*>& columns, const SummaryCellFacts& facts, const SummaryRow& row,
              std::vector<std::string>& cells)
{
    // The caller hands in the same vector for each row, so the cells of the row before must go
    // first.
    cells.clear();
    for (const SummaryColumn* column : columns)
        cells.push_back(column->text(facts, row));
}

// Writes up to two blocks from one list, regions first and then frame sets, each under its own
// heading and in the list's order. The list is gone through once for each kind, so the two may be
// mixed in it. The caller leaves out the call when the list is empty.
void WriteTraceLeftOut(COutputFile& text, const RunFacts& facts, const std::vector<TraceLeftOut>& traceLeftOut)
{
    // Counted ahead so that a heading is written only where at least one line follows it.
    const auto regions = std::count_if(traceLeftOut.begin(), traceLeftOut.end(),
                                       [](const TraceLeftOut& cut) { return !cut.frameSet; });
    if (regions > 0) {
        text.Text("\nThe trace keeps to ");
        text.Count(facts.traceBudget);
        text.Text(" bytes: of these regions it holds the longest calls and leaves out the others\n");
    }
    for (const TraceLeftOut& record : traceLeftOut) {
        if (record.frameSet)
            continue;
        text.Text("  ");
        text.Text(CodePageToUtf8(record.function));
        text.Text("  ");
        text.Text(CodePageToUtf8(record.location));
        text.Text("  ");
        text.Text(CodePageToUtf8(record.thread));
        text.Text(": ");
        text.Count(record.leftOut);
        text.Text(" of ");
        text.Count(record.calls);
        text.Text(" calls left out\n");
    }
    // With regions alone in the list there is no second block: 3 regions of 3 entries return here,
    // 2 of 3 go on to the one frame set.
    if (regions == static_cast<std::ptrdiff_t>(traceLeftOut.size()))
        return;
    text.Text("\nThe trace keeps to ");
    text.Count(facts.traceBudget);
    text.Text(" bytes: of these frame sets it holds the longest frames and leaves out the others\n");
    for (const TraceLeftOut& set : traceLeftOut) {
        if (!set.frameSet)
            continue;
        text.Text("  ");
        text.Text(SummaryLabelText(CodePageToUtf8(set.function)));
        text.Text(": ");
        text.Count(set.leftOut);
        text.Text(" of ");
        text.Count(set.calls);
        text.Text(" frames left out\n");
    }
}

// Writes the facts of the run, the frames block, the table and then the notes that apply. The
// notes come last because what they need, whether a row is approximate and how many calls are
// open, is gathered in the pass that measures the columns.
void WriteText(COutputFile& text, const RunFacts& facts, const SummaryTable& table, const std::string& framesBlock,
               const std::vector<TraceLeftOut>& traceLeftOut)
{
    // The frequency becomes a double once, here, so that dividing ticks by it keeps the fraction:
    // 5,000,000 ticks at 10,000,000 per second are 0.5 seconds.
    const SummaryCellFacts cellFacts{table, static_cast<double>(facts.frequency)};
    text.Text(CodePageToUtf8(facts.buildInfo));
    text.Text("\nClock: ");
    text.Text(facts.clock);
    text.Text(", ");
    text.Ticks(facts.frequency);
    text.Text(" ticks per second\nRun: ");
    text.Text(DurationText(static_cast<double>(table.runTicks) / cellFacts.frequency));
    text.Text(" from Init to Shutdown\nThreads: ");
    text.Count(table.threads.size());
    text.Text(", records: ");
    text.Count(table.rows.size());
    text.Text("\n\n");
    text.Text(framesBlock);

    // Two passes over the rows, the cells made again in the second, so that
    // a table of many rows is never held as text.
    const std::vector<const SummaryColumn*> columns = TextColumns();
    std::vector<std::string> headings;
    std::vector<std::size_t> widths;
    // The widths start from the headings, so a column is never narrower than its heading, even in
    // a table with no rows.
    for (const SummaryColumn* column : columns) {
        headings.push_back(column->heading);
        widths.push_back(Width(headings.back()));
    }
    std::vector<std::string> cells;
    bool anyApproximate = false;
    std::uint64_t open = 0;
    for (const SummaryRow& row : table.rows) {
        // The cells must come out the same here and in the second pass, since the widths found
        // here are what WriteLine pads to.
        RowCells(columns, cellFacts, row, cells);
        for (std::size_t column = 0; column < columns.size(); ++column)
            widths[column] = std::max(widths[column], Width(cells[column]));
        anyApproximate = anyApproximate || row.approximate;
        // The test comes before the addition because an unsigned sum would wrap round to a small
        // number; here it stays at the largest value once it gets there.
        open = open > UINT64_MAX - row.openCalls ? UINT64_MAX : open + row.openCalls;   // a capture may hold any count
    }
    // The headings have to wait until the first pass is over, as any row may still widen a column.
    WriteLine(text, columns, widths, headings);
    for (const SummaryRow& row : table.rows) {
        RowCells(columns, cellFacts, row, cells);
        WriteLine(text, columns, widths, cells);
    }
    if (anyApproximate)
        text.Text("\n~ from a histogram of the calls, within 0.1 %\n");
    // The run's end is one moment (RunSnapshot.h): a call that ran on past
    // it counts as open, in every output alike.
    if (open > 0) {
        text.Text("\n+N open: ");
        text.Count(open);
        text.Text(open == 1 ? " call" : " calls");
        text.Text(" still running at the run's end (open, or ending after it), left out of every figure\n");
    }
    if (!traceLeftOut.empty())
        WriteTraceLeftOut(text, facts, traceLeftOut);
}

// The heading line and each row's line go over the same columns in the same order. A column's csv
// function must therefore append as many fields as the column has headings that are not null: one
// too few or too many would put all later fields of the line under the wrong headings.
void WriteCsv(COutputFile& csv, const RunFacts& facts, const SummaryTable& table)
{
    const SummaryCellFacts cellFacts{table, static_cast<double>(facts.frequency)};
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < kSummaryColumnCount; ++i) {
        // A column may give two fields, one or none, and a null entry adds no heading.
        for (const char* heading : kSummaryColumns[i].csvHeadings) {
            if (heading != nullptr)
                fields.push_back(heading);
        }
    }
    csv.Text(CsvRecord(fields));
    for (const SummaryRow& row : table.rows) {
        fields.clear();
        for (std::size_t i = 0; i < kSummaryColumnCount; ++i) {
            if (kSummaryColumns[i].csv != nullptr)
                kSummaryColumns[i].csv(cellFacts, row, fields);
        }
        // No line end is added here, so the one that ends a record has to come from CsvRecord.
        csv.Text(CsvRecord(fields));
    }
}

}  // namespace

// Both files are made from the same table, but the frames block and the calls left out of the
// trace go to the text alone; the CSV holds nothing besides its headings and rows, so that a
// script can read it as one table.
void WriteSummaryFiles(const RunFacts& facts, const SummaryTable& table, CFailureTeller& teller,
                       const char* textPath, const char* csvPath, const std::string& framesBlock,
                       const std::vector<TraceLeftOut>& traceLeftOut)
{
    // One file after the other, each whole or not at all.
    auto text = [&](COutputFile& file) { WriteText(file, facts, table, framesBlock, traceLeftOut); };
    WriteOutputFile(textPath, "the summary", COutputFile::LineEnds::text, teller, text);
    auto csv = [&](COutputFile& file) { WriteCsv(file, facts, table); };
    WriteOutputFile(csvPath, "the summary", COutputFile::LineEnds::asWritten, teller, csv);
}

}  // namespace profiler::detail
