// Shutdown reads the run through one snapshot, taken at the reading that
// ends the run: a worker that keeps timing while every output is written
// changes none of them, every output counts its region's calls alike, no
// trace event passes the run's end, and code-profiler makes each output
// again from the capture byte for byte. One Shutdown walks the live tables
// once. On the real counter, so that the worker's calls end while Shutdown
// writes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiler/Profiler.h"
#include "profiler/capture/CaptureReader.h"
#include "profiler/output/OutputNames.h"
#include "profiler/timing/Registry.h"
#include "support/TestFiles.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

using profiler::detail::CCapturedRun;

const char* const kWorkFunction = "Work";

// A thread that times Work, marks a frame of its own set every 50 calls and
// marks the default set now and then, until told to stop.
class CWorker {
public:
    explicit CWorker(CProfiler& profiler)
        : thread([this, &profiler] {
              profiler.NameThread("Worker");
              for (std::uint64_t call = 0; !stop.load(); ++call) {
                  {
                      PROFILE_SCOPE(kWorkFunction, "Worker()", "");
                      volatile int sum = 0;
                      for (int i = 0; i < 200; ++i)
                          sum = sum + i;
                  }
                  if (call % 50 == 0)
                      profiler.MarkFrame("Work frames");
                  calls.store(call + 1);
              }
          })
    {
    }
    ~CWorker()
    {
        stop.store(true);
        thread.join();
    }
    void WaitForCalls(std::uint64_t count) const
    {
        while (calls.load() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> calls{0};
    std::thread thread;
};

void TurnEveryOutputOn(CProfiler& profiler)
{
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
}

// The calls the log writes of a per-call record: its "Call Number" lines.
std::uint64_t LogCallsOf(const std::string& log, const std::string& function)
{
    std::istringstream lines(log);
    std::string line;
    bool inRecord = false;
    std::uint64_t calls = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("Function: ", 0) == 0)
            inRecord = line == "Function: " + function;
        else if (inRecord && line.rfind("Call Number: ", 0) == 0)
            ++calls;
    }
    return calls;
}

// The summary CSV's calls field of the row of function.
std::uint64_t CsvCallsOf(const std::string& csv, const std::string& function)
{
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> heading;
    std::size_t callsAt = SIZE_MAX;
    std::size_t functionAt = SIZE_MAX;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        if (callsAt == SIZE_MAX) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i] == "calls")
                    callsAt = i;
                if (fields[i] == "function")
                    functionAt = i;
            }
            continue;
        }
        if (functionAt < fields.size() && callsAt < fields.size() && fields[functionAt] == function)
            return std::stoull(fields[callsAt]);
    }
    ADD_FAILURE() << "no row of " << function << " in the CSV";
    return 0;
}

const profiler::detail::CapturedRecord* CapturedRecordOf(const CCapturedRun& run, const std::string& function)
{
    for (const profiler::detail::CapturedRecord& record : run.records) {
        if (record.facts.function == function)
            return &record;
    }
    return nullptr;
}

class Snapshot : public ::testing::Test {
protected:
    CScratchFolder folder;
};

