#include "profiler/LogWriter.h"

namespace profiler::detail {

CLogWriter::CLogWriter(const char* path) : file(std::fopen(path, "w")) {}

CLogWriter::~CLogWriter()
{
    if (file == nullptr)
        return;
    Flush();
    std::fclose(file);
}

void CLogWriter::Flush()
{
    if (used != 0 && Good() && std::fwrite(buffer, 1, used, file) != used)
        failed = true;
    used = 0;
}

// Room for length more characters, flushing first where the buffer is full;
// a number text always fits behind kBufferSize.
char* CLogWriter::Reserve(std::size_t length)
{
    if (used + length > kBufferSize)
        Flush();
    return buffer + used;
}

// Text that does not fit behind what the buffer holds.
void CLogWriter::LongText(std::string_view text)
{
    Flush();
    if (text.size() <= kBufferSize) {
        std::memcpy(buffer, text.data(), text.size());
        used = text.size();
    } else if (Good() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        failed = true;
    }
}

void CLogWriter::Ticks(std::int64_t ticks)
{
    char* out = Reserve(kNumberTextCapacity);
    used = static_cast<std::size_t>(WriteTicks(out, ticks) - buffer);
}

void CLogWriter::Count(std::uint32_t count)
{
    char* out = Reserve(kNumberTextCapacity);
    used = static_cast<std::size_t>(WriteCount(out, count) - buffer);
}

void CLogWriter::Seconds(double seconds)
{
    char* out = Reserve(kNumberTextCapacity);
    used = static_cast<std::size_t>(WriteSeconds(out, seconds) - buffer);
}

}  // namespace profiler::detail
