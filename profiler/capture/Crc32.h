#ifndef PROFILER_CAPTURE_CRC32_H
#define PROFILER_CAPTURE_CRC32_H

// Internal to the profiler: the CRC-32 that seals each section of a capture
// file: the one of zlib, gzip, PNG and Ethernet (polynomial 0x04C11DB7,
// reflected, initial value and final xor 0xFFFFFFFF), so that any other
// program checks a capture with the function its language already has
// (zlib's crc32, Python's zlib.crc32, Java's java.util.zip.CRC32). It finds
// every error of one, two or an odd number of bits and every burst of up to
// 32 bits in a section; it guards against damage, not against forgery.
// "123456789" gives 0xCBF43926.

#include <cstddef>
#include <cstdint>

namespace profiler::detail {

// The CRC of the bytes following those that gave crc (0 to start).
std::uint32_t Crc32(const unsigned char* bytes, std::size_t size, std::uint32_t crc = 0);

}  // namespace profiler::detail

#endif
