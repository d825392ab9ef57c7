#include "profiler/output/OutputFile.h"

#include "profiler/system/OutputSystem.h"

namespace profiler::detail {

COutputFile::COutputFile(const char* path, LineEnds lineEnds)
    : lineEnds(lineEnds),
      translated(lineEnds == LineEnds::text ? new char[2 * (kBufferSize + kNumberTextCapacity)] : nullptr)
{
    file = CreateOutputFile(path, error);
    opened = file != nullptr;
}

COutputFile::~COutputFile()
{
    Close();
}

bool COutputFile::Close()
{
    if (file == nullptr)
        return false;
    Flush();
    std::uint32_t closeError = 0;
    if (!CloseOutputFile(file, closeError) && !failed) {
        failed = true;
        error = closeError;
    }
    file = nullptr;
    return !failed;
}

void COutputFile::Flush()
{
    if (used != 0 && Good()) {
        if (lineEnds == LineEnds::text)
            WriteTranslated(buffer, used);
        else
            WriteOut(buffer, used);
    }
    used = 0;
}

void COutputFile::WriteTranslated(const char* bytes, std::size_t size)
{
    // In pieces that fit the translation buffer, each "\n" written as CR LF.
    while (size > 0 && Good()) {
        const std::size_t piece = size < kBufferSize ? size : kBufferSize;
        char* out = translated.get();
        const char* from = bytes;
        const char* end = bytes + piece;
        while (from < end) {
            const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
            const char* lineEnd = found != nullptr ? static_cast<const char*>(found) : end;
            std::memcpy(out, from, static_cast<std::size_t>(lineEnd - from));
            out += lineEnd - from;
            if (lineEnd == end)
                break;
            *out++ = '\r';
            *out++ = '\n';
            from = lineEnd + 1;
        }
        WriteOut(translated.get(), static_cast<std::size_t>(out - translated.get()));
        bytes += piece;
        size -= piece;
    }
}

void COutputFile::WriteOut(const char* bytes, std::size_t size)
{
    if (Good() && !WriteWhole(file, bytes, size, error))
        failed = true;
}

// Text that does not fit behind what the buffer holds.
void COutputFile::LongText(std::string_view text)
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

bool WriteWhole(void* file, const char* bytes, std::size_t size, std::uint32_t& error)
{
    while (size > 0) {
        const std::size_t written = WriteOutputFile(file, bytes, size, error);
        if (written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool CloseAndTell(COutputFile& file, const std::string& subject, CFailureTeller& teller)
{
    const bool opened = file.Opened();
    if (file.Close())
        return true;
    teller.Tell(subject + (opened ? " could not be written whole: " : " could not be opened: ") +
                ErrorText(file.Error()));
    return false;
}

}  // namespace profiler::detail
