// code-profiler: compares captured runs, and makes a captured run's summary,
// trace and report page later and elsewhere.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/code-profiler/CodeProfilerCommand.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string out;
    std::string errors;
    const int status = code_profiler::RunCommand(arguments, out, errors);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(errors.data(), 1, errors.size(), stderr);
    return status;
}
