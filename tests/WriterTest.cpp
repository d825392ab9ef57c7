// The writers fed a small run of known figures, held in memory: the exact
// bytes of the log and the summary, and a failure told as it happens. The
// same test runs natively and under Wine.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "profiler/output/OutputNames.h"
#include "profiler/output/FailureTeller.h"
#include "profiler/output/LogFile.h"
#include "profiler/output/OutputList.h"
#include "profiler/output/TraceFile.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryFile.h"
#include "profiler/output/SummaryRows.h"
#include "support/InFolderOfItsOwn.h"
#include "support/MemoryRun.h"
#include "support/PageData.h"
#include "support/ToldFailures.h"

namespace {

using profiler::detail::RecordFacts;
using profiler::detail::RunFacts;
using profiler::detail::ThreadFacts;

RecordFacts PerCall(std::size_t thread, const char* function, const char* location, const char* notes,
                    std::uint64_t calls)
{
    RecordFacts facts;
    facts.thread = thread;
    facts.function = function;
    facts.location = location;
    facts.notes = notes;
    facts.callCount = calls;
    facts.slots = calls;
    return facts;
}

// Two threads at 1000 ticks a second over a run of 2 s: three calls of
// Draw on the Init thread, each inside a call of Tick, averaged over a
// window of 4 calls and called 5 times; on a worker four calls of Load of
// which the second (300 ticks) was not kept.
memory_run::CMemoryRun KnownRun()
{
    RunFacts facts;
    facts.buildInfo = "Build Info: Writer Test";
    facts.clock = "scripted counter";
    facts.frequency = 1000;
    facts.initTicks = 100;
    facts.endTicks = 2100;
    facts.processId = 7;
    facts.date = "2026-12-22 08:00:00";

    std::vector<ThreadFacts> threads(2);
    threads[0].id = 11;
    threads[0].title = "11";
    threads[0].initThread = true;
    threads[1].id = 22;
    threads[1].name = "Worker";
    threads[1].title = "Worker (22)";

    std::vector<memory_run::Record> records(3);
    records[0].facts = PerCall(0, "Draw", "Frame()", "Three calls", 3);
    records[0].calls = {{0, 5, 110}, {1, 7, 200}, {2, 11, 300}};
    records[0].facts.coveredTicks = 23;
    records[0].facts.selfTicks = 23;
    records[0].facts.accountedCalls = 3;

    RecordFacts& tick = records[1].facts;
    tick.thread = 0;
    tick.function = "Tick";
    tick.location = "Loop()";
    tick.averaged = true;
    tick.callCount = 5;
    tick.sampleLimit = 4;
    tick.slots = 1;
    tick.lastTicks = 9;
    tick.totalTicks = 24;
    tick.sampleCount = 3;
    tick.minTicks = 7;
    tick.maxTicks = 9;
    tick.markStart = 400;
    tick.markTicks = 9;
    tick.coveredTicks = 45;   // 7, 8, 9, 9 and 12
    tick.selfTicks = 22;
    tick.accountedCalls = 5;

    records[2].facts = PerCall(1, "Load", "Level()", "", 4);
    records[2].calls = {{0, 400, 500}, {2, 600, 1200}, {3, 500, 1900}};
    records[2].facts.coveredTicks = 1800;
    records[2].facts.selfTicks = 1800;
    records[2].facts.accountedCalls = 4;

    std::vector<profiler::detail::CallTree> trees(2);
    trees[0].thread = 0;
    trees[0].nodes = {{1, profiler::detail::CallTreeNode::kNoParent, 5, 45, 22, 0}, {0, 0, 3, 23, 23, 1}};
    trees[1].thread = 1;
    trees[1].nodes = {{2, profiler::detail::CallTreeNode::kNoParent, 4, 1800, 1800, 0}};
    return memory_run::CMemoryRun(facts, threads, records, trees);
}

// Each test in a folder of its own, as the writers write beside the program.
class Writers : public CInFolderOfItsOwn {};

TEST_F(Writers, TheLogOfAKnownRunIsExactlyItsBytes)
{
    CToldFailures teller;
    EXPECT_TRUE(profiler::detail::WriteLogFile(KnownRun(), teller, profiler::detail::kLogFileName));
    EXPECT_TRUE(teller.told.empty());
    EXPECT_EQ(Bytes("Code Profiler Log.txt"),
              "Build Info: Writer Test\r\n"
              "----------------------------------------------------------------------------\r\n"
              "\r\n"
              "Function: Draw\r\n"
              "Location: Frame()\r\n"
              "Notes: Three calls\r\n"
              "Call Number: 1\r\n"
              "Ticks: 5 Secs: 0.00500000\r\n"
              "Call Number: 2\r\n"
              "Ticks: 7 Secs: 0.00700000\r\n"
              "Call Number: 3\r\n"
              "Ticks: 11 Secs: 0.01100000\r\n"
              "\r\n"
              "\r\n"
              "Function: Tick\r\n"
              "Location: Loop()\r\n"
              "Ticks: 9 Secs: 0.00900000\r\n"
              "Number of times called: 4\r\n"
              "Avg Ticks: 8 Avg Secs: 0.00800000\r\n"
              "\r\n"
              "Thread: Worker (22)\r\n"
              "\r\n"
              "Function: Load\r\n"
              "Location: Level()\r\n"
              "Call Number: 1\r\n"
              "Ticks: 400 Secs: 0.40000000\r\n"
              "Call Number: 3\r\n"
              "Ticks: 600 Secs: 0.60000000\r\n"
              "Call Number: 4\r\n"
              "Ticks: 500 Secs: 0.50000000\r\n"
              "Calls not kept: 1\r\n"
              "\r\n"
              "\r\n");
}

TEST_F(Writers, TheSummaryOfAKnownRunIsExactlyItsBytes)
{
    CToldFailures teller;
    const memory_run::CMemoryRun run = KnownRun();
    profiler::detail::WriteSummaryFiles(run.Facts(), profiler::detail::CollectSummary(run, false), teller,
                                        profiler::detail::kSummaryFileName, profiler::detail::kSummaryCsvFileName);
    EXPECT_TRUE(teller.told.empty());
    // The costliest first by the time each covered, with its own time
    // beside it. The averaged record's row is of the 4 calls of its window
    // (7, 8 and 9 ticks added, and the 9 of the call that filled it), the
    // 12 ticks of its fifth call in none: its self time, kept over all five,
    // is not known for those four alone; it has no percentiles.
    EXPECT_EQ(Bytes("Code Profiler Summary.txt"),
              "Build Info: Writer Test\r\n"
              "Clock: scripted counter, 1000 ticks per second\r\n"
              "Run: 2.00 s from Init to Shutdown\r\n"
              "Threads: 2, records: 3\r\n"
              "\r\n"
              "Thread       Function  Location  Kind      Calls  Samples    Total    Share     Self  Self share"
              "     Mean      Min   Median     95th      Max\r\n"
              "Worker (22)  Load      Level()   per-call      4        3   1.80 s  90.00 %   1.80 s     90.00 %"
              "   500 ms   400 ms   500 ms   600 ms   600 ms\r\n"
              "11           Tick      Loop()    averaged      4        3  33.0 ms   1.65 %        -           -"
              "  8.25 ms  7.00 ms        -        -  9.00 ms\r\n"
              "11           Draw      Frame()   per-call      3        3  23.0 ms   1.15 %  23.0 ms      1.15 %"
              "  7.67 ms  5.00 ms  7.00 ms  11.0 ms  11.0 ms\r\n");
    EXPECT_EQ(Bytes("Code Profiler Summary.csv"),
              "thread,thread id,function,location,kind,calls,samples,total ticks,total seconds,share,self ticks,"
              "self seconds,self share,mean ticks,mean seconds,min ticks,min seconds,median ticks,median seconds,"
              "95th ticks,95th seconds,max ticks,max seconds,percentiles\r\n"
              "Worker (22),22,Load,Level(),per-call,4,3,1800,1.80000000,0.900000,1800,1.80000000,0.900000,500.000,"
              "0.50000000,400,0.40000000,500,0.50000000,600,0.60000000,600,0.60000000,exact\r\n"
              "11,11,Tick,Loop(),averaged,4,3,33,0.03300000,0.016500,,,,8.250,0.00825000,7,"
              "0.00700000,,,,,9,0.00900000,\r\n"
              "11,11,Draw,Frame(),per-call,3,3,23,0.02300000,0.011500,23,0.02300000,0.011500,7.667,0.00766667,5,"
              "0.00500000,7,0.00700000,11,0.01100000,11,0.01100000,exact\r\n");
}

// The page builds its table's header from this list: the summary's headings,
// in the summary's order, each with the record field it shows.
TEST_F(Writers, ThePageDataCarriesTheSummarysColumnsAndItsRowsInTheSummarysOrder)
{
    const memory_run::CMemoryRun run = KnownRun();
    const nlohmann::json data =
        nlohmann::json::parse(profiler::detail::ReportPageData(run, profiler::detail::CollectSummary(run, true)));
    const struct {
        const char* key;
        const char* heading;
        const char* align;
    } columns[] = {
        {"thread", "Thread", "left"},         {"function", "Function", "left"},  {"location", "Location", "left"},
        {"kind", "Kind", "left"},             {"calls", "Calls", "right"},       {"samples", "Samples", "right"},
        {"totalSeconds", "Total", "right"},   {"share", "Share", "right"},       {"selfSeconds", "Self", "right"},
        {"selfShare", "Self share", "right"}, {"meanSeconds", "Mean", "right"},
        {"minSeconds", "Min", "right"},       {"medianSeconds", "Median", "right"}, {"p95Seconds", "95th", "right"},
        {"maxSeconds", "Max", "right"},
    };
    ASSERT_EQ(data.at("columns").size(), std::size(columns));
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        EXPECT_EQ(data["columns"][i], nlohmann::json({{"key", columns[i].key},
                                                      {"heading", columns[i].heading},
                                                      {"align", columns[i].align}}))
            << i;
    }
    EXPECT_EQ(data.at("date"), "2026-12-22 08:00:00");
    EXPECT_EQ(data.at("runSeconds"), 2.0);
    // Each record an array of these values, times in ticks (report-data.js).
    EXPECT_EQ(data.at("compact").at("recordFields"),
              nlohmann::json({"thread", "function", "location", "notes", "kind", "calls", "samples", "openCalls",
                              "totalTicks", "share", "selfTicks", "selfShare", "meanTicks", "minTicks", "medianTicks",
                              "p95Ticks", "maxTicks", "histogram", "strip"}));
    EXPECT_EQ(data["compact"].at("binsPerDecade"), 8);
    const nlohmann::json records = page_data::Records(data);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].at("function"), "Load");
    EXPECT_EQ(records[0].at("share"), 0.9);
    EXPECT_EQ(records[0].at("selfTicks"), 1800);
    EXPECT_EQ(records[0].at("meanTicks"), 500);
    EXPECT_EQ(records[1].at("function"), "Tick");
    EXPECT_EQ(records[1].at("totalTicks"), 33);
    EXPECT_EQ(records[1].at("selfTicks"), nullptr);   // not known for the window's calls alone
    EXPECT_EQ(records[1].at("selfShare"), nullptr);
    EXPECT_EQ(records[1].at("histogram"), nullptr);
    EXPECT_EQ(records[1].at("medianTicks"), nullptr);
    EXPECT_EQ(records[2].at("p95Ticks"), 11);
    // Draw's mean to the last bit: 23 ticks over 3 calls.
    EXPECT_EQ(records[2].at("meanTicks").get<double>(), 23.0 / 3.0);
    // Load's kept calls of 400 to 600 ticks: its first bin from 10^(-4/8) s;
    // the strip's slices with calls as threes.
    EXPECT_EQ(records[0].at("histogram").at(0), -4);
    EXPECT_EQ(records[0].at("strip").size() % 3, 0u);
    // The trees name records by their place in the page's list, which is
    // the summary's order; their nodes packed as (record, parent, calls,
    // total ticks, self ticks, depth).
    EXPECT_EQ(data.at("trees"),
              nlohmann::json::parse(R"([
                  {"thread": 0, "cutAtDepth": 0, "packed": [1, -1, 5, 45, 22, 0, 2, 0, 3, 23, 23, 1]},
                  {"thread": 1, "cutAtDepth": 0, "packed": [0, -1, 4, 1800, 1800, 0]}
              ])"));
}

