/*
 * Computes CRC-32 one byte at a time through a 256-entry table, either the shared one or one
 * supplied by the caller.
 */
#include "engine/core/hash/Crc32.h"

void BuildCrc32Table(uint32_t table[256])
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        // Entry 128 shifts down to 1 in seven steps, and the eighth yields the polynomial itself.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ kCrc32Polynomial : c >> 1;
        table[i] = c;
    }
}

namespace
{
struct Crc32Table
{
    uint32_t entries[256];
    Crc32Table() { BuildCrc32Table(entries); }
};
} // namespace

const uint32_t* GetCrc32Table()
{
    static const Crc32Table table;
    return table.entries;
}

// The result can be passed back in as crc to continue with the next block.
uint32_t Crc32Update(const uint32_t table[256], uint32_t crc, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length)
{
    return Crc32Update(GetCrc32Table(), crc, data, length);
}
