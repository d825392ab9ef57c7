/*
 * Collects text in a buffer and sends it to a file through Win32 calls. Flush empties the buffer,
 * by way of WriteTranslated in text mode, and WriteOut hands the bytes to WriteFile. A failed
 * write is kept in failed and error, so that Close can return false for it later.
 */
#include "profiler/output/LogWriter.h"

#include <windows.h>

namespace profiler::detail {

CLogWriter::CLogWriter(const char* path, LineEnds lineEnds) : lineEnds(lineEnds)
{
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file = nullptr;
        opened = false;
        error = GetLastError();
    } else {
        file = handle;
        opened = true;
    }
}

CLogWriter::~CLogWriter()
{
    Close();
}

bool CLogWriter::Close()
{
    if (file == nullptr)
        return false;
    Flush();
    // A CloseHandle error is kept only when no write failed before, so that error still names the
    // earlier cause.
    if (!CloseHandle(static_cast<HANDLE>(file)) && !failed) {
        failed = true;
        error = GetLastError();
    }
    file = nullptr;
    return !failed;
}

void CLogWriter::Flush()
{
    if (used != 0 && Good()) {
        if (lineEnds == LineEnds::text)
            WriteTranslated(buffer, used);
        else
            WriteOut(buffer, used);
    }
    // Emptied even when nothing could be written: after a failure the buffered bytes are dropped.
    used = 0;
}

void CLogWriter::WriteTranslated(const char* bytes, std::size_t size)
{
    // In pieces that fit the translation buffer, each "\n" written as CR LF.
    while (size > 0 && Good()) {
        const std::size_t piece = size < kBufferSize ? size : kBufferSize;
        char* out = translated;
        const char* from = bytes;
        const char* end = bytes + piece;
        while (from < end) {
            const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
            const char* lineEnd = found != nullptr ? static_cast<const char*>(found) : end;
            std::memcpy(out, from, static_cast<std::size_t>(lineEnd - from));
            out += lineEnd - from;
            // The rest of a piece without a "\n" gets no line end, as its line may go on in the
            // next piece.
            if (lineEnd == end)
                break;
            *out++ = '\r';
            *out++ = '\n';
            from = lineEnd + 1;
        }
        WriteOut(translated, static_cast<std::size_t>(out - translated));
        bytes += piece;
        size -= piece;
    }
}

void CLogWriter::WriteOut(const char* bytes, std::size_t size)
{
    while (size > 0 && Good()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so a chunk is at most 1 GiB: 2.5 GiB needs at least
        // three calls.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        if (!WriteFile(static_cast<HANDLE>(file), bytes, chunk, &written, nullptr) || written == 0) {
            failed = true;
            error = GetLastError();
            // A write of 0 bytes that the system counts as a success may leave no error code; a
            // failure here still gets a nonzero one.
            if (error == 0)
                error = ERROR_WRITE_FAULT;
            return;
        }
        bytes += written;
        size -= written;
    }
}

// Text that does not fit behind what the buffer holds.
void CLogWriter::LongText(std::string_view text)
{
    Flush();
    if (text.size() <= kBufferSize) {
        std::memcpy(buffer, text.data(), text.size());
        used = text.size();
    } else if (lineEnds == LineEnds::text) {
        WriteTranslated(text.data(), text.size());
    } else {
        WriteOut(text.data(), text.size());
    }
}

}  // namespace profiler::detail
