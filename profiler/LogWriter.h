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
        if (text.size() <= kBufferSize - used) {
            std::memcpy(buffer + used, text.data(), text.size());
            used += text.size();
        } else {
            LongText(text);
        }
    }
    void Ticks(std::int64_t ticks);
    void Count(std::uint32_t count);
    void Seconds(double seconds);

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    void LongText(std::string_view text);
    char* Reserve(std::size_t length);
    void Flush();

    std::FILE* file;
    bool failed = false;
    std::size_t used = 0;
    char buffer[kBufferSize + kNumberTextCapacity];
};

}  // namespace profiler::detail

#endif
