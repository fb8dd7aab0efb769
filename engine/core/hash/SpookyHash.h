#pragma once
// SpookyHash V2: 128-bit non-cryptographic hash. The two 64-bit seeds are in/out
// parameters, so hashing pieces one after another with the running seeds chains
// them into one value.
#include <cstddef>
#include <cstdint>

#include "engine/core/hash/Hash128.h"

class SpookyHash
{
public:
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
    static uint64_t Hash64(const void* message, size_t length, uint64_t seed);
    static uint32_t Hash32(const void* message, size_t length, uint32_t seed);
};

// Both seeds zero; the result's two words are the two output seeds.
::Hash128 SpookyHash128(const void* message, size_t length);
