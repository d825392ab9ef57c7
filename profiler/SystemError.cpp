/*
 * Reads the error code at once; call it before another system call replaces it.
 */
#include "profiler/SystemError.h"

#include <windows.h>

namespace profiler::detail {

std::string LastErrorText()
{
    return ErrorText(GetLastError());
}

}  // namespace profiler::detail
