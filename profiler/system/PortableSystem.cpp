// The output files' seam where there is no Win32, for the native build of
// output/ and its tests: files through the C library, error texts from
// strerror, and every code page read as the Western one (Windows-1252).

#include "profiler/system/OutputSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace profiler::detail {

namespace {

// Windows-1252's 0x80 to 0x9F; the five bytes it leaves undefined stand for
// the C1 controls of the same number, as the system's conversion reads them.
constexpr char16_t kWestern80To9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one UTF-16 unit as one to three bytes, without joining surrogate pairs; the units passed
// here come from the table above or lie below 0x100, so none is a surrogate. 0xE9 becomes C3 A9,
// and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char16_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The C library need not set errno when a call fails. The callers clear it beforehand, so a
// leftover code is not mistaken for this failure, and the fallback keeps the reported error from
// being 0.
std::uint32_t ErrorOr(std::uint32_t fallback)
{
    return errno != 0 ? static_cast<std::uint32_t>(errno) : fallback;
}

}  // namespace

void* CreateOutputFile(const char* path, std::uint32_t& error)
{
    errno = 0;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        error = ErrorOr(EIO);
    return file;
}

std::size_t WriteOutputFile(void* file, const char* bytes, std::size_t size, std::uint32_t& error)
{
    errno = 0;
    // A short write returns the count that was taken, without an error; only a count of 0 sets
    // one.
    const std::size_t written = std::fwrite(bytes, 1, size, static_cast<std::FILE*>(file));
    if (written == 0)
        error = ErrorOr(EIO);
    return written;
}

bool CloseOutputFile(void* file, std::uint32_t& error)
{
    errno = 0;
    // fclose writes out what the stream still buffers, so a full disk may show itself only here.
    // The stream is gone even when this fails and must not be used again.
    if (std::fclose(static_cast<std::FILE*>(file)) == 0)
        return true;
    error = ErrorOr(EIO);
    return false;
}

bool ReplaceFileWith(const char* to, const char* from, std::uint32_t& error)
{
    errno = 0;
    // On POSIX, rename puts the new file over an existing one in a single step, which is what the
    // seam promises to readers.
    if (std::rename(from, to) == 0)
        return true;
    error = ErrorOr(EIO);
    return false;
}

PathKind KindOfPath(const char* path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a folder counts as a folder. Any failure of stat,
    // not only a missing path, gives none.
    if (stat(path, &status) != 0)
        return PathKind::none;
    if (S_ISREG(status.st_mode))
        return PathKind::file;
    return S_ISDIR(status.st_mode) ? PathKind::folder : PathKind::deviceOrPipe;
}

bool RemoveFile(const char* path)
{
    return std::remove(path) == 0;
}

void* OpenInputFile(const char* path, std::uint32_t& error, bool& missing)
{
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        error = ErrorOr(EIO);
        // Set only when opening failed; after a success missing keeps the caller's value. errno
        // still holds fopen's code here, as ErrorOr only reads it.
        missing = errno == ENOENT;
    }
    return file;
}

std::size_t ReadInputFile(void* file, char* bytes, std::size_t size, std::uint32_t& error)
{
    errno = 0;
    std::FILE* const stream = static_cast<std::FILE*>(file);
    const std::size_t got = std::fread(bytes, 1, size, stream);
    // fread returns 0 both at the end and on a failure, and ferror tells them apart. At the end
    // error is left as it was, so the caller must have set it to 0.
    if (got == 0 && std::ferror(stream) != 0)
        error = ErrorOr(EIO);
    return got;
}

void CloseInputFile(void* file)
{
    std::fclose(static_cast<std::FILE*>(file));
}

bool SameExistingFile(const char* a, const char* b)
{
    struct stat first;
    struct stat second;
    // Inode numbers are unique only within one device, so both must match. If either path cannot
    // be read by stat, the answer is false.
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// True for a folder or a device too, not just for a regular file.
bool FileExists(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0;
}

bool FillRandomBytes(unsigned char* bytes, std::size_t count)
{
    std::FILE* source = std::fopen("/dev/urandom", "rb");
    if (source == nullptr)
        return false;
    // A short read counts as a failure, so a partly filled buffer is never reported as random.
    const bool whole = std::fread(bytes, 1, count, source) == count;
    std::fclose(source);
    return whole;
}

std::string ErrorText(std::uint32_t code)
{
    return std::strerror(static_cast<int>(code));
}

std::string CodePageTextToUtf8(std::string_view text, unsigned)
{
    std::string utf8;
    // Room for two bytes per character; a text with many of the table's three-byte characters,
    // such as the euro sign, grows beyond it.
    utf8.reserve(text.size() * 2);
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Outside 0x80 to 0x9F, a Windows-1252 byte equals its Unicode number. Byte 0x80 takes
        // table entry 0, which is 0x20AC, while 0xE9 stays 0xE9. Every byte has a character this
        // way, so U+FFFD does not arise here.
        AppendUtf8(utf8, byte >= 0x80 && byte < 0xA0 ? kWestern80To9F[byte - 0x80] : static_cast<char16_t>(byte));
    }
    return utf8;
}

}  // namespace profiler::detail
