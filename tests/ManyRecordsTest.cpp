// The writers at many records: a row and the page keep only the strip bins
// that hold calls, and the report page written in pieces is the page made
// whole.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "profiler/output/OutputNames.h"
#include "profiler/output/FailureTeller.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/ReportPageParts.h"
#include "profiler/output/SummaryRows.h"
#include "support/InFolderOfItsOwn.h"
#include "support/MemoryRun.h"
#include "support/PageData.h"
#include "support/ToldFailures.h"

namespace {

// records per-call records of two calls each, over a run of 2,000 ticks.
memory_run::CMemoryRun RunOfManyRecords(int records)
{
    std::vector<memory_run::Record> made;
    for (int i = 0; i < records; ++i) {
        memory_run::Record record;
        record.facts.function = "Region" + std::to_string(i);
        record.facts.location = "Scale()";
        record.facts.callCount = 2;
        record.facts.slots = 2;
        record.calls = {{0, 1 + i % 7, 15}, {1, 2, 1500}};
        made.push_back(record);
    }
    return memory_run::OneThreadRun("Build Info: Many", 2000, made);
}

}  // namespace

// Each test in a folder of its own, as the report is written beside the
// program and the 32-bit and the 64-bit tests run side by side.
class ManyRecords : public CInFolderOfItsOwn {};

// The page holds them too, each as its slice, its calls and its longest
// call in ticks, with the run's slices given once for every record.
TEST_F(ManyRecords, ARowAndThePageKeepOnlyTheStripBinsThatHoldCalls)
{
    const memory_run::CMemoryRun run = RunOfManyRecords(3);
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.stripSlices, 200u);
    for (const profiler::detail::SummaryRow& row : table.rows) {
        const profiler::detail::RowCharts charts = table.Charts(row);
        ASSERT_EQ(charts.strip.size(), 2u);   // bins 1 and 150 of 200, 10 ticks each
        EXPECT_EQ(charts.strip[0].slice, 1u);
        EXPECT_EQ(charts.strip[1].slice, 150u);
    }
    const nlohmann::json page = nlohmann::json::parse(profiler::detail::ReportPageData(run, table));
    EXPECT_EQ(page.at("compact").at("strip"), nlohmann::json({{"startSeconds", 0}, {"binSeconds", 0.01}, {"binCount", 200}}));
    const nlohmann::json records = page_data::Records(page);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int longest = 1 + static_cast<int>(table.rows[i].record % 7);
        EXPECT_EQ(records[i].at("strip"), nlohmann::json({1, 1, longest, 150, 1, 2})) << i;
    }
}

TEST_F(ManyRecords, TheReportWrittenInPiecesIsThePageMadeWhole)
{
    const memory_run::CMemoryRun run = RunOfManyRecords(3000);   // a page of several pieces
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    CToldFailures teller;
    profiler::detail::WriteReportFile(run, table, teller, profiler::detail::kReportFileName);
    const std::string written = Bytes("Code Profiler Report.html");

    EXPECT_TRUE(teller.told.empty());
    const std::string whole = std::string(profiler::detail::kReportPageHead) +
                              profiler::detail::ReportPageData(run, table) + profiler::detail::kReportPageTail;
    EXPECT_GT(whole.size(), 3u * 65536);   // many pieces
    EXPECT_TRUE(written == whole) << written.size() << " bytes written, " << whole.size() << " made whole";
}
