/*
 * Keeps one append-only temporary file for the process: a block's bytes go in at the end, and the
 * offset returned is what finds them again. The free functions pass their calls to a single
 * object, made on first use. Appends and reads share one handle and so one file position, which is
 * why each holds the lock from its seek to its last transfer. The first append makes the file; a
 * read before that fails.
 */
#include "profiler/timing/SpillFile.h"

#include <windows.h>

#include <mutex>

namespace profiler::detail {

namespace {

class CSpillFile {
public:
    ~CSpillFile()
    {
        // Closing the handle also deletes the file, as it was opened delete-on-close.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }

    std::int64_t Append(const void* bytes, std::size_t size)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!Open())
            return -1;
        // Seeks every time, since a Read may have moved the position since the last append.
        if (!Seek(end) || !WriteWhole(bytes, size)) {
            // What was written of a failed block is never read; the next block
            // goes where this one began.
            Failed(true, path);
            return -1;
        }
        const std::int64_t at = end;
        // Moves only after a whole write: with end at 8192, a block of 16384 bytes returns 8192
        // and leaves end at 24576.
        end += static_cast<std::int64_t>(size);
        return at;
    }

    // On false, the front of the caller's buffer may already be overwritten.
    bool Read(std::int64_t offset, void* bytes, std::size_t size)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (file == INVALID_HANDLE_VALUE || !Seek(offset))
            return false;
        char* out = static_cast<char*>(bytes);
        while (size > 0) {
            // ReadFile counts in a DWORD, so a larger size goes in steps of at most 1 GiB: 2.5 GiB
            // takes 1, 1 and 0.5.
            const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
            DWORD read = 0;
            // A successful read of 0 bytes means the end of the file; without that test the loop
            // would never finish.
            if (!ReadFile(file, out, chunk, &read, nullptr) || read == 0)
                return false;
            out += read;
            size -= read;
        }
        return true;
    }

    const char* Path() const { return path; }

    bool TakeFailure(SpillFailure& taken)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure.failed || failure.handedOver)
            return false;
        // failed stays set, so a later failure is not recorded in its place.
        failure.handedOver = true;
        taken.made = failure.made;
        taken.where = failure.where;
        taken.error = failure.error;
        return true;
    }

private:
    // Called with the lock held. A failure is final: later appends return -1 without trying the
    // folder again.
    bool Open()
    {
        if (file != INVALID_HANDLE_VALUE)
            return true;
        if (failedToOpen)
            return false;
        char folder[MAX_PATH + 1] = "";
        const DWORD length = GetTempPathA(sizeof folder, folder);
        // GetTempPathA gives 0 on failure and the size needed when the buffer is too small; in
        // both cases folder is not used.
        if (length == 0 || length > sizeof folder || GetTempFileNameA(folder, "cpf", 0, path) == 0) {
            failedToOpen = true;
            path[0] = '\0';
            Failed(false, length > 0 && length <= sizeof folder ? folder : "the temporary folder");
            return false;
        }
        // GetTempFileNameA made the file; it is opened again to be deleted
        // with the last handle, whatever way the process ends.
        file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Comes before DeleteFileA, which could replace the error code that Failed reads.
            Failed(false, folder);
            DeleteFileA(path);
            failedToOpen = true;
            return false;
        }
        return true;
    }

    // The first failure only, with the error the failed call left.
    void Failed(bool made, const char* where)
    {
        const DWORD error = GetLastError();
        if (failure.failed)
            return;
        failure.failed = true;
        failure.made = made;
        failure.error = error;
        std::size_t length = 0;
        // Stops one short of the array, so a longer text is cut and still terminated.
        while (length + 1 < sizeof failure.where && where[length] != '\0') {
            failure.where[length] = where[length];
            ++length;
        }
        failure.where[length] = '\0';
    }

    bool Seek(std::int64_t offset)
    {
        LARGE_INTEGER to;
        to.QuadPart = offset;
        return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
    }

    bool WriteWhole(const void* bytes, std::size_t size)
    {
        const char* from = static_cast<const char*>(bytes);
        while (size > 0) {
            const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!WriteFile(file, from, chunk, &written, nullptr) || written == 0)
                return false;
            from += written;
            size -= written;
        }
        return true;
    }

    std::mutex lock;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool failedToOpen = false;
    // Where the next block goes: the sum of the sizes of the blocks written whole.
    std::int64_t end = 0;
    char path[MAX_PATH + 1] = "";
    // Kept without allocating: a spill fails where memory is short.
    struct {
        bool failed = false;
        bool handedOver = false;
        bool made = false;
        DWORD error = 0;
        char where[MAX_PATH + 1] = "";
    } failure;
};

CSpillFile& TheSpillFile()
{
    static CSpillFile spillFile;
    return spillFile;
}

}  // namespace

std::int64_t SpillBytes(const void* bytes, std::size_t size)
{
    return TheSpillFile().Append(bytes, size);
}

bool ReadSpilledBytes(std::int64_t offset, void* bytes, std::size_t size)
{
    return TheSpillFile().Read(offset, bytes, size);
}

const char* SpillFilePath()
{
    return TheSpillFile().Path();
}

bool TakeSpillFailure(SpillFailure& failure)
{
    return TheSpillFile().TakeFailure(failure);
}

}  // namespace profiler::detail
