#include <gtest/gtest.h>

#include "CInterfaceRegions.h"
#include "support/ProfilerSession.h"

// Built with PROFILER_ENABLED=0.
namespace {

int evaluated = 0;

[[maybe_unused]] const char* Counted(const char* text)
{
    ++evaluated;
    return text;
}

TEST(ProfileScope, SwitchedOffTheMacrosVanishWithTheirArguments)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    {
        PROFILE_SCOPE(Counted("Off"), Counted("Scope()"), Counted(""));
        // The comma expression would raise the count and still yield a limit of 10, so this
        // argument is watched too.
        PROFILE_SCOPE_AVERAGED(Counted("Off"), Counted("Averaged()"), "", (++evaluated, 10u));
    }
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(profiler.Profiles().empty());

    // The profiler itself is still there.
    TimeCall(profiler, "Direct", "Call()", false, 1, 0, 4);
    EXPECT_EQ(profiler.Profiles().size(), 1u);
}

TEST(ProfileScope, SwitchedOffTheFrameMacrosVanishWithTheirArguments)
{
    StartProfiler(PROFILE_OUTPUT_LOG);
    // Taken after the start, so that only the frame macros below could change it.
    const std::uint64_t reads = scripted_counter::Reads();
    PROFILE_FRAME();
    PROFILE_FRAME_NAMED(Counted("Physics"));
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(scripted_counter::Reads(), reads) << "no mark read the counter";
}

// The C region macros, in a C file of this program.
TEST(ProfileScope, SwitchedOffTheCRegionMacrosVanishWithTheirArguments)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    EXPECT_EQ(SwitchedOffSites(), 0);
    EXPECT_TRUE(profiler.Profiles().empty());
}

// The live view's C call, in the same C file: an empty URL, nothing served.
TEST(ProfileScope, SwitchedOffTheLiveViewsCCallGivesAnEmptyUrl)
{
    char url[64] = "unchanged";
    EXPECT_EQ(SwitchedOffLiveView(url, sizeof url), 0);
    EXPECT_STREQ(url, "");
    EXPECT_EQ(SwitchedOffLiveView(nullptr, 0), 0);
}

}  // namespace