// Three Shutdowns in a row, each with the worker timing and marking frames
// all through it, the last with a trace budget that is not the default.
TEST_F(Snapshot, AWorkerThatTimesOnThroughShutdownChangesNoOutput)
{
    CProfiler& profiler = CProfiler::GetInstance();
    CWorker worker(profiler);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        profiler.Init("Snapshot Test", PROFILE_OUTPUT_LOG);
        TurnEveryOutputOn(profiler);
        if (round == 2)
            profiler.SetTraceBudget(200000);
        worker.WaitForCalls(2000 * static_cast<std::uint64_t>(round + 1));
        {
            PROFILE_SCOPE("Main", "Test()", "");
        }
        ASSERT_TRUE(profiler.Shutdown());

        CCapturedRun run;
        std::string problem;
        ASSERT_TRUE(profiler::detail::ReadCaptureFile(profiler::detail::kCaptureFileName, run, problem)) << problem;
        const profiler::detail::CapturedRecord* work = CapturedRecordOf(run, kWorkFunction);
        ASSERT_NE(work, nullptr);
        const std::uint64_t calls = work->facts.callCount;
        EXPECT_GT(calls, 0u);
        EXPECT_EQ(work->ticks.size(), calls);

        EXPECT_EQ(LogCallsOf(ReadFileBytes(profiler::detail::kLogFileName), kWorkFunction), calls);
        EXPECT_EQ(CsvCallsOf(ReadFileBytes(profiler::detail::kSummaryCsvFileName), kWorkFunction), calls);

        // The trace: the region's metadata counts the same calls, and no
        // event of a call starts or ends after the run's end.
        const nlohmann::json trace = nlohmann::json::parse(ReadFileBytes(profiler::detail::kTraceFileName));
        const double endMicroseconds = static_cast<double>(run.facts.endTicks - run.facts.initTicks) * 1e6 /
                                       static_cast<double>(run.facts.frequency);
        const double resolution = 1e6 / static_cast<double>(run.facts.frequency) + 0.001;
        bool named = false;
        std::size_t late = 0;
        for (const nlohmann::json& event : trace["traceEvents"]) {
            if (event.value("name", "") == "region" && event["args"].value("function", "") == kWorkFunction) {
                EXPECT_EQ(event["args"]["calls"].get<std::uint64_t>(), calls);
                named = true;
            }
            if (event.value("ph", "") == "X") {
                const double start = event["ts"].get<double>();
                const double end = start + event["dur"].get<double>();
                if (start > endMicroseconds + resolution || end > endMicroseconds + resolution)
                    ++late;
            }
        }
        EXPECT_TRUE(named);
        EXPECT_EQ(late, 0u) << "events after the run's end at " << endMicroseconds << " us";
        // Every frame of the worker's set ended by the run's end.
        for (const profiler::detail::FrameSet& set : run.frameSets) {
            for (std::size_t i = 0; i < set.starts.size(); ++i)
                EXPECT_LE(set.starts[i] + set.ticks[i], run.facts.endTicks);
        }

        // code-profiler from the capture: each output again, byte for byte.
        std::string out, errors;
        for (const char* command : {"summary", "frames", "trace", "report"}) {
            const std::string again = std::string("again-") + command;
            EXPECT_EQ(code_profiler::RunCommand({command, profiler::detail::kCaptureFileName, "-o", again}, out,
                                                errors),
                      0)
                << errors;
        }
        const std::pair<const char*, const char*> files[] = {
            {"again-summary", profiler::detail::kSummaryFileName}, {"again-summary.csv", profiler::detail::kSummaryCsvFileName},
            {"again-frames", profiler::detail::kFramesFileName}, {"again-trace", profiler::detail::kTraceFileName},
            {"again-report", profiler::detail::kReportFileName}};
        for (const auto& [made, own] : files) {
            SCOPED_TRACE(own);
            const std::string expected = ReadFileBytes(own);
            EXPECT_GT(expected.size(), 100u);
            EXPECT_TRUE(ReadFileBytes(made) == expected);
        }
        profiler.SetTraceBudget(profiler::detail::kDefaultTraceBudget);
    }
}

// Every output on, three frame sets and records on two threads: Shutdown
// reads the live tables in one walk, whatever its writers need.
TEST_F(Snapshot, OneShutdownWalksTheLiveTablesOnce)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Snapshot Test", PROFILE_OUTPUT_LOG);
    TurnEveryOutputOn(profiler);
    for (int frame = 0; frame < 5; ++frame) {
        profiler.MarkFrame();
        profiler.MarkFrame("Physics");
        profiler.MarkFrame("Audio");
        PROFILE_SCOPE("Draw", "Frame()", "");
        PROFILE_SCOPE_AVERAGED("Inner", "Frame()", "", 3);
    }
    std::thread([&profiler] {
        PROFILE_SCOPE("Load", "Worker()", "");
    }).join();
    profiler.MarkFrame();
    profiler.MarkFrame("Physics");
    profiler.MarkFrame("Audio");
    const std::uint64_t before = profiler::detail::CRegistry::Get().walksTaken.load();
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_EQ(profiler::detail::CRegistry::Get().walksTaken.load() - before, 1u);
    EXPECT_TRUE(FileExists(profiler::detail::kFramesFileName));
    EXPECT_TRUE(FileExists(profiler::detail::kReportFileName));
}

}  // namespace
