// A per-call live report on the debug console against one plain write of
// the same characters to the same console: what the profiler adds to the
// console's own cost of showing a report.

#include "PairFigures.h"

#include <windows.h>

#include <string>

namespace {

// The characters of one report of the timed region: five line breaks.
const std::string kReportCharacters =
    "Function: Function0\nLocation: Loop()\nCall Number: 123456\nTicks: 1234 Secs: 0.00012340\n\n";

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
    const std::string plainWrite = "one WriteConsoleA of " + std::to_string(kReportCharacters.size()) + " characters";
    PrintPairFigure("console report", "console", "<= 4", "pair with its report", plainWrite.c_str());
}
