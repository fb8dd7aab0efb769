#pragma once
// XXH32 is the library's own function (libxxhash); every engine hash of shader,
// material, property-sheet and string keys uses the one seed below.
#include <cstddef>
#include <cstdint>
#include <xxhash.h>

constexpr uint32_t kEngineHashSeed = 0x8f37154b;

inline uint32_t XXH32Engine(const void* data, size_t length)
{
    return XXH32(data, length, kEngineHashSeed);
}
