// code-profiler: compares captured runs, and makes a captured run's summary,
// trace and report page later and elsewhere.

#include <string>

#include "tools/code-profiler/CodeProfilerCommand.h"
#include "tools/code-profiler/CommandLine.h"

int main(int argc, char** argv)
{
    std::string out;
    std::string errors;
    int status = code_profiler::RunCommand(code_profiler::CommandArguments(argc, argv), out, errors);
    std::string failure;
    // A comparison that did not reach its reader (a full disk, a closed
    // pipe) is no answer: bad output, as bad input is.
    if (!code_profiler::WriteStandardOutput(out, failure)) {
        errors += "code-profiler: standard output could not be written: " + failure + "\n";
        status = code_profiler::kBadInput;
    }
    code_profiler::WriteStandardError(errors);
    return status;
}
