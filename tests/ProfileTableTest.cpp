#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "support/ProfilerSession.h"

namespace {

constexpr std::int32_t kSilentMode = 42;  // times, but reports and logs nothing

using Profile = CProfiler::FUNCTION_PROFILE;

// A copy of the table's one record as it stands now.
Profile Only(const CProfiler& profiler)
{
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
    TimeCall(profiler, "Draw", "Frame() ", false, 1, 0, 1);
    TimeCall(profiler, "Draw", "Frame()", false, 1, 0, 1, "other notes");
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
    for (int labelIsLocation = 0; labelIsLocation < 2; ++labelIsLocation) {
        for (std::size_t length = 1; length <= 40; ++length) {
            const std::string same(length, 'a');
            auto time = [&](const std::string& label) {
                if (labelIsLocation)
                    TimeCall(profiler, "F", label.c_str(), false, 1, 0, 1);
                else
                    TimeCall(profiler, label.c_str(), "L", false, 1, 0, 1);
            };
            time(same);
            const std::size_t records = profiler.Profiles().size();
            for (std::size_t at = 0; at < length; ++at) {
                std::string other = same;
                other[at] = 'b';
                time(other);
                ASSERT_EQ(profiler.Profiles().size(), records + at + 1) << length << " bytes, differing at " << at;
            }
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
    const std::string withZero("a\0b", 3);
    TimeCall(profiler, longLabel.c_str(), "", false, 1, 0, 1);
    profiler.Start(withZero, "z", "", false, 1);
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
    TimeCall(profiler, "Load", "Level()", false, 1000, 100, 105);
    TimeCall(profiler, "Load", "Level()", false, 1000, 200, 207);
    TimeCall(profiler, "Load", "Level()", false, 1000, 300, 311);

    Profile profile = Only(profiler);
    EXPECT_EQ(profile.callCount, 3u);
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{5, 7, 11}));
    EXPECT_FALSE(profile.averaged);
    EXPECT_EQ(profile.sampleLimit, 1u);   // a per-call Start never sets it
    EXPECT_EQ(profile.totalTicks, 0);

    EXPECT_EQ(CountConsoleRows("Function: Load"), 3);
    EXPECT_EQ(CountConsoleRows("Call Number: 1"), 1);
    EXPECT_EQ(CountConsoleRows("Call Number: 2"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 11 Secs: 0.01100000"), 1);
}

TEST(ProfileTable, AveragedWindowReportsOnceAtItsLastCallAndStopsCounting)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    scripted_counter::Reset(0, 3);   // every call takes 3 ticks
    for (int i = 1; i < 10000; ++i) {
        profiler.Start("Inner", "Loop()", "", true, 10000);
        profiler.Stop("Inner", "Loop()");
    }
    EXPECT_EQ(CountConsoleRows("Function: Inner"), 0);

    for (int i = 10000; i < 200000 - 1; ++i) {
        profiler.Start("Inner", "Loop()", "", true, 10000);
        profiler.Stop("Inner", "Loop()");
    }

    Profile profile = Only(profiler);
    EXPECT_TRUE(profile.averaged);
    EXPECT_EQ(profile.sampleLimit, 10000u);
    EXPECT_EQ(profile.callCount, 10001u);
    EXPECT_EQ(profile.sampleCount, 9999u);
    EXPECT_EQ(profile.totalTicks, 9999 * 3);
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(CountConsoleRows("Function: Inner"), 1);
    EXPECT_EQ(CountConsoleRows("Number of times called: 10000"), 1);
    EXPECT_EQ(CountConsoleRows("Avg Ticks: 3 Avg Secs: 0.00300000"), 1);
}

TEST(ProfileTable, AverageDividesByTheSamplesAdded)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    // A window of 2 adds one sample; its average is that sample.
    TimeCall(profiler, "Pair", "A()", true, 2, 0, 10);
    TimeCall(profiler, "Pair", "A()", true, 2, 20, 21);
    // A window of 3 adds 3 + 4: the average truncates to 3.
    TimeCall(profiler, "Triple", "B()", true, 3, 0, 3);
    TimeCall(profiler, "Triple", "B()", true, 3, 10, 14);
    TimeCall(profiler, "Triple", "B()", true, 3, 20, 29);

    EXPECT_EQ(profiler.Profiles()[0].sampleCount, 1u);
    EXPECT_EQ(profiler.Profiles()[1].totalTicks, 7);
    EXPECT_EQ(CountConsoleRows("Avg Ticks: 10 Avg Secs: 0.01000000"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 10 Secs: 0.01000000"), 1);   // last sample added
    EXPECT_EQ(CountConsoleRows("Avg Ticks: 3 Avg Secs: 0.00300000"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 4 Secs: 0.00400000"), 1);
    EXPECT_EQ(CountConsoleRows("Number of times called: 2"), 1);
    EXPECT_EQ(CountConsoleRows("Number of times called: 3"), 1);
}

TEST(ProfileTable, SampleLimitOneReportsAtTheFirstStopWithNothingAdded)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    TimeCall(profiler, "Once", "Here()", true, 1, 0, 50);
    Profile profile = Only(profiler);
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(profile.totalTicks, 0);
    EXPECT_EQ(CountConsoleRows("Function: Once"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 0 Secs: 0.00000000"), 1);
    EXPECT_EQ(CountConsoleRows("Avg Ticks: 0 Avg Secs: 0.00000000"), 1);

    TimeCall(profiler, "Once", "Here()", true, 1, 60, 70);
    TimeCall(profiler, "Once", "Here()", true, 1, 80, 90);
    EXPECT_EQ(Only(profiler).callCount, 2u);
    EXPECT_EQ(CountConsoleRows("Function: Once"), 1);
}

TEST(ProfileTable, SampleLimitZeroNeverCountsOnOrReports)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    for (int i = 0; i < 5; ++i)
        TimeCall(profiler, "Never", "Here()", true, 0, 10 * i, 10 * i + 4);
    Profile profile = Only(profiler);
    EXPECT_EQ(profile.callCount, 1u);
    EXPECT_EQ(profile.sampleCount, 0u);
    EXPECT_EQ(CountConsoleRows("Function: Never"), 0);
}

TEST(ProfileTable, APairStartedInsideItselfTimesEachCallFromItsOwnStart)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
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
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{160, 50}));
    EXPECT_EQ(CountConsoleRows("Call Number: 2"), 1);
    EXPECT_EQ(CountConsoleRows("Call Number: 1"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 160 Secs: 0.16000000"), 1);
}

TEST(ProfileTable, AnAveragedStartTurnsAPerCallRecordAveragedButKeepsItsLimit)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    TimeCall(profiler, "Mixed", "M()", false, 1, 0, 5);
    TimeCall(profiler, "Mixed", "M()", true, 100, 10, 17);

    Profile profile = Only(profiler);
    EXPECT_TRUE(profile.averaged);
    EXPECT_EQ(profile.sampleLimit, 1u);
    EXPECT_EQ(profile.callCount, 2u);
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{5}));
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
    EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{2, 0}));
    EXPECT_EQ(profile.totalTicks, 7);
    EXPECT_EQ(profile.sampleCount, 2u);
    EXPECT_EQ(CountConsoleRows("Function: Mixed"), 0);
}