// A folder in the log's place is told as the system tells it, and no part
// of the log is left beside it.
TEST_F(Writers, ALogThatCannotBeOpenedIsToldOnceWithItsName)
{
    std::filesystem::create_directory("Code Profiler Log.txt");
    CToldFailures teller;
    EXPECT_FALSE(profiler::detail::WriteLogFile(KnownRun(), teller, profiler::detail::kLogFileName));
    ASSERT_EQ(teller.told.size(), 1u);
    const std::string expected = "the log file \"Code Profiler Log.txt\" could not be opened: ";
    EXPECT_EQ(teller.told[0].substr(0, expected.size()), expected);
    EXPECT_GT(teller.told[0].size(), expected.size());
    EXPECT_TRUE(std::filesystem::is_directory("Code Profiler Log.txt"));
    EXPECT_FALSE(std::filesystem::exists("Code Profiler Log.txt.partial"));
}

// A run that memory runs out for in the middle of a walk, past the first
// buffer of its file: as a program whose heap is gone at Shutdown.
class CRunOutOfMemory final : public profiler::detail::CRun {
public:
    explicit CRunOutOfMemory(std::size_t records) : run(ManyRecords(records)) {}

    const RunFacts& Facts() const override { return run.Facts(); }
    const std::vector<profiler::detail::CallTree>& CallTrees() const override { return run.CallTrees(); }
    void Walk(profiler::detail::CRunVisitor& visitor) const override
    {
        CThrowingVisitor throwing(visitor, walks++ < wholeWalks ? 0 : throwAfter);
        run.Walk(throwing);
    }
    // The first wholeWalks walks (a plan's, say) go whole; each later one
    // throws after throwAfter records.
    std::size_t wholeWalks = 0;
    std::size_t throwAfter = 3000;

private:
    static memory_run::CMemoryRun ManyRecords(std::size_t count)
    {
        RunFacts facts;
        facts.buildInfo = "Build Info: Writer Test";
        facts.frequency = 1000;
        facts.endTicks = 1000000;
        std::vector<ThreadFacts> threads(1);
        threads[0].id = 11;
        threads[0].title = "11";
        threads[0].initThread = true;
        std::vector<memory_run::Record> records(count);
        for (std::size_t i = 0; i < count; ++i) {
            records[i].facts = PerCall(0, "A region of a long name, so that the file fills its buffer", "Here()", "", 2);
            records[i].facts.function += std::to_string(i);
            records[i].calls = {{0, 5, static_cast<std::int64_t>(10 * i)}, {1, 7, static_cast<std::int64_t>(10 * i + 5)}};
        }
        return memory_run::CMemoryRun(facts, threads, std::move(records));
    }

