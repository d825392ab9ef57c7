/*
 * Checks the scope macros when switched on: a scope reads the counter where it is declared and
 * again when its block is left, whichever way that happens. Small functions each hold one pattern
 * of scopes, and the tests call them with a counter that advances by a fixed step, so the expected
 * ticks follow from the readings taken in between.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/ProfilerSession.h"

namespace {

using Profile = CProfiler::FUNCTION_PROFILE;

int LeaveByReturn(bool early)
{
    PROFILE_SCOPE("Leave", "ByReturn()", "");
    if (early)
        return 1;
    return 2;
}

void LeaveByThrow()
{
    PROFILE_SCOPE("Leave", "ByThrow()", "");
    throw std::runtime_error("out");
}

void LeaveAtTheEnd()
{
    PROFILE_SCOPE("Leave", "AtTheEnd()", "Falls off");
}

void TwoScopes()
{
    PROFILE_SCOPE("Two", "First()", "");
    PROFILE_SCOPE_AVERAGED("Two", "Second()", "", 3);
}

void Nested()
{
    PROFILE_SCOPE("Outer", "Nested()", "");
    {
        PROFILE_SCOPE("Inner", "Nested()", "");
    }
}

TEST(ProfileScope, EveryWayOutOfTheBlockCompletesTheRegion)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_CONSOLE);
    // Each reading lies 5 after the last, and a call takes two in a row, so each region lasts 5
    // ticks.
    scripted_counter::Reset(0, 5);

    EXPECT_EQ(LeaveByReturn(true), 1);
    EXPECT_EQ(LeaveByReturn(false), 2);
    EXPECT_THROW(LeaveByThrow(), std::runtime_error);
    EXPECT_THROW(LeaveByThrow(), std::runtime_error);
    LeaveAtTheEnd();
    LeaveAtTheEnd();

    const std::vector<Profile>& profiles = profiler.Profiles();
    ASSERT_EQ(profiles.size(), 3u);
    for (const Profile& profile : profiles) {
        SCOPED_TRACE(profile.location);
        EXPECT_FALSE(profile.averaged);
        EXPECT_EQ(profile.callCount, 2u);
        EXPECT_EQ(profile.ticks, (std::vector<std::int64_t>{5, 5}));
    }
    EXPECT_EQ(profiles[2].notes, "Falls off");
    profiler.Flush();
    // Three locations called twice each, with a row per call: 3 * 2 = 6.
    EXPECT_EQ(CountConsoleRows("Function: Leave"), 6);
    EXPECT_EQ(CountConsoleRows("Location: ByThrow()"), 2);
}

TEST(ProfileScope, TwoScopesInOneBlockAndNestedScopesEachMakeARecord)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(0, 1);
    TwoScopes();
    TwoScopes();
    Nested();

    const std::vector<Profile>& profiles = profiler.Profiles();
    ASSERT_EQ(profiles.size(), 4u);
    EXPECT_EQ(profiles[0].location, "First()");
    EXPECT_EQ(profiles[0].callCount, 2u);
    EXPECT_EQ(profiles[1].location, "Second()");
    EXPECT_TRUE(profiles[1].averaged);
    EXPECT_EQ(profiles[1].sampleLimit, 3u);
    // Two calls stay below the limit of 3, so both are added as samples.
    EXPECT_EQ(profiles[1].sampleCount, 2u);
    // The inner region closes first: readings 1 (outer), 2, 3 (inner), 4.
    EXPECT_EQ(profiles[2].function, "Outer");
    // 4 - 1 = 3 ticks, against 3 - 2 = 1 for the inner region. A record takes its place at Start,
    // so Outer precedes Inner although it closes later.
    EXPECT_EQ(profiles[2].ticks, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(profiles[3].function, "Inner");
    EXPECT_EQ(profiles[3].ticks, (std::vector<std::int64_t>{1}));
}


}  // namespace
