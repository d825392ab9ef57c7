// Only the public headers, as a program that takes the library in sees them:
// they bring no system header, so none of its macros (WINAPI, min, max) land
// in the program's files.

#include "console/DebugConsole.h"
#include "profiler/Profiler.h"
#include "profiler/ProfilerC.h"

#if defined(WINAPI) || defined(_WINDOWS_) || defined(_WINDOWS_H) || defined(min) || defined(max)
#error "a public header brought in a system header"
#endif

#include <gtest/gtest.h>

#include <algorithm>

// The C interface compiled as C, in each standard it keeps to.
extern "C" int PublicHeaderModeFromC99(void);
extern "C" int PublicHeaderModeFromC89(void);

TEST(PublicHeaders, BringNoSystemHeaderSoStdMinAndMaxWork)
{
    EXPECT_EQ(std::min(3, 4), 3);
    EXPECT_EQ(std::max(3, 4), 4);
    // What the library offers is there without the system's types.
    const CDebugConsole::Attribute attribute = 7;
    EXPECT_EQ(attribute, 7u);
    EXPECT_EQ(PROFILE_OUTPUT_CONSOLE_AND_LOG, 3);
}

TEST(PublicHeaders, TheCInterfaceCompilesAsC99AndC89AndAsCppBesideTheCppHeaders)
{
    EXPECT_EQ(PublicHeaderModeFromC99(), CPROF_OUTPUT_CONSOLE_AND_LOG);
    EXPECT_EQ(PublicHeaderModeFromC89(), PROFILE_OUTPUT_CONSOLE_AND_LOG);
#if PROFILER_ENABLED
    const std::vector<CProfiler::FUNCTION_PROFILE> profiles = CProfiler::GetInstance().Profiles();
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0].location, "C99()");
    EXPECT_EQ(profiles[1].location, "C89()");
    EXPECT_EQ(profiles[2].location, "C89() averaged");
    EXPECT_TRUE(profiles[2].averaged);
#endif
}
