// The report page: the summary's figures with each per-call region's
// histogram and strip, as data in one self-contained HTML page.

#include "profiler/output/ReportPageFile.h"

#include <string_view>
#include <vector>

#include "profiler/output/DurationHistogram.h"
#include "profiler/output/JsonWriter.h"
#include "profiler/output/OutputFile.h"
#include "profiler/output/ReportPageFrames.h"
#include "profiler/output/ReportPageParts.h"
#include "profiler/output/SummaryColumns.h"
#include "profiler/output/TimeStrip.h"

namespace profiler::detail {

namespace {

// The data goes to the file's buffer in pieces of about this many bytes: a
// few rows' worth, held once.
constexpr std::size_t kPieceBytes = 16 * 1024;

// A row as its array of values, a value for each page field of each of the
// summary's columns. Times stay in ticks and the shares and the mean are
// written to the last bit, so that the page turns them into the summary's
// very texts.
void AppendRecord(std::string& out, const SummaryCellFacts& facts, const SummaryRow& row)
{
    CJsonValues values(out);
    for (std::size_t i = 0; i < kSummaryColumnCount; ++i) {
        if (kSummaryColumns[i].page != nullptr)
            kSummaryColumns[i].page(facts, row, values);
    }
}

// What every record's values share: their fields (the page's report-data.js
// reads them by this list), the histograms' bins a decade and the run's
// strip slices.
void AppendCompact(std::string& out, const RunFacts& facts)
{
    CJsonObject compact(out);
    {
        CJsonValues fields(compact.Key("recordFields"));
        for (std::size_t i = 0; i < kSummaryColumnCount; ++i) {
            for (const char* field : kSummaryColumns[i].pageFields) {
                if (field != nullptr)
                    fields.String(field);
            }
        }
    }
    compact.Unsigned("binsPerDecade", CDurationHistogram::kDefaultBinsPerDecade);
    const CTimeStrip strip(facts.initTicks, facts.endTicks);
    CJsonObject slices(compact.Key("strip"));
    slices.Unsigned("startSeconds", 0);
    slices.Number("binSeconds", strip.BinTicks() / static_cast<double>(facts.frequency));
    slices.Unsigned("binCount", strip.Bins().size());
}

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

// How the page's table reads each of those columns (report-columns.js).
void AppendColumnKinds(std::string& out)
{
    CJsonObject kinds(out);
    for (std::size_t i = 0; i < kSummaryColumnCount; ++i) {
        const SummaryColumn& column = kSummaryColumns[i];
        if (column.key != nullptr && column.heading != nullptr && column.pageKind != nullptr)
            kinds.String(column.key, column.pageKind);
    }
}

// Each record's place in the page's list, by its index in walk order.
std::vector<std::size_t> RowOfRecord(const SummaryTable& table)
{
    std::vector<std::size_t> rowOf;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const std::size_t record = table.rows[i].record;
        if (record >= rowOf.size())
            rowOf.resize(record + 1, 0);
        rowOf[record] = i;
    }
    return rowOf;
}

// Each thread's call tree, its nodes packed as (record, parent, calls,
// total ticks, self ticks, depth) and naming records by their place in the
// page's list.
template <typename Flush>
void AppendTrees(std::string& data, const std::vector<CallTree>& callTrees, const std::vector<std::size_t>& rowOf,
                 Flush flush)
{
    CJsonValues trees(data);
    for (const CallTree& tree : callTrees) {
        CJsonObject object(trees.Next());
        object.Unsigned("thread", tree.thread);
        object.Unsigned("cutAtDepth", tree.cutAtDepth);
        CJsonValues packed(object.Key("packed"));
        for (const CallTreeNode& node : tree.nodes) {
            packed.Unsigned(node.record < rowOf.size() ? rowOf[node.record] : 0);
            if (node.parent == CallTreeNode::kNoParent)
                packed.Signed(-1);
            else
                packed.Unsigned(node.parent);
            packed.Unsigned(node.calls);
            packed.Signed(node.totalTicks);
            packed.Signed(node.selfTicks);
            packed.Unsigned(node.depth);
            flush(data);
        }
    }
}

// The page's data in the compact form (report-data.js), handed to flush in
// pieces of a row or so, so that a run of many records never holds the
// whole text at once.
template <typename Flush>
void AppendReportPageData(const CRun& run, const SummaryTable& table, const std::vector<FrameBreakdown>& frames,
                          std::string& data, Flush flush)
{
    const RunFacts& facts = run.Facts();
    CJsonObject page(data);
    page.String("build", facts.buildInfo);
    page.String("clock", facts.clock);
    page.Unsigned("frequency", static_cast<std::uint64_t>(facts.frequency));
    page.String("date", facts.date);
    page.Number("runSeconds", static_cast<double>(table.runTicks) / static_cast<double>(facts.frequency));
    AppendColumns(page.Key("columns"));
    AppendColumnKinds(page.Key("columnKinds"));
    std::string& threads = page.Key("threads");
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
    AppendCompact(page.Key("compact"), facts);
    {
        const SummaryCellFacts cellFacts{table, static_cast<double>(facts.frequency)};
        CJsonValues records(page.Key("records"));
        for (const SummaryRow& row : table.rows) {
            AppendRecord(records.Next(), cellFacts, row);
            data += '\n';
            flush(data);
        }
    }
    const std::vector<std::size_t> rowOf = RowOfRecord(table);
    AppendTrees(page.Key("trees"), run.CallTrees(), rowOf, flush);
    // A run with no frame marked has no member for them: its page stays as it was.
    if (!run.FrameSets().empty())
        AppendPageFrames(page.Key("frames"), run, frames, rowOf, flush);
}

std::vector<FrameBreakdown> BreakDownEveryFrameSet(const CRun& run)
{
    std::vector<FrameBreakdown> frames;
    for (const FrameSet& set : run.FrameSets())
        frames.push_back(BreakDownFrames(run, set));
    return frames;
}

}  // namespace

std::string ReportPageData(const CRun& run, const SummaryTable& table)
{
    std::string data;
    AppendReportPageData(run, table, BreakDownEveryFrameSet(run), data, [](std::string&) {});
    return data;
}

void WriteReportFile(const CRun& run, const SummaryTable& table, CFailureTeller& teller, const char* path)
{
    std::vector<FrameBreakdown> frames;
    try {
        frames = BreakDownEveryFrameSet(run);
    } catch (const std::bad_alloc&) {
        TellFileFailure(teller, "the report", path, COutputFile::Failure::memory, 0);
        return;
    }
    WriteReportFile(run, table, frames, teller, path);
}

void WriteReportFile(const CRun& run, const SummaryTable& table, const std::vector<FrameBreakdown>& frames,
                     CFailureTeller& teller, const char* path)
{
    auto write = [&run, &table, &frames](COutputFile& file) {
        file.Text(kReportPageHead);
        std::string data;
        AppendReportPageData(run, table, frames, data, [&file](std::string& piece) {
            if (piece.size() < kPieceBytes)
                return;
            file.Text(piece);
            piece.clear();
        });
        file.Text(data);
        file.Text(kReportPageTail);
    };
    WriteOutputFile(path, "the report", COutputFile::LineEnds::asWritten, teller, write);
}

}  // namespace profiler::detail
