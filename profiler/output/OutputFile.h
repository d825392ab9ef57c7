#ifndef PROFILER_OUTPUT_FILE_H
#define PROFILER_OUTPUT_FILE_H

// Internal to the profiler: the one type of output file, for every file a
// run is written to, and the one way to write one (WriteOutputFile). A file
// is written whole or not at all: under a temporary name beside its place
// (the name with ".partial" after it), and put in its place once every byte
// reached it, so that no reader ever finds a cut file there; one that cannot
// be finished is removed, and the file there before stays as it was. A
// device or a pipe is written in place. The bytes go through a buffer, so
// that a file of millions of lines costs little more than its bytes: the
// one reserved for the outputs, which are written one after another, so that
// an output is written even where the heap is gone. Text files turn "\n"
// into CR LF, the line end of the files' readers, as they go. The system is
// reached through OutputSystem.h alone.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/NumberText.h"

namespace profiler::detail {

class COutputFile {
public:
    enum class LineEnds { text, asWritten };
    // Why a file is not in its place.
    enum class Failure { none, opening, writing, placing, memory };

    // Opens the temporary file beside path (path itself for a device or a
    // pipe); path must outlive the object.
    explicit COutputFile(const char* path, LineEnds lineEnds = LineEnds::text);
    // A file not closed is given up: removed, never put in its place.
    ~COutputFile();

    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // False once the file failed to open or a write failed; later writes are
    // then dropped.
    bool Good() const { return file != nullptr && failure == Failure::none; }
    // Writes what the buffer holds, closes the file and puts it in its
    // place; true when the whole file is there. Where it is not, the
    // temporary file is removed.
    bool Close();
    // Stops the writing, for a writer that could not finish: the file is
    // removed at Close.
    void GiveUp(Failure why);
    Failure Why() const { return failure; }
    // The system's error code of the failure, 0 while Good.
    std::uint32_t Error() const { return error; }
    const char* Path() const { return path; }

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

    static constexpr std::size_t kBufferSize = 64 * 1024;
    // A text file's bytes are translated in pieces of this size.
    static constexpr std::size_t kTranslatedPiece = 16 * 1024;
    struct Buffers;

private:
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
    void Fail(Failure why, std::uint32_t code);

    const char* path;
    // Where the bytes go first: path with ".partial", in place while it fits.
    char temporaryInPlace[256];
    std::string temporaryOnHeap;
    const char* temporary = nullptr;   // null: written in place
    void* file = nullptr;              // the system's handle; null when it did not open, or once closed
    LineEnds lineEnds;
    Failure failure = Failure::none;
    std::uint32_t error = 0;
    std::size_t used = 0;
    Buffers* buffers = nullptr;
    bool reserved = false;             // the buffers are the reserved ones
    char* buffer = nullptr;
    char* translated = nullptr;
};

// What a failure tells of the file: what names the output ("the trace"),
// then the file's name and why it is not there:
// the trace "x.json" could not be opened: <the system's words>
// the trace "x.json" could not be written whole: <the system's words>
// the trace "x.json" could not be put in its place: <the system's words>
// the trace "x.json" could not be written: out of memory
// Told through a buffer of its own where the heap is gone.
void TellFileFailure(CFailureTeller& teller, std::string_view what, const char* path, COutputFile::Failure why,
                     std::uint32_t error);

// What writes a file's bytes: a callable taken by reference.
class COutputWrite {
public:
    template <class Write>
    COutputWrite(Write& write)   // NOLINT: made from any callable, as a function is
        : object(&write), call([](void* object, COutputFile& file) { (*static_cast<Write*>(object))(file); })
    {
    }
    void operator()(COutputFile& file) const { call(object, file); }

private:
    void* object;
    void (*call)(void*, COutputFile&);
};

// The one way a file is written: opened beside path, filled by write, put
// in its place whole, or removed, and the failure told (TellFileFailure).
// write's running out of memory gives the file up. True when the file is
// in its place.
bool WriteOutputFile(const char* path, std::string_view what, COutputFile::LineEnds lineEnds,
                     CFailureTeller& teller, COutputWrite write);

// Writes every byte, in as many writes as the system takes; false, with the
// error code, when a write failed.
bool WriteWhole(void* file, const char* bytes, std::size_t size, std::uint32_t& error);

}  // namespace profiler::detail

#endif
