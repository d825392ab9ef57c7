/*
 * Turns one summary row into the text cells, CSV fields and page values of each column. The table
 * at the end ties a column's headings and field names to the functions that make its content, and
 * the helpers before it hold the formats those functions share. Ticks become times by division by
 * the frequency in SummaryCellFacts. An unknown figure still fills its place: a dash in the text,
 * empty fields in the CSV, null for the page. The text and CSV writers walk the entries in table
 * order, so moving an entry moves its output.
 */
#include "profiler/output/SummaryColumns.h"

#include <charconv>

#include "profiler/output/CsvField.h"
#include "profiler/output/DurationText.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/NumberText.h"
#include "profiler/output/ShareText.h"
#include "profiler/output/Utf8Text.h"

namespace profiler::detail {

namespace {

using Facts = SummaryCellFacts;
using Row = SummaryRow;
using Fields = std::vector<std::string>;
using Values = CJsonValues;

// std::to_chars ignores the locale, so the decimal sign is a point everywhere: Fixed(0.25, 6)
// gives "0.250000". It writes no terminating null, hence the string built from the range up to
// result.ptr. A value whose text needs more than 64 characters does not convert and comes out as
// "nan".
std::string Fixed(double value, int decimals)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("nan");
}

std::string Ticks(std::int64_t ticks)
{
    // The view is copied into a string of its own while the temporary still lives, which is until
    // the end of the full expression. Count and Seconds do the same.
    return std::string(CNumberText::Ticks(ticks).view());
}

std::string Count(std::uint64_t count)
{
    return std::string(CNumberText::Count(count).view());
}

std::string Seconds(const Facts& facts, double ticks)
{
    // Divides as double, so parts of a second are kept: 25,000,000 ticks at 10,000,000 per second
    // are 2.5 seconds.
    return std::string(CNumberText::Seconds(ticks / facts.frequency).view());
}

// Takes the ticks as double because the mean is fractional; callers with whole ticks cast theirs.
std::string Duration(const Facts& facts, double ticks)
{
    return DurationText(ticks / facts.frequency);
}

// "3 +1 open" where calls were still open: they are in no figure of the row.
std::string CallsText(const Row& row)
{
    // The CSV field holds row.calls alone and so stays a plain number, and the page gets openCalls
    // as a field of its own.
    return row.openCalls == 0 ? Count(row.calls) : Count(row.calls) + " +" + Count(row.openCalls) + " open";
}

std::string Kind(const Row& row)
{
    return row.averaged ? "averaged" : "per-call";
}

// A percentile, "~" before it where it comes from a histogram; "-" with none.
std::string PercentileText(const Facts& facts, const Row& row, std::int64_t ticks)
{
    // An averaged row's percentile ticks stay at the zero they were initialised with, which would
    // otherwise read as a real duration.
    if (!row.hasPercentiles)
        return "-";
    return (row.approximate ? "~" : "") + Duration(facts, static_cast<double>(ticks));
}

// Appends two fields, ticks first, to match paired csvHeadings such as "min ticks" and "min
// seconds". The ticks stay exact, while the seconds pass through a double.
void TicksAndSeconds(const Facts& facts, std::int64_t ticks, Fields& fields)
{
    fields.push_back(Ticks(ticks));
    fields.push_back(Seconds(facts, static_cast<double>(ticks)));
}

void PercentileFields(const Facts& facts, const Row& row, std::int64_t ticks, Fields& fields)
{
    if (row.hasPercentiles) {
        TicksAndSeconds(facts, ticks, fields);
    } else {
        // Two empty fields take the place of ticks and seconds. With fewer, the later fields of
        // the record would move left under the wrong headings.
        fields.emplace_back();
        fields.emplace_back();
    }
}

// Self time, or "-" where it is not known for the row's calls alone.
std::string SelfText(const Facts& facts, const Row& row)
{
    // AddAveraged stores 0 for self ticks it does not know, so without this test an unknown time
    // would look like a measured zero.
    return row.hasSelf ? Duration(facts, static_cast<double>(row.selfTicks)) : "-";
}

std::string SelfShareText(const Row& row)
{
    // CollectSummary computes selfShare for every row, also from the 0 of an unknown self time, so
    // the share alone cannot tell the two cases apart.
    return row.hasSelf ? ShareText(row.selfShare) : "-";
}

void SelfFields(const Facts& facts, const Row& row, Fields& fields)
{
    if (row.hasSelf) {
        TicksAndSeconds(facts, row.selfTicks, fields);
    } else {
        fields.emplace_back();
        fields.emplace_back();
    }
}

std::string ThreadTitle(const Facts& facts, const Row& row)
{
    // row.thread is an index used with no bounds check, so it must name an entry already in the
    // table's threads. The title is converted here, before SummaryLabelText or CsvLabel works on
    // it.
    return CodePageToUtf8(facts.table.threads[row.thread].title);
}

// A percentile in ticks; null with none.
void PercentileValue(const Row& row, std::int64_t ticks, Values& values)
{
    // One value is appended on either path, because the page's values match pageFields by
    // position.
    if (row.hasPercentiles)
        values.Signed(ticks);
    else
        values.Null();
}

// The histogram as its first bin and the counts from there on, and the strip
// as (slice, calls, longest ticks) of the slices with calls; null where the
// row has none.
void ChartValues(const Facts& facts, const Row& row, Values& values)
{
    // Adds exactly two values, "histogram" and then "strip". Each has its own flag, since a
    // per-call record whose spans carry no start ticks has a histogram but no strip.
    const RowCharts charts = facts.table.Charts(row);
    if (!charts.hasHistogram) {
        values.Null();
    } else {
        // The list goes through a writer made from values.Next(), so it takes one place among the
        // row's values. A first bin of 12 with counts 3, 0, 1 gives 12, 3, 0, 1: three calls in
        // bin 12, none in 13, one in 14.
        CJsonValues histogram(values.Next());
        histogram.Signed(charts.firstBin);
        for (const std::uint64_t count : charts.counts)
            histogram.Unsigned(count);
    }
    if (!charts.hasStrip) {
        values.Null();
    } else {
        CJsonValues strip(values.Next());
        // Three numbers a slice with no nesting, so a reader must step by three: slice 5 with 2
        // calls, the longest of 900 ticks, gives 5, 2, 900. The index is written because slices
        // without calls are left out.
        for (const StripSlice& slice : charts.strip) {
            strip.Unsigned(slice.slice);
            strip.Unsigned(slice.calls);
            strip.Signed(slice.maxTicks);
        }
    }
}

}  // namespace

