/*
 * Hashes a pair of labels four bytes at a time, carrying the function's hash into the location's
 * so that both, and their order, shape the result.
 */
#include "profiler/timing/Labels.h"

namespace profiler::detail {

namespace {

constexpr std::uint32_t kMultiplier = 0x9E3779B1u;

inline std::uint32_t Mix(std::uint32_t hash, std::uint32_t word)
{
    hash ^= word;
    hash *= kMultiplier;
    return hash ^ (hash >> 15);
}

std::uint32_t HashBytes(std::uint32_t hash, std::string_view text)
{
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 4; at += 4, left -= 4)
        hash = Mix(hash, LoadWord<std::uint32_t>(at));
    std::uint32_t tail = 0;
    for (std::size_t i = 0; i < left; ++i)
        tail |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    // At most three bytes are left, so the top byte is free for the length: "abc" mixes in
    // 0x03636261, and a trailing zero byte still changes the word.
    return Mix(hash, tail ^ static_cast<std::uint32_t>(text.size()) << 24);
}

}  // namespace

std::uint32_t HashLabels(std::string_view function, std::string_view location)
{
    const std::uint32_t hash = HashBytes(0x811C9DC5u ^ static_cast<std::uint32_t>(function.size()), function);
    return HashBytes(hash, location);
}

}  // namespace profiler::detail
