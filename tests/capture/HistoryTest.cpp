// code-profiler history over simulated histories of known shape, written as
// capture files: change points found where they are and nowhere else, the
// gate's exit status, the formats, and bad input.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "SyntheticHistory.h"
#include "SyntheticRuns.h"
#include "profiler/history/ChangePoints.h"
#include "profiler/history/NaturalOrder.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

// Drives the history command inside the test process over histories simulated as capture files,
// and checks its JSON, text, markdown and page output, its exit status and its error messages. A
// test fills a shape with commits, runs, noise and a median per record and commit, writes it below
// root, then calls Json or Run and reads the result. The fixture holds what the two share: the
// temporary folder, the root of the history within it, the last output and errors, and the status
// Json saw. Tests of the natural order and of the segmentation call those functions directly and
// touch no files.
class HistoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Named for the test and this process: the 32-bit and the 64-bit
        // builds run the same tests at the same time in one Wine prefix.
        folder = std::filesystem::temp_directory_path() /
                 ("code-profiler-history-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(std::random_device{}()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        // The folder is made here but root is not: a test writes it, or leaves it out. Root lies
        // one level down so that a test can put a page or an empty folder beside the history
        // without becoming part of it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        root = (folder / "history").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Takes the arguments by value because the subcommand's name goes in front of them. Both
    // strings are emptied first, so a test that runs the command several times never matches text
    // left by an earlier run. The status is returned, not stored in the member.
    int Run(std::vector<std::string> arguments)
    {
        out.clear();
        errors.clear();
        arguments.insert(arguments.begin(), "history");
        return code_profiler::RunCommand(arguments, out, errors);
    }

    // Puts root before the caller's options and the format after them, so a test passes just what
    // differs, such as --since. Statuses 0 and 1 both come with a full history, as 1 is the gate's
    // answer; 2 means bad input. The check is an EXPECT because gtest's ASSERT macros need a
    // function that returns void, so after a 2 the parse still runs and throws on empty output.
    nlohmann::json Json(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), root);
        arguments.push_back("--format");
        arguments.push_back("json");
        status = Run(arguments);
        EXPECT_NE(status, 2) << errors;
        return nlohmann::json::parse(out);
    }

    std::filesystem::path folder;
    std::string root;
    std::string out;
    std::string errors;
    // Set by Json alone; after a direct call of Run it still holds the value of the last Json, or
    // -1 if there was none.
    int status = -1;
};

// The record named function, or null.
const nlohmann::json* RecordOf(const nlohmann::json& history, const std::string& function)
{
    // The pointer leads into the history passed in, so that object must be a named one that
    // outlives it: the result for a temporary from Json() would dangle. Most tests dereference it
    // unchecked, and so rely on the record being there.
    for (const nlohmann::json& record : history["records"])
        if (record["function"] == function)
            return &record;
    return nullptr;
}

// Counts change points, not records: a record that became slower twice adds two, and a record's
// own overall verdict is not looked at.
std::size_t CountVerdicts(const nlohmann::json& history, const std::string& verdict)
{
    std::size_t count = 0;
    for (const nlohmann::json& record : history["records"])
        for (const nlohmann::json& change : record["changes"])
            count += change["verdict"] == verdict;
    return count;
}

// The index is zero-based in the history's own order, so "c7" of c1 to c12 gives 6. It is signed
// so that a caller can subtract a step's index and take the distance; the -1 for an unknown name
// is then at least 4 away from the steps tested, which start at 3, and cannot pass as a near hit.
std::ptrdiff_t CommitIndex(const nlohmann::json& history, const std::string& name)
{
    const auto& commits = history["commits"];
    for (std::size_t c = 0; c < commits.size(); ++c)
        if (commits[c] == name)
            return static_cast<std::ptrdiff_t>(c);
    return -1;
}

