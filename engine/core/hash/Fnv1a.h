#pragma once
// 32-bit FNV-1a (offset basis 0x811c9dc5, prime 16777619): the builtin string
// table's index and the input-axis names.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kFnv1aOffsetBasis = 0x811c9dc5u;
constexpr uint32_t kFnv1aPrime = 16777619u;

constexpr uint32_t Fnv1aHash32(const void* data, size_t length, uint32_t hash = kFnv1aOffsetBasis)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ p[i]) * kFnv1aPrime;
    return hash;
}

// NUL-terminated text.
constexpr uint32_t Fnv1aHash32(const char* text)
{
    uint32_t hash = kFnv1aOffsetBasis;
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * kFnv1aPrime;
    return hash;
}