    class CThrowingVisitor final : public profiler::detail::CRunVisitor {
    public:
        CThrowingVisitor(profiler::detail::CRunVisitor& visitor, std::size_t after) : visitor(visitor), after(after) {}
        bool Done() const override { return visitor.Done(); }
        void Thread(const ThreadFacts& thread) override { visitor.Thread(thread); }
        void Record(const ThreadFacts& thread, const RecordFacts& record,
                    const profiler::detail::CSampleSource& samples) override
        {
            if (after != 0 && seen++ == after)
                throw std::bad_alloc();
            visitor.Record(thread, record, samples);
        }

    private:
        profiler::detail::CRunVisitor& visitor;
        std::size_t after;
        std::size_t seen = 0;
    };

    memory_run::CMemoryRun run;
    mutable std::size_t walks = 0;
};

// An output that memory runs out for half written is never left cut: the
// file there before stays as it was, nothing is left beside it, and the
// failure names the file. Each output once wrote the part it had.
TEST_F(Writers, AnOutputThatCannotBeFinishedLeavesTheFileBeforeItAndIsToldWithItsName)
{
    const struct {
        const char* output;   // of the list, or the log
        const char* file;
        const char* told;
        std::size_t wholeWalks;   // before the writing one
    } cases[] = {
        {"log", profiler::detail::kLogFileName, "the log file", 0},
        {"trace", profiler::detail::kTraceFileName, "the trace", 1},
        {"capture", profiler::detail::kCaptureFileName, "the capture", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        std::ofstream(c.file, std::ios::binary) << "the run before";
        CRunOutOfMemory run(20000);
        run.wholeWalks = c.wholeWalks;
        CToldFailures teller;
        if (std::string(c.output) == "log") {
            EXPECT_FALSE(profiler::detail::WriteLogFile(run, teller, c.file));
        } else {
            const std::size_t index = profiler::detail::OutputIndex(c.output);
            ASSERT_LT(index, profiler::detail::kOutputCount);
            profiler::detail::WriteOutput(profiler::detail::kOutputs[index], run, teller, nullptr);
        }
        EXPECT_TRUE(Bytes(c.file) == "the run before") << "a cut file of " << Bytes(c.file).size() << " bytes";
        EXPECT_FALSE(std::filesystem::exists(std::string(c.file) + ".partial"));
        EXPECT_EQ(teller.told, (std::vector<std::string>{std::string(c.told) + " \"" + c.file +
                                                         "\" could not be written: out of memory"}));
    }
}

// A whole file takes the place of the one before.
TEST_F(Writers, AWholeOutputTakesThePlaceOfTheFileBeforeIt)
{
    std::ofstream(profiler::detail::kLogFileName, std::ios::binary) << "the run before";
    CToldFailures teller;
    EXPECT_TRUE(profiler::detail::WriteLogFile(KnownRun(), teller, profiler::detail::kLogFileName));
    EXPECT_TRUE(teller.told.empty());
    EXPECT_EQ(Bytes(profiler::detail::kLogFileName).rfind("Build Info: Writer Test\r\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(std::string(profiler::detail::kLogFileName) + ".partial"));
}

}  // namespace
