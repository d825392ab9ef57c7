#ifndef TOOLS_CODE_PROFILER_HISTORY_COMMAND_H
#define TOOLS_CODE_PROFILER_HISTORY_COMMAND_H

// code-profiler history DIR: the captures of many commits, a folder each,
// read in natural order of the folders' names, every record's change points
// found and told, and the gate's exit status.

#include <string>
#include <vector>

namespace code_profiler {

// arguments[0] is "history". Throws BadUsage and BadOutput (CommandOptions.h).
int History(const std::vector<std::string>& arguments, std::string& out, std::string& errors);

}  // namespace code_profiler

#endif
