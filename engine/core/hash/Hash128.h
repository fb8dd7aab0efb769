#pragma once
// Hash128: a 128-bit hash value, 16 bytes in memory order (as stored in files).
#include <cstdint>
#include <cstring>

#include "engine/core/strings/CoreString.h"

struct Hash128
{
    union
    {
        uint8_t bytes[16];
        uint32_t u32[4];
        uint64_t u64[2];
    } hashData;

    Hash128() { hashData.u64[0] = hashData.u64[1] = 0; }
    Hash128(uint64_t a, uint64_t b)
    {
        hashData.u64[0] = a;
        hashData.u64[1] = b;
    }

    bool IsValid() const { return (hashData.u64[0] | hashData.u64[1]) != 0; }
    friend bool operator==(const Hash128& a, const Hash128& b)
    {
        return a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] == b.hashData.u64[1];
    }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    // Byte order, as the text form reads.
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        return std::memcmp(a.hashData.bytes, b.hashData.bytes, 16) < 0;
    }
};

static_assert(sizeof(Hash128) == 16);

// 32 lower-case hex digits, byte by byte ("%02hhx" per byte).
CoreString Hash128ToString(const Hash128& hash);
// Inverse of Hash128ToString; false (and a zero hash) unless exactly 32 hex digits.
bool StringToHash128(const char* text, size_t length, Hash128& out);
