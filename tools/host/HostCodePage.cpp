// The host has no Windows code page: labels from a capture are taken as the
// UTF-8 they almost always are (ASCII).

#include "profiler/output/Utf8Text.h"

namespace profiler::detail {

bool IsAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string CodePageToUtf8(std::string_view text, unsigned)
{
    return std::string(text);
}

}  // namespace profiler::detail
