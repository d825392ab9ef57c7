#include "profiler/SystemError.h"

#include <windows.h>

namespace profiler::detail {

std::string ErrorText(std::uint32_t code)
{
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    if (length == 0)
        return "error " + std::to_string(code);
    return std::string(text, length);
}

std::string LastErrorText()
{
    return ErrorText(GetLastError());
}

}  // namespace profiler::detail
