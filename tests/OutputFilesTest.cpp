// The files Shutdown writes once they are turned on: the summary, its CSV,
// and the trace, from records timed at scripted readings.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "profiler/output/OutputNames.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"

using nlohmann::json;

namespace {

const char* const kSummaryName = profiler::detail::kSummaryFileName;
const char* const kCsvName = profiler::detail::kSummaryCsvFileName;
const char* const kTraceName = profiler::detail::kTraceFileName;

// Runs of spaces as one: the cells without their alignment.
std::string Collapsed(const std::string& line)
{
    std::string result;
    for (char c : line) {
        // A space is dropped only when the last character kept is a space, so single spaces inside
        // a cell stay.
        if (c != ' ' || result.empty() || result.back() != ' ')
            result += c;
    }
    return result;
}

// Where on the line (in characters) the text starts.
std::size_t ColumnOf(const std::string& line, const std::string& text)
{
    const std::size_t at = line.find(text);
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: the five bytes of
    // "Caf\xC3\xA9" are four characters. If the text is not on the line the loop runs to its end
    // and the count is discarded.
    for (std::size_t i = 0; i < at && i < line.size(); ++i)
        characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return at == std::string::npos ? std::string::npos : characters;
}

// Three records: per-call, averaged, and one with labels that need care.
void TimeTheRecords(CProfiler& profiler)
{
    // Load takes 5, 7 and 11 ticks, 23 in all.
    TimeCall(profiler, "Load", "Level()", false, 1, 100, 105);
    TimeCall(profiler, "Load", "Level()", false, 1, 200, 207);
    TimeCall(profiler, "Load", "Level()", false, 1, 300, 311);
    // Inner takes 10, 7 and 69 ticks in a window of 3. The third call fills the window, so it
    // counts toward the total of 86 but is not one of the 2 samples.
    TimeCall(profiler, "Inner", "Loop()", true, 3, 400, 410);
    TimeCall(profiler, "Inner", "Loop()", true, 3, 420, 427);
    TimeCall(profiler, "Inner", "Loop()", true, 3, 430, 499);
    // The one byte \xE9 is expected back as the UTF-8 pair \xC3\xA9, and the comma and quotes in
    // the location test the quoting in the CSV.
    TimeCall(profiler, "Caf\xE9", "Menu, \"main\"", false, 1, 500, 600);
}

class OutputFiles : public ::testing::Test {
protected:
    CScratchFolder folder;
};

}  // namespace

// The records are timed in the order Load, Inner, Caf\xE9 and must come out by falling total: 100,
// 86, 23. Lines are compared with their padding collapsed first, and the alignment is checked
// apart from that.
TEST_F(OutputFiles, TheSummaryListsEveryRecordCostliestFirstInUnitsThatReadWell)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Summary Test");
    profiler.WriteSummary(true);
    profiler.NameThread("Main");
    TimeTheRecords(profiler);
    // The run of 1000 ticks is what the shares are taken of: 100 ticks are 10.00 %.
    scripted_counter::Queue({1000});   // Shutdown: one second after Init
    ASSERT_TRUE(profiler.Shutdown());

    const std::string bytes = ReadFileBytes(kSummaryName);
    EXPECT_NE(bytes.find("\r\n"), std::string::npos) << "text line ends";
    const std::vector<std::string> lines = TextLines(bytes);
    const std::string main = "Main (" + std::to_string(GetCurrentThreadId()) + ")";
    // Times are given to three digits: Inner's mean is 86 / 3 = 28.7 ms and Load's 23 / 3 = 7.67
    // ms. An averaged record shows dashes for the median and the 95th percentile.
    const std::vector<std::string> expected = {
        "Build Info: Summary Test",
        "Clock: scripted counter, 1000 ticks per second",
        "Run: 1.00 s from Init to Shutdown",
        "Threads: 1, records: 3",
        "",
        "Thread Function Location Kind Calls Samples Total Share Self Self share Mean Min Median 95th Max",
        main + " Caf\xC3\xA9 Menu, \"main\" per-call 1 1 100 ms 10.00 % 100 ms 10.00 % 100 ms 100 ms 100 ms 100 ms"
               " 100 ms",
        // An averaged row is of the calls its window counted, the third
        // (69 ms, the one that filled it) too, though the log's average of
        // the two samples leaves it out.
        main + " Inner Loop() averaged 3 2 86.0 ms 8.60 % 86.0 ms 8.60 % 28.7 ms 7.00 ms - - 69.0 ms",
        main + " Load Level() per-call 3 3 23.0 ms 2.30 % 23.0 ms 2.30 % 7.67 ms 5.00 ms 7.00 ms 11.0 ms 11.0 ms",
    };
    // The loop and the column checks index both lists, so a wrong number of lines has to end the
    // test here.
    ASSERT_EQ(lines.size(), expected.size()) << bytes;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(Collapsed(lines[i]), expected[i]) << "line " << i;

    // Aligned: each column starts where its heading does, text to the left,
    // numbers to the right.
    EXPECT_EQ(ColumnOf(lines[6], "Caf"), ColumnOf(lines[5], "Function"));
    EXPECT_EQ(ColumnOf(lines[8], "Level()"), ColumnOf(lines[5], "Location"));
    EXPECT_EQ(ColumnOf(lines[7], "averaged"), ColumnOf(lines[5], "Kind"));
    // Adding the length of the cell, 7, and of the heading, 5, compares where the two end, which
    // is what right alignment means.
    EXPECT_EQ(ColumnOf(lines[6], "10.00 %") + 7, ColumnOf(lines[5], "Share") + 5);
    // The row holds 86.0 ms and 8.60 % twice. The six spaces between them occur only before Self
    // share, whose ten-character heading makes its column wider than Share, so the search finds
    // the second pair.
    EXPECT_EQ(ColumnOf(lines[7], "86.0 ms      8.60 %") + 19, ColumnOf(lines[5], "Self share") + 10);
}

