// A capture crafted with figures no run makes (the ends of the 64-bit range
// in its counts, ticks, starts and clock) is read and written, or told with
// exit status 2: never a crash, a division that traps, or an overflow (the
// sanitizer build fails these on any undefined arithmetic).

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "profiler/output/Average.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TraceFile.h"
#include "profiler/output/TraceTime.h"
#include "SyntheticRuns.h"
#include "support/TargetTempPath.h"
#include "support/ToldFailures.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

struct AverageCase {
    std::int64_t totalTicks;
    std::uint64_t sampleCount;
    std::int64_t average;
};

TEST(CraftedCapture, AnAveragedRecordsMeanDividesAnyTotalByAnyCount)
{
    const AverageCase cases[] = {
        {LLONG_MIN, UINT64_MAX, 0},           // -2^63 / (2^64 - 1): once -2^63 / -1, which traps
        {LLONG_MIN, 1, LLONG_MIN},
        {LLONG_MIN, 1ull << 63, -1},
        {LLONG_MIN, 2, LLONG_MIN / 2},
        {LLONG_MAX, UINT64_MAX, 0},
        {LLONG_MAX, 1, LLONG_MAX},
        {-7, 2, -3},                          // truncated toward zero, as before
        {7, 2, 3},
        {5, 0, 0},
    };
    for (const AverageCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.totalTicks) + " / " + std::to_string(c.sampleCount));
        EXPECT_EQ(profiler::detail::AverageTicks(c), c.average);
    }
}

struct NanosecondsCase {
    std::int64_t ticks;
    std::int64_t frequency;
    std::int64_t nanoseconds;
};

TEST(CraftedCapture, TicksPastWhatNanosecondsHoldStopAtTheRangesEnd)
{
    const NanosecondsCase cases[] = {
        {LLONG_MAX, 1, LLONG_MAX},
        {LLONG_MIN, 1, LLONG_MIN},
        {LLONG_MAX, 3, LLONG_MAX},
        {9223372036, 1, 9223372036000000000},             // the most whole seconds that fit
        {9223372037, 1, LLONG_MAX},                        // one more
        {-9223372037, 1, LLONG_MIN},
        {LLONG_MAX, 1000000000, LLONG_MAX},                // 292 years at 1 GHz: fits to the tick
        {LLONG_MIN, 1000000000, LLONG_MIN},
        {25000000, 10000000, 2500000000},                  // an ordinary run's, exact as before
        {-3, 10000000, -300},
    };
    for (const NanosecondsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ticks) + " at " + std::to_string(c.frequency));
        EXPECT_EQ(profiler::detail::TicksToNanoseconds(c.ticks, c.frequency), c.nanoseconds);
    }
}

// The run's length and the trace's times from a clock at both ends of the
// range: the summary's run is the most ticks there are, the trace's times
// stop at the ends of its range.
TEST(CraftedCapture, ARunFromOneEndOfTheRangeToTheOtherIsWritten)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun(1);
    run.facts.initTicks = LLONG_MIN;
    run.facts.endTicks = LLONG_MAX;
    synthetic::AddThread(run, "", 1);
    synthetic::AddPerCall(run, "f", "l", {LLONG_MAX, 5}, {LLONG_MAX, LLONG_MIN});
    EXPECT_EQ(profiler::detail::CollectSummary(run, true).runTicks, LLONG_MAX);

    const std::filesystem::path trace = TargetTempPath("code-profiler-crafted-trace.json");
    CToldFailures teller;
    profiler::detail::WriteTraceFile(run, teller, trace.string().c_str());
    EXPECT_TRUE(teller.told.empty());
    std::ifstream file(trace, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    std::filesystem::remove(trace);
    // The first call starts past the end of the range from Init and takes
    // none of it; the second starts at Init and lasts 5 s. A clock of one
    // tick a second has no decimals to write.
    EXPECT_NE(text.find("\"ts\":9223372036854775,\"dur\":0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ts\":0,\"dur\":5000000,"), std::string::npos) << text;
}

// Captures of extreme figures, each through every command: read and
// written (0) or told (2), and nothing else.
TEST(CraftedCapture, EveryCommandReadsOrTellsExtremeFigures)
{
    struct Case {
        const char* what;
        synthetic::CCapturedRun run;
    };
    std::vector<Case> cases;
    {
        synthetic::CCapturedRun run = synthetic::EmptyRun();
        synthetic::AddThread(run, "", 1);
        synthetic::AddAveraged(run, "g", "m", {3, 4, 5});
        auto& facts = run.records.back().facts;
        facts.totalTicks = LLONG_MIN;
        facts.sampleCount = UINT64_MAX;
        facts.markStart = LLONG_MAX;
        facts.markTicks = LLONG_MAX;
        facts.minTicks = LLONG_MIN;
        facts.maxTicks = LLONG_MAX;
        cases.push_back({"an averaged record of total -2^63 over 2^64 - 1 samples", run});
    }
    for (const std::int64_t frequency : {std::int64_t{1}, std::int64_t{3}, std::int64_t{LLONG_MAX}}) {
        synthetic::CCapturedRun run = synthetic::EmptyRun();
        run.facts.frequency = frequency;
        run.facts.initTicks = LLONG_MAX;
        run.facts.endTicks = LLONG_MIN;
        synthetic::AddThread(run, "", 1);
        synthetic::AddPerCall(run, "f", "l", {LLONG_MAX, 1, LLONG_MAX}, {LLONG_MIN, LLONG_MAX, 0});
        synthetic::AddAveraged(run, "g", "m", {LLONG_MAX});
        run.records.back().facts.markStart = LLONG_MIN;
        run.records.back().facts.markTicks = LLONG_MAX;
        run.records.back().facts.coveredTicks = LLONG_MIN;
        cases.push_back({"init at the top, end at the bottom, starts at both ends", run});
    }
    const std::filesystem::path folder = TargetTempPath("code-profiler-crafted");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.run.facts.frequency);
        const std::string capture = (folder / "crafted.cpcap").string();
        std::ofstream(capture, std::ios::binary) << synthetic::CaptureBytes(c.run);
        for (const char* command : {"summary", "trace", "report"}) {
            SCOPED_TRACE(command);
            std::string out, errors;
            const int status =
                code_profiler::RunCommand({command, capture, "-o", (folder / "made.txt").string()}, out, errors);
            EXPECT_TRUE(status == 0 || (status == 2 && !errors.empty())) << status << errors;
        }
        std::string out, errors;
        const int status = code_profiler::RunCommand({"compare", capture, capture}, out, errors);
        EXPECT_TRUE(status == 0 || (status == 2 && !errors.empty())) << status << errors;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
