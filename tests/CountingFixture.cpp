// Run under a debugger by CountingOracleTest: times the steps of one case of
// the counting model (its index the argument) at scripted readings, with
// live reports to the debugger output, then writes the log, the summary and
// the capture in the working folder. Exits with 0 when Shutdown wrote them whole.

#include <cstdio>
#include <cstdlib>

#include "support/CountingModel.h"
#include "support/ProfilerSession.h"

int main(int argc, char** argv)
{
    const std::vector<counting_model::Case> cases = counting_model::Cases();
    const std::size_t index = argc > 1 ? static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)) : cases.size();
    if (index >= cases.size()) {
        std::fprintf(stderr, "counting fixture: no case %s\n", argc > 1 ? argv[1] : "given");
        return 2;
    }
    const counting_model::Case& c = cases[index];
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, counting_model::kFrequency, "Counting");
    profiler.WriteSummary(true);
    profiler.WriteCapture(true);
    std::size_t done = 0;
    for (const counting_model::Step& step : c.steps) {
        const std::string function = counting_model::FunctionOf(step.record);
        scripted_counter::Queue({step.reading});
        if (step.start)
            profiler.Start(function, counting_model::kLocation, "", step.averaged, c.records[step.record].limit);
        else
            profiler.Stop(function, counting_model::kLocation);
        // The writer keeps up: no report is dropped for want of room.
        if (++done % 32 == 0)
            profiler.Flush();
    }
    // The same records, now in the mode that writes the log; calls still
    // open stay open.
    profiler.Init("Counting", PROFILE_OUTPUT_LOG);
    if (!profiler.Shutdown()) {
        std::fprintf(stderr, "counting fixture: Shutdown did not write the log whole\n");
        return 3;
    }
    return 0;
}
