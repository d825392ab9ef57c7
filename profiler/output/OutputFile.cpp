/*
 * Gathers an output's bytes in a fixed buffer, passes them to the system in large writes and keeps
 * the first failure, after which further bytes are dropped. WriteOutputFile drives one file's
 * life: the constructor opens it, the callable fills it, and Close flushes, closes and then either
 * puts the temporary file in its place or removes it. The buffers are one static set guarded by an
 * atomic flag, with the heap as the fallback, and the object that took the flag gives it back in
 * its destructor.
 */
#include "profiler/output/OutputFile.h"

#include <atomic>
#include <new>
#include <stdexcept>

#include "profiler/system/OutputSystem.h"

namespace profiler::detail {

struct COutputFile::Buffers {
    // The extra kNumberTextCapacity lets a number be written without knowing its length first:
    // even with used at exactly 65536, Reserve does not flush, and 328 bytes are still free.
    char buffer[kBufferSize + kNumberTextCapacity];
    char translated[2 * kTranslatedPiece];   // each "\n" may become two bytes
};

namespace {

constexpr std::string_view kTemporaryEnding = ".partial";

// The outputs are written one after another: each takes these in turn, and
// only a file written beside another (a test's thread, say) takes its own.
COutputFile::Buffers reservedBuffers;
std::atomic_flag reservedTaken = ATOMIC_FLAG_INIT;

// Text put together in a fixed buffer, cut where it is full.
class CFixedText {
public:
    void Add(std::string_view text)
    {
        // One byte is kept for the terminator, so at most 1023 characters are held and later text
        // is cut.
        const std::size_t room = sizeof bytes - 1 - used;
        const std::size_t size = text.size() < room ? text.size() : room;
        std::memcpy(bytes + used, text.data(), size);
        used += size;
        bytes[used] = '\0';
    }
    std::string_view View() const { return std::string_view(bytes, used); }

private:
    char bytes[1024] = {};
    std::size_t used = 0;
};

const char* FailureWords(COutputFile::Failure why)
{
    switch (why) {
    case COutputFile::Failure::opening:
        return " could not be opened: ";
    case COutputFile::Failure::writing:
        return " could not be written whole: ";
    case COutputFile::Failure::placing:
        return " could not be put in its place: ";
    default:
        return " could not be written: out of memory";
    }
}

}  // namespace

COutputFile::COutputFile(const char* path, LineEnds lineEnds) : path(path), lineEnds(lineEnds)
{
    // test_and_set returns the old value, so false means this object has just taken the buffers.
    // The acquire pairs with the release in the destructor: what the last owner did to them is
    // finished before they are used here.
    if (!reservedTaken.test_and_set(std::memory_order_acquire)) {
        buffers = &reservedBuffers;
        reserved = true;
    } else {
        // A failed allocation gives null instead of an exception, so the object still exists and
        // can report Failure::memory through Why.
        buffers = new (std::nothrow) Buffers;
    }
    if (buffers == nullptr) {
        failure = Failure::memory;
        return;
    }
    buffer = buffers->buffer;
    translated = buffers->translated;

    const PathKind place = KindOfPath(path);
    // Caught before the temporary name is made: a file named after the folder with ".partial"
    // could well open, and the failure would then show only at the placing, after all the writing.
    if (place == PathKind::folder) {
        // Opened as the system opens it, which refuses a folder: told as any
        // file that cannot be opened.
        file = CreateOutputFile(path, error);
        if (file != nullptr)
            CloseOutputFile(file, error);
        file = nullptr;
        failure = Failure::opening;
        return;
    }
    if (place != PathKind::deviceOrPipe) {
        const std::size_t length = std::strlen(path);
        // The ending takes 8 characters and the terminator one, so paths of up to 247 characters
        // need no heap.
        if (length + kTemporaryEnding.size() < sizeof temporaryInPlace) {
            std::memcpy(temporaryInPlace, path, length);
            std::memcpy(temporaryInPlace + length, kTemporaryEnding.data(), kTemporaryEnding.size());
            temporaryInPlace[length + kTemporaryEnding.size()] = '\0';
            temporary = temporaryInPlace;
        } else {
            try {
                temporaryOnHeap = std::string(path) + std::string(kTemporaryEnding);
            } catch (const std::bad_alloc&) {
                failure = Failure::memory;
                return;
            }
            temporary = temporaryOnHeap.c_str();
        }
    }
    file = CreateOutputFile(temporary != nullptr ? temporary : path, error);
    if (file == nullptr)
        failure = Failure::opening;
}

COutputFile::~COutputFile()
{
    // Setting the failure before Close makes Flush drop what is buffered and Close remove the
    // temporary file instead of placing it.
    if (file != nullptr && failure == Failure::none)
        failure = Failure::memory;   // left unfinished: a writer's exception went past it
    Close();
    if (reserved)
        reservedTaken.clear(std::memory_order_release);
    else
        delete buffers;
}

void COutputFile::Fail(Failure why, std::uint32_t code)
{
    // Later failures are often consequences of the first, so only the first is kept, with its
    // code.
    if (failure == Failure::none) {
        failure = why;
        error = code;
    }
}

void COutputFile::GiveUp(Failure why)
{
    Fail(why, 0);
}

bool COutputFile::Close()
{
    // A second Close, such as the destructor's after an explicit one, does no work and gives the
    // same answer again.
    if (file == nullptr)
        return failure == Failure::none;
    Flush();
    std::uint32_t closeError = 0;
    // An error at closing counts as a failed write and has to be known before the placing, or a
    // file that is not whole could replace the old one.
    if (!CloseOutputFile(file, closeError))
        Fail(Failure::writing, closeError);
    file = nullptr;
    if (temporary == nullptr)
        return failure == Failure::none;
    std::uint32_t placeError = 0;
    if (failure == Failure::none && !ReplaceFileWith(path, temporary, placeError))
        Fail(Failure::placing, placeError);
    // Covers a failed placing too, so no temporary file is meant to stay behind on either path.
    if (failure != Failure::none)
        RemoveFile(temporary);
    return failure == Failure::none;
}

void COutputFile::Flush()
{
    if (used != 0 && Good()) {
        if (lineEnds == LineEnds::text)
            WriteTranslated(buffer, used);
        else
            WriteOut(buffer, used);
    }
    // Emptied even when the bytes were dropped, so that after a failure the inline writers still
    // find room and never run past the buffer.
    used = 0;
}

void COutputFile::WriteTranslated(const char* bytes, std::size_t size)
{
    // In pieces that fit the translation buffer, each "\n" written as CR LF.
    while (size > 0 && Good()) {
        // A piece of 16384 bytes that are all "\n" becomes 32768, exactly the size of translated.
        // Cutting between pieces is harmless, as "\n" is a single byte.
        const std::size_t piece = size < kTranslatedPiece ? size : kTranslatedPiece;
        char* out = translated;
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
        WriteOut(translated, static_cast<std::size_t>(out - translated));
        bytes += piece;
        size -= piece;
    }
}

void COutputFile::WriteOut(const char* bytes, std::size_t size)
{
    std::uint32_t code = 0;
    if (Good() && !WriteWhole(file, bytes, size, code))
        Fail(Failure::writing, code);
}

// Text that does not fit behind what the buffer holds.
void COutputFile::LongText(std::string_view text)
{
    // What is buffered goes out first, or the long text would overtake it in the file.
    Flush();
    if (!Good())
        return;
    // Text that fits an empty buffer waits there for more; longer text skips the copy and goes out
    // directly.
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
        // Nothing written while bytes remain is taken as failure; without this test the loop would
        // never end.
        if (written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void TellFileFailure(CFailureTeller& teller, std::string_view what, const char* path, COutputFile::Failure why,
                     std::uint32_t error)
{
    const bool withCode = why != COutputFile::Failure::memory;
    // The call to Tell is inside the try as well, so a teller that runs out of memory also leads
    // to the fixed buffer below.
    try {
        std::string failure = std::string(what) + " \"" + path + "\"" + FailureWords(why);
        if (withCode)
            failure += ErrorText(error);
        teller.Tell(failure);
        return;
    } catch (const std::bad_alloc&) {
    }
    // Where the heap is gone: the words in a buffer of their own, the
    // system's error as its number.
    CFixedText failure;
    failure.Add(what);
    failure.Add(" \"");
    failure.Add(path);
    failure.Add("\"");
    failure.Add(FailureWords(why));
    if (withCode) {
        failure.Add("error ");
        failure.Add(CNumberText::Count(error).view());
    }
    teller.Tell(failure.View());
}

bool WriteOutputFile(const char* path, std::string_view what, COutputFile::LineEnds lineEnds,
                     CFailureTeller& teller, COutputWrite write)
{
    COutputFile file(path, lineEnds);
    try {
        if (file.Good())
            write(file);
    } catch (const std::bad_alloc&) {
        // GiveUp keeps an earlier failure, so a write error before the exception is still the one
        // told. Exceptions of other types pass through, and the destructor removes the file.
        file.GiveUp(COutputFile::Failure::memory);
    } catch (const std::length_error&) {
        file.GiveUp(COutputFile::Failure::memory);   // more than memory can hold
    }
    if (file.Close())
        return true;
    TellFileFailure(teller, what, path, file.Why(), file.Error());
    return false;
}

}  // namespace profiler::detail
