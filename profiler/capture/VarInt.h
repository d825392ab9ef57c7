#ifndef PROFILER_CAPTURE_VAR_INT_H
#define PROFILER_CAPTURE_VAR_INT_H

// Internal to the profiler: the capture's variable-length integers. An
// unsigned value goes out seven bits a byte, low bits first, the high bit set
// on every byte but the last (LEB128); a signed one is first folded so that
// small magnitudes of either sign stay small (zigzag: 0, -1, 1, -2 ... as 0,
// 1, 2, 3 ...).

#include <cstddef>
#include <cstdint>

namespace profiler::detail {

constexpr std::size_t kMaxVarIntBytes = 10;   // 64 bits, seven a byte

inline std::uint64_t ZigZag(std::int64_t value)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    return value < 0 ? ~(bits << 1) : bits << 1;
}

inline std::int64_t UnZigZag(std::uint64_t folded)
{
    const std::uint64_t bits = (folded & 1) != 0 ? ~(folded >> 1) : folded >> 1;
    return static_cast<std::int64_t>(bits);
}

// Writes at out, which has room for kMaxVarIntBytes; returns the end.
inline unsigned char* PutVarUnsigned(unsigned char* out, std::uint64_t value)
{
    while (value >= 0x80) {
        *out++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<unsigned char>(value);
    return out;
}

inline unsigned char* PutVarSigned(unsigned char* out, std::int64_t value)
{
    return PutVarUnsigned(out, ZigZag(value));
}

// Reads one value from [at, end); null when the bytes end first or the value
// needs more than 64 bits.
inline const unsigned char* GetVarUnsigned(const unsigned char* at, const unsigned char* end, std::uint64_t& value)
{
    std::uint64_t result = 0;
    for (unsigned shift = 0; at != end; shift += 7) {
        const unsigned byte = *at++;
        if (shift == 63 && byte > 1)
            return nullptr;
        result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            value = result;
            return at;
        }
        if (shift == 63)
            return nullptr;
    }
    return nullptr;
}

}  // namespace profiler::detail

#endif
