/*
 * Drives the profiler through scripted counter readings and checks the table of records it builds,
 * along with the console rows it prints from them. Each test begins with StartProfiler, which
 * picks the output mode and, where it matters, the counter's frequency. Calls are then timed with
 * TimeCall, or with Start and Stop directly where they nest or need labels holding a zero byte.
 * Results come from Profiles(), and from CountConsoleRows after a Flush. Two kinds of record run
 * through the tests: per-call ones that keep the ticks of every call, and averaged ones that sum a
 * window of calls and report once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/ProfilerSession.h"

namespace {

constexpr std::int32_t kSilentMode = 42;  // times, but reports and logs nothing

using Profile = CProfiler::FUNCTION_PROFILE;

// A copy of the table's one record as it stands now.
Profile Only(const CProfiler& profiler)
{
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must
    // return one. With an empty table the failure is recorded and a default Profile goes back, as
    // front() of an empty vector is undefined.
    const std::vector<Profile> profiles = profiler.Profiles();
    EXPECT_EQ(profiles.size(), 1u);
    return profiles.empty() ? Profile{} : profiles.front();
}

}  // namespace

TEST(ProfileTable, InitSetsModeBuildInfoAndFrequencyAndOpensNoConsoleUnasked)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 3579545, "Nightly 7");
    EXPECT_EQ(profiler.OutputMode(), PROFILE_OUTPUT_LOG);
    EXPECT_EQ(profiler.BuildInfo(), "Build Info: Nightly 7");
    EXPECT_EQ(profiler.Frequency(), 3579545);
    // Two separate questions: whether the profiler opened its console, and whether the process has
    // one at all.
    EXPECT_FALSE(profiler.Console().IsOpen());
    EXPECT_FALSE(ProcessHasConsole());
    EXPECT_TRUE(profiler.Profiles().empty());
}

TEST(ProfileTable, OneRecordPerPairOfLabelsComparedExactly)
{
    CProfiler& profiler = StartProfiler(kSilentMode);
    TimeCall(profiler, "Draw", "Frame()", false, 1, 0, 1, "first notes");
    TimeCall(profiler, "Draw", "Menu()", false, 1, 0, 1);
    TimeCall(profiler, "draw", "Frame()", false, 1, 0, 1);
    // The trailing space alone makes this a fourth pair.
    TimeCall(profiler, "Draw", "Frame() ", false, 1, 0, 1);
    TimeCall(profiler, "Draw", "Frame()", false, 1, 0, 1, "other notes");
    // Kind and limit are no part of the key: this averaged call lands in the per-call "Menu()"
    // record and brings its count to 2.
    TimeCall(profiler, "Draw", "Menu()", true, 5, 0, 1);

    const std::vector<Profile>& profiles = profiler.Profiles();
    ASSERT_EQ(profiles.size(), 4u);
    EXPECT_EQ(profiles[0].function, "Draw");
    EXPECT_EQ(profiles[0].location, "Frame()");
    EXPECT_EQ(profiles[0].notes, "first notes");   // later notes are ignored
    EXPECT_EQ(profiles[0].callCount, 2u);
    EXPECT_EQ(profiles[1].location, "Menu()");
    EXPECT_EQ(profiles[1].callCount, 2u);
    EXPECT_EQ(profiles[2].function, "draw");
    EXPECT_EQ(profiles[3].location, "Frame() ");
}

// Labels are compared a word at a time: a difference in any one byte, at any
// length, makes another pair, in the function label and in the location.
TEST(ProfileTable, LabelsDifferingInAnyOneByteMakeAnotherPair)
{
    CProfiler& profiler = StartProfiler(kSilentMode);
    // The first pass varies the function label against a fixed "L", the second the location under
    // a fixed "F", so no pair of one pass turns up in the other.
    for (int labelIsLocation = 0; labelIsLocation < 2; ++labelIsLocation) {
        // Lengths 1 to 40 cover labels shorter than a machine word, whole numbers of words, and
        // words with bytes left over.
        for (std::size_t length = 1; length <= 40; ++length) {
            const std::string same(length, 'a');
            auto time = [&](const std::string& label) {
                if (labelIsLocation)
                    TimeCall(profiler, "F", label.c_str(), false, 1, 0, 1);
                else
                    TimeCall(profiler, label.c_str(), "L", false, 1, 0, 1);
            };
            time(same);
            // Taken after the unchanged label is in, so its record is the one at index records -
            // 1. At length 2 the table holds 2 records from length 1, "aa" makes 3, and "ba" and
            // "ab" make 4 and 5.
            const std::size_t records = profiler.Profiles().size();
            for (std::size_t at = 0; at < length; ++at) {
                std::string other = same;
                other[at] = 'b';
                time(other);
                ASSERT_EQ(profiler.Profiles().size(), records + at + 1) << length << " bytes, differing at " << at;
            }
            // Timed again after all its near-copies, the label must find its own record: the table
            // doesn't grow and the count goes to 2.
            time(same);
            ASSERT_EQ(profiler.Profiles().size(), records + length) << length << " bytes";
            EXPECT_EQ(profiler.Profiles()[records - 1].callCount, 2u) << length << " bytes";
        }
    }
}

TEST(ProfileTable, LabelsMayHoldAnyBytesAndAnyLength)
{
    CProfiler& profiler = StartProfiler(kSilentMode);
    const std::string longLabel(5000, 'x');
    // The length is given because a string built from the bare literal would end at the zero byte.
    // Start and Stop are called directly below for the same reason: TimeCall is given c_str()
    // here, and plain C text ends at the first zero.
    const std::string withZero("a\0b", 3);
    TimeCall(profiler, longLabel.c_str(), "", false, 1, 0, 1);
    profiler.Start(withZero, "z", "", false, 1);
    // The two labels differ only after the zero byte, so a comparison that ended there would take
    // this for the open call.
    profiler.Stop(std::string("a\0c", 3), "z");   // another pair: ignored
    profiler.Stop(withZero, "z");

    ASSERT_EQ(profiler.Profiles().size(), 2u);
    EXPECT_EQ(profiler.Profiles()[0].function, longLabel);
    EXPECT_EQ(profiler.Profiles()[0].location, "");
    EXPECT_EQ(profiler.Profiles()[1].function, withZero);
}

TEST(ProfileTable, PerCallRecordKeepsTheTicksOfEveryCallAndReportsEach)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    // The limit of 1000 is passed to show that it has no effect on a per-call record, whose
    // sampleLimit stays 1.
    TimeCall(profiler, "Load", "Level()", false, 1000, 100, 105);
    TimeCall(profiler, "Load", "Level()", false, 1000, 200, 207);
    TimeCall(profiler, "Load", "Level()", false, 1000, 300, 311);

    Profile profile = Only(profiler);
    EXPECT_EQ(profile.callCount, 3u);
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{5, 7, 11}));
    EXPECT_FALSE(profile.averaged);
    EXPECT_EQ(profile.sampleLimit, 1u);   // a per-call Start never sets it
    // The running total belongs to averaged records; a per-call one has its ticks listed instead.
    EXPECT_EQ(profile.totalTicks, 0);

    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Function: Load"), 3);
    EXPECT_EQ(CountConsoleRows("Call Number: 1"), 1);
    EXPECT_EQ(CountConsoleRows("Call Number: 2"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 11 Secs: 0.01100000"), 1);
}

// An averaged record over its window: each case times its calls in turn
// (the durations, repeated) and gives the record's figures after them and
// the rows its one report, if any, put on the console.
struct AveragedCase {
    const char* name;
    // With a limit of N, calls 1 to N - 1 each add a sample, call N reports without adding its
    // own, and the count stops at N + 1. For N = 3 and calls of 3, 4 and 9 ticks, the samples are
    // 3 and 4, and the 9 is in neither the total nor the average.
    std::uint32_t limit;
    std::vector<std::int64_t> durations;   // ticks of the calls, in turn
    int repeat;                            // times the durations are timed over
    // The check is made once, when the running call number equals this. That number is at least 1
    // when compared, so 0 skips the check, as the limit of 1 needs: it reports at its very first
    // call.
    int quietCalls;                        // calls after which nothing is reported yet
    std::uint64_t calls;
    std::uint64_t samples;
    std::int64_t totalTicks;
    std::vector<std::int64_t> ticks;       // the last sample added
    int reports;
    std::vector<const char*> reportRows;   // each on the console once
};

TEST(ProfileTable, AnAveragedWindowAddsItsSamplesAndReportsOnceAtItsLastCall)
{
    // The average is the total over the samples added, not over the calls: 29997 / 9999 = 3 in the
    // first case, and 7 / 2 = 3 after truncation in the third. The plain "Ticks" row shows the
    // last sample, 4 in the third case.
    const AveragedCase cases[] = {
        {"a window of 10000 reports once at its last call and stops counting one past it",
         10000, {3}, 199999, 9999, 10001, 9999, 9999 * 3, {3}, 1,
         {"Number of times called: 10000", "Avg Ticks: 3 Avg Secs: 0.00300000"}},
        {"a window of 2 adds one sample: its average is that sample",
         2, {10, 1}, 1, 1, 2, 1, 10, {10}, 1,
         {"Avg Ticks: 10 Avg Secs: 0.01000000", "Ticks: 10 Secs: 0.01000000", "Number of times called: 2"}},
        {"a window of 3 adds 3 + 4: the average truncates to 3",
         3, {3, 4, 9}, 1, 2, 3, 2, 7, {4}, 1,
         {"Avg Ticks: 3 Avg Secs: 0.00300000", "Ticks: 4 Secs: 0.00400000", "Number of times called: 3"}},
        {"a limit of 1 reports at the first Stop with nothing added, and once only",
         1, {50, 10, 10}, 1, 0, 2, 0, 0, {0}, 1,
         {"Ticks: 0 Secs: 0.00000000", "Avg Ticks: 0 Avg Secs: 0.00000000"}},
        {"a limit of 0 never counts on or reports",
         0, {4}, 5, 5, 1, 0, 0, {0}, 0, {}},
    };

    // One profiler serves all the cases, so records and console rows pile up from case to case.
    // The numbered function name gives each case a record of its own, and rows that other cases
    // may print too are counted as a difference.
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    int number = 0;
    for (const AveragedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string function = std::to_string(++number) + ".Inner";
        const std::string heading = "Function: " + function;
        // Puts the rows of earlier cases on the console before they are counted; one arriving
        // later would be taken for this case's.
        profiler.Flush();
        std::vector<int> rowsBefore;
        for (const char* row : c.reportRows)
            rowsBefore.push_back(CountConsoleRows(row));

        std::int64_t reading = 0;
        int call = 0;
        for (int r = 0; r < c.repeat; ++r) {
            for (const std::int64_t duration : c.durations) {
                TimeCall(profiler, function.c_str(), "Loop()", true, c.limit, reading, reading + duration);
                // The next call starts one tick after this one stops, so calls never overlap.
                // Durations 3, 4 and 9 give readings 0 to 3, 4 to 8 and 9 to 18.
                reading += duration + 1;
                if (++call == c.quietCalls) {
                    profiler.Flush();
                    EXPECT_EQ(CountConsoleRows(heading), 0) << "reported after " << call << " calls";
                }
            }
        }

        const std::vector<Profile> profiles = profiler.Profiles();
        ASSERT_EQ(profiles.size(), static_cast<std::size_t>(number));
        // Records stand in the order they were first started, so the case's own is the last.
        const Profile& profile = profiles.back();
        EXPECT_TRUE(profile.averaged);
        EXPECT_EQ(profile.sampleLimit, c.limit);
        EXPECT_EQ(profile.callCount, c.calls);
        EXPECT_EQ(profile.sampleCount, c.samples);
        EXPECT_EQ(profile.totalTicks, c.totalTicks);
        EXPECT_EQ(profile.ticks, c.ticks);
        profiler.Flush();
        EXPECT_EQ(CountConsoleRows(heading), c.reports);
        for (std::size_t i = 0; i < c.reportRows.size(); ++i)
            EXPECT_EQ(CountConsoleRows(c.reportRows[i]) - rowsBefore[i], 1) << c.reportRows[i];
    }
}

TEST(ProfileTable, APairStartedInsideItselfTimesEachCallFromItsOwnStart)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    // One reading for each Start and Stop, in order. A Stop closes the latest open call of its
    // pair: 250 - 200 = 50 for the inner one, then 260 - 100 = 160 for the outer.
    scripted_counter::Queue({100, 200, 250, 260});
    profiler.Start("Walk", "Tree()", "", false, 1);
    profiler.Start("Walk", "Tree()", "", false, 1);
    profiler.Stop("Walk", "Tree()");
    EXPECT_EQ(Only(profiler).ticks, (std::vector<std::int64_t>{50}));   // the open call is in no figure
    EXPECT_EQ(Only(profiler).callCount, 1u);
    EXPECT_EQ(Only(profiler).openCalls, 1u);
    profiler.Stop("Walk", "Tree()");

    const Profile profile = Only(profiler);
    EXPECT_EQ(profile.callCount, 2u);
    EXPECT_EQ(profile.openCalls, 0u);
    // Ticks are listed in the order the calls started, not the order they closed, so the outer
    // call's 160 goes ahead of the 50.
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{160, 50}));
    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Call Number: 2"), 1);
    EXPECT_EQ(CountConsoleRows("Call Number: 1"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 160 Secs: 0.16000000"), 1);
}

TEST(ProfileTable, AnAveragedStartTurnsAPerCallRecordAveragedButKeepsItsLimit)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    TimeCall(profiler, "Mixed", "M()", false, 1, 0, 5);
    // The limit was fixed at 1 when the record was made, so the 100 is ignored. This is call 2 of
    // a window of 1, already past it: its 7 ticks are not kept and no report follows.
    TimeCall(profiler, "Mixed", "M()", true, 100, 10, 17);

    Profile profile = Only(profiler);
    EXPECT_TRUE(profile.averaged);
    EXPECT_EQ(profile.sampleLimit, 1u);
    EXPECT_EQ(profile.callCount, 2u);
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{5}));
    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Function: Mixed"), 1);   // the per-call report only
}

TEST(ProfileTable, APerCallStartOnAnAveragedRecordCountsAndFollowsTheAveragedRules)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    TimeCall(profiler, "Mixed", "M()", true, 4, 0, 5);
    TimeCall(profiler, "Mixed", "M()", false, 1000, 10, 12);

    Profile profile = Only(profiler);
    EXPECT_TRUE(profile.averaged);
    EXPECT_EQ(profile.callCount, 2u);
    // Under the averaged rules the new sample, 2, replaces the 5 in the first element. The second
    // element comes with the per-call Start and stays 0.
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{2, 0}));
    // Both calls are samples, 5 + 2 = 7, and with 2 calls of a window of 4 no report is due yet.
    EXPECT_EQ(profile.totalTicks, 7);
    EXPECT_EQ(profile.sampleCount, 2u);
    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Function: Mixed"), 0);
}

// A Stop reads the counter first; one that then finds no open call drops
// the reading and changes nothing.
TEST(ProfileTable, AStopWithNothingOpenChangesNothingAndReportsNothing)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    TimeCall(profiler, "Known", "K()", false, 1, 0, 5);
    // Without this flush the row of the call above could reach the console after the text is
    // taken, and the comparison at the end would fail.
    profiler.Flush();
    const std::string before = ReadConsoleText();

    profiler.Stop("Unknown", "K()");
    // Differs from the known pair only in the case of one letter.
    profiler.Stop("Known", "k()");
    profiler.Stop("Known", "K()");   // its one call is already closed

    EXPECT_EQ(profiler.Profiles().size(), 1u);
    EXPECT_EQ(Only(profiler).ticks, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(Only(profiler).callCount, 1u);
    profiler.Flush();
    EXPECT_EQ(ReadConsoleText(), before);
}

TEST(ProfileTable, TicksToSecondsDividesByTheFrequency)
{
    // A frequency of 4 gives quotients that a double holds exactly, and the negative count shows
    // that the sign is kept.
    CProfiler& profiler = StartProfiler(kSilentMode, 4);
    EXPECT_DOUBLE_EQ(profiler.TicksToSeconds(0), 0.0);
    EXPECT_DOUBLE_EQ(profiler.TicksToSeconds(2), 0.5);
    EXPECT_DOUBLE_EQ(profiler.TicksToSeconds(-6), -1.5);
}

TEST(ProfileTable, AFrequencyOfZeroPrintsNonFiniteSeconds)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE, 0);
    // Seconds come from a floating-point division, where 42 / 0 is infinity and 0 / 0, from the
    // next call's equal readings, is not a number. Neither stops the report.
    TimeCall(profiler, "NoCounter", "N()", false, 1, 0, 42);
    TimeCall(profiler, "NoCounterEither", "N()", false, 1, 7, 7);
    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Ticks: 42 Secs: inf"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 0 Secs: nan"), 1);
}

TEST(ProfileTable, LongSecondsTextsArePrintedWhole)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE, 1);
    // The largest tick count, 2^63 - 1, has no exact double and rounds up to 2^63, so the seconds
    // end in 808 while the integer ticks end in 807. At one tick a second the seconds text is 28
    // characters long.
    TimeCall(profiler, "Ages", "A()", false, 1, 0, std::numeric_limits<std::int64_t>::max());
    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Ticks: 9223372036854775807 Secs: 9223372036854775808.00000000"), 1);
}

TEST(ProfileTable, AnUnknownModeTimesButOutputsNothing)
{
    CProfiler& profiler = StartProfiler(kSilentMode);
    TimeCall(profiler, "Quiet", "Q()", false, 1, 0, 9);
    EXPECT_EQ(Only(profiler).ticks, (std::vector<std::int64_t>{9}));
    EXPECT_FALSE(ProcessHasConsole());
}

// A region timed per call and then averaged is an averaged record of a
// window of 1, in Profiles() as in the files: its count stops one past the
// window and it keeps its first call's ticks alone. Once its count went on
// (3 calls, 3 ticks at a limit of 1).
TEST(ProfileTable, ARecordThatTurnedAveragedIsAnAveragedRecordOfAWindowOfOne)
{
    CProfiler& profiler = StartProfiler(kSilentMode);
    TimeCall(profiler, "Load", "Level()", false, 1, 0, 4);
    TimeCall(profiler, "Load", "Level()", false, 1, 10, 16);
    // The window stays 1 although 10 is asked for. Two calls are already counted, one past that
    // window, so the count stays at 2 through this call and the next, and of the ticks 4, 6, 9 and
    // 1 only the 4 is left.
    TimeCall(profiler, "Load", "Level()", true, 10, 20, 29);
    TimeCall(profiler, "Load", "Level()", true, 10, 30, 31);
    const std::vector<CProfiler::FUNCTION_PROFILE> profiles = profiler.Profiles();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_TRUE(profiles[0].averaged);
    EXPECT_EQ(profiles[0].sampleLimit, 1u);
    EXPECT_EQ(profiles[0].callCount, 2u);
    EXPECT_EQ(profiles[0].ticks, std::vector<std::int64_t>{4});
}

