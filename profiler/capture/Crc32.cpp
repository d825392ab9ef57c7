/*
 * Computes the CRC through tables built once, on first use: four bytes a step, then the last one
 * to three singly.
 */
#include "profiler/capture/Crc32.h"

namespace profiler::detail {

namespace {

// Four tables, so that the bytes go through four at a time ("slicing by
// four"): the capture's samples are most of its bytes.
struct CrcTables {
    std::uint32_t table[4][256];

    CrcTables() : table()
    {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            std::uint32_t crc = byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            table[0][byte] = crc;
        }
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            for (int slice = 1; slice < 4; ++slice) {
                const std::uint32_t previous = table[slice - 1][byte];
                // table[k][b] is what byte b followed by k zero bytes contributes.
                table[slice][byte] = (previous >> 8) ^ table[0][previous & 0xFF];
            }
        }
    }
};

const CrcTables& Tables()
{
    static const CrcTables tables;
    return tables;
}

}  // namespace

std::uint32_t Crc32(const unsigned char* bytes, std::size_t size, std::uint32_t crc)
{
    const auto& table = Tables().table;
    // Undoes the final inversion of the call before, so the CRC of "1234" passed in with "56789"
    // gives that of "123456789".
    crc = ~crc;
    for (; size >= 4; size -= 4, bytes += 4) {
        // Put together by shifts, so neither the machine's byte order nor the alignment of bytes
        // matters. The first byte has three more behind it in the step, hence table[3] for it
        // below.
        crc ^= static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        crc = table[3][crc & 0xFF] ^ table[2][(crc >> 8) & 0xFF] ^ table[1][(crc >> 16) & 0xFF] ^ table[0][crc >> 24];
    }
    for (; size > 0; --size, ++bytes)
        crc = (crc >> 8) ^ table[0][(crc ^ *bytes) & 0xFF];
    return ~crc;
}

}  // namespace profiler::detail
