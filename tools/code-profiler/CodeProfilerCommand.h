#ifndef TOOLS_CODE_PROFILER_COMMAND_H
#define TOOLS_CODE_PROFILER_COMMAND_H

// The code-profiler command, apart from the process: its arguments in, what
// it prints and its exit status out, so tests run it in their own process.

#include <string>
#include <vector>

namespace code_profiler {

constexpr int kNoneSlower = 0;
constexpr int kSomeSlower = 1;
constexpr int kBadInput = 2;

// arguments without the program's name; out and errors get UTF-8 text.
int RunCommand(const std::vector<std::string>& arguments, std::string& out, std::string& errors);

}  // namespace code_profiler

#endif
