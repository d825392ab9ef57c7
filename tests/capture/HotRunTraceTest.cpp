// The trace of a run with a hot region keeps to its budget: every call of
// the other records, the hot record's longest calls, and how many it left
// out in the trace and in the summary; code-profiler trace --all gives back
// every call.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SyntheticRuns.h"
#include "profiler/output/HotRecords.h"
#include "profiler/output/TraceFile.h"
#include "profiler/output/TracePlan.h"
#include "support/ToldFailures.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

constexpr std::uint64_t kHotCalls = 3000000;

// A trace read line by line (each event is one): its call events' count and
// shortest duration by name, and its region events.
struct TraceCount {
    std::uintmax_t bytes = 0;
    std::map<std::string, std::uint64_t> calls;
    std::map<std::string, double> shortest;
    std::map<std::string, nlohmann::json> regions;
};

TraceCount CountTrace(const std::filesystem::path& path)
{
    TraceCount count;
    count.bytes = std::filesystem::file_size(path);
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("{\"name\":", 0) != 0)
            continue;
        if (line.back() == ',')
            line.pop_back();
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event.at("ph") == "X") {
            const std::string name = event.at("name");
            const double duration = event.at("dur");
            const bool first = count.calls[name]++ == 0;
            count.shortest[name] = first ? duration : std::min(count.shortest[name], duration);
        } else if (event.at("name") == "region") {
            count.regions[event.at("args").at("name")] = event.at("args");
        }
    }
    return count;
}

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One run for the suite; a folder of its own for each test, as CTest runs
// them side by side.
class HotRunTrace : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run = new synthetic::CCapturedRun(synthetic::HotRun(kHotCalls)); }
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
    }
    void SetUp() override
    {
        // Named for the test and this process: the native and the sanitizer
        // builds run the same tests at the same time.
        folder = std::filesystem::temp_directory_path() /
                 (std::string("code-profiler-hot-run-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                  "-" + std::to_string(std::random_device{}()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "hot.cpcap", std::ios::binary) << synthetic::CaptureBytes(*run);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Path(const char* name) const { return (folder / name).string(); }

    static synthetic::CCapturedRun* run;
    std::filesystem::path folder;
};

synthetic::CCapturedRun* HotRunTrace::run = nullptr;

TEST_F(HotRunTrace, KeepsToItsBudgetWithEveryCallOfTheOtherRecordsAndTheHotOnesLongest)
{
    CToldFailures teller;
    profiler::detail::WriteTraceFile(*run, teller, Path("trace.json").c_str());
    ASSERT_TRUE(teller.told.empty());
    const TraceCount count = CountTrace(Path("trace.json"));
    EXPECT_LE(count.bytes, profiler::detail::kDefaultTraceBudget);

    EXPECT_EQ(count.calls.at("Load"), 3u);
    EXPECT_EQ(count.calls.at("Run"), 100u);
    const std::uint64_t kept = count.calls.at("ResizeTable");
    // Most of the budget goes to the hot record.
    EXPECT_GT(kept * 80, profiler::detail::kDefaultTraceBudget * 9 / 10);
    for (const char* name : {"Load", "Run", "ResizeTable"}) {
        SCOPED_TRACE(name);
        const nlohmann::json& region = count.regions.at(name);
        EXPECT_EQ(region.at("in trace"), count.calls.at(name));
        const std::uint64_t calls = region.at("calls");
        EXPECT_EQ(calls, std::string(name) == "ResizeTable" ? kHotCalls : count.calls.at(name));
        EXPECT_EQ(region.at("left out for the budget"), calls - count.calls.at(name));
        EXPECT_EQ(region.at("left out without a start"), 0);
    }

    // The kept calls are the longest: none shorter than the kept-th longest.
    std::vector<std::int64_t> ticks = run->records.back().ticks;
    std::nth_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(kept - 1), ticks.end(),
                     std::greater<std::int64_t>());
    EXPECT_EQ(count.shortest.at("ResizeTable"), static_cast<double>(ticks[kept - 1]) / 10);   // 10 MHz: 0.1 µs a tick
}

TEST_F(HotRunTrace, TheSummaryNamesTheRecordsTheTraceCutWithWhatItLeftOut)
{
    std::string out;
    std::string errors;
    ASSERT_EQ(code_profiler::RunCommand({"summary", Path("hot.cpcap"), "-o", Path("summary.txt")}, out, errors), 0)
        << errors;
    const profiler::detail::TracePlan plan = profiler::detail::PlanTrace(*run);
    const std::uint64_t leftOut = plan.LeftOutByBudget(2);
    ASSERT_GT(leftOut, 0u);
    const std::string summary = Bytes(Path("summary.txt"));
    // The summary's lines end as a text file's do on Windows.
    const std::string told = "\r\nThe trace keeps to 5000000 bytes: of these regions it holds the longest calls "
                             "and leaves out the others\r\n  ResizeTable  table.c(120)  Main (4242): ";
    const std::size_t at = summary.find(told);
    ASSERT_NE(at, std::string::npos) << summary;
    // Only the hot record, with its count, to the end of the text.
    EXPECT_EQ(summary.substr(at + told.size()), std::to_string(leftOut) + " of 3000000 calls left out\r\n");
}

TEST_F(HotRunTrace, TraceAllGivesBackEveryCall)
{
    std::string out;
    std::string errors;
    ASSERT_EQ(code_profiler::RunCommand({"trace", Path("hot.cpcap"), "--all", "-o", Path("all.json")}, out, errors), 0)
        << errors;
    const TraceCount count = CountTrace(Path("all.json"));
    EXPECT_EQ(count.calls.at("ResizeTable"), kHotCalls);
    EXPECT_EQ(count.calls.at("Run"), 100u);
    EXPECT_EQ(count.calls.at("Load"), 3u);
    EXPECT_EQ(count.regions.at("ResizeTable").at("left out for the budget"), 0);
    std::filesystem::remove(Path("all.json"));
    // --all is the trace's alone.
    EXPECT_EQ(code_profiler::RunCommand({"summary", Path("hot.cpcap"), "--all"}, out, errors), 2);
    EXPECT_NE(errors.find("unknown option \"--all\""), std::string::npos) << errors;
}

TEST_F(HotRunTrace, TheHotRecordIsToldWithWhatItsCallsAddToTheLogAndTheTrace)
{
    CToldFailures teller;
    profiler::detail::WriteTraceFile(*run, teller, Path("trace.json").c_str());
    std::uint64_t traceBytes = 0;
    std::ifstream file(Path("trace.json"), std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("{\"name\":\"ResizeTable\",\"ph\":\"X\"", 0) == 0)
            traceBytes += line.size() - (line.back() == ',' ? 1 : 0) + 2;   // with the ",\n" before it
    }
    std::uint64_t logBytes = 0;
    const std::vector<std::int64_t>& ticks = run->records.back().ticks;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.8f", static_cast<double>(ticks[i]) / 10000000);
        logBytes += ("Call Number: " + std::to_string(i + 1) + "\r\nTicks: " + std::to_string(ticks[i]) + " Secs: " +
                     seconds + "\r\n")
                        .size();
    }

    const std::vector<profiler::detail::HotRecord> hot = profiler::detail::FindHotRecords(*run, true, true);
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_EQ(hot[0].calls, kHotCalls);
    EXPECT_EQ(hot[0].traceBytes, traceBytes);
    EXPECT_EQ(hot[0].logBytes, logBytes);
    EXPECT_EQ(profiler::detail::HotRecordText(hot[0]),
              "\"ResizeTable\" (table.c(120)) on Main (4242) made 3000000 per-call calls: " + std::to_string(logBytes) +
                  " bytes in the log, " + std::to_string(traceBytes) +
                  " bytes in the trace; time a region this hot averaged");
    const std::vector<profiler::detail::HotRecord> neither = profiler::detail::FindHotRecords(*run, false, false);
    ASSERT_EQ(neither.size(), 1u);
    EXPECT_NE(profiler::detail::HotRecordText(neither[0]).find("calls: no log, no trace;"), std::string::npos);
    // A million calls is not yet hot.
    EXPECT_TRUE(profiler::detail::FindHotRecords(synthetic::HotRun(1000000), true, true).empty());
}

}  // namespace

