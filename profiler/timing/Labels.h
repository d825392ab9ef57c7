#ifndef PROFILER_LABELS_H
#define PROFILER_LABELS_H

// Internal to the profiler: comparing and hashing the labels that name a
// record. Labels are short, and a call of the C library's memcmp costs more
// than comparing them in place, a machine word at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace profiler::detail {

template <typename Word>
inline Word LoadWord(const char* at)
{
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Every byte in the middle of labels longer than 16 bytes.
inline bool SameMiddle(const char* a, const char* b, std::size_t size)
{
    for (std::size_t at = 8; at + 8 < size; at += 8) {
        if (LoadWord<std::uint64_t>(a + at) != LoadWord<std::uint64_t>(b + at))
            return false;
    }
    return true;
}

// The first and the last word (overlapping where the label is shorter than
// two) decide most comparisons, and are all there is to labels of up to 16
// bytes.
inline bool SameBytes(const char* a, const char* b, std::size_t size)
{
    if (size >= 8) {
        return LoadWord<std::uint64_t>(a) == LoadWord<std::uint64_t>(b) &&
               LoadWord<std::uint64_t>(a + size - 8) == LoadWord<std::uint64_t>(b + size - 8) &&
               (size <= 16 || SameMiddle(a, b, size));
    }
    if (size >= 4) {
        return LoadWord<std::uint32_t>(a) == LoadWord<std::uint32_t>(b) &&
               LoadWord<std::uint32_t>(a + size - 4) == LoadWord<std::uint32_t>(b + size - 4);
    }
    for (std::size_t at = 0; at < size; ++at) {
        if (a[at] != b[at])
            return false;
    }
    return true;
}

inline bool SameLabel(std::string_view held, std::string_view given)
{
    return held.size() == given.size() && SameBytes(held.data(), given.data(), given.size());
}

// A hash of both labels for the table's index; equal pairs hash equal, and
// the length of the first keeps ("ab", "c") apart from ("a", "bc").
std::uint32_t HashLabels(std::string_view function, std::string_view location);

}  // namespace profiler::detail

#endif
