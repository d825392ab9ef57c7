// Only the public headers, as a program that takes the library in sees them:
// they bring no system header, so none of its macros (WINAPI, min, max) land
// in the program's files.

#include "console/DebugConsole.h"
#include "profiler/Profiler.h"

#if defined(WINAPI) || defined(_WINDOWS_) || defined(_WINDOWS_H) || defined(min) || defined(max)
#error "a public header brought in a system header"
#endif

#include <gtest/gtest.h>

#include <algorithm>

TEST(PublicHeaders, BringNoSystemHeaderSoStdMinAndMaxWork)
{
    EXPECT_EQ(std::min(3, 4), 3);
    EXPECT_EQ(std::max(3, 4), 4);
    // What the library offers is there without the system's types.
    const CDebugConsole::Attribute attribute = 7;
    EXPECT_EQ(attribute, 7u);
    EXPECT_EQ(PROFILE_OUTPUT_CONSOLE_AND_LOG, 3);
}
