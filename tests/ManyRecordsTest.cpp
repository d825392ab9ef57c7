// The writers at many records: a row keeps only the strip bins that hold
// calls, and the report page written in pieces is the page made whole.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/ReportPageParts.h"
#include "profiler/output/SummaryRows.h"
#include "support/MemoryRun.h"

namespace {

class CToldFailures final : public profiler::detail::CFailureTeller {
public:
    void Tell(const std::string& failure) override { told.push_back(failure); }
    std::vector<std::string> told;
};

// records per-call records of two calls each, over a run of 2,000 ticks.
memory_run::CMemoryRun ManyRecords(int records)
{
    profiler::detail::RunFacts facts;
    facts.buildInfo = "Build Info: Many";
    facts.clock = "scripted counter";
    facts.frequency = 1000;
    facts.initTicks = 0;
    facts.endTicks = 2000;
    std::vector<profiler::detail::ThreadFacts> threads(1);
    threads[0].id = 11;
    threads[0].title = "11";
    threads[0].initThread = true;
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
    return memory_run::CMemoryRun(facts, threads, made);
}

}  // namespace

TEST(ManyRecords, ARowKeepsTheStripBinsThatHoldCallsAndThePageShowsEveryBin)
{
    const memory_run::CMemoryRun run = ManyRecords(3);
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    ASSERT_EQ(table.rows.size(), 3u);
    for (const profiler::detail::SummaryRow& row : table.rows) {
        EXPECT_EQ(row.stripBinCount, 200u);
        ASSERT_EQ(row.strip.size(), 2u);   // bins 1 and 150 of 200, 10 ticks each
        EXPECT_EQ(row.strip[0].first, 1u);
        EXPECT_EQ(row.strip[1].first, 150u);
    }
    const nlohmann::json page = nlohmann::json::parse(profiler::detail::ReportPageData(run.Facts(), table));
    const nlohmann::json& strip = page.at("records").at(0).at("strip");
    ASSERT_EQ(strip.at("counts").size(), 200u);
    ASSERT_EQ(strip.at("maxSeconds").size(), 200u);
    for (std::size_t bin = 0; bin < 200; ++bin) {
        const bool held = bin == 1 || bin == 150;
        EXPECT_EQ(strip.at("counts").at(bin), held ? 1 : 0) << bin;
        EXPECT_EQ(strip.at("maxSeconds").at(bin).is_null(), !held) << bin;
    }
    EXPECT_EQ(strip.at("maxSeconds").at(150), 0.002);
}

TEST(ManyRecords, TheReportWrittenInPiecesIsThePageMadeWhole)
{
    const auto folder = std::filesystem::temp_directory_path() / "many-records-report";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    const memory_run::CMemoryRun run = ManyRecords(3000);   // a page of several pieces
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    CToldFailures teller;
    profiler::detail::WriteReportFile(run.Facts(), table, teller);
    std::ifstream file("Code Profiler Report.html", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);

    EXPECT_TRUE(teller.told.empty());
    const std::string whole = std::string(profiler::detail::kReportPageHead) +
                              profiler::detail::ReportPageData(run.Facts(), table) + profiler::detail::kReportPageTail;
    EXPECT_GT(whole.size(), 3u * 65536);
    EXPECT_TRUE(written == whole) << written.size() << " bytes written, " << whole.size() << " made whole";
}
