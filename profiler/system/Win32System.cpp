// The output files' seam on Windows: files through CreateFile and WriteFile,
// error texts from FormatMessage, code pages through UTF-16.

#include "profiler/system/OutputSystem.h"

#include <windows.h>
// RtlGenRandom, in advapi32, which every Windows program links.
#include <ntsecapi.h>

#include <climits>
#include <vector>

namespace profiler::detail {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A UTF-8 path as UTF-16, in place while it fits, so that the usual names
// need no heap (the outputs are written even where it is gone); empty where
// the bytes are not UTF-8, which go to the narrow calls in the code page.
class CWidePath {
public:
    explicit CWidePath(const char* path)
    {
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
        if (length <= 0)
            return;
        if (length > static_cast<int>(sizeof inPlace / sizeof inPlace[0])) {
            onHeap.resize(static_cast<std::size_t>(length));
            text = onHeap.data();
        } else {
            text = inPlace;
        }
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, text, length);
    }
    CWidePath(const CWidePath&) = delete;
    CWidePath& operator=(const CWidePath&) = delete;

    const wchar_t* Text() const { return text; }

private:
    wchar_t inPlace[MAX_PATH + 1];
    std::vector<wchar_t> onHeap;
    wchar_t* text = nullptr;
};

// A UTF-8 path opened through CreateFileW; other bytes through CreateFileA,
// in the code page.
HANDLE OpenPath(const char* path, DWORD access, DWORD creation, DWORD flags, DWORD share = kShareAll)
{
    const CWidePath wide(path);
    if (wide.Text() == nullptr)
        return CreateFileA(path, access, share, nullptr, creation, flags, nullptr);
    return CreateFileW(wide.Text(), access, share, nullptr, creation, flags, nullptr);
}

}  // namespace

void* CreateOutputFile(const char* path, std::uint32_t& error)
{
    // Read by others while it is written, but never written by a second writer.
    HANDLE handle = OpenPath(path, GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    return handle;
}

void* OpenInputFile(const char* path, std::uint32_t& error, bool& missing)
{
    HANDLE handle = OpenPath(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return nullptr;
    }
    return handle;
}

std::size_t ReadInputFile(void* file, char* bytes, std::size_t size, std::uint32_t& error)
{
    DWORD got = 0;
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!ReadFile(static_cast<HANDLE>(file), bytes, chunk, &got, nullptr)) {
        error = GetLastError();
        if (error == 0)
            error = ERROR_READ_FAULT;
        return 0;
    }
    return got;
}

void CloseInputFile(void* file)
{
    CloseHandle(static_cast<HANDLE>(file));
}

namespace {

// The volume and the file's index on it: the file's identity, whatever its name.
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION& information)
{
    // No access asked: the identity of a file open elsewhere, or of a folder.
    HANDLE handle = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool SameExistingFile(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return FileIdentity(a, first) && FileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool FileExists(const char* path)
{
    BY_HANDLE_FILE_INFORMATION information;
    return FileIdentity(path, information);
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

bool ReplaceFileWith(const char* to, const char* from, std::uint32_t& error)
{
    const CWidePath wideTo(to);
    const CWidePath wideFrom(from);
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const BOOL moved = wideTo.Text() != nullptr && wideFrom.Text() != nullptr
                           ? MoveFileExW(wideFrom.Text(), wideTo.Text(), kFlags)
                           : MoveFileExA(from, to, kFlags);
    if (moved)
        return true;
    error = GetLastError();
    return false;
}

PathKind KindOfPath(const char* path)
{
    HANDLE handle = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return PathKind::none;
    PathKind kind = PathKind::file;
    BY_HANDLE_FILE_INFORMATION information;
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
        kind = PathKind::deviceOrPipe;
    else if (GetFileInformationByHandle(handle, &information) &&
             (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        kind = PathKind::folder;
    CloseHandle(handle);
    return kind;
}

bool RemoveFile(const char* path)
{
    const CWidePath wide(path);
    return (wide.Text() != nullptr ? DeleteFileW(wide.Text()) : DeleteFileA(path)) != 0;
}

bool FillRandomBytes(unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ULONG part = count > 0x10000 ? 0x10000 : static_cast<ULONG>(count);
        if (!RtlGenRandom(bytes, part))
            return false;
        bytes += part;
        count -= part;
    }
    return true;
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
