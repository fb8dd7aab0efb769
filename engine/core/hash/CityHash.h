#pragma once
// CityHash64 (version 1.1 of the published algorithm), little-endian byte reads.
#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* data, size_t length);
uint64_t CityHash64WithSeed(const void* data, size_t length, uint64_t seed);
uint64_t CityHash64WithSeeds(const void* data, size_t length, uint64_t seed0, uint64_t seed1);
