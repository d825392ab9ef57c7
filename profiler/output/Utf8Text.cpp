/*
 * Converts text to UTF-8, asking the system only when a byte lies outside ASCII.
 */
#include "profiler/output/Utf8Text.h"

#include "profiler/system/OutputSystem.h"

namespace profiler::detail {

bool IsAscii(std::string_view text)
{
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would otherwise compare as negative.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string CodePageToUtf8(std::string_view text, unsigned codePage)
{
    if (IsAscii(text))
        return std::string(text);
    return CodePageTextToUtf8(text, codePage);
}

}  // namespace profiler::detail
