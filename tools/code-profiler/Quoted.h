#ifndef TOOLS_CODE_PROFILER_QUOTED_H
#define TOOLS_CODE_PROFILER_QUOTED_H

// A file's name or an argument in the command's messages: in quotes, its
// control characters escaped as the summary's text escapes labels, so that
// a name with a line break or a terminal's escape stays on its message's
// line and commands no terminal.

#include <string>

#include "profiler/output/LabelText.h"

namespace code_profiler {

inline std::string Quoted(const std::string& text)
{
    return "\"" + profiler::detail::EscapedLabelText(text) + "\"";
}

}  // namespace code_profiler

#endif
