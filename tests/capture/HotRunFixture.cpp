// Writes the hot run (SyntheticRuns.h) of as many calls as the first
// argument says (3000000 unless given) to the working folder: its capture
// "hot-run.cpcap" and the trace "Code Profiler Trace.json" within the
// default budget (or the bytes the second argument says), for the browser test that opens it in speedscope and for
// the benchmark. Exits with 0 when both
// files were written whole.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "SyntheticRuns.h"
#include "profiler/output/OutputNames.h"
#include "profiler/output/TraceFile.h"
#include "support/ToldFailures.h"

int main(int argc, char** argv)
{
    const std::uint64_t calls = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 3000000;
    synthetic::CCapturedRun run = synthetic::HotRun(calls);
    if (argc > 2)
        run.facts.traceBudget = std::strtoull(argv[2], nullptr, 10);
    {
        std::ofstream capture("hot-run.cpcap", std::ios::binary);
        capture << synthetic::CaptureBytes(run);
        if (!capture)
            return 1;
    }
    CToldFailures teller;
    profiler::detail::WriteTraceFile(run, teller, profiler::detail::kTraceFileName);
    for (const std::string& failure : teller.told)
        std::fprintf(stderr, "%s\n", failure.c_str());
    return teller.told.empty() ? 0 : 1;
}
