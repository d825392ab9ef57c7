// The command as a CI job runs it: its exit status, its message for bad
// input, and its four formats of one comparison.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SyntheticRuns.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

class CommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("code-profiler-test-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    int Run(const std::vector<std::string>& arguments)
    {
        out.clear();
        errors.clear();
        return code_profiler::RunCommand(arguments, out, errors);
    }

    std::filesystem::path folder;
    std::string out;
    std::string errors;
};

std::string Capture(std::int64_t slowTicks)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    std::vector<std::int64_t> steady, changed;
    for (int i = 0; i < 100; ++i) {
        steady.push_back(1000 + i % 7);
        changed.push_back(slowTicks + i % 7);
    }
    synthetic::AddPerCall(run, "Frame", "Render()", steady);
    synthetic::AddPerCall(run, "Step", "Physics|()", changed);
    synthetic::AddAveraged(run, "Inner", "Step()", std::vector<std::int64_t>(50, 10));
    return synthetic::CaptureBytes(run);
}

TEST_F(CommandTest, ExitStatusSaysWhetherARegionIsSlower)
{
    const std::string base = File("base.cpcap", Capture(1000));
    const std::string same = File("same.cpcap", Capture(1000));
    const std::string slow = File("slow.cpcap", Capture(1200));
    EXPECT_EQ(Run({"compare", base, same}), 0) << errors;
    EXPECT_EQ(Run({"compare", base, slow}), 1) << errors;
    EXPECT_EQ(Run({"compare", base, slow, "--threshold", "25"}), 0) << errors;
    EXPECT_EQ(Run({"compare", slow, base}), 0) << errors;
}

TEST_F(CommandTest, TextIsAlignedWithTheWorstSlowdownFirst)
{
    const std::string base = File("base.cpcap", Capture(1000));
    const std::string slow = File("slow.cpcap", Capture(1200));
    ASSERT_EQ(Run({"compare", base, slow}), 1);
    EXPECT_EQ(out, "Base: " + base + "\nNew:  " + slow +
                       "\n1 slower, 0 faster of 3 records judged (threshold 5 %, confidence 95 %, Holm's correction "
                       "over the records judged)\nBase and New: the median call, or an averaged record's mean\n\n"
                       "Thread  Function  Location    Kind      Calls base  Calls new     Base      New   Change  "
                       "        Interval  Verdict\n"
                       "1       Step      Physics|()  per-call         100        100   100 \xC2\xB5s   120 \xC2\xB5s  "
                       "+19.9 %  [+19.8, +20.0] %  slower\n"
                       "1       Frame     Render()    per-call         100        100   100 \xC2\xB5s   100 \xC2\xB5s"
                       "   +0.0 %    [-0.1, +0.1] %  same\n"
                       "1       Inner     Step()      averaged          51         51  1.00 \xC2\xB5s  1.00 \xC2\xB5s"
                       "   +0.0 %    [+0.0, +0.0] %  same\n");
}

TEST_F(CommandTest, MarkdownCsvAndJsonHoldTheSameRows)
{
    const std::string base = File("base.cpcap", Capture(1000));
    const std::string slow = File("slow.cpcap", Capture(1200));
    ASSERT_EQ(Run({"compare", base, slow, "--format", "markdown"}), 1);
    EXPECT_NE(out.find("**Slower**: 1 slower"), std::string::npos) << out;
    EXPECT_NE(out.find("| 1 | Step | Physics\\|() | per-call | 100 | 100 | 100 \xC2\xB5s | 120 \xC2\xB5s | +19.9 % | "
                       "[+19.8, +20.0] % | **slower** |"),
              std::string::npos)
        << out;
    ASSERT_EQ(Run({"compare", base, slow, "--format", "csv"}), 1);
    EXPECT_EQ(out.substr(0, out.find("\r\n")), "thread,function,location,kind,base_calls,new_calls,base_seconds,"
                                               "new_seconds,change_percent,low_percent,high_percent,p,adjusted_p,verdict");
    EXPECT_NE(out.find("\r\n1,Step,Physics|(),per-call,100,100,0.0001003,0.0001203,"), std::string::npos) << out;
    ASSERT_EQ(Run({"compare", base, slow, "--format", "json"}), 1);
    EXPECT_NE(out.find("{\"thread\":\"1\",\"function\":\"Step\",\"location\":\"Physics|()\",\"kind\":\"per-call\","
                       "\"baseCalls\":100,\"newCalls\":100,\"baseSeconds\":0.0001003,\"newSeconds\":0.0001203,"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"correction\":\"holm\""), std::string::npos);
}

