// A thread's table as it grows and as it is read: its list of records moves
// only at doubling sizes, so a new record costs the same at any size.

#include <gtest/gtest.h>

#include <string>

#include "profiler/Profiler.h"
#include "profiler/timing/Registry.h"

using profiler::detail::CRegistry;

TEST(ThreadTable, TheListOfRecordsMovesOnlyWhenItsSizeDoubles)
{
    CProfiler& profiler = CProfiler::GetInstance();
    const void* at = nullptr;
    int moves = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string function = "Grow" + std::to_string(i);
        profiler.Start(function, "G()", "", false, 1);
        profiler.Stop(function, "G()");
        const void* now = CRegistry::ThisThread()->Records().data();
        moves += now != at;
        at = now;
    }
    EXPECT_EQ(CRegistry::ThisThread()->Records().size(), 20000u);
    EXPECT_LE(moves, 12);   // 16, 32, ... 32768: eleven sizes, and the first
}
