/*
 * Moves buffered text to the C file in large blocks and remembers the first failure.
 */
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
    // Reset after a failure too, so that callers can go on adding text without running past the
    // buffer.
    used = 0;
}

// Text that does not fit behind what the buffer holds.
void CLogWriter::LongText(std::string_view text)
{
    // What is already buffered goes out first, which keeps the text in order.
    Flush();
    if (text.size() <= kBufferSize) {
        std::memcpy(buffer, text.data(), text.size());
        used = text.size();
    } else if (Good() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        failed = true;
    }
}

}  // namespace profiler::detail
