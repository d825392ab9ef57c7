// The command as a CI job runs it: its exit status, its message for bad
// input, and its four formats of one comparison.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SyntheticRuns.h"
#include "support/TargetTempPath.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

// Runs the code-profiler command in-process on captures written to a temporary folder and checks
// its exit status, its error text and its output. A test shapes a run in memory, turns it into
// capture bytes, stores them with File and hands the path to Run, which leaves what the command
// said in two strings. Those strings hold the latest call only, so a test must check them before
// it calls again. The folder carries the running test's name and is emptied before the test and
// removed after it. The statuses asserted are 0 when the gate passes, 1 when a record is slower
// and 2 when input or arguments are refused.
class CommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the folders of two tests apart when they run at once in separate
        // processes. current_test_info() is null while no test runs, so this cannot move to a
        // set-up shared by the whole suite.
        folder = TargetTempPath("code-profiler-test-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // What a stopped run left behind must go first: a stale .cpcap in a subfolder would be
        // counted as one more run, and a stale output file would fail the checks that nothing was
        // written. A path that does not exist is no error to remove_all.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The name may lead into a subfolder, as "base/run0.cpcap" does, but the test has to create
    // that subfolder first, since a file stream makes no directories. The returned path is the one
    // the expected messages quote.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        // Binary mode keeps Windows from turning a line feed into two bytes, which would change
        // the capture. The stream is a temporary, so it is flushed and closed at the end of this
        // statement, before the command opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    int Run(const std::vector<std::string>& arguments)
    {
        // Both strings are emptied here so that no text of an earlier call can satisfy or spoil a
        // later check. In EXPECT_EQ(Run(...), 0) << errors the text is read after the call, so a
        // failure prints that call's own message.
        out.clear();
        errors.clear();
        return code_profiler::RunCommand(arguments, out, errors);
    }

    std::filesystem::path folder;
    std::string out;
    std::string errors;
};

// Declared ahead because Capture, just below, calls it before its definition.
synthetic::CCapturedRun CaptureRun(std::int64_t slowTicks);

// The same slowTicks gives the same bytes each time, which the test of repeated runs relies on. A
// test that wants several distinct runs has to pass different values.
std::string Capture(std::int64_t slowTicks)
{
    return synthetic::CaptureBytes(CaptureRun(slowTicks));
}

// Three records on one unnamed thread, of which only "Step" depends on slowTicks. Later tests
// reach them by index, so their order matters: records[0] is "Frame", records[1] is "Step" and
// records[2] is the averaged "Inner".
synthetic::CCapturedRun CaptureRun(std::int64_t slowTicks)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    std::vector<std::int64_t> steady, changed;
    for (int i = 0; i < 100; ++i) {
        // The remainder adds 0 to 6 ticks, so that the calls are spread a little. Over 100 calls
        // the 50th and 51st in order both have 3 added, so the median is the base value plus 3:
        // 1003 here, and slowTicks + 3 for the other record.
        steady.push_back(1000 + i % 7);
        changed.push_back(slowTicks + i % 7);
    }
    synthetic::AddPerCall(run, "Frame", "Render()", steady);
    // The bar in the location is there for the markdown table, where it would otherwise end a
    // cell.
    synthetic::AddPerCall(run, "Step", "Physics|()", changed);
    // Fifty samples of 10 ticks give a total of 500 and a mean of 10. The record counts 51 calls,
    // one more than its samples, which is why the tables show 51 and the messages about its window
    // speak of 50.
    synthetic::AddAveraged(run, "Inner", "Step()", std::vector<std::int64_t>(50, 10));
    return run;
}

// Step's median goes from 1003 to 1203 ticks, a change of 1203 / 1003 - 1 = 19.9 %. That fails the
// gate at the default threshold of 5 %.
TEST_F(CommandTest, ExitStatusSaysWhetherARegionIsSlower)
{
    const std::string base = File("base.cpcap", Capture(1000));
    const std::string same = File("same.cpcap", Capture(1000));
    const std::string slow = File("slow.cpcap", Capture(1200));
    EXPECT_EQ(Run({"compare", base, same}), 0) << errors;
    EXPECT_EQ(Run({"compare", base, slow}), 1) << errors;
    // The same 19.9 % is below a threshold of 25 %, so the status depends on the option and not
    // merely on there being a change.
    EXPECT_EQ(Run({"compare", base, slow, "--threshold", "25"}), 0) << errors;
    // With the sides swapped Step becomes faster, and a faster record does not fail the gate.
    EXPECT_EQ(Run({"compare", slow, base}), 0) << errors;
}

// The whole text is compared, so a change of wording, column width or row order shows here. The
// slower row comes first although "Frame" was recorded before it.
TEST_F(CommandTest, TextIsAlignedWithTheWorstSlowdownFirst)
{
    const std::string base = File("base.cpcap", Capture(1000));
    const std::string slow = File("slow.cpcap", Capture(1200));
    ASSERT_EQ(Run({"compare", base, slow}), 1);
    EXPECT_EQ(out, "Base: " + base + " (1 run)\nNew:  " + slow +
                       " (1 run)\n1 slower, 0 unsure, 0 faster of 3 records judged (threshold 5 %, confidence 95 %, "
                       "Holm's correction over the records judged)\nOne capture a side: the noise between runs is not "
                       "seen, so a change may be the machine's; for a gate, compare folders of five runs a side\n"
                       "Base and New: the median call, the 20 % trimmed mean of the calls at the clock's resolution (a "
                       "median under 100 ticks), the mean of an averaged record\n\n"
                       "Thread  Function  Location    Kind      Calls base  Calls new     Base      New   Change  "
                       "        Interval  Verdict\n"
                       "1       Step      Physics|()  per-call         100        100   100 \xC2\xB5s   120 \xC2\xB5s  "
                       "+19.9 %  [+19.9, +20.0] %  slower\n"
                       "1       Frame     Render()    per-call         100        100   100 \xC2\xB5s   100 \xC2\xB5s"
                       "   +0.0 %    [-0.1, +0.1] %  same\n"
                       "1       Inner     Step()      averaged          51         51  1.00 \xC2\xB5s  1.00 \xC2\xB5s"
                       "   +0.0 %    [+0.0, +0.0] %  same\n");
}

