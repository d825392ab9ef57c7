// The summary: one row for each record of every thread, the costliest
// first, as aligned text for people and as CSV for spreadsheets and scripts.

#include <charconv>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "profiler/clock/Counter.h"
#include "profiler/output/CsvField.h"
#include "profiler/output/DurationText.h"
#include "profiler/output/LogWriter.h"
#include "profiler/output/NumberText.h"
#include "profiler/Profiler.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/Utf8Text.h"

using profiler::detail::CLogWriter;
using profiler::detail::SummaryRow;
using profiler::detail::SummaryTable;

namespace {

constexpr const char* kSummaryName = "Code Profiler Summary.txt";
constexpr const char* kCsvName = "Code Profiler Summary.csv";

std::string Fixed(double value, int decimals)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("nan");
}

std::string TicksText(std::int64_t ticks)
{
    return std::string(profiler::detail::CNumberText::Ticks(ticks).view());
}

std::string CountText(std::uint64_t count)
{
    return std::string(profiler::detail::CNumberText::Count(count).view());
}

std::string SecondsText(double seconds)
{
    return std::string(profiler::detail::CNumberText::Seconds(seconds).view());
}

// Characters a UTF-8 text takes on a line: its bytes that begin one.
std::size_t Width(const std::string& utf8)
{
    std::size_t width = 0;
    for (char c : utf8)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

struct Column {
    const char* heading;
    bool alignRight;
};

constexpr Column kColumns[] = {
    {"Thread", false}, {"Function", false}, {"Location", false}, {"Kind", false}, {"Calls", true},
    {"Samples", true}, {"Total", true},     {"Share", true},     {"Mean", true},  {"Min", true},
    {"Median", true},  {"95th", true},      {"Max", true},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

std::vector<std::string> TextCells(const SummaryTable& table, const SummaryRow& row, const CProfiler& profiler)
{
    auto duration = [&profiler](double ticks) {
        return profiler::detail::DurationText(static_cast<double>(ticks) / static_cast<double>(profiler.Frequency()));
    };
    const std::string approximate = row.approximate ? "~" : "";
    return {
        profiler::detail::CodePageToUtf8(table.threads[row.thread].title),
        profiler::detail::CodePageToUtf8(row.function),
        profiler::detail::CodePageToUtf8(row.location),
        row.averaged ? "averaged" : "per-call",
        row.openCalls == 0 ? CountText(row.calls) : CountText(row.calls) + " +" + CountText(row.openCalls) + " open",
        CountText(row.samples),
        duration(static_cast<double>(row.totalTicks)),
        Fixed(row.share * 100.0, 2) + " %",
        duration(row.meanTicks),
        duration(static_cast<double>(row.minTicks)),
        row.hasPercentiles ? approximate + duration(static_cast<double>(row.medianTicks)) : "-",
        row.hasPercentiles ? approximate + duration(static_cast<double>(row.percentile95Ticks)) : "-",
        duration(static_cast<double>(row.maxTicks)),
    };
}

void WriteAligned(CLogWriter& file, const std::vector<std::vector<std::string>>& lines)
{
    std::size_t widths[kColumnCount] = {};
    for (const auto& cells : lines) {
        for (std::size_t column = 0; column < kColumnCount; ++column)
            widths[column] = std::max(widths[column], Width(cells[column]));
    }
    for (const auto& cells : lines) {
        std::string line;
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            const std::string padding(widths[column] - Width(cells[column]), ' ');
            if (column != 0)
                line += "  ";
            line += kColumns[column].alignRight ? padding + cells[column] : cells[column] + padding;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        file.Text(line);
        file.Text("\n");
    }
}

}  // namespace

void CProfiler::WriteSummaryFiles(const SummaryTable& table)
{
    std::unique_ptr<CLogWriter> text;
    std::unique_ptr<CLogWriter> csv;
    try {
        text = std::make_unique<CLogWriter>(kSummaryName);
        csv = std::make_unique<CLogWriter>(kCsvName, CLogWriter::LineEnds::asWritten);
    } catch (const std::bad_alloc&) {
        Tell("the summary could not be written: out of memory");
        return;
    }

    if (text->Good()) {
        text->Text(profiler::detail::CodePageToUtf8(buildInfo));
        text->Text("\nClock: ");
        text->Text(profiler::detail::CounterName());
        text->Text(", ");
        text->Ticks(Frequency());
        text->Text(" ticks per second\nRun: ");
        text->Text(profiler::detail::DurationText(TicksToSeconds(table.runTicks)));
        text->Text(" from Init to Shutdown\nThreads: ");
        text->Count(table.threads.size());
        text->Text(", records: ");
        text->Count(table.rows.size());
        text->Text("\n\n");

        std::vector<std::vector<std::string>> lines;
        lines.emplace_back();
        bool anyApproximate = false;
        bool anyOpen = false;
        for (const Column& column : kColumns)
            lines.back().push_back(column.heading);
        for (const SummaryRow& row : table.rows) {
            lines.push_back(TextCells(table, row, *this));
            anyApproximate = anyApproximate || row.approximate;
            anyOpen = anyOpen || row.openCalls > 0;
        }
        WriteAligned(*text, lines);
        if (anyApproximate)
            text->Text("\n~ from a histogram of the calls, within 0.1 %\n");
        if (anyOpen)
            text->Text("\n+N open: calls still open at Shutdown, left out of every figure\n");
    }
    CloseOutput(*text, std::string("the summary \"") + kSummaryName + "\"");

    if (csv->Good()) {
        csv->Text(profiler::detail::CsvRecord(
            {"thread", "thread id", "function", "location", "kind", "calls", "samples", "total ticks",
             "total seconds", "share", "mean ticks", "mean seconds", "min ticks", "min seconds", "median ticks",
             "median seconds", "95th ticks", "95th seconds", "max ticks", "max seconds", "percentiles"}));
        for (const SummaryRow& row : table.rows) {
            const double frequency = static_cast<double>(Frequency());
            const std::string thread = profiler::detail::CodePageToUtf8(table.threads[row.thread].title);
            const std::string id = std::to_string(table.threads[row.thread].id);
            const std::string function = profiler::detail::CodePageToUtf8(row.function);
            const std::string location = profiler::detail::CodePageToUtf8(row.location);
            const std::string calls = CountText(row.calls);
            const std::string samples = CountText(row.samples);
            const std::string total = TicksText(row.totalTicks);
            const std::string totalSeconds = SecondsText(TicksToSeconds(row.totalTicks));
            const std::string share = Fixed(row.share, 6);
            const std::string mean = Fixed(row.meanTicks, 3);
            const std::string meanSeconds = SecondsText(row.meanTicks / frequency);
            const std::string minimum = TicksText(row.minTicks);
            const std::string minimumSeconds = SecondsText(TicksToSeconds(row.minTicks));
            const std::string median = row.hasPercentiles ? TicksText(row.medianTicks) : "";
            const std::string medianSeconds = row.hasPercentiles ? SecondsText(TicksToSeconds(row.medianTicks)) : "";
            const std::string p95 = row.hasPercentiles ? TicksText(row.percentile95Ticks) : "";
            const std::string p95Seconds =
                row.hasPercentiles ? SecondsText(TicksToSeconds(row.percentile95Ticks)) : "";
            const std::string maximum = TicksText(row.maxTicks);
            const std::string maximumSeconds = SecondsText(TicksToSeconds(row.maxTicks));
            csv->Text(profiler::detail::CsvRecord(
                {thread, id, function, location, row.averaged ? "averaged" : "per-call", calls, samples, total,
                 totalSeconds, share, mean, meanSeconds, minimum, minimumSeconds, median, medianSeconds, p95,
                 p95Seconds, maximum, maximumSeconds,
                 !row.hasPercentiles ? "" : row.approximate ? "approximate" : "exact"}));
        }
    }
    CloseOutput(*csv, std::string("the summary \"") + kCsvName + "\"");
}