// Totals count each instant once and self times leave out what ran inside:
// a caller, the region nested in it, and a region recursing three deep.
TEST_F(OutputFiles, TheSummaryShowsTheTimeEachRecordCoveredAndTheTimeItSpentItself)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Self Test");
    profiler.WriteSummary(true);
    profiler.NameThread("Main");
    // Frame runs from 0 to 86 with Draw inside it from 10 to 36, so Frame's own time is 86 - 26 =
    // 60. Walk starts at 100, 101 and 102 and its Stops close the innermost first, giving 8, 10
    // and 12 ticks.
    scripted_counter::Queue({0, 10, 36, 86, 100, 101, 102, 110, 111, 112});
    profiler.Start("Frame", "Loop()", "", false, 1);
    profiler.Start("Draw", "Frame()", "", false, 1);
    profiler.Stop("Draw", "Frame()");
    profiler.Stop("Frame", "Loop()");
    for (int level = 0; level < 3; ++level)
        profiler.Start("Walk", "Tree()", "", false, 1);
    for (int level = 0; level < 3; ++level)
        profiler.Stop("Walk", "Tree()");
    // Shutdown at 200 makes the shares easy to follow: 86 / 200 is 43.00 %.
    scripted_counter::Queue({200});
    ASSERT_TRUE(profiler.Shutdown());

    const std::vector<std::string> lines = TextLines(ReadFileBytes(kSummaryName));
    const std::string main = "Main (" + std::to_string(GetCurrentThreadId()) + ")";
    // Five lines about the run, the last of them blank, then the headings and three rows.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(Collapsed(lines[6]), main + " Frame Loop() per-call 1 1 86.0 ms 43.00 % 60.0 ms 30.00 % 86.0 ms"
                                          " 86.0 ms 86.0 ms 86.0 ms 86.0 ms");
    EXPECT_EQ(Collapsed(lines[7]), main + " Draw Frame() per-call 1 1 26.0 ms 13.00 % 26.0 ms 13.00 % 26.0 ms"
                                          " 26.0 ms 26.0 ms 26.0 ms 26.0 ms");
    // Each level's own time in the percentiles; the region covered 12 ms.
    EXPECT_EQ(Collapsed(lines[8]), main + " Walk Tree() per-call 3 3 12.0 ms 6.00 % 12.0 ms 6.00 % 10.0 ms"
                                          " 8.00 ms 10.0 ms 12.0 ms 12.0 ms");
}

// Nothing is timed, so the thread count is 0 as well. The profiler's own output goes to the
// debugger here, yet the summary files are written all the same.
TEST_F(OutputFiles, AnEmptyTableGivesTheHeadingsAlone)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Empty");
    profiler.WriteSummary(true);
    scripted_counter::Queue({250});
    ASSERT_TRUE(profiler.Shutdown());
    // With no rows to widen the columns, the headings stand exactly two spaces apart.
    EXPECT_EQ(ReadFileBytes(kSummaryName),
              WithCrLf("Build Info: Empty\nClock: scripted counter, 1000 ticks per second\n"
                       "Run: 250 ms from Init to Shutdown\nThreads: 0, records: 0\n\n"
                       "Thread  Function  Location  Kind  Calls  Samples  Total  Share  Self  Self share  Mean  Min  "
                       "Median  95th  Max\n"));
    // WriteSummary turns on the CSV too, and that holds its heading line alone.
    EXPECT_EQ(TextLines(ReadFileBytes(kCsvName)).size(), 1u);
}