// A Stop reads the counter first; one that then finds no open call drops
// the reading and changes nothing.
TEST(ProfileTable, AStopWithNothingOpenChangesNothingAndReportsNothing)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    TimeCall(profiler, "Known", "K()", false, 1, 0, 5);
    const std::string before = ReadConsoleText();

    profiler.Stop("Unknown", "K()");
    profiler.Stop("Known", "k()");
    profiler.Stop("Known", "K()");   // its one call is already closed

    EXPECT_EQ(profiler.Profiles().size(), 1u);
    EXPECT_EQ(Only(profiler).ticks, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(Only(profiler).callCount, 1u);
    EXPECT_EQ(ReadConsoleText(), before);
}

TEST(ProfileTable, TicksToSecondsDividesByTheFrequency)
{
    CProfiler& profiler = StartProfiler(kSilentMode, 4);
    EXPECT_DOUBLE_EQ(profiler.TicksToSeconds(0), 0.0);
    EXPECT_DOUBLE_EQ(profiler.TicksToSeconds(2), 0.5);
    EXPECT_DOUBLE_EQ(profiler.TicksToSeconds(-6), -1.5);
}

TEST(ProfileTable, AFrequencyOfZeroPrintsNonFiniteSeconds)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE, 0);
    TimeCall(profiler, "NoCounter", "N()", false, 1, 0, 42);
    TimeCall(profiler, "NoCounterEither", "N()", false, 1, 7, 7);
    EXPECT_EQ(CountConsoleRows("Ticks: 42 Secs: inf"), 1);
    EXPECT_EQ(CountConsoleRows("Ticks: 0 Secs: nan"), 1);
}

TEST(ProfileTable, LongSecondsTextsArePrintedWhole)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE, 1);
    TimeCall(profiler, "Ages", "A()", false, 1, 0, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(CountConsoleRows("Ticks: 9223372036854775807 Secs: 9223372036854775808.00000000"), 1);
}

TEST(ProfileTable, AnUnknownModeTimesButOutputsNothing)
{
    CProfiler& profiler = StartProfiler(kSilentMode);
    TimeCall(profiler, "Quiet", "Q()", false, 1, 0, 9);
    EXPECT_EQ(Only(profiler).ticks, (std::vector<std::int64_t>{9}));
    EXPECT_FALSE(ProcessHasConsole());
}
