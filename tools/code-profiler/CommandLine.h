#ifndef TOOLS_CODE_PROFILER_COMMAND_LINE_H
#define TOOLS_CODE_PROFILER_COMMAND_LINE_H

// The process's side of the command: its arguments as UTF-8 (on Windows read
// wide, so that a file's name of any characters arrives whole), and its
// standard output and error written, with whether every byte got there.
// CommandLineWin32.cpp and CommandLinePortable.cpp, one linked per system.

#include <string>
#include <vector>

namespace code_profiler {

// Without the program's name.
std::vector<std::string> CommandArguments(int argc, char** argv);

// UTF-8 text, shown as such on a Windows console; false, with the system's
// words, when it did not all reach the stream.
bool WriteStandardOutput(const std::string& text, std::string& failure);
void WriteStandardError(const std::string& text);

}  // namespace code_profiler

#endif