TEST_F(OutputFiles, TheCsvHoldsRawTicksAndSecondsQuotedAsRfc4180Says)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Summary Test");
    profiler.WriteSummary(true);
    profiler.NameThread("Main, \"first\"");
    TimeTheRecords(profiler);
    scripted_counter::Queue({1000});
    ASSERT_TRUE(profiler.Shutdown());

    // A field with a comma or a quote is wrapped in quotes and each quote inside it is doubled.
    // The plain thread id follows as a field of its own.
    const std::string thread = "\"Main, \"\"first\"\" (" + std::to_string(GetCurrentThreadId()) + ")\"," +
                               std::to_string(GetCurrentThreadId());
    // Shares are fractions here, 0.100000 for the summary's 10.00 %, and mean ticks have three
    // decimals, 86 / 3 giving 28.667. Inner has no percentiles: their four fields and the closing
    // one that tells their kind stay empty, but the commas remain so that the columns keep their
    // places.
    EXPECT_EQ(ReadFileBytes(kCsvName),
              "thread,thread id,function,location,kind,calls,samples,total ticks,total seconds,share,self ticks,"
              "self seconds,self share,mean ticks,mean seconds,min ticks,min seconds,median ticks,median seconds,"
              "95th ticks,95th seconds,max ticks,max seconds,percentiles\r\n" +
                  thread + ",Caf\xC3\xA9,\"Menu, \"\"main\"\"\",per-call,1,1,100,0.10000000,0.100000,100,"
                           "0.10000000,0.100000,100.000,0.10000000,100,0.10000000,100,0.10000000,100,0.10000000,100,"
                           "0.10000000,exact\r\n" +
                  thread + ",Inner,Loop(),averaged,3,2,86,0.08600000,0.086000,86,0.08600000,0.086000,28.667,"
                           "0.02866667,7,0.00700000,,,,,69,0.06900000,\r\n" +
                  thread + ",Load,Level(),per-call,3,3,23,0.02300000,0.023000,23,0.02300000,0.023000,7.667,"
                           "0.00766667,5,0.00500000,7,0.00700000,11,0.01100000,11,0.01100000,exact\r\n");
}

TEST_F(OutputFiles, TheSummaryHasARowForEachRecordOfEveryThread)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Threads");
    profiler.WriteSummary(true);
    TimeCall(profiler, "Main", "Run()", false, 1, 0, 1);
    // The scripted counter is the test's alone: the other thread times
    // while this one waits.
    DWORD id = 0;
    std::thread worker([&] {
        id = GetCurrentThreadId();
        profiler.NameThread("Loader");
        TimeCall(profiler, "Load", "Level()", false, 1, 10, 40);
    });
    // Joined before Shutdown, so the summary must still list the record of a thread that has
    // ended.
    worker.join();
    ASSERT_TRUE(profiler.Shutdown());

    const std::vector<std::string> lines = TextLines(ReadFileBytes(kSummaryName));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], "Threads: 2, records: 2");
    // A search that may match only at position 0 tests how the line begins. Loader's 30 ms come
    // before this thread's 1 ms, so the order by cost runs across threads.
    EXPECT_EQ(Collapsed(lines[6]).rfind("Loader (" + std::to_string(id) + ") Load Level() per-call", 0), 0u)
        << lines[6];
    // This thread was given no name, and its cell has to be a single word: the function must begin
    // right after the first space.
    EXPECT_EQ(Collapsed(lines[7]).find("Main Run() per-call"), Collapsed(lines[7]).find(' ') + 1);
}

