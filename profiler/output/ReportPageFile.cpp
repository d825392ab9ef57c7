// The report page: the summary's figures with each per-call region's
// histogram and strip, as data in one self-contained HTML page.

#include <windows.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "profiler/clock/Counter.h"
#include "profiler/output/JsonString.h"
#include "profiler/output/LogWriter.h"
#include "profiler/Profiler.h"
#include "profiler/output/ReportPageParts.h"
#include "profiler/output/SummaryRows.h"

using profiler::detail::SummaryRow;
using profiler::detail::SummaryTable;

namespace {

constexpr const char* kReportName = "Code Profiler Report.html";

// Nine significant digits: a page for a thousand regions stays small.
void AppendNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    out.append(text, result.ptr);
}

void AppendUnsigned(std::string& out, std::uint64_t value)
{
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The items as a JSON array, each written by append.
template <typename Items, typename Append>
void AppendArray(std::string& out, const Items& items, Append append)
{
    out += '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += ',';
        first = false;
        append(item);
    }
    out += ']';
}

void AppendKey(std::string& out, const char* key)
{
    out += '"';
    out += key;
    out += "\":";
}

class CReportData {
public:
    CReportData(std::string& out, std::int64_t frequency) : out(out), frequency(static_cast<double>(frequency)) {}

    void Seconds(const char* key, double ticks)
    {
        AppendKey(out, key);
        AppendNumber(out, ticks / frequency);
        out += ',';
    }

    void Row(const SummaryRow& row)
    {
        out += "{\"thread\":";
        AppendUnsigned(out, row.thread);
        out += ",\"function\":";
        profiler::detail::AppendJsonString(out, row.function);
        out += ",\"location\":";
        profiler::detail::AppendJsonString(out, row.location);
        out += ",\"notes\":";
        profiler::detail::AppendJsonString(out, row.notes);
        out += row.averaged ? ",\"kind\":\"averaged\",\"calls\":" : ",\"kind\":\"per-call\",\"calls\":";
        AppendUnsigned(out, row.calls);
        out += ",\"samples\":";
        AppendUnsigned(out, row.samples);
        if (row.openCalls > 0) {
            out += ",\"openCalls\":";
            AppendUnsigned(out, row.openCalls);
        }
        out += ',';
        Seconds("totalSeconds", static_cast<double>(row.totalTicks));
        AppendKey(out, "share");
        AppendNumber(out, row.share);
        out += ',';
        Seconds("meanSeconds", row.meanTicks);
        Seconds("minSeconds", static_cast<double>(row.minTicks));
        if (row.hasPercentiles) {
            Seconds("medianSeconds", static_cast<double>(row.medianTicks));
            Seconds("p95Seconds", static_cast<double>(row.percentile95Ticks));
        } else {
            out += "\"medianSeconds\":null,\"p95Seconds\":null,";
        }
        Seconds("maxSeconds", static_cast<double>(row.maxTicks));
        Histogram(row);
        Strip(row);
        out += '}';
    }

private:
    void Histogram(const SummaryRow& row)
    {
        AppendKey(out, "histogram");
        if (row.averaged || row.histogram.empty()) {
            out += "null,";
            return;
        }
        out += "{\"edgesSeconds\":[";
        for (const auto& bin : row.histogram) {
            AppendNumber(out, bin.lowerSeconds);
            out += ',';
        }
        AppendNumber(out, row.histogram.back().upperSeconds);
        out += "],\"counts\":";
        AppendArray(out, row.histogram, [this](const auto& bin) { AppendUnsigned(out, bin.count); });
        out += "},";
    }

    void Strip(const SummaryRow& row)
    {
        AppendKey(out, "strip");
        if (row.averaged || !row.hasStrip) {
            out += "null";
            return;
        }
        out += "{\"startSeconds\":0,\"binSeconds\":";
        AppendNumber(out, row.stripBinTicks / frequency);
        out += ",\"counts\":";
        AppendArray(out, row.strip, [this](const auto& bin) { AppendUnsigned(out, bin.calls); });
        out += ",\"maxSeconds\":";
        AppendArray(out, row.strip, [this](const auto& bin) {
            if (bin.calls == 0)
                out += "null";
            else
                AppendNumber(out, static_cast<double>(bin.maxTicks) / frequency);
        });
        out += '}';
    }

    std::string& out;
    double frequency;
};

std::string LocalTimeNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    const int length = wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                                 now.wMinute, now.wSecond);
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

void CProfiler::WriteReportFile(const SummaryTable& table)
{
    std::unique_ptr<profiler::detail::CLogWriter> file;
    try {
        std::string data = "{\"build\":";
        profiler::detail::AppendJsonString(data, buildInfo);
        data += ",\"clock\":";
        profiler::detail::AppendJsonString(data, profiler::detail::CounterName());
        data += ",\"frequency\":";
        AppendUnsigned(data, static_cast<std::uint64_t>(Frequency()));
        data += ",\"date\":";
        profiler::detail::AppendJsonString(data, LocalTimeNow());
        data += ",\"runSeconds\":";
        AppendNumber(data, TicksToSeconds(table.runTicks));
        data += ",\"threads\":[";
        for (std::size_t i = 0; i < table.threads.size(); ++i) {
            data += i == 0 ? "{\"index\":" : ",{\"index\":";
            AppendUnsigned(data, i);
            data += ",\"id\":";
            AppendUnsigned(data, table.threads[i].id);
            data += ",\"name\":";
            profiler::detail::AppendJsonString(data, table.threads[i].title);
            data += '}';
        }
        data += "],\"records\":[";
        CReportData report(data, Frequency());
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            if (i != 0)
                data += ",\n";
            report.Row(table.rows[i]);
        }
        data += "]}";

        file = std::make_unique<profiler::detail::CLogWriter>(kReportName,
                                                              profiler::detail::CLogWriter::LineEnds::asWritten);
        file->Text(profiler::detail::kReportPageHead);
        file->Text(data);
        file->Text(profiler::detail::kReportPageTail);
    } catch (const std::bad_alloc&) {
        Tell(std::string("the report \"") + kReportName + "\" could not be written: out of memory");
        return;
    }
    CloseOutput(*file, std::string("the report \"") + kReportName + "\"");
}
