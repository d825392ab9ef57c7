// A per-call live report on the debug console against one plain write of
// the same characters to the same console: what the profiler adds to the
// console's own cost of showing a report.

#include "PairFigures.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The characters of one report of the timed region, as the pair takes a few
// ticks: five line breaks.
const std::string kReportCharacters =
    "Function: Function0\nLocation: Loop()\nCall Number: 4321\nTicks: 3 Secs: 0.00000030\n\n";

}  // namespace

TEST_CASE("console report", "[console]")
{
    // Init opens a console of the profiler's own only where there is none.
    FreeConsole();
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_CONSOLE);
    const HANDLE console = static_cast<HANDLE>(profiler.Console().OutputHandle());
    REQUIRE(console != nullptr);
    MakeTable(profiler, 1, false);
    MeasureAlternately(
        "console",
        [&] {
            DWORD written = 0;
            WriteConsoleA(console, kReportCharacters.data(), static_cast<DWORD>(kReportCharacters.size()), &written,
                          nullptr);
            return written;
        },
        [&] { TimedPair(profiler, false); });
    // Two of the further calls a coloured report makes, for where its time goes.
    BENCHMARK("console state")
    {
        CONSOLE_SCREEN_BUFFER_INFO state;
        return GetConsoleScreenBufferInfo(console, &state);
    };
    const std::vector<WORD> colours(kReportCharacters.size(), FOREGROUND_GREEN);
    BENCHMARK("console colours")
    {
        DWORD written = 0;
        WriteConsoleOutputAttribute(console, colours.data(), static_cast<DWORD>(colours.size()), COORD{0, 0},
                                    &written);
        return written;
    };
    const std::string plainWrite = "one WriteConsoleA of " + std::to_string(kReportCharacters.size()) + " characters";
    const std::string further = Nanoseconds("; one GetConsoleScreenBufferInfo", MedianNanoseconds("console state")) +
                                Nanoseconds(", one WriteConsoleOutputAttribute", MedianNanoseconds("console colours"));
    PrintPairFigure("console report", "console", "<= 4", "pair with its report", plainWrite.c_str(), further);
}
