#ifndef PROFILER_LOG_WRITER_H
#define PROFILER_LOG_WRITER_H

// Internal to the profiler: a text-mode file written through a buffer of its
// own, so that a log of millions of lines costs little more than the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "profiler/NumberText.h"

namespace profiler::detail {

class CLogWriter {
public:
    // Replaces the file; text mode, so "\n" lands as the platform's line end.
    explicit CLogWriter(const char* path);
    ~CLogWriter();

    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    // False once the file failed to open or a write failed; later writes are
    // then dropped.
    bool Good() const { return file != nullptr && !failed; }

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
    void Count(std::uint32_t count) { used = static_cast<std::size_t>(WriteCount(Reserve(), count) - buffer); }
    void Seconds(double seconds)
    {
        used = static_cast<std::size_t>(WriteSeconds(Reserve(), seconds) - buffer);
    }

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

    std::FILE* file;
    bool failed = false;
    std::size_t used = 0;
    char buffer[kBufferSize + kNumberTextCapacity];
};

}  // namespace profiler::detail

#endif