// One pair of captures goes through three formats, and the Step row is looked for in each. The
// rows are searched for rather than the whole output compared, which leaves the text around them
// free to change.
TEST_F(CommandTest, MarkdownCsvAndJsonHoldTheSameRows)
{
    const std::string base = File("base.cpcap", Capture(1000));
    const std::string slow = File("slow.cpcap", Capture(1200));
    ASSERT_EQ(Run({"compare", base, slow, "--format", "markdown"}), 1);
    EXPECT_NE(out.find("**Slower**: 1 slower, 0 unsure"), std::string::npos) << out;
    // The bar of "Physics|()" is escaped here, while the CSV and the JSON below hold it as it is,
    // since it has no meaning in either.
    EXPECT_NE(out.find("| 1 | Step | Physics\\|() | per-call | 100 | 100 | 100 \xC2\xB5s | 120 \xC2\xB5s | +19.9 % | "
                       "[+19.9, +20.0] % | **slower** |"),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"compare", base, slow, "--format", "csv"}), 1);
    // Only the text up to the first line end is compared: the column names and their order, which
    // a script reading the file depends on. The CSV ends its lines with CR LF, hence the search
    // for both characters.
    EXPECT_EQ(out.substr(0, out.find("\r\n")), "thread,function,location,kind,base_calls,new_calls,base_seconds,"
                                               "new_seconds,change_percent,low_percent,high_percent,p,adjusted_p,verdict,"
                                               "base_runs,new_runs,resolution,figure,base_run_seconds,new_run_seconds,"
                                               "test,standard_error,t,degrees,rank_u,rank_deviation,low_open,high_open,"
                                               "run_noise_seen,rule");
    // The leading line end ties the match to the start of a row. The figures are seconds and are
    // not rounded for display: 1003 ticks of 100 ns are 0.0001003.
    EXPECT_NE(out.find("\r\n1,Step,Physics|(),per-call,100,100,0.0001003,0.0001203,"), std::string::npos) << out;
    ASSERT_EQ(Run({"compare", base, slow, "--format", "json"}), 1);
    EXPECT_NE(out.find("{\"thread\":\"1\",\"function\":\"Step\",\"location\":\"Physics|()\",\"kind\":\"per-call\","
                       "\"baseCalls\":100,\"newCalls\":100,\"baseSeconds\":0.0001003,\"newSeconds\":0.0001203,"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"correction\":\"holm\""), std::string::npos);
}

// A run with frames: the default set at about frameTicks a frame (two more
// lost), a named set, and a region that does not change.
synthetic::CCapturedRun FramesRun(std::int64_t frameTicks)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    synthetic::AddPerCall(run, "Draw", "Scene()", std::vector<std::int64_t>(100, 900));
    // The values are the name, the budget in ticks, the starts, the durations and the count of
    // lost frames. The two lost frames count as calls although they have no duration, so 100 kept
    // frames appear as 102 in the rows.
    profiler::detail::FrameSet frames{"Frame", 166667, {}, {}, 2};
    profiler::detail::FrameSet physics{"Physics", 50000, {}, {}, 0};
    std::int64_t at = 2000;
    for (int i = 0; i < 100; ++i) {
        frames.starts.push_back(at);
        // As with the calls above, the remainder makes the median frameTicks + 3, so 160000
        // against 200000 compares 160003 with 200003 ticks.
        frames.ticks.push_back(frameTicks + i % 7);
        // The next frame starts where this one ends, as the marks of one set do.
        at += frames.ticks.back();
        // These frames do not depend on frameTicks, so this set has to come out as "same" while
        // the other one changes. Their median is 10002 ticks, shown as 1.00 ms.
        physics.starts.push_back(2000 + 10000 * i);
        physics.ticks.push_back(10000 + i % 5);
    }
    // The order counts: the test of one-sided sets renames the second set by its index.
    run.frameSets = {frames, physics};
    return run;
}

// A frame set is judged as a per-call record whose calls are its frames:
// slower frames fail the gate, unchanged ones pass it.
TEST_F(CommandTest, SlowerFramesFailTheGate)
{
    const std::string base = File("base.cpcap", synthetic::CaptureBytes(FramesRun(160000)));
    const std::string same = File("same.cpcap", synthetic::CaptureBytes(FramesRun(160000)));
    const std::string slow = File("slow.cpcap", synthetic::CaptureBytes(FramesRun(200000)));
    EXPECT_EQ(Run({"compare", base, same}), 0) << errors;
    EXPECT_EQ(Run({"compare", slow, base}), 0) << errors;
    // 200003 / 160003 is a change of 25.0 %, under this threshold of 30 % and over the default of
    // 5 % that the next call uses.
    EXPECT_EQ(Run({"compare", base, slow, "--threshold", "30"}), 0) << errors;
    ASSERT_EQ(Run({"compare", base, slow}), 1) << errors;
    // The comparison starts at the table's heading, which skips the paths and the notes above it.
    // A frame set belongs to no thread and has no location, so both of those columns are blank in
    // its rows.
    EXPECT_EQ(out.substr(out.find("Thread")),
              "Thread  Function  Location  Kind      Calls base  Calls new     Base      New   Change  "
              "        Interval  Verdict\n"
              "        Frame               frames           102        102  16.0 ms  20.0 ms  +25.0 %  "
              "[+25.0, +25.0] %  slower\n"
              "1       Draw      Scene()   per-call         100        100  90.0 \xC2\xB5s  90.0 \xC2\xB5s   "
              "+0.0 %    [+0.0, +0.0] %  same\n"
              "        Physics             frames           100        100  1.00 ms  1.00 ms   +0.0 %    "
              "[-0.0, +0.0] %  same\n");

    ASSERT_EQ(Run({"compare", base, slow, "--format", "markdown"}), 1);
    EXPECT_NE(out.find("|  | Frame |  | frames | 102 | 102 | 16.0 ms | 20.0 ms | +25.0 % | [+25.0, +25.0] % | "
                       "**slower** |"),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"compare", base, slow, "--format", "json"}), 1);
    EXPECT_NE(out.find("{\"thread\":\"\",\"function\":\"Frame\",\"location\":\"\",\"kind\":\"frames\","
                       "\"baseCalls\":102,\"newCalls\":102,"),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"compare", base, slow, "--format", "csv"}), 1);
    // The row begins with a comma because the thread is empty, and the two commas after the name
    // enclose the empty location.
    EXPECT_NE(out.find("\r\n,Frame,,frames,102,102,"), std::string::npos) << out;
}