// Nested calls of a window of 3: the third closes first and fills it, the
// two it was nested in close after, past none of it. The event stays the
// call that filled the window, and says so.
TEST_F(OutputFiles, ANestedWindowsTraceEventIsTheCallThatFilledIt)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Trace");
    profiler.WriteTrace(true);
    // The Starts read 100, 110 and 120. The Stops close call 3 at 125, call 2 at 140 and call 1 at
    // 160, so the call that filled the window ran for 5 ms from 120.
    scripted_counter::Queue({100, 110, 120, 125, 140, 160});
    for (int call = 0; call < 3; ++call)
        profiler.Start("Window", "Loop()", "", true, 3);
    for (int call = 0; call < 3; ++call)
        profiler.Stop("Window", "Loop()");
    ASSERT_TRUE(profiler.Shutdown());

    const json trace = json::parse(ReadFileBytes(kTraceName));
    json averaged;
    for (const json& event : trace.at("traceEvents")) {
        // Not every event has a category, and value() gives the empty default where at() would
        // throw.
        if (event.at("ph") == "X" && event.value("cat", "") == "averaged")
            averaged = event;
    }
    // The variable stays null if the loop found no averaged event.
    ASSERT_TRUE(averaged.is_object());
    EXPECT_EQ(averaged.at("ts"), 120000.0);
    EXPECT_EQ(averaged.at("dur"), 5000.0);
    EXPECT_EQ(averaged.at("args").at("calls"), 3);
    // Calls 1 and 2 are still sampled although they close after the window is full: a call's
    // number decides, not the order of closing.
    EXPECT_EQ(averaged.at("args").at("samples"), 2);
    EXPECT_EQ(averaged.at("args").at("dur is"), "the call that filled the window");
}

TEST_F(OutputFiles, TheTraceHasAnEventForEveryCallThatTimelineViewersNest)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Trace \"Test\"");
    profiler.WriteTrace(true);
    // Ticks are milliseconds, trace times microseconds since Init at 0.
    scripted_counter::Queue({100, 150, 170, 300});
    profiler.Start("Outer", "Frame()", "whole frame", false, 1);
    profiler.Start("Inner \"q\" \\ \x01 caf\xE9", "Frame()", "", false, 1);
    profiler.Stop("Inner \"q\" \\ \x01 caf\xE9", "Frame()");
    profiler.Stop("Outer", "Frame()");
    TimeCall(profiler, "Outer", "Frame()", false, 1, 400, 401);
    TimeCall(profiler, "Window", "Loop()", true, 2, 500, 530);
    TimeCall(profiler, "Window", "Loop()", true, 2, 600, 610);
    ASSERT_TRUE(profiler.Shutdown());

    const json trace = json::parse(ReadFileBytes(kTraceName));
    const json& events = trace.at("traceEvents");
    std::vector<json> calls;
    std::vector<json> regions;
    json averaged;
    int threadNames = 0;
    for (const json& event : events) {
        if (event.at("ph") == "X" && event.value("cat", "") == "averaged")
            averaged = event;
        else if (event.at("ph") == "X")
            calls.push_back(event);
        else if (event.at("name") == "thread_name")
            ++threadNames;
        else if (event.at("name") == "region")
            regions.push_back(event);
        EXPECT_EQ(event.at("pid"), GetCurrentProcessId());
    }
    EXPECT_EQ(threadNames, 1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].at("name"), "Outer");
    EXPECT_EQ(calls[0].at("ts"), 100000.0);
    EXPECT_EQ(calls[0].at("dur"), 200000.0);
    EXPECT_EQ(calls[0].at("tid"), GetCurrentThreadId());
    // A call is its record's name, times and ids: the labels are in the
    // record's one region event.
    EXPECT_FALSE(calls[0].contains("args"));
    EXPECT_FALSE(calls[0].contains("id"));
    EXPECT_EQ(calls[1].at("name"), "Outer");
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].at("args"), json({{"name", "Outer"}, {"function", "Outer"}, {"location", "Frame()"},
                                           {"notes", "whole frame"}, {"calls", 2}, {"in trace", 2},
                                           {"left out for the budget", 0}, {"left out without a start", 0}}));
    EXPECT_EQ(regions[1].at("tid"), GetCurrentThreadId());
    EXPECT_EQ(calls[1].at("ts"), 400000.0);
    EXPECT_EQ(calls[2].at("name"), "Inner \"q\" \\ \x01 caf\xC3\xA9");   // as UTF-8
    EXPECT_EQ(calls[2].at("ts"), 150000.0);
    EXPECT_EQ(calls[2].at("dur"), 20000.0);

    ASSERT_TRUE(averaged.is_object());
    EXPECT_EQ(averaged.at("name"), "Window");
    EXPECT_EQ(averaged.at("ts"), 600000.0);   // the call that filled the window
    EXPECT_EQ(averaged.at("args").at("calls"), 2);
    EXPECT_EQ(averaged.at("args").at("samples"), 1);
    // The window's two calls, the one that filled it too, as the summary's mean.
    EXPECT_EQ(averaged.at("args").at("mean"), 20000.0);
    EXPECT_EQ(averaged.at("args").at("dur is"), "the call that filled the window");
}
