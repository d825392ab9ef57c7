#ifndef TOOLS_CODE_PROFILER_OUTPUT_CLASH_H
#define TOOLS_CODE_PROFILER_OUTPUT_CLASH_H

// Whether a file the command would write is a folder, the capture it reads
// or another file it writes: the same file by the system's identity where both exist
// (another name, a link, another case of the name), by their whole names
// where neither does yet.

#include <string>
#include <vector>

namespace code_profiler {

struct NamedOutput {
    const char* what;   // "summary", "trace" ...
    std::string path;   // UTF-8
};

// Empty, or what is in the way, as a message's text.
std::string OutputClash(const std::string& capture, const std::vector<NamedOutput>& outputs);

}  // namespace code_profiler

#endif