// A set on one side only is new or gone, as a record on one side only is:
// its row has no figures of the side without it, and no verdict fails the
// gate.
TEST_F(CommandTest, AFrameSetOnOneSideOnlyIsNewOrGone)
{
    synthetic::CCapturedRun withPhysics = FramesRun(160000);
    synthetic::CCapturedRun withRender = FramesRun(160000);
    // Renaming the second set leaves "Physics" on the base side only and "Render thread" on the
    // new side only, while "Frame" still pairs up. Sets are thus matched by name: the durations
    // under the two names are equal, and yet the rows are not joined.
    withRender.frameSets[1].name = "Render thread";
    const std::string base = File("base.cpcap", synthetic::CaptureBytes(withPhysics));
    const std::string next = File("new.cpcap", synthetic::CaptureBytes(withRender));
    ASSERT_EQ(Run({"compare", base, next}), 0) << errors;
    EXPECT_NE(out.find("\n        Render thread            frames             -        100        -  1.00 ms       -"
                       "               -  new\n"
                       "        Physics                  frames           100          -  1.00 ms        -       -"
                       "               -  gone\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"compare", base, next, "--format", "json"}), 0);
    // The missing side's count is null and not 0, so a reader of the JSON can tell a set that is
    // not there from one without frames.
    EXPECT_NE(out.find("{\"thread\":\"\",\"function\":\"Physics\",\"location\":\"\",\"kind\":\"frames\","
                       "\"baseCalls\":100,\"newCalls\":null,"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"verdict\":\"gone\""), std::string::npos) << out;
}

// Labels and thread names a spreadsheet would run, or that would break a
// row or command a terminal: guarded in the CSV as the summary guards them,
// escaped in the text and the markdown, exact in the JSON.
TEST_F(CommandTest, HostileLabelsAreGuardedInTheCsvAndEscapedInTheText)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    // The records added below belong to the thread added last, so their rows carry this name
    // followed by its id: "=1+1 (2)".
    synthetic::AddThread(run, "=1+1", 2);
    // Twenty calls are enough for the row to be judged, since the rule for too few applies under
    // 10 calls on a side.
    synthetic::AddPerCall(run, "+SUM(A1)", "@x", std::vector<std::int64_t>(20, 1000));
    // The location mixes a line break, a carriage return, an escape sequence that clears a
    // terminal, a control character and two bytes above 0x7F that are control characters as well,
    // so that the formats have to deal with each kind.
    synthetic::AddPerCall(run, "-2", "a\nb\r\x1B[2J\x01\x81\x8D", std::vector<std::int64_t>(20, 1000));
    const std::string capture = File("hostile.cpcap", synthetic::CaptureBytes(run));

    ASSERT_EQ(Run({"compare", capture, capture, "--format", "csv"}), 0) << errors;
    // Text starting with =, + or @ gets an apostrophe in front and is put in quotes, so that a
    // spreadsheet takes it as text and not as a formula.
    EXPECT_NE(out.find("\r\n\"'=1+1 (2)\",\"'+SUM(A1)\",\"'@x\",per-call,20,20,"), std::string::npos) << out;
    // A leading minus is guarded too, even where the label reads as a plain number. The line break
    // may stay as it is inside the quotes. The bytes 81 and 8D come out as C2 81 and C2 8D, which
    // is the UTF-8 of those two code points.
    EXPECT_NE(out.find("\r\n\"'=1+1 (2)\",\"'-2\",\"a\nb\r\x1B[2J\x01\xC2\x81\xC2\x8D\",per-call,"), std::string::npos)
        << out;

    ASSERT_EQ(Run({"compare", capture, capture}), 0) << errors;
    EXPECT_NE(out.find("=1+1 (2)  -2        a\\nb\\r\\x1b[2J\\x01\\x81\\x8d  per-call"), std::string::npos) << out;
    // The cast matters where char is signed: the bytes of the micro sign are above 0x7F and would
    // otherwise compare as negative and fail.
    for (const char c : out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    // The loop above cannot catch this one: written as UTF-8, the control character U+0081 is two
    // bytes that are both above 0x20.
    EXPECT_EQ(out.find("\xC2\x81"), std::string::npos);

    ASSERT_EQ(Run({"compare", capture, capture, "--format", "markdown"}), 0) << errors;
    // Each escape has two backslashes in the output here, against one in the plain text, because
    // markdown takes a backslash as an escape of its own and shows a pair as one.
    EXPECT_NE(out.find("| =1+1 (2) | -2 | a\\\\nb\\\\r\\\\x1b[2J\\\\x01\\\\x81\\\\x8d | per-call |"), std::string::npos) << out;
    for (const char c : out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
}

TEST_F(CommandTest, BadInputIsToldWithTheFileAndWhatIsWrong)
{
    const std::string good = File("good.cpcap", Capture(1000));
    const std::string whole = Capture(1000);
    struct Case {
        std::string file;
        std::string message;
    };
    // No file is written under this name, which is what makes it the missing one.
    const std::string missing = (folder / "missing.cpcap").string();
    // Building this array writes the files: the File calls run as the elements are initialised, so
    // they exist before the loop starts. The newer capture is a header alone, with 7 as the low
    // byte of its version. Its message names the highest version the reader takes, so this text
    // has to change when that version does.
    const Case cases[] = {
        {missing, "\"" + missing + "\" does not exist"},
        {File("log.txt", "Function: WinMain\r\n"), "\"" + (folder / "log.txt").string() + "\" is not a capture file"},
        {File("cut.cpcap", whole.substr(0, whole.size() / 2)),
         "\"" + (folder / "cut.cpcap").string() + "\" is truncated"},
        {File("newer.cpcap", std::string("CPCAP\r\n\x1A\x07\x00", 10)),
         "\"" + (folder / "newer.cpcap").string() +
             "\" is of a newer capture format (version 7; this program reads up to 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The bad file is tried as the new side and then as the base, because a check made for one
        // side only would pass half of these calls.
        EXPECT_EQ(Run({"compare", good, c.file}), 2);
        EXPECT_EQ(errors, "code-profiler: " + c.message + "\n");
        EXPECT_EQ(Run({"compare", c.file, good}), 2);
        EXPECT_EQ(errors, "code-profiler: " + c.message + "\n");
    }
}

// Figures a capture can hold that no run makes: each told with the record
// and the field, exit status 2, whichever side it is on.
TEST_F(CommandTest, FiguresNoRunMakesAreToldWithTheRecordAndTheField)
{
    const std::string good = File("good.cpcap", Capture(1000));
    using Change = void (*)(synthetic::CCapturedRun&);
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, so the changes can stand
        // in the table beside their messages.
        Change change;
        std::string message;
    };
    // The shared start of the messages about the averaged record. The thread has no name, so it is
    // told by its id alone.
    const std::string record = "record \"Inner\" at \"Step()\" on thread 1: ";
    // The table's indices count from 0 and the messages from 1, so ticks[3] is told as call 4. The
    // window adds one sample less than the smaller of calls and limit: with 51 calls and a limit
    // of 10 that is 9, so the 50 samples are too many. Fifty samples totalling 500 ticks cannot
    // have squares summing to less than 500 * 500 / 50 = 5000, so 10 is refused.
    const Case cases[] = {
        {"twice", [](synthetic::CCapturedRun& run) { synthetic::AddPerCall(run, "Frame", "Render()", {5, 6}); },
         "record \"Frame\" at \"Render()\" on thread 1 comes twice"},
        {"negative", [](synthetic::CCapturedRun& run) { run.records[1].ticks[3] = -5; },
         "record \"Step\" at \"Physics|()\" on thread 1: ticks -5 of call 4 below 0"},
        {"samples", [](synthetic::CCapturedRun& run) { run.records[2].facts.sampleCount = 1000; },
         record + "samples 1000 above the 50 its window adds (calls 51, limit 51)"},
        {"window", [](synthetic::CCapturedRun& run) { run.records[2].facts.sampleLimit = 10; },
         record + "samples 50 above the 9 its window adds (calls 51, limit 10)"},
        {"nan", [](synthetic::CCapturedRun& run) { run.records[2].facts.sumSquares = NAN; },
         record + "squares nan is not a finite number"},
        {"infinite", [](synthetic::CCapturedRun& run) { run.records[2].facts.sumSquares = INFINITY; },
         record + "squares inf is not a finite number"},
        {"squares", [](synthetic::CCapturedRun& run) { run.records[2].facts.sumSquares = 10; },
         record + "squares 10 cannot be the sum of the squares of 50 samples totalling 500 ticks"},
        {"total", [](synthetic::CCapturedRun& run) { run.records[2].facts.totalTicks = -500; },
         record + "total -500 outside 50 samples of 10 to 10 ticks"},
        {"accounted", [](synthetic::CCapturedRun& run) { run.records[0].facts.accountedCalls = 101; },
         "record \"Frame\" at \"Render()\" on thread 1: accounted 101 above calls 100"},
        {"frequency", [](synthetic::CCapturedRun& run) { run.facts.frequency = 0; },
         "frequency 0 (ticks per second) is not above 0"},
        {"below", [](synthetic::CCapturedRun& run) { run.facts.frequency = -10; },
         "frequency -10 (ticks per second) is not above 0"},
        {"set twice",
         [](synthetic::CCapturedRun& run) {
             // The second set keeps no frame and has lost three, unlike the first. The name alone
             // makes it a repeat.
             run.frameSets.push_back({"Frame", 10, {1, 2}, {1, 1}, 0});
             run.frameSets.push_back({"Frame", 10, {}, {}, 3});
         },
         "frame set \"Frame\" comes twice"},
        {"negative frame",
         [](synthetic::CCapturedRun& run) { run.frameSets.push_back({"Physics", 10, {1, 2, 3}, {1, -7, 1}, 0}); },
         "frame set \"Physics\": ticks -7 of frame 2 below 0"},
    };
    // Calls still open are counted apart from the closed ones: more of them
    // than of closed calls is a run like any other.
    synthetic::CCapturedRun open = CaptureRun(1000);
    // The record has 100 closed calls, so 101 open ones would be refused if they were held to the
    // limit that the accounted calls are held to above.
    open.records[0].facts.openCalls = 101;
    EXPECT_EQ(Run({"compare", good, File("open.cpcap", synthetic::CaptureBytes(open))}), 0) << errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh run for each case, so that one change cannot hide behind the error of an earlier
        // one.
        synthetic::CCapturedRun run = CaptureRun(1000);
        c.change(run);
        const std::string bad = File(std::string(c.name) + ".cpcap", synthetic::CaptureBytes(run));
        const std::string message = "code-profiler: \"" + bad + "\" is not comparable: " + c.message + "\n";
        EXPECT_EQ(Run({"compare", good, bad}), 2);
        EXPECT_EQ(errors, message);
        EXPECT_EQ(Run({"compare", bad, good}), 2);
        EXPECT_EQ(errors, message);
    }
}

// A duration below 0, which no clock gives, is refused by every command as
// compare refuses it, and nothing is written: once summary, trace and frames
// wrote "dur": -0.5 and "-333333.3 frames a second".
TEST_F(CommandTest, EveryCommandRefusesADurationBelowZero)
{
    using Change = void (*)(synthetic::CCapturedRun&);
    // The three cases cover the places where a duration is held: a call's ticks, a frame's ticks,
    // and a figure of an averaged record.
    const struct {
        const char* name;
        Change change;
        std::string problem;
    } cases[] = {
        {"call", [](synthetic::CCapturedRun& run) { run.records[1].ticks[3] = -5; },
         "record \"Step\" at \"Physics|()\" on thread 1: ticks -5 of call 4 below 0"},
        {"frame", [](synthetic::CCapturedRun& run) { run.frameSets.push_back({"Physics", 10, {1, 2, 3}, {1, -7, 1}, 0}); },
         "frame set \"Physics\": ticks -7 of frame 2 below 0"},
        {"averaged", [](synthetic::CCapturedRun& run) { run.records[2].facts.lastTicks = -1; },
         "record \"Inner\" at \"Step()\" on thread 1: last ticks -1 below 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        synthetic::CCapturedRun run = CaptureRun(1000);
        c.change(run);
        const std::string bad = File(std::string(c.name) + ".cpcap", synthetic::CaptureBytes(run));
        for (const char* command : {"summary", "trace", "report", "frames"}) {
            SCOPED_TRACE(command);
            // The name differs for each case and command, so a file found below can only come from
            // the call just made. SetUp emptied the folder, so none is left from before.
            const std::string made = (folder / (std::string(c.name) + "-" + command + ".out")).string();
            EXPECT_EQ(Run({command, bad, "-o", made}), 2);
            EXPECT_EQ(errors, "code-profiler: \"" + bad + "\" holds a duration below 0: " + c.problem + "\n");
            EXPECT_FALSE(std::filesystem::exists(made));
        }
    }
}

// A folder of captures a side: each run one figure per record; the text
// says how many runs each side had, and a capture a side says once that it
// cannot see the noise between runs.
TEST_F(CommandTest, FoldersOfCapturesAreSetsOfRuns)
{
    // Both folders have to exist before File writes into them.
    std::filesystem::create_directories(folder / "base");
    std::filesystem::create_directories(folder / "new");
    for (int r = 0; r < 5; ++r) {
        // Adding r makes the five captures of a side differ. Captures of the same bytes would be
        // counted as one run, and the side would no longer have five.
        File("base/run" + std::to_string(r) + ".cpcap", Capture(1000 + r));
        File("new/run" + std::to_string(r) + ".cpcap", Capture(1300 + r));
    }
    // A file without the .cpcap ending has to be passed over: the heading below still says 5 runs,
    // and the text in it raises no error.
    File("base/notes.txt", "not a capture");
    const std::string base = (folder / "base").string();
    const std::string next = (folder / "new").string();
    ASSERT_EQ(Run({"compare", base, next}), 1) << errors;
    // The heading ends at the first blank line, so the table below it is not part of this check.
    EXPECT_EQ(out.substr(0, out.find("\n\n")),
              "Base: " + base + " (5 runs)\nNew:  " + next +
                  " (5 runs)\n1 slower, 0 unsure, 0 faster of 3 records judged (threshold 5 %, confidence 95 %, "
                  "Holm's correction over the records judged)\nThe run is the unit of noise: each run's figure of a "
                  "record (the log of its median call, of its calls' 20 % trimmed mean at the clock's resolution, or "
                  "of its mean) compared by Welch's t\nBase and New: the geometric mean of the runs' figures");
    // The note that the noise between runs is not seen belongs to a single capture a side and
    // would be wrong with five.
    EXPECT_EQ(out.find("One capture a side"), std::string::npos);
    ASSERT_EQ(Run({"compare", base, next, "--format", "json"}), 1);
    EXPECT_NE(out.find("\"baseRuns\":5,\"newRuns\":5,\"anySlower\":true"), std::string::npos) << out;

    const std::string one = File("one.cpcap", Capture(1000));
    ASSERT_EQ(Run({"compare", one, one}), 0) << errors;
    std::size_t told = 0;
    // Counts how often the phrase occurs. Going on from at + 1 makes the search move past the
    // match it has just found.
    for (std::size_t at = out.find("noise between runs"); at != std::string::npos; at = out.find("noise between runs", at + 1))
        ++told;
    EXPECT_EQ(told, 1u);

    std::filesystem::create_directories(folder / "empty");
    // A folder that exists but holds no capture is bad input with status 2, not a comparison of
    // nothing that passes.
    EXPECT_EQ(Run({"compare", (folder / "empty").string(), base}), 2);
    EXPECT_EQ(errors, "code-profiler: \"" + (folder / "empty").string() +
                          "\" is a folder without a capture (*.cpcap) in it\n");
}

// Calls of two or three ticks: the row tells the clock's resolution.
TEST_F(CommandTest, ARecordAtTheClocksResolutionSaysSo)
{
    synthetic::CCapturedRun base = synthetic::EmptyRun(), next = synthetic::EmptyRun();
    synthetic::AddThread(base, "", 1);
    synthetic::AddThread(next, "", 1);
    std::vector<std::int64_t> even, more;
    for (int i = 0; i < 1000; ++i) {
        // Half the calls take 2 ticks and half take 3. Trimming 20 % from each end leaves 300 of
        // each, a mean of 2.5 ticks or 250 ns.
        even.push_back(i % 2 == 0 ? 2 : 3);
        // Twelve of every 25 calls take 2 ticks, which is 480 of the 1000. Trimming 200 from each
        // end leaves 280 twos and 320 threes, a mean of 2.533 ticks or 253 ns. The medians would
        // be 2.5 and 3, a change of 20 %, although the calls differ by only 1.3 %.
        more.push_back(i % 25 < 12 ? 2 : 3);
    }
    synthetic::AddPerCall(base, "Tiny", "Loop()", even);
    synthetic::AddPerCall(next, "Tiny", "Loop()", more);
    const std::string a = File("a.cpcap", synthetic::CaptureBytes(base));
    const std::string b = File("b.cpcap", synthetic::CaptureBytes(next));
    ASSERT_EQ(Run({"compare", a, b}), 0) << errors;
    // The string is split after \x93 because a hex escape takes as many hex digits as follow, and
    // the 3 of "3 ticks" would become part of it.
    EXPECT_NE(out.find("Verdict  Resolution\n1       Tiny      Loop()    per-call        1000       1000  250 ns  "
                       "253 ns  +1.3 %  [-1.6, +4.3] %  same     2\xE2\x80\x93" "3 ticks of 100 ns\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"compare", a, b, "--format", "csv"}), 0);
    // The interval's upper end of 4.3 % stays under the threshold of 5 %, which is the rule named
    // at the end of the row. The empty fields are the figures of the rank test, which this row did
    // not use.
    EXPECT_NE(out.find(",same,1,1,2\xE2\x80\x93" "3 ticks of 100 ns,trimmed mean,2.5e-07,2.53333333e-07,"
                       "Yuen on the trimmed means,0.0148158767,0.893988727,1197.76373,,,false,false,false,"
                       "interval within the threshold\r\n"),
              std::string::npos)
        << out;
}

// The whole JSON: a row a line, null for what a side lacks (a record gone,
// a record new, one too short to judge), the resolution as text; calls
// at the clock's resolution by their mean.
TEST_F(CommandTest, TheJsonHoldsEveryRowOnALineWithNullWhereASideHasNothing)
{
    synthetic::CCapturedRun base = synthetic::EmptyRun(), next = synthetic::EmptyRun();
    synthetic::AddThread(base, "Main", 1);
    synthetic::AddThread(next, "Main", 1);
    // Five calls trimmed by one at each end: 2, 2, 3 remain on the base side, a mean of 2.333
    // ticks, and 3, 3, 3 on the new side. The figures are given although under 10 calls are too
    // few for a verdict, which is why "judged" is 0.
    synthetic::AddPerCall(base, "Tiny", "Loop()", {2, 3, 2, 3, 2});
    synthetic::AddPerCall(next, "Tiny", "Loop()", {3, 3, 2, 3, 3});
    // The quotes in the location have to come out escaped in the JSON. This record is on the base
    // side only and the next on the new side only, which gives one row gone and one new.
    synthetic::AddPerCall(base, "Old", "\"a\"", std::vector<std::int64_t>(3, 500));
    synthetic::AddPerCall(next, "New", "b", std::vector<std::int64_t>(3, 500));
    const std::string a = File("a.cpcap", synthetic::CaptureBytes(base));
    const std::string b = File("b.cpcap", synthetic::CaptureBytes(next));
    ASSERT_EQ(Run({"compare", a, b, "--format", "json"}), 0) << errors;
    ASSERT_EQ(out.rfind("{\"base\":\"", 0), 0u) << out;
    // The paths before this point differ between machines, so the exact comparison starts after
    // them. The assertion is needed because substr throws when it is given npos.
    const std::size_t settings = out.find(",\"thresholdPercent\"");
    ASSERT_NE(settings, std::string::npos) << out;
    EXPECT_EQ(out.substr(settings),
              ",\"thresholdPercent\":5,\"confidence\":0.95,\"correction\":\"holm\",\"judged\":0,\"baseRuns\":1,"
              "\"newRuns\":1,\"anySlower\":false,\"repeatedBase\":[],\"repeatedNew\":[],\"rows\":[\n"
              "{\"thread\":\"Main (1)\",\"function\":\"Tiny\",\"location\":\"Loop()\",\"kind\":\"per-call\","
              "\"baseCalls\":5,\"newCalls\":5,\"baseSeconds\":2.33333333e-07,\"newSeconds\":3e-07,\"changePercent\":null,"
              "\"lowPercent\":null,\"highPercent\":null,\"p\":null,\"adjustedP\":null,\"verdict\":\"too few calls\","
              "\"baseRuns\":1,\"newRuns\":1,\"resolution\":\"2\xE2\x80\x93" "3 ticks of 100 ns\","
              "\"figure\":\"trimmed mean\",\"baseRunSeconds\":[2.33333333e-07],\"newRunSeconds\":[3e-07],\"test\":null,"
              "\"standardError\":null,\"t\":null,\"degrees\":null,\"rankU\":null,\"rankDeviation\":null,"
              "\"lowOpen\":null,\"highOpen\":null,\"runNoiseSeen\":false,\"oneTickValue\":false,"
              "\"rule\":\"under 10 calls on a side\"},\n"
              "{\"thread\":\"Main (1)\",\"function\":\"New\",\"location\":\"b\",\"kind\":\"per-call\","
              "\"baseCalls\":null,\"newCalls\":3,\"baseSeconds\":null,\"newSeconds\":5e-05,\"changePercent\":null,"
              "\"lowPercent\":null,\"highPercent\":null,\"p\":null,\"adjustedP\":null,\"verdict\":\"new\","
              "\"baseRuns\":0,\"newRuns\":1,\"resolution\":null,\"figure\":\"median\",\"baseRunSeconds\":[],"
              "\"newRunSeconds\":[5e-05],\"test\":null,\"standardError\":null,\"t\":null,\"degrees\":null,"
              "\"rankU\":null,\"rankDeviation\":null,\"lowOpen\":null,\"highOpen\":null,\"runNoiseSeen\":false,"
              "\"oneTickValue\":false,\"rule\":\"\"},\n"
              "{\"thread\":\"Main (1)\",\"function\":\"Old\",\"location\":\"\\\"a\\\"\",\"kind\":\"per-call\","
              "\"baseCalls\":3,\"newCalls\":null,\"baseSeconds\":5e-05,\"newSeconds\":null,\"changePercent\":null,"
              "\"lowPercent\":null,\"highPercent\":null,\"p\":null,\"adjustedP\":null,\"verdict\":\"gone\","
              "\"baseRuns\":1,\"newRuns\":0,\"resolution\":null,\"figure\":\"median\",\"baseRunSeconds\":[5e-05],"
              "\"newRunSeconds\":[],\"test\":null,\"standardError\":null,\"t\":null,\"degrees\":null,"
              "\"rankU\":null,\"rankDeviation\":null,\"lowOpen\":null,\"highOpen\":null,\"runNoiseSeen\":false,"
              "\"oneTickValue\":false,\"rule\":\"\"}\n"
              "]}\n");
}

// Every value the options take is checked: a confidence so close to 100 %
// that its interval has no end once hung the comparison; an endless
// threshold was taken, and no record could ever fail the gate.
TEST_F(CommandTest, OptionValuesThatLeaveNoFiniteFigureAreTold)
{
    const std::string good = File("good.cpcap", Capture(1000));
    struct Case {
        // An option and its value; the value at index 1 also names the case when a check fails.
        std::vector<std::string> options;
        std::string message;
    };
    // The confidence may be given as a fraction or as a percentage, so the limit near 100 % is
    // tried in both forms. 1e999 is too large for a double, and it is refused like an infinity
    // written out.
    const Case cases[] = {
        {{"--confidence", "0.9999999999999999"},
         "--confidence \"0.9999999999999999\" is too close to 100 % for an interval of finite width"},
        {{"--confidence", "99.99999999999999"},
         "--confidence \"99.99999999999999\" is too close to 100 % for an interval of finite width"},
        {{"--confidence", "nan"}, "--confidence takes a level between 0 and 100 %, such as 95 or 0.95, not \"nan\""},
        {{"--confidence", "0"}, "--confidence takes a level between 0 and 100 %, such as 95 or 0.95, not \"0\""},
        {{"--threshold", "inf"}, "--threshold takes a finite percentage of 0 or more, not \"inf\""},
        {{"--threshold", "infinity"}, "--threshold takes a finite percentage of 0 or more, not \"infinity\""},
        {{"--threshold", "nan"}, "--threshold takes a finite percentage of 0 or more, not \"nan\""},
        {{"--threshold", "-1"}, "--threshold takes a finite percentage of 0 or more, not \"-1\""},
        {{"--threshold", "1e999"}, "--threshold takes a finite percentage of 0 or more, not \"1e999\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<std::string> arguments = {"compare", good, good};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(Run(arguments), 2);
        // Only the first line is compared, so whatever follows the message is left open here.
        EXPECT_EQ(errors.substr(0, errors.find('\n')), "code-profiler: " + c.message);
    }
    // The nearest levels that leave a finite interval still compare.
    for (const char* level : {"0.999999999999999", "99.9999999999999", "1e-300"}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(Run({"compare", good, good, "--confidence", level}), 0) << errors;
    }
}

TEST_F(CommandTest, BadArgumentsAreToldWithTheUsage)
{
    const std::string good = File("good.cpcap", Capture(1000));
    // Covers no arguments at all, a missing file, an option without its value, values that cannot
    // be read or are out of range, an unknown option and an unknown command. Only the usage line
    // is asserted, not the message that goes with it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"compare", good},
        {"compare", good, good, "--threshold"},
        {"compare", good, good, "--threshold", "five"},
        {"compare", good, good, "--confidence", "100"},
        {"compare", good, good, "--format", "xml"},
        {"compare", good, good, "--colour"},
        {"frobnicate"},
        {"summary", good, "-o", ""},   // once taken as no -o
        {"trace", good, "-o"},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_NE(errors.find("usage: code-profiler"), std::string::npos);
    }
}

}  // namespace

namespace {

// A path as the JSON writes it: its backslashes escaped.
std::string Escaped(const std::string& path)
{
    std::string escaped;
    // A path from Windows has backslashes, and the JSON doubles them. Elsewhere the path comes
    // back unchanged, so the same expectation holds on both.
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// Copies of one capture are one run: five copies a side were five runs
// that agreed to the last bit ("[+11.4, +11.4] %", slower). Each copy is
// told and counted once, by its bytes, or by the run identity the capture
// keeps where the bytes differ (one run written twice).
TEST_F(CommandTest, ARunTwiceOnASideIsCountedOnce)
{
    std::filesystem::create_directories(folder / "base");
    std::filesystem::create_directories(folder / "new");
    for (int r = 0; r < 5; ++r) {
        // The same argument gives the same bytes, so the five files are one run under five names.
        // On the other side the median is 1117 against 1003 ticks, the +11.4 % quoted above.
        File("base/" + std::to_string(r) + ".cpcap", Capture(1000));
        File("new/" + std::to_string(r) + ".cpcap", Capture(1114));
    }
    const std::string base = (folder / "base").string();
    const std::string next = (folder / "new").string();
    // A capture's name as the folder's listing gives it.
    const auto in = [](const std::string& side, const char* name) {
        // Joined through a path so that the separator is the platform's own, as in the names that
        // the command prints.
        return (std::filesystem::path(side) / name).string();
    };
    // The status is not looked at: this test is about which captures are counted, not about the
    // verdict.
    Run({"compare", base, next});
    const std::string told = in(base, "1.cpcap") + " is " + in(base, "0.cpcap") + " again (the same bytes): counted once\n";
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text. The copies are told directly below the two sides, and the count there is
    // already 1 run.
    EXPECT_EQ(out.rfind("Base: " + base + " (1 run)\nNew:  " + next + " (1 run)\n" + told, 0), 0u) << out;
    // The last copy is told as a repeat of the first file and not of the one just before it.
    EXPECT_NE(out.find(in(next, "4.cpcap") + " is " + in(next, "0.cpcap") + " again (the same bytes): counted once\n"),
              std::string::npos)
        << out;
    // Five files that are one run leave a single capture a side, so the note about unseen noise
    // has to appear.
    EXPECT_NE(out.find("One capture a side"), std::string::npos) << out;
    Run({"compare", base, next, "--format", "json"});
    EXPECT_NE(out.find("\"baseRuns\":1,\"newRuns\":1,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"repeatedBase\":[{\"file\":\"" + Escaped(in(base, "1.cpcap")) + "\",\"of\":\"" +
                       Escaped(in(base, "0.cpcap")) + "\",\"by\":\"bytes\"},"),
              std::string::npos)
        << out;

    // One run's identity in two captures of different bytes.
    std::filesystem::create_directories(folder / "twice");
    // The differing ticks make the bytes differ, so only the identity set on the next line can
    // show that these two are one run.
    synthetic::CCapturedRun first = CaptureRun(1000), again = CaptureRun(1001);
    first.facts.runId = again.facts.runId = "0123456789abcdef0123456789abcdef";
    File("twice/a.cpcap", synthetic::CaptureBytes(first));
    File("twice/b.cpcap", synthetic::CaptureBytes(again));
    // A third capture with an identity of its own. It has to stay counted, which makes the side 2
    // runs out of three files.
    synthetic::CCapturedRun other = CaptureRun(1002);
    other.facts.runId = "fedcba9876543210fedcba9876543210";
    File("twice/c.cpcap", synthetic::CaptureBytes(other));
    const std::string twice = (folder / "twice").string();
    Run({"compare", twice, next});
    // The first file by name is kept and the second is told as its repeat, this time with the
    // identity as the reason.
    EXPECT_EQ(out.rfind("Base: " + twice + " (2 runs)\nNew:  " + next + " (1 run)\n" + in(twice, "b.cpcap") + " is " +
                            in(twice, "a.cpcap") + " again (the same run identity): counted once\n",
                        0),
              0u)
        << out;
}

// The JSON of sets says what each row rests on: each run's figure, the
// test with its standard error, t and degrees of freedom, and the rule.
TEST_F(CommandTest, TheJsonOfSetsHoldsEachRunsFigureAndTheTest)
{
    std::filesystem::create_directories(folder / "base");
    std::filesystem::create_directories(folder / "new");
    for (int r = 0; r < 3; ++r) {
        // The step of 2 ticks a run gives the runs a spread, which Welch's test needs for its
        // standard error, and keeps their bytes apart.
        File("base/run" + std::to_string(r) + ".cpcap", Capture(1000 + 2 * r));
        File("new/run" + std::to_string(r) + ".cpcap", Capture(1300 + 2 * r));
    }
    ASSERT_EQ(Run({"compare", (folder / "base").string(), (folder / "new").string(), "--format", "json"}), 1);
    // Step's calls: 1000 + 2r + i % 7 ticks, median 1003 + 2r.
    EXPECT_NE(out.find("\"function\":\"Step\",\"location\":\"Physics|()\",\"kind\":\"per-call\","), std::string::npos);
    // One figure for each run, in the order of the file names: the medians 1003, 1005 and 1007
    // ticks in seconds, and 1303, 1305 and 1307 on the new side.
    EXPECT_NE(out.find("\"figure\":\"median\",\"baseRunSeconds\":[0.0001003,0.0001005,0.0001007],"
                       "\"newRunSeconds\":[0.0001303,0.0001305,0.0001307],\"test\":\"Welch on the runs' figures\","
                       "\"standardError\":"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"runNoiseSeen\":true,\"oneTickValue\":false,"
                       "\"rule\":\"change at the threshold or more, interval above zero\"}"),
              std::string::npos)
        << out;
    // The test works on the logs of the medians. Their means differ by about ln(1305 / 1005) =
    // 0.2612. The spreads are about 2 / 1005 and 2 / 1305, which over three runs a side give a
    // standard error of 0.00145, and 0.2612 / 0.00145 is about 180.
    EXPECT_NE(out.find(",\"t\":180.1"), std::string::npos) << out;
    // Welch's degrees of freedom lie between 2 and 4 for three runs a side, and close to 4 here
    // because the two spreads are similar. Only the leading digits are compared.
    EXPECT_NE(out.find(",\"degrees\":3.755"), std::string::npos) << out;
}

}  // namespace

namespace {

// An unsure row says why in the text and the markdown; calls of 0 ticks
// are calls, judged, not too few.
TEST_F(CommandTest, AnUnsureRowSaysWhy)
{
    synthetic::CCapturedRun base = CaptureRun(1000), next = CaptureRun(1000);
    // Twelve calls of 0 ticks against twelve of 1 tick. Twelve is above the minimum of 10, so the
    // row is judged, and each side has all its calls on one tick value, which is the reason
    // expected below.
    synthetic::AddPerCall(base, "Zero", "Spin()", std::vector<std::int64_t>(12, 0));
    synthetic::AddPerCall(next, "Zero", "Spin()", std::vector<std::int64_t>(12, 1));
    const std::string a = File("a.cpcap", synthetic::CaptureBytes(base));
    const std::string b = File("b.cpcap", synthetic::CaptureBytes(next));
    // An unsure row leaves the status at 0: only a record judged slower fails the gate.
    ASSERT_EQ(Run({"compare", a, b}), 0) << errors;
    // The column with the reason is there for the unsure row, and the row after it ends at its
    // verdict, without padding. The interval from -66.7 to +300.0 % is far wider than the
    // threshold on both sides of zero.
    EXPECT_NE(out.find("Verdict  Resolution           Why unsure\n1       Zero      Spin()      per-call          12"
                       "         12     0 ns   100 ns  +100.0 %  [-66.7, +300.0] %  unsure   0\xE2\x80\x93"
                       "1 ticks of 100 ns  calls on one tick value: the clock cannot show the change's size\n"
                       "1       Frame     Render()    per-call         100        100   100 \xC2\xB5s   100 \xC2\xB5s"
                       "    +0.0 %     [-0.1, +0.1] %  same\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"compare", a, b, "--format", "markdown"}), 0) << errors;
    EXPECT_NE(out.find("| unsure | 0\xE2\x80\x93" "1 ticks of 100 ns | calls on one tick value: the clock cannot show "
                       "the change's size |\n"),
              std::string::npos)
        << out;
}

}  // namespace
