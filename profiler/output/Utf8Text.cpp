#include "profiler/output/Utf8Text.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace profiler::detail {

bool IsAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string CodePageToUtf8(std::string_view text, unsigned codePage)
{
    // The conversions count in int; no label comes near that.
    if (IsAscii(text) || text.size() > static_cast<std::size_t>(INT_MAX / 4))
        return std::string(text);

    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return std::string();
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), wideLength);

    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (utf8Length <= 0)
        return std::string();
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], utf8Length, nullptr, nullptr);
    return utf8;
}

}  // namespace profiler::detail