// Budgets from none to one byte, on a small run: a record is never left out
// whole, and with no limit nothing is left out.
TEST(TracePlan, EveryRecordKeepsACallWhateverTheBudget)
{
    const synthetic::CCapturedRun run = synthetic::HotRun(1000);
    const struct {
        std::uint64_t budget;
        std::uint64_t hotInTrace;   // of 1000
    } cases[] = {{0, 1000}, {1000000, 1000}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        const profiler::detail::TracePlan plan = profiler::detail::PlanTrace(run, c.budget);
        ASSERT_EQ(plan.records.size(), 3u);
        EXPECT_EQ(plan.records[2].inTrace, c.hotInTrace);
        for (const profiler::detail::TraceRecordPlan& record : plan.records)
            EXPECT_GE(record.inTrace, 1u) << record.name;
    }
}

// Records that share a function label are told apart by their location.
TEST(TracePlan, ASharedFunctionLabelTakesTheLocation)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    synthetic::AddPerCall(run, "Draw", "Scene()", {5}, {2000});
    synthetic::AddPerCall(run, "Draw", "Menu()", {5}, {3000});
    synthetic::AddPerCall(run, "Load", "Level()", {5}, {4000});
    synthetic::AddThread(run, "", 2);
    synthetic::AddPerCall(run, "Load", "Level()", {5}, {5000});
    const profiler::detail::TracePlan plan = profiler::detail::PlanTrace(run);
    std::vector<std::string> names;
    for (const profiler::detail::TraceRecordPlan& record : plan.records)
        names.push_back(record.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Draw (Scene())", "Draw (Menu())", "Load", "Load"}));
}

// An ended thread's id may come again on a later thread, with the same
// labels: each record keeps its own counts.
TEST(TracePlan, ARecordOfAThreadIdSeenBeforeKeepsItsOwnCounts)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 7);
    synthetic::AddPerCall(run, "Step", "a.c", {5, 5, 5}, {2000, 3000, 4000});
    synthetic::AddThread(run, "", 7);
    synthetic::AddPerCall(run, "Step", "a.c", std::vector<std::int64_t>(1000, 5), std::vector<std::int64_t>(1000, 9000));
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("code-profiler-reused-thread-id-" + std::to_string(std::random_device{}()) + ".json");
    CToldFailures teller;
    profiler::detail::WriteTraceFile(run, teller, path.string().c_str());
    const nlohmann::json trace = nlohmann::json::parse(Bytes(path));
    std::filesystem::remove(path);
    std::vector<std::uint64_t> counted;
    for (const nlohmann::json& event : trace.at("traceEvents")) {
        if (event.at("name") == "region")
            counted.push_back(event.at("args").at("in trace"));
    }
    EXPECT_EQ(counted, (std::vector<std::uint64_t>{3, 1000}));
}