TEST(NaturalOrder, DigitsCompareAsNumbers)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // Pairs where plain string order or a plain number would go wrong. "c2" comes before "c10"
    // though '2' sorts after '1'; "c01" and "c1" are the same number, yet one must still come
    // first; the long runs of digits do not fit a 64-bit integer, so they cannot be compared by
    // parsing them into one.
    const Case cases[] = {{"c2", "c10"},        {"c9", "c10"},       {"0009-3f2a", "0010-1b2c"},
                          {"c1", "c1a"},        {"c01", "c1"},       {"a", "b"},
                          {"build-2-x", "build-10-a"}, {"r99999999999999999999", "r100000000000000000000"},
                          {"", "a"},            {"c1.9", "c1.10"}};
    for (const Case& c : cases) {
        // Both directions are asked, since a comparison that answered true to everything would
        // pass the first check alone.
        EXPECT_TRUE(profiler::detail::NaturallyBefore(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(profiler::detail::NaturallyBefore(c.after, c.before)) << c.after << " > " << c.before;
    }
    // A strict order never puts a name before itself.
    EXPECT_FALSE(profiler::detail::NaturallyBefore("c10", "c10"));
}

// The segmentation alone, at its level, without the correction over records:
// histories of no change split at most as often as the level says, each of
// 20 commits of five runs at 3 % between runs.
TEST(ChangePoints, HistoriesOfNoChangeAreSplitAtMostAtTheLevel)
{
    // The seed makes the counts repeat from run to run. The engine's numbers are fixed by the
    // standard but the normal distribution's algorithm is not, so another standard library may
    // draw other histories, and the bounds have to hold for those too.
    std::mt19937_64 random(37);
    std::normal_distribution<double> normal(0.0, 0.03);
    std::size_t split = 0;
    const std::size_t histories = 2000;
    for (std::size_t h = 0; h < histories; ++h) {
        // One inner vector a commit, one value a run. The values are logs of seconds, so noise of
        // 3 % is about 0.03 whatever the record's length.
        std::vector<std::vector<double>> groups(20);
        for (std::vector<double>& group : groups)
            for (int run = 0; run < 5; ++run)
                group.push_back(std::log(1e-3) + normal(random));
        // A history counts once however many splits it got, because the level is a promise about
        // whole histories: at most 100 of the 2,000.
        split += !profiler::detail::SegmentHistory(groups, 0.05).empty();
    }
    EXPECT_LE(split, histories * 5 / 100);
    // Bonferroni's bound is not so loose that a step of the noise's size goes unseen.
    std::size_t found = 0;
    // Ten commits of five runs lie on either side of the step, 50 values each. The difference of
    // their means has a standard error of 0.03 * sqrt(2 / 50) = 0.006, so a step of 0.03 is about
    // five standard errors and should rarely be missed.
    for (std::size_t h = 0; h < 100; ++h) {
        std::vector<std::vector<double>> groups(20);
        for (std::size_t c = 0; c < groups.size(); ++c)
            for (int run = 0; run < 5; ++run)
                groups[c].push_back(std::log(1e-3) + (c >= 10 ? 0.03 : 0) + normal(random));
        const auto splits = profiler::detail::SegmentHistory(groups, 0.05);
        // Index 10 is the first commit after the step; one commit either way is accepted, but a
        // second split anywhere makes the history a miss.
        found += splits.size() == 1 && splits[0].at >= 9 && splits[0].at <= 11;
    }
    EXPECT_GE(found, 80u);
}

// The level holds in the far tail the correction over records asks for,
// where a side of one commit has three runs: the split whose three runs
// happen to agree is the largest t, and Welch's test of it (each side's own
// spread) once called about four of 1,000 unchanged records of such a
// history changed at their first or their last commit, Holm's correction
// and all.
TEST(ChangePoints, AFewRunsThatAgreeAtAnEndAreNoChange)
{
    std::mt19937_64 random(41);
    std::normal_distribution<double> normal(0.0, 0.04);
    std::size_t split = 0;
    // At a level of one in a thousand, 2,000 histories would give about two splits to judge by;
    // 20,000 allow up to 20, enough to tell a level that holds from one several times too high.
    const std::size_t histories = 20000;
    for (std::size_t h = 0; h < histories; ++h) {
        std::vector<std::vector<double>> groups(12);
        for (std::vector<double>& group : groups)
            for (int run = 0; run < 3; ++run)
                group.push_back(normal(random));
        split += !profiler::detail::SegmentHistory(groups, 1e-3).empty();
    }
    EXPECT_LE(split, histories / 1000);
}

TEST_F(HistoryTest, NoChangeOverAThousandRecordsKeepsFalseChangePointsAtTheLevel)
{
    // Twelve commits of three runs at 4 % between runs.
    synthetic::HistoryShape shape;
    shape.commits = 12;
    shape.runs = 3;
    shape.records = 1000;
    shape.calls = 20;
    shape.runNoise = 0.04;
    shape.seed = 1000;
    synthetic::WriteHistory(root, shape);
    const nlohmann::json history = Json();
    // Tighter than the count below: a single slower change at c12 would turn the status to 1,
    // while the count tolerates 50 over the whole history, 5 % of the records. The number judged
    // shows that the quiet does not come from records left out.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(history["judged"], 1000);
    EXPECT_LE(CountVerdicts(history, "slower") + CountVerdicts(history, "faster"), 50u);
}

TEST_F(HistoryTest, ATenPercentStepAtTwoPercentNoiseIsFoundWithinACommit)
{
    // Ten histories of 15 commits, a step at a different commit in each.
    std::size_t found = 0;
    for (std::size_t h = 0; h < 10; ++h) {
        // Steps fall at indexes 3 to 12 of 15 commits, so at least three commits lie on either
        // side of each.
        const std::size_t step = 3 + h;
        synthetic::HistoryShape shape;
        shape.commits = 15;
        shape.runs = 5;
        shape.records = 1;
        shape.runNoise = 0.02;
        shape.seed = 200 + h;
        shape.median = [step](std::size_t, std::size_t commit) { return commit >= step ? 11000.0 : 10000.0; };
        // The previous history goes first, so that none of its captures are read as part of the
        // next.
        std::filesystem::remove_all(root);
        synthetic::WriteHistory(root, shape);
        const nlohmann::json history = Json();
        const nlohmann::json& record = *RecordOf(history, "Region0");
        bool here = false;
        for (const nlohmann::json& change : record["changes"])
            here = here || (change["verdict"] == "slower" &&
                            std::abs(CommitIndex(history, change["commit"]) - static_cast<std::ptrdiff_t>(step)) <= 1);
        // A hit needs the slower change near its commit and no other change in the record; a step
        // found together with a false one counts as a miss.
        found += here && record["changes"].size() == 1;
    }
    EXPECT_GE(found, 9u);
}

TEST_F(HistoryTest, ASlowCreepIsFoundAsAChange)
{
    // One percent a commit over 20 commits, after five steady ones.
    synthetic::HistoryShape shape;
    shape.commits = 25;
    shape.runs = 5;
    shape.runNoise = 0.02;
    shape.seed = 7;
    shape.median = [](std::size_t, std::size_t commit) {
        // The exponent is 0 for indexes 0 to 4, 1 at index 5 and 20 at index 24, so the last
        // median is 1.01^20, about 1.22 times the first.
        return 10000.0 * std::pow(1.01, commit < 5 ? 0.0 : static_cast<double>(commit - 4));
    };
    synthetic::WriteHistory(root, shape);
    const nlohmann::json history = Json();
    EXPECT_GE(CountVerdicts(history, "slower"), 1u);
    EXPECT_EQ(CountVerdicts(history, "faster"), 0u);
    // The levels climb: the last is about 22 % above the first.
    const nlohmann::json& levels = (*RecordOf(history, "Region0"))["levels"];
    // A level is shared by all commits of a segment, so the first and last levels average over
    // part of the creep and their ratio falls short of 1.22. Hence the lower bound of 1.12.
    EXPECT_GT(levels.back().get<double>() / levels.front().get<double>(), 1.12);
}

TEST_F(HistoryTest, TwelveCommitsOfThreeRunsFindTheRegionAtItsCommit)
{
    // Run factors log-normal at 4 %; Region0 15 % slower from the seventh
    // commit on; nine other regions unchanged.
    synthetic::HistoryShape shape;
    shape.commits = 12;
    shape.runs = 3;
    shape.records = 10;
    shape.runNoise = 0.04;
    shape.seed = 12;
    // Medians run from 10,000 ticks for Region0 to 55,000 for Region9, so the regions differ in
    // length as well as in noise. Index 6 is the commit named c7.
    shape.median = [](std::size_t record, std::size_t commit) {
        return 10000.0 * (1 + record * 0.5) * (record == 0 && commit >= 6 ? 1.15 : 1.0);
    };
    synthetic::WriteHistory(root, shape);
    const nlohmann::json history = Json();
    EXPECT_EQ(status, 0);   // not at the newest commit
    const nlohmann::json& slow = *RecordOf(history, "Region0");
    // Stops the test here if the count is wrong, as the lines below index the first change, and
    // reading past the end of a const JSON array is undefined.
    ASSERT_EQ(slow["changes"].size(), 1u) << slow.dump();
    EXPECT_EQ(slow["changes"][0]["commit"], "c7");
    EXPECT_EQ(slow["changes"][0]["verdict"], "slower");
    // With 18 runs on either side at 4 %, the standard error of the log change is 0.04 * sqrt(2 /
    // 18), about 0.013, or 1.5 points on a ratio of 1.15. The 4 points allowed are over twice
    // that.
    EXPECT_NEAR(slow["changes"][0]["change_percent"].get<double>(), 15, 4);
    EXPECT_EQ(slow["verdict"], "slower");
    EXPECT_EQ(history["records"][0]["function"], "Region0");   // changed records first
    for (const nlohmann::json& record : history["records"]) {
        if (record["function"] != "Region0") {
            EXPECT_TRUE(record["changes"].empty()) << record.dump();
        }
    }
    // Its levels: one before, one from c7, the step between them.
    EXPECT_NEAR(slow["levels"][0].get<double>(), 1e-3, 0.04e-3);
    EXPECT_NEAR(slow["levels"][11].get<double>(), 1.15e-3, 0.05e-3);
    // Exact equality is meant: c1 to c6 form one segment and c7 to c12 another, and the commits of
    // a segment carry the same level, not figures of their own.
    EXPECT_EQ(slow["levels"][5], slow["levels"][0]);
    EXPECT_EQ(slow["levels"][6], slow["levels"][11]);
    EXPECT_LT(slow["level_intervals"][0][0].get<double>(), slow["levels"][0].get<double>());
    EXPECT_GT(slow["level_intervals"][0][1].get<double>(), slow["levels"][0].get<double>());
}

// Exit status: 1 only for a slower change point where the gate looks.
TEST_F(HistoryTest, TheGateLooksAtTheNewestCommitOrEverythingSince)
{
    struct Case {
        std::size_t stepAt;   // commit index of a 20 % step; 8 commits
        double factor;
        std::vector<std::string> options;
        int status;
    };
    // Index 7 is c8, the newest commit, and index 4 is c5. --since looks strictly after the commit
    // it names: the step at c5 is caught from c3 but not from c5 itself.
    const Case cases[] = {
        {7, 1.2, {}, 1},                    // a step at the newest commit fails the gate
        {7, 1.2, {"--since", "c3"}, 1},
        {7, 1.2, {"--since", "c8"}, 0},     // nothing after the newest
        {7, 1.2, {"--threshold", "30"}, 0}, // smaller than the threshold
        {4, 1.2, {}, 0},                    // slower, but at c5: an old change
        {4, 1.2, {"--since", "c3"}, 1},
        {4, 1.2, {"--since", "c5"}, 0},
        {7, 0.8, {}, 0},                    // faster passes
    };
    for (const Case& c : cases) {
        synthetic::HistoryShape shape;
        shape.commits = 8;
        shape.runs = 5;
        // Cases with the same step and factor get the same shape and seed, so where their expected
        // statuses differ, the options are the reason.
        shape.seed = 50 + c.stepAt;
        shape.median = [&c](std::size_t, std::size_t commit) { return commit >= c.stepAt ? 10000 * c.factor : 10000.0; };
        std::filesystem::remove_all(root);
        synthetic::WriteHistory(root, shape);
        std::vector<std::string> arguments{root};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::string shown;
        for (const std::string& option : c.options)
            shown += option + " ";
        EXPECT_EQ(Run(arguments), c.status) << "step at " << c.stepAt << " x" << c.factor << " " << shown << "\n"
                                            << out << errors;
    }
}

TEST_F(HistoryTest, ARecordOfTwoOrThreeTicksStaysQuiet)
{
    // Calls of 2 or 3 ticks, the median jumping between them from run to
    // run: judged by the trimmed mean, as a comparison judges it.
    std::mt19937_64 random(23);
    // Of 400 calls about 180 take 3 ticks, give or take 10, so now and then a run has more than
    // 200 and its median jumps from 2 to 3, a change of 50 %. The mean of the middle 60 % moves
    // smoothly instead: with 180 such calls it keeps 100 of them among 240, about 2.42 ticks.
    std::bernoulli_distribution three(0.45);
    for (std::size_t c = 0; c < 12; ++c) {
        const std::filesystem::path commit = std::filesystem::path(root) / ("c" + std::to_string(c + 1));
        std::filesystem::create_directories(commit);
        for (int r = 0; r < 5; ++r) {
            synthetic::CCapturedRun run = synthetic::EmptyRun();
            synthetic::AddThread(run, "Main", 1);
            std::vector<std::int64_t> ticks(400);
            for (std::int64_t& t : ticks)
                t = three(random) ? 3 : 2;
            synthetic::AddPerCall(run, "Tiny", "tiny.cpp(1)", ticks);
            // The stream is a temporary, closed at the end of the statement, so the capture is
            // complete on disk before the command reads it. Binary mode keeps Windows from
            // altering bytes that look like line ends.
            std::ofstream(commit / ("run" + std::to_string(r) + ".cpcap"), std::ios::binary)
                << synthetic::CaptureBytes(run);
        }
    }
    const nlohmann::json history = Json();
    EXPECT_EQ(status, 0);
    const nlohmann::json& tiny = *RecordOf(history, "Tiny");
    EXPECT_TRUE(tiny["changes"].empty()) << tiny.dump();
    EXPECT_EQ(tiny["figure"], "trimmed mean");
    // The literal is split after the dash's last byte because a hex escape takes in as many hex
    // digits as follow it; joined, the 3 would become part of the escape.
    EXPECT_EQ(tiny["resolution"], "2\xE2\x80\x93" "3 ticks of 100 ns");
    EXPECT_EQ(tiny["verdict"], "same");
}

TEST_F(HistoryTest, OneCommitOutOfLineIsAnOutlierNotTwoChanges)
{
    synthetic::HistoryShape shape;
    shape.commits = 12;
    shape.runs = 5;
    shape.seed = 3;
    // Only c6 is 40 % up, and c7 is back at the old median. Read as steps this would be a slower
    // change at c6 and a faster one at c7, and neither may be reported.
    shape.median = [](std::size_t, std::size_t commit) { return commit == 5 ? 14000.0 : 10000.0; };
    synthetic::WriteHistory(root, shape);
    const nlohmann::json history = Json();
    EXPECT_EQ(status, 0);
    const nlohmann::json& record = history["records"][0];
    EXPECT_TRUE(record["changes"].empty()) << record.dump();
    EXPECT_EQ(record["outliers"], nlohmann::json::array({"c6"}));
}

TEST_F(HistoryTest, RecordsThatAppearOrGoAreToldWithTheirCommit)
{
    synthetic::HistoryShape shape;
    shape.commits = 6;
    shape.runs = 3;
    shape.records = 3;
    // A median of 0 leaves the region out of that commit's runs altogether; it does not write
    // calls of no ticks.
    shape.median = [](std::size_t record, std::size_t commit) {
        if (record == 1)
            return commit >= 2 ? 5000.0 : 0.0;   // new at c3
        if (record == 2)
            return commit < 4 ? 5000.0 : 0.0;    // gone at c5
        return 10000.0;
    };
    synthetic::WriteHistory(root, shape);
    const nlohmann::json history = Json();
    EXPECT_EQ((*RecordOf(history, "Region1"))["presence"],
              nlohmann::json::parse(R"([{"commit":"c3","event":"new"}])"));
    EXPECT_EQ((*RecordOf(history, "Region2"))["presence"],
              nlohmann::json::parse(R"([{"commit":"c5","event":"gone"}])"));
    EXPECT_TRUE((*RecordOf(history, "Region0"))["presence"].empty());
    // The levels stay parallel to the commits: a commit without the record holds null, here c2, so
    // an index means the same commit in both arrays.
    EXPECT_EQ((*RecordOf(history, "Region1"))["levels"][1], nullptr);
    ASSERT_EQ(Run({root}), 0) << errors;
    // The leading line break pins the row's start, and the spaces pin the padding of the columns.
    EXPECT_NE(out.find("\nMain (1)  Region1   history.cpp(1)  per-call  c3"), std::string::npos) << out;
    EXPECT_NE(out.find("  new\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  gone\n"), std::string::npos) << out;
}

TEST_F(HistoryTest, CommitsAreTakenInNaturalOrder)
{
    synthetic::HistoryShape shape;
    shape.commits = 11;
    shape.runs = 2;
    // Sorted as plain strings, build-10 and build-11 would follow build-1 directly, and index 1
    // below would be build-10 instead of build-2.
    shape.folder = [](std::size_t commit) { return "build-" + std::to_string(commit + 1); };
    synthetic::WriteHistory(root, shape);
    const nlohmann::json history = Json();
    ASSERT_EQ(history["commits"].size(), 11u);
    EXPECT_EQ(history["commits"][1], "build-2");
    EXPECT_EQ(history["commits"][10], "build-11");
    EXPECT_EQ(history["order"], "natural order of the folders' names");
    EXPECT_EQ(history["runs"][0], 2);
}

// Folders named without an order, runs labelled with their build's number:
// the labels order the commits, and --since names a folder.
TEST_F(HistoryTest, TheRunsLabelsOrderTheCommitsWhenEveryCommitHasOne)
{
    // Listed in the order the labels give, which is not the alphabet's: delta is build-1, alpha
    // build-6, and so on to bravo, build-26. A history ordered by folder names would therefore
    // fail the comparison with this list.
    const std::vector<std::string> folders{"delta", "alpha", "echo", "charlie", "foxtrot", "bravo"};
    synthetic::HistoryShape shape;
    shape.commits = folders.size();
    shape.runs = 3;
    shape.runNoise = 0.01;
    shape.folder = [&folders](std::size_t commit) { return folders[commit]; };
    shape.label = [](std::size_t commit) { return "build-" + std::to_string(commit * 5 + 1); };
    shape.median = [](std::size_t, std::size_t commit) { return commit == 5 ? 13000.0 : 10000.0; };
    synthetic::WriteHistory(root, shape);
    nlohmann::json history = Json();
    EXPECT_EQ(history["commits"], nlohmann::json(folders));
    EXPECT_EQ(history["labels"][5], "build-26");
    EXPECT_EQ(history["order"], "natural order of the runs' labels (SetRunLabel), over the folders' names");
    EXPECT_EQ(status, 1);   // bravo, build-26, is the newest
    // Bravo is the newest by label though second by name, so nothing comes after it and the
    // slowdown at bravo itself no longer fails the gate.
    history = Json({"--since", "bravo"});
    EXPECT_EQ(status, 0);

    // One commit without a label: the folders' names, and why.
    std::filesystem::remove_all(root);
    // Index 2 is echo. One commit without a label is enough to drop the labels of the other five,
    // as a mixed order would have no place for it.
    shape.label = [](std::size_t commit) { return commit == 2 ? std::string() : "build-" + std::to_string(commit); };
    synthetic::WriteHistory(root, shape);
    history = Json();
    EXPECT_EQ(history["commits"][0], "alpha");
    EXPECT_EQ(history["order"], "natural order of the folders' names (not the runs' labels: \"echo\"'s captures "
                                "carry no label)");
    // bravo is one commit out of line by its name, not the newest.
    EXPECT_EQ(status, 0);
    EXPECT_EQ((*RecordOf(history, "Region0"))["outliers"], nlohmann::json::array({"bravo"}));
}

TEST_F(HistoryTest, TextMarkdownAndPageTellTheSameChange)
{
    synthetic::HistoryShape shape;
    shape.commits = 6;
    shape.runs = 3;
    shape.records = 2;
    shape.runNoise = 0.01;
    shape.median = [](std::size_t record, std::size_t commit) {
        return record == 1 && commit >= 3 ? 12000.0 : 10000.0;
    };
    synthetic::WriteHistory(root, shape);
    ASSERT_EQ(Run({root}), 0) << errors;
    const std::string intro = "History: " + root + " (6 commits, 18 runs, in natural order of the folders' names: c1 to c6)\n"
                              "1 slower, 0 faster, 0 unsure of 2 records judged (threshold 5 %, confidence 95 %, "
                              "binary segmentation, Bonferroni over each segment's splits, Holm's correction over the "
                              "records)\nGate: no slower change point at the newest commit, c6\n";
    // The header is compared whole and from the first character, so its wording, its counts (6
    // commits of 3 runs are 18) and the gate's line are fixed. A deliberate change of the text has
    // to be made here too.
    EXPECT_EQ(out.substr(0, intro.size()), intro);
    // The figures come from this shape's noise: the true step of 10,000 to 12,000 ticks is 20 %,
    // read here as 21.1 % with an interval of 19.4 to 22.8 that holds the true value. A change to
    // the generator's draws or to the estimate changes these rows even where both are right.
    EXPECT_NE(out.find("\n\nThread    Function  Location        Kind      Commit  Before    After   Change          Interval  Verdict\n"
                       "Main (1)  Region1   history.cpp(1)  per-call  c4      997 \xC2\xB5s  1.21 ms  +21.1 %  [+19.4, +22.8] %  slower\n"
                       "Main (1)  Region0   history.cpp(0)  per-call  -       999 \xC2\xB5s   999 \xC2\xB5s        -                 -  same\n"),
              std::string::npos) << out;
    // The changed record's row comes before the unchanged one's.
    EXPECT_LT(out.find("Region1"), out.find("Region0"));
    ASSERT_EQ(Run({root, "--format", "markdown"}), 0);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // summary opens the output.
    EXPECT_EQ(out.rfind("**No slowdown**: 1 slower, 0 faster, 0 unsure of 2 records judged over 6 commits and 18 runs", 0), 0u) << out;
    EXPECT_NE(out.find("| Main (1) | Region1 | history.cpp(1) | per-call | c4 | "), std::string::npos) << out;
    EXPECT_NE(out.find("| **slower** |"), std::string::npos) << out;
    EXPECT_NE(out.find("1 record without a change point"), std::string::npos) << out;
    // Unchanged records are folded into the count checked above; markdown does not name them,
    // while the text format gives them a row.
    EXPECT_EQ(out.find("Region0"), std::string::npos) << out;
    const std::string page = (folder / "history.html").string();
    ASSERT_EQ(Run({root, "--format", "html", "-o", page}), 0) << errors;
    // With -o the result goes to the file and nothing is printed beside it.
    EXPECT_TRUE(out.empty());
    std::ifstream file(page, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("\"change_percent\":"), std::string::npos);
    EXPECT_NE(html.find("<title>Code Profiler History</title>"), std::string::npos);
}

TEST_F(HistoryTest, BadInputExitsWith2NamingTheFolderAndTheCapture)
{
    synthetic::HistoryShape shape;
    shape.commits = 3;
    shape.runs = 2;
    synthetic::WriteHistory(root, shape);
    const std::string capture = (std::filesystem::path(root) / "c2" / "run1.cpcap").string();
    {
        // The reader is closed before the same file is opened for writing. Half the bytes leave a
        // file that begins as a capture and breaks off, which has to be reported as truncated, by
        // its path.
        std::ifstream in(capture, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::ofstream(capture, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    ASSERT_EQ(Run({root}), 2);
    EXPECT_EQ(errors, "code-profiler: \"" + capture + "\" is truncated\n");
    EXPECT_TRUE(out.empty());

    // The shape wrote two runs a commit, so removing both leaves c2 as an existing folder with no
    // capture in it.
    std::filesystem::remove(capture);
    std::filesystem::remove(std::filesystem::path(root) / "c2" / "run2.cpcap");
    ASSERT_EQ(Run({root}), 2);
    EXPECT_EQ(errors, "code-profiler: \"" + (std::filesystem::path(root) / "c2").string() +
                          "\" is a commit's folder without a capture (*.cpcap) in it\n");
    // With c2 gone, c1 and c3 form a valid history again, so the cases below that use root fail
    // for their own arguments and not for this folder.
    std::filesystem::remove_all(std::filesystem::path(root) / "c2");

    struct Case {
        std::vector<std::string> arguments;
        std::string message;   // the first line of errors
    };
    const std::string missing = (folder / "none").string();
    const std::string empty = (folder / "empty").string();
    std::filesystem::create_directories(empty);
    const std::string onCapture = (std::filesystem::path(root) / "c1" / "run1.cpcap").string();
    const Case cases[] = {
        {{missing}, "code-profiler: \"" + missing + "\" does not exist"},
        {{onCapture}, "code-profiler: \"" + onCapture +
                          "\" is not a folder: history takes a folder of a folder of captures a commit"},
        {{empty}, "code-profiler: \"" + empty + "\" holds no folder of captures: history takes a folder a commit"},
        {{root, "--since", "c9"}, "code-profiler: \"" + root + "\" holds no commit folder named \"c9\" for --since"},
        {{root, "-o", onCapture}, "code-profiler: the history \"" + onCapture + "\" would overwrite the capture \"" +
                                      onCapture + "\" it is made from; nothing was written"},
        {{root, "--format", "csv"}, "code-profiler: --format takes text, markdown, json or html, not \"csv\""},
        {{root, "--threshold", "-1"}, "code-profiler: --threshold takes a finite percentage of 0 or more, not \"-1\""},
        {{root, "--confidence", "100"},
         "code-profiler: --confidence takes a level between 0 and 100 %, such as 95 or 0.95, not \"100\""},
        {{root, root}, "code-profiler: history takes one folder, DIR"},
        {{}, "code-profiler: history takes a folder, DIR, of a folder of captures a commit"},
        {{root, "--since"}, "code-profiler: --since needs a value"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments), 2) << c.message;
        // Compares the first line only, so any further lines in errors are not pinned. The message
        // has to match to the end of that line, not merely begin alike.
        EXPECT_EQ(errors.substr(0, errors.find('\n')), c.message);
        EXPECT_TRUE(out.empty());
    }
    // A capture beside the commits' folders is a mistake, not a commit.
    std::filesystem::copy_file(onCapture, std::filesystem::path(root) / "stray.cpcap");
    // Has to stay last: the stray file makes root itself bad input, and the cases above that
    // expect other messages need it valid.
    EXPECT_EQ(Run({root}), 2);
    EXPECT_EQ(errors, "code-profiler: \"" + (std::filesystem::path(root) / "stray.cpcap").string() +
                          "\" lies outside the commits' folders: each commit's captures go in a folder of its own\n");
}

}  // namespace
