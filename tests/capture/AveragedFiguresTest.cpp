// One rule for an averaged record's figures in every output but the log: the
// summary, the trace and compare show the window's closed calls, the call
// that filled the window too, with the same mean, min and max.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "SyntheticRuns.h"
#include "profiler/compare/RunComparison.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TraceFile.h"
#include "support/TargetTempPath.h"
#include "support/ToldFailures.h"

namespace {

// Two samples of 10 ticks added, then the call that filled the window of 3,
// of 40 ticks: the window's mean is 20 ticks, 2 us at 10 MHz; the samples'
// average alone, which the log shows, is 10.
synthetic::CCapturedRun AWindowFilledByALongCall()
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "Main", 7);
    synthetic::AddAveraged(run, "Avg", "Loop()", {10, 10});
    run.records.back().facts.markStart = run.facts.initTicks + 100;
    run.records.back().facts.markTicks = 40;
    return run;
}

TEST(AveragedFigures, TheSummaryTheTraceAndCompareShowTheSameWindow)
{
    const synthetic::CCapturedRun run = AWindowFilledByALongCall();

    const profiler::detail::SummaryTable summary = profiler::detail::CollectSummary(run, false);
    ASSERT_EQ(summary.rows.size(), 1u);
    EXPECT_EQ(summary.rows[0].calls, 3u);
    EXPECT_DOUBLE_EQ(summary.rows[0].meanTicks, 20.0);
    EXPECT_EQ(summary.rows[0].minTicks, 10);
    EXPECT_EQ(summary.rows[0].maxTicks, 40);

    const std::filesystem::path trace = TargetTempPath("code-profiler-averaged-trace.json");
    CToldFailures teller;
    profiler::detail::WriteTraceFile(run, teller, trace.string().c_str());
    ASSERT_TRUE(teller.told.empty());
    std::ifstream file(trace, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    file.close();
    std::filesystem::remove(trace);
    const nlohmann::json events = nlohmann::json::parse(bytes.str())["traceEvents"];
    bool found = false;
    for (const nlohmann::json& event : events) {
        if (event.value("cat", "") != "averaged")
            continue;
        found = true;
        EXPECT_EQ(event["args"]["calls"].get<std::uint64_t>(), 3u);
        EXPECT_EQ(event["args"]["samples"].get<std::uint64_t>(), 2u);
        EXPECT_DOUBLE_EQ(event["args"]["mean"].get<double>(), 2.0);
        EXPECT_DOUBLE_EQ(event["args"]["min"].get<double>(), 1.0);
        EXPECT_DOUBLE_EQ(event["args"]["max"].get<double>(), 4.0);
    }
    EXPECT_TRUE(found);

    const profiler::detail::Comparison comparison =
        profiler::detail::CompareRuns(run, run, profiler::detail::CompareOptions{});
    ASSERT_EQ(comparison.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(comparison.rows[0].baseSeconds, 2e-6);
}

}  // namespace
