#ifndef TESTS_CAPTURE_FRAMES_H
#define TESTS_CAPTURE_FRAMES_H

// The sealed capture's frames (tag, length, fields, CRC-32) undone or made
// anew, for tests and the fuzz target: Unsealed turns a version 2 capture into
// the version 1 one of the same sections; Resealed gives every whole frame of
// damaged bytes the CRC of what it now holds, so that the damage reaches the
// fields behind the checksum. Both leave whatever follows the last whole frame
// as it is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "profiler/capture/CaptureFormat.h"
#include "profiler/capture/Crc32.h"
#include "profiler/capture/VarInt.h"

namespace capture_frames {

// Calls frame(tagAt, fieldsAt, fieldsSize) for each whole frame after the
// header and returns where the first that is not whole begins.
template <typename Frame>
std::size_t ForEachFrame(const std::string& bytes, Frame frame)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = begin + bytes.size();
    std::size_t at = profiler::detail::kCaptureHeaderBytes;
    while (at < bytes.size()) {
        std::uint64_t size = 0;
        const unsigned char* fields = profiler::detail::GetVarUnsigned(begin + at + 1, end, size);
        if (fields == nullptr || size > static_cast<std::uint64_t>(end - fields) ||
            static_cast<std::uint64_t>(end - fields) - size < profiler::detail::kSectionChecksumBytes)
            break;
        const std::size_t fieldsAt = static_cast<std::size_t>(fields - begin);
        frame(at, fieldsAt, static_cast<std::size_t>(size));
        at = fieldsAt + static_cast<std::size_t>(size) + profiler::detail::kSectionChecksumBytes;
    }
    return at;
}

inline std::string Unsealed(const std::string& sealed)
{
    std::string bytes = sealed.substr(0, profiler::detail::kCaptureHeaderBytes);
    bytes[8] = 1;
    bytes[9] = 0;
    const std::size_t rest = ForEachFrame(sealed, [&](std::size_t tag, std::size_t fields, std::size_t size) {
        bytes += sealed[tag];
        bytes += sealed.substr(fields, size);
    });
    return bytes + sealed.substr(rest);
}

inline std::string Resealed(std::string bytes)
{
    if (bytes.size() < profiler::detail::kCaptureHeaderBytes)
        return bytes;
    ForEachFrame(bytes, [&](std::size_t tag, std::size_t fields, std::size_t size) {
        const std::uint32_t crc = profiler::detail::Crc32(reinterpret_cast<const unsigned char*>(bytes.data()) + tag,
                                                          fields + size - tag);
        for (std::size_t i = 0; i < profiler::detail::kSectionChecksumBytes; ++i)
            bytes[fields + size + i] = static_cast<char>(crc >> (8 * i));
    });
    return bytes;
}

}  // namespace capture_frames

#endif
