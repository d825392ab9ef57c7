// The report page: the summary's figures with each per-call region's
// histogram and strip, as data in one self-contained HTML page.

#include "profiler/output/ReportPageFile.h"

#include <memory>
#include <new>
#include <vector>

#include "profiler/output/JsonWriter.h"
#include "profiler/output/OutputFile.h"
#include "profiler/output/OutputNames.h"
#include "profiler/output/ReportPageParts.h"
#include "profiler/output/SummaryColumns.h"

namespace profiler::detail {

namespace {

constexpr const char* kReportName = kReportFileName;

class CReportData {
public:
    CReportData(std::string& out, std::int64_t frequency) : out(out), frequency(static_cast<double>(frequency)) {}

    void Row(const SummaryRow& row)
    {
        CJsonObject object(out);
        object.Unsigned("thread", row.thread);
        object.String("function", row.function);
        object.String("location", row.location);
        object.String("notes", row.notes);
        object.String("kind", row.averaged ? "averaged" : "per-call");
        object.Unsigned("calls", row.calls);
        object.Unsigned("samples", row.samples);
        if (row.openCalls > 0)
            object.Unsigned("openCalls", row.openCalls);
        object.Number("totalSeconds", static_cast<double>(row.totalTicks) / frequency);
        object.Number("share", row.share);
        object.Number("selfSeconds", static_cast<double>(row.selfTicks) / frequency);
        object.Number("selfShare", row.selfShare);
        object.Number("meanSeconds", row.meanTicks / frequency);
        object.Number("minSeconds", static_cast<double>(row.minTicks) / frequency);
        if (row.hasPercentiles) {
            object.Number("medianSeconds", static_cast<double>(row.medianTicks) / frequency);
            object.Number("p95Seconds", static_cast<double>(row.percentile95Ticks) / frequency);
        } else {
            object.Key("medianSeconds") += "null";
            object.Key("p95Seconds") += "null";
        }
        object.Number("maxSeconds", static_cast<double>(row.maxTicks) / frequency);
        Histogram(object.Key("histogram"), row);
        Strip(object.Key("strip"), row);
    }

private:
    void Histogram(std::string& at, const SummaryRow& row)
    {
        if (row.averaged || row.histogram.empty()) {
            at += "null";
            return;
        }
        CJsonObject histogram(at);
        std::string& edges = histogram.Key("edgesSeconds");
        edges += '[';
        for (const auto& bin : row.histogram) {
            AppendJsonNumber(edges, bin.lowerSeconds);
            edges += ',';
        }
        AppendJsonNumber(edges, row.histogram.back().upperSeconds);
        edges += ']';
        AppendJsonArray(histogram.Key("counts"), row.histogram,
                        [this](const auto& bin) { AppendJsonUnsigned(out, bin.count); });
    }

    void Strip(std::string& at, const SummaryRow& row)
    {
        if (row.averaged || !row.hasStrip) {
            at += "null";
            return;
        }
        CJsonObject strip(at);
        strip.Unsigned("startSeconds", 0);
        strip.Number("binSeconds", row.stripBinTicks / frequency);
        // Every bin, the empty ones between those the row keeps.
        std::string& counts = strip.Key("counts");
        counts += '[';
        for (std::size_t bin = 0, kept = 0; bin < row.stripBinCount; ++bin) {
            if (bin != 0)
                counts += ',';
            const bool held = kept < row.strip.size() && row.strip[kept].first == bin;
            AppendJsonUnsigned(counts, held ? row.strip[kept++].second.calls : 0);
        }
        counts += ']';
        std::string& maxima = strip.Key("maxSeconds");
        maxima += '[';
        for (std::size_t bin = 0, kept = 0; bin < row.stripBinCount; ++bin) {
            if (bin != 0)
                maxima += ',';
            if (kept < row.strip.size() && row.strip[kept].first == bin)
                AppendJsonNumber(maxima, static_cast<double>(row.strip[kept++].second.maxTicks) / frequency);
            else
                maxima += "null";
        }
        maxima += ']';
    }

