#ifndef PROFILER_SPILL_FILE_H
#define PROFILER_SPILL_FILE_H

// Internal to the profiler: one file in the system's temporary folder that
// holds the blocks of samples that no longer fit the memory budget. Made on
// the first spill, read back when the outputs are written, and deleted by the
// system when the process ends (it is opened delete-on-close).

#include <cstddef>
#include <cstdint>
#include <string>

namespace profiler::detail {

// Appends bytes and returns their offset in the file, or -1 when the file
// cannot be made or the write failed (a full disk): the caller then keeps or
// drops the bytes itself. Any thread.
std::int64_t SpillBytes(const void* bytes, std::size_t size);
// Reads back bytes that SpillBytes stored; false when they cannot be read.
bool ReadSpilledBytes(std::int64_t offset, void* bytes, std::size_t size);
// The file's path, empty before the first spill (for tests and messages).
const char* SpillFilePath();

// The first time the file could not be made (where: the folder) or written
// (where: the file), with the system's error code.
struct SpillFailure {
    bool made = false;
    std::string where;
    std::uint32_t error = 0;
};
// Hands that failure over once, so that it is told once; false when there
// was none or it was handed over before.
bool TakeSpillFailure(SpillFailure& failure);

}  // namespace profiler::detail

#endif
