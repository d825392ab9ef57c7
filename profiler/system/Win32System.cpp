// The output files' seam on Windows: files through CreateFile and WriteFile,
// error texts from FormatMessage, code pages through UTF-16.

#include "profiler/output/OutputSystem.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace profiler::detail {

void* CreateOutputFile(const char* path, std::uint32_t& error)
{
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    return handle;
}

std::size_t WriteOutputFile(void* file, const char* bytes, std::size_t size, std::uint32_t& error)
{
    DWORD written = 0;
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!WriteFile(static_cast<HANDLE>(file), bytes, chunk, &written, nullptr) || written == 0) {
        error = GetLastError();
        if (error == 0)
            error = ERROR_WRITE_FAULT;
        return 0;
    }
    return written;
}

bool CloseOutputFile(void* file, std::uint32_t& error)
{
    if (CloseHandle(static_cast<HANDLE>(file)))
        return true;
    error = GetLastError();
    return false;
}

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

// The system's conversions map every byte of a single-byte code page
// (undefined ones included) to some character, and anything they cannot
// read to U+FFFD.
std::string CodePageTextToUtf8(std::string_view text, unsigned codePage)
{
    // The conversions count in int; no label comes near that.
    if (text.size() > static_cast<std::size_t>(INT_MAX / 4))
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
