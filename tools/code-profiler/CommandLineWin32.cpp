// The command's process on Windows: the arguments read wide from the
// command line and made UTF-8; output written to a console as UTF-16, so
// that any character shows, and to a file or pipe as the UTF-8 bytes.

#include "tools/code-profiler/CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <climits>

#include "profiler/system/OutputSystem.h"

namespace code_profiler {

namespace {

std::string Utf8(const wchar_t* wide)
{
    // The length -1 makes the size count the ending zero: "ab" gives 3, an empty text 1 and a
    // failure 0, so the last two both come back empty.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string text(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], size, nullptr, nullptr);
    return text;
}

// False with the error code when not every byte was written.
bool WriteAll(HANDLE stream, const std::string& text, DWORD& error)
{
    if (text.empty())
        return true;
    // GetStdHandle gives null where the process has no such stream. The size is bounded because
    // the conversion below takes its length as an int.
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE || text.size() > static_cast<std::size_t>(INT_MAX)) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    DWORD mode = 0;
    // Succeeds only for a console, which is how one is told from a file or a pipe.
    if (GetConsoleMode(stream, &mode)) {
        const int length = static_cast<int>(text.size());
        const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &wide[0], wideLength);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(wide.size() - done > 8192 ? 8192 : wide.size() - done);
            // A call may write less than it was given, so done moves by what was written; a write
            // of nothing counts as failure, or the loop would not end.
            if (!WriteConsoleW(stream, wide.data() + done, chunk, &written, nullptr) || written == 0) {
                error = GetLastError();
                return false;
            }
            done += written;
        }
        return true;
    }
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(text.size() - done > 0x10000000u ? 0x10000000u : text.size() - done);
        if (!WriteFile(stream, text.data() + done, chunk, &written, nullptr) || written == 0) {
            error = GetLastError();
            // A write of zero bytes can succeed without an error code, and code 0 would be told as
            // success.
            if (error == 0)
                error = ERROR_WRITE_FAULT;
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

std::vector<std::string> CommandArguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without arguments RunCommand answers with the usage and kBadInput.
    if (wide == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    // The array and its strings are one block, freed once, after every string has been copied.
    LocalFree(wide);
    return arguments;
}

bool WriteStandardOutput(const std::string& text, std::string& failure)
{
    DWORD error = 0;
    if (WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text, error))
        return true;
    failure = profiler::detail::ErrorText(error);
    return false;
}

void WriteStandardError(const std::string& text)
{
    DWORD error = 0;
    // The result is dropped, as there is no further stream to tell a failure on.
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), text, error);
}

}  // namespace code_profiler