// clang-format off
const SummaryColumn kSummaryColumns[] = {
    {"thread", "Thread", false, {"thread", "thread id"},
     [](const Facts& f, const Row& r) { return SummaryLabelText(ThreadTitle(f, r)); },
     [](const Facts& f, const Row& r, Fields& out) { out.push_back(CsvLabel(ThreadTitle(f, r))); out.push_back(std::to_string(f.table.threads[r.thread].id)); },
     "ordinal", {"thread", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Unsigned(r.thread); }},
    {"function", "Function", false, {"function", nullptr},
     [](const Facts& f, const Row& r) { return SummaryLabelText(CodePageToUtf8(f.table.Function(r))); },
     [](const Facts& f, const Row& r, Fields& out) { out.push_back(CsvLabel(CodePageToUtf8(f.table.Function(r)))); },
     "label", {"function", nullptr},
     [](const Facts& f, const Row& r, Values& v) { v.String(f.table.Function(r)); }},
    {"location", "Location", false, {"location", nullptr},
     [](const Facts& f, const Row& r) { return SummaryLabelText(CodePageToUtf8(f.table.Location(r))); },
     [](const Facts& f, const Row& r, Fields& out) { out.push_back(CsvLabel(CodePageToUtf8(f.table.Location(r)))); },
     "label", {"location", nullptr},
     [](const Facts& f, const Row& r, Values& v) { v.String(f.table.Location(r)); }},
    {nullptr, nullptr, false, {nullptr, nullptr}, nullptr, nullptr, nullptr, {"notes", nullptr},
     [](const Facts& f, const Row& r, Values& v) { v.String(f.table.Notes(r)); }},
    {"kind", "Kind", false, {"kind", nullptr},
     [](const Facts&, const Row& r) { return Kind(r); },
     [](const Facts&, const Row& r, Fields& out) { out.push_back(Kind(r)); },
     "text", {"kind", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.String(Kind(r)); }},
    {"calls", "Calls", true, {"calls", nullptr},
     [](const Facts&, const Row& r) { return CallsText(r); },
     [](const Facts&, const Row& r, Fields& out) { out.push_back(Count(r.calls)); },
     "count", {"calls", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Unsigned(r.calls); }},
    {"samples", "Samples", true, {"samples", nullptr},
     [](const Facts&, const Row& r) { return Count(r.samples); },
     [](const Facts&, const Row& r, Fields& out) { out.push_back(Count(r.samples)); },
     "count", {"samples", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Unsigned(r.samples); }},
    {nullptr, nullptr, false, {nullptr, nullptr}, nullptr, nullptr, nullptr, {"openCalls", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Unsigned(r.openCalls); }},
    {"totalSeconds", "Total", true, {"total ticks", "total seconds"},
     [](const Facts& f, const Row& r) { return Duration(f, static_cast<double>(r.totalTicks)); },
     [](const Facts& f, const Row& r, Fields& out) { TicksAndSeconds(f, r.totalTicks, out); },
     "time", {"totalTicks", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Signed(r.totalTicks); }},
    {"share", "Share", true, {"share", nullptr},
     [](const Facts&, const Row& r) { return ShareText(r.share); },
     [](const Facts&, const Row& r, Fields& out) { out.push_back(Fixed(r.share, 6)); },
     "share", {"share", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Exact(r.share); }},
    {"selfSeconds", "Self", true, {"self ticks", "self seconds"},
     [](const Facts& f, const Row& r) { return SelfText(f, r); },
     [](const Facts& f, const Row& r, Fields& out) { SelfFields(f, r, out); },
     "time", {"selfTicks", nullptr},
     [](const Facts&, const Row& r, Values& v) { if (r.hasSelf) v.Signed(r.selfTicks); else v.Null(); }},
    {"selfShare", "Self share", true, {"self share", nullptr},
     [](const Facts&, const Row& r) { return SelfShareText(r); },
     [](const Facts&, const Row& r, Fields& out) { out.push_back(r.hasSelf ? Fixed(r.selfShare, 6) : std::string()); },
     "share", {"selfShare", nullptr},
     [](const Facts&, const Row& r, Values& v) { if (r.hasSelf) v.Exact(r.selfShare); else v.Null(); }},
    {"meanSeconds", "Mean", true, {"mean ticks", "mean seconds"},
     [](const Facts& f, const Row& r) { return Duration(f, r.meanTicks); },
     [](const Facts& f, const Row& r, Fields& out) { out.push_back(Fixed(r.meanTicks, 3)); out.push_back(Seconds(f, r.meanTicks)); },
     "time", {"meanTicks", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Exact(r.meanTicks); }},
    {"minSeconds", "Min", true, {"min ticks", "min seconds"},
     [](const Facts& f, const Row& r) { return Duration(f, static_cast<double>(r.minTicks)); },
     [](const Facts& f, const Row& r, Fields& out) { TicksAndSeconds(f, r.minTicks, out); },
     "time", {"minTicks", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Signed(r.minTicks); }},
    {"medianSeconds", "Median", true, {"median ticks", "median seconds"},
     [](const Facts& f, const Row& r) { return PercentileText(f, r, r.medianTicks); },
     [](const Facts& f, const Row& r, Fields& out) { PercentileFields(f, r, r.medianTicks, out); },
     "time", {"medianTicks", nullptr},
     [](const Facts&, const Row& r, Values& v) { PercentileValue(r, r.medianTicks, v); }},
    {"p95Seconds", "95th", true, {"95th ticks", "95th seconds"},
     [](const Facts& f, const Row& r) { return PercentileText(f, r, r.percentile95Ticks); },
     [](const Facts& f, const Row& r, Fields& out) { PercentileFields(f, r, r.percentile95Ticks, out); },
     "time", {"p95Ticks", nullptr},
     [](const Facts&, const Row& r, Values& v) { PercentileValue(r, r.percentile95Ticks, v); }},
    {"maxSeconds", "Max", true, {"max ticks", "max seconds"},
     [](const Facts& f, const Row& r) { return Duration(f, static_cast<double>(r.maxTicks)); },
     [](const Facts& f, const Row& r, Fields& out) { TicksAndSeconds(f, r.maxTicks, out); },
     "time", {"maxTicks", nullptr},
     [](const Facts&, const Row& r, Values& v) { v.Signed(r.maxTicks); }},
    {nullptr, nullptr, false, {"percentiles", nullptr},
     nullptr,
     [](const Facts&, const Row& r, Fields& out) { out.push_back(!r.hasPercentiles ? "" : r.approximate ? "approximate" : "exact"); },
     nullptr, {nullptr, nullptr}, nullptr},
    {nullptr, nullptr, false, {nullptr, nullptr}, nullptr, nullptr, nullptr, {"histogram", "strip"},
     ChartValues},
};
// clang-format on

const std::size_t kSummaryColumnCount = sizeof kSummaryColumns / sizeof kSummaryColumns[0];

}  // namespace profiler::detail
