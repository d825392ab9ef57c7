#ifndef TOOLS_CODE_PROFILER_COMMAND_OPTIONS_H
#define TOOLS_CODE_PROFILER_COMMAND_OPTIONS_H

// The subcommands' shared reading of their arguments: what a wrong one
// throws, an option's value, and the judging options that compare and
// history both take.

#include <string>
#include <vector>

namespace code_profiler {

// Arguments of the wrong form: told with the usage.
struct BadUsage {
    std::string what;
};

// Arguments of the right form that name files the command must not write.
struct BadOutput {
    std::string what;
};

// The value after arguments[i], which moves i to it.
std::string OptionValue(const std::vector<std::string>& arguments, std::size_t& i);

// -o: a file's name, never "".
std::string OutputOption(const std::vector<std::string>& arguments, std::size_t& i);

// --threshold: a finite percentage of 0 or more.
double ThresholdOption(const std::string& value);
// --confidence: 95 or 0.95 alike, as a level in (0, 1) whose interval has a
// finite width.
double ConfidenceOption(const std::string& value);

}  // namespace code_profiler

#endif
