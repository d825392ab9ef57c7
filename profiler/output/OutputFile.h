#ifndef PROFILER_OUTPUT_FILE_H
#define PROFILER_OUTPUT_FILE_H

// Internal to the profiler: the one type of output file, for the log, the
// summary, the trace and the report: written through a buffer of its own,
// so that a file of millions of lines costs little more than its bytes.
// Text files turn "\n" into CR LF, the line end of the files' readers, as
// they go. The system is reached through OutputSystem.h alone.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/NumberText.h"

namespace profiler::detail {

class COutputFile {
public:
    enum class LineEnds { text, asWritten };

    // Replaces the file, sharing it with everyone.
    explicit COutputFile(const char* path, LineEnds lineEnds = LineEnds::text);
    ~COutputFile();

    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // False once the file failed to open or a write failed; later writes are
    // then dropped.
    bool Good() const { return file != nullptr && !failed; }
    // Whether the file opened at all (a failure after it is a failed write).
    bool Opened() const { return opened; }
    // Writes what the buffer holds and closes the file; true when every byte
    // reached it.
    bool Close();
    // The system's error code of the failure, 0 while Good.
    std::uint32_t Error() const { return error; }

    // Inline, so that copying a literal compiles to a few moves.
    void Text(std::string_view text)
    {
        if (text.size() <= kBufferSize && used <= kBufferSize - text.size()) {
            std::memcpy(buffer + used, text.data(), text.size());
            used += text.size();
        } else {
            LongText(text);
        }
    }
    void Ticks(std::int64_t ticks) { used = static_cast<std::size_t>(WriteTicks(Reserve(), ticks) - buffer); }
    void Count(std::uint64_t count) { used = static_cast<std::size_t>(WriteCount(Reserve(), count) - buffer); }
    void Seconds(double seconds)
    {
        used = static_cast<std::size_t>(WriteSeconds(Reserve(), seconds) - buffer);
    }

    // Room for up to size bytes written in place, then Commit with their
    // end; a size above RoomLimit goes through Text instead.
    static constexpr std::size_t kRoomLimit = 16 * 1024;
    char* Room(std::size_t size)
    {
        if (used + size > kBufferSize)
            Flush();
        return buffer + used;
    }
    void Commit(const char* end) { used = static_cast<std::size_t>(end - buffer); }

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    void LongText(std::string_view text);
    // Room for a number text behind what the buffer holds.
    char* Reserve()
    {
        if (used > kBufferSize)
            Flush();
        return buffer + used;
    }
    void Flush();
    void WriteOut(const char* bytes, std::size_t size);
    void WriteTranslated(const char* bytes, std::size_t size);

    void* file;   // the system's handle; null when it did not open, or once closed
    bool opened;
    LineEnds lineEnds;
    bool failed = false;
    std::uint32_t error = 0;
    std::size_t used = 0;
    char buffer[kBufferSize + kNumberTextCapacity];
    // Text files only: each "\n" of the buffer may become two bytes.
    std::unique_ptr<char[]> translated;
};

// Writes every byte, in as many writes as the system takes; false, with the
// error code, when a write failed.
bool WriteWhole(void* file, const char* bytes, std::size_t size, std::uint32_t& error);

// Closes the file, and tells when it could not be opened or written whole;
// subject names it ("the log file \"...\""). True when every byte reached it.
bool CloseAndTell(COutputFile& file, const std::string& subject, CFailureTeller& teller);

}  // namespace profiler::detail

#endif
