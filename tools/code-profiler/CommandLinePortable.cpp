// The command's process where there is no Win32: arguments as the system
// gives them (UTF-8 in practice), output through the C library.

#include "tools/code-profiler/CommandLine.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace code_profiler {

std::vector<std::string> CommandArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool WriteStandardOutput(const std::string& text, std::string& failure)
{
#ifdef SIGPIPE
    // A reader that has gone is a failed write (EPIPE), told and exit 2,
    // not a signal that ends the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    errno = 0;
    const bool whole = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // A full disk shows only when the buffer goes out.
    if (std::fflush(stdout) == 0 && whole && std::ferror(stdout) == 0)
        return true;
    failure = errno != 0 ? std::strerror(errno) : "the write failed";
    return false;
}

void WriteStandardError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace code_profiler