    std::string& out;
    double frequency;
};

// The summary's columns that the page's table shows, in the summary's order.
void AppendColumns(std::string& out)
{
    out += '[';
    bool first = true;
    for (std::size_t i = 0; i < kSummaryColumnCount; ++i) {
        const SummaryColumn& column = kSummaryColumns[i];
        if (column.key == nullptr || column.heading == nullptr)
            continue;
        if (!first)
            out += ',';
        first = false;
        CJsonObject object(out);
        object.String("key", column.key);
        object.String("heading", column.heading);
        object.String("align", column.alignRight ? "right" : "left");
    }
    out += ']';
}

// Each thread's call tree, its nodes naming records by their place in the
// page's list.
void AppendTrees(std::string& out, const SummaryTable& table, double frequency)
{
    std::vector<std::size_t> rowOf;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const std::size_t record = table.rows[i].record;
        if (record >= rowOf.size())
            rowOf.resize(record + 1, 0);
        rowOf[record] = i;
    }
    AppendJsonArray(out, table.trees, [&](const CallTree& tree) {
        CJsonObject object(out);
        object.Unsigned("thread", tree.thread);
        object.Unsigned("cutAtDepth", tree.cutAtDepth);
        AppendJsonArray(object.Key("nodes"), tree.nodes, [&](const CallTreeNode& node) {
            CJsonObject entry(out);
            entry.Unsigned("record", node.record < rowOf.size() ? rowOf[node.record] : 0);
            if (node.parent == CallTreeNode::kNoParent)
                entry.Key("parent") += "-1";
            else
                entry.Unsigned("parent", node.parent);
            entry.Unsigned("calls", node.calls);
            entry.Number("totalSeconds", static_cast<double>(node.totalTicks) / frequency);
            entry.Number("selfSeconds", static_cast<double>(node.selfTicks) / frequency);
            entry.Unsigned("depth", node.depth);
        });
    });
}

}  // namespace

namespace {

// The page's data, handed to flush in pieces of a row or so, so that a run of
// many records never holds the whole text at once.
template <typename Flush>
void AppendReportPageData(const RunFacts& facts, const SummaryTable& table, std::string& data, Flush flush)
{
    {
        CJsonObject run(data);
        run.String("build", facts.buildInfo);
        run.String("clock", facts.clock);
        run.Unsigned("frequency", static_cast<std::uint64_t>(facts.frequency));
        run.String("date", facts.date);
        run.Number("runSeconds", static_cast<double>(table.runTicks) / static_cast<double>(facts.frequency));
        AppendColumns(run.Key("columns"));
        std::string& threads = run.Key("threads");
        threads += '[';
        for (std::size_t i = 0; i < table.threads.size(); ++i) {
            if (i != 0)
                threads += ',';
            CJsonObject thread(threads);
            thread.Unsigned("index", i);
            thread.Unsigned("id", table.threads[i].id);
            thread.String("name", table.threads[i].title);
        }
        threads += ']';
        std::string& records = run.Key("records");
        records += '[';
        CReportData report(records, facts.frequency);
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            if (i != 0)
                records += ",\n";
            report.Row(table.rows[i]);
            flush(data);
        }
        records += ']';
        AppendTrees(run.Key("trees"), table, static_cast<double>(facts.frequency));
    }
}

}  // namespace

std::string ReportPageData(const RunFacts& facts, const SummaryTable& table)
{
    std::string data;
    AppendReportPageData(facts, table, data, [](std::string&) {});
    return data;
}

void WriteReportFile(const RunFacts& facts, const SummaryTable& table, CFailureTeller& teller, const char* path)
{
    const char* name = path != nullptr ? path : kReportName;
    const std::string subject = std::string("the report \"") + name + "\"";
    std::unique_ptr<COutputFile> file;
    try {
        file = std::make_unique<COutputFile>(name, COutputFile::LineEnds::asWritten);
        file->Text(kReportPageHead);
        std::string data;
        AppendReportPageData(facts, table, data, [&file](std::string& piece) {
            if (piece.size() < 65536)
                return;
            file->Text(piece);
            piece.clear();
        });
        file->Text(data);
        file->Text(kReportPageTail);
    } catch (const std::bad_alloc&) {
        TellOutOfMemory(teller, subject);
        return;
    }
    CloseAndTell(*file, subject, teller);
}

}  // namespace profiler::detail