// Labels and thread names a spreadsheet would run, or that would break a
// row or command a terminal: guarded in the CSV as the summary guards them,
// escaped in the text and the markdown, exact in the JSON.
TEST_F(CommandTest, HostileLabelsAreGuardedInTheCsvAndEscapedInTheText)
{
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    synthetic::AddThread(run, "=1+1", 2);
    synthetic::AddPerCall(run, "+SUM(A1)", "@x", std::vector<std::int64_t>(20, 1000));
    synthetic::AddPerCall(run, "-2", "a\nb\r\x1B[2J\x01\x81\x8D", std::vector<std::int64_t>(20, 1000));
    const std::string capture = File("hostile.cpcap", synthetic::CaptureBytes(run));

    ASSERT_EQ(Run({"compare", capture, capture, "--format", "csv"}), 0) << errors;
    EXPECT_NE(out.find("\r\n\"'=1+1 (2)\",\"'+SUM(A1)\",\"'@x\",per-call,20,20,"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\n\"'=1+1 (2)\",\"'-2\",\"a\nb\r\x1B[2J\x01\xC2\x81\xC2\x8D\",per-call,"), std::string::npos)
        << out;

    ASSERT_EQ(Run({"compare", capture, capture}), 0) << errors;
    EXPECT_NE(out.find("=1+1 (2)  -2        a\\nb\\r\\x1b[2J\\x01\\x81\\x8d  per-call"), std::string::npos) << out;
    for (const char c : out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    EXPECT_EQ(out.find("\xC2\x81"), std::string::npos);

    ASSERT_EQ(Run({"compare", capture, capture, "--format", "markdown"}), 0) << errors;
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
    const std::string missing = (folder / "missing.cpcap").string();
    const Case cases[] = {
        {missing, "\"" + missing + "\" does not exist"},
        {File("log.txt", "Function: WinMain\r\n"), "\"" + (folder / "log.txt").string() + "\" is not a capture file"},
        {File("cut.cpcap", whole.substr(0, whole.size() / 2)),
         "\"" + (folder / "cut.cpcap").string() + "\" is truncated"},
        {File("newer.cpcap", std::string("CPCAP\r\n\x1A\x07\x00", 10)),
         "\"" + (folder / "newer.cpcap").string() +
             "\" is of a newer capture format (version 7; this program reads up to 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Run({"compare", good, c.file}), 2);
        EXPECT_EQ(errors, "code-profiler: " + c.message + "\n");
        EXPECT_EQ(Run({"compare", c.file, good}), 2);
        EXPECT_EQ(errors, "code-profiler: " + c.message + "\n");
    }
}

// Every value the options take is checked: a confidence so close to 100 %
// that its interval has no end once hung the comparison; an endless
// threshold was taken, and no record could ever fail the gate.
TEST_F(CommandTest, OptionValuesThatLeaveNoFiniteFigureAreTold)
{
    const std::string good = File("good.cpcap", Capture(1000));
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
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
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"compare", good},
        {"compare", good, good, "--threshold"},
        {"compare", good, good, "--threshold", "five"},
        {"compare", good, good, "--confidence", "100"},
        {"compare", good, good, "--format", "xml"},
        {"compare", good, good, "--colour"},
        {"frobnicate"},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_NE(errors.find("usage: code-profiler"), std::string::npos);
    }
}

}  // namespace
