#pragma once
// CRC-32 in its standard reflected form (polynomial 0xEDB88320), table driven.
// Crc32Update neither pre- nor post-conditions: callers start from 0xFFFFFFFF
// and complement the result, which gives the same value as zlib's crc32.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kCrc32Polynomial = 0xEDB88320u;

// Fills a 256-entry table (modules that keep a table of their own build it here).
void BuildCrc32Table(uint32_t table[256]);
// The process-wide table, built once (thread-safe) on first use or at start-up.
const uint32_t* GetCrc32Table();

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
uint32_t Crc32Update(const uint32_t table[256], uint32_t crc, const void* data, size_t length);

// Whole-buffer CRC-32: ~Crc32Update(0xFFFFFFFF, ...).
inline uint32_t ComputeCrc32(const void* data, size_t length)
{
    return ~Crc32Update(0xFFFFFFFFu, data, length);
}
