#pragma once
// Default hash and equality of the engine's hash maps: integers go through a
// 64-bit finaliser (the tables are powers of two, so low bits must mix), strings
// through XXH32 with the engine seed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/strings/CoreString.h"

template <typename T, typename = void> struct HashMapDefaultHash;

template <typename T>
struct HashMapDefaultHash<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>>>
{
    uint32_t operator()(T value) const
    {
        uint64_t x;
        if constexpr (std::is_pointer_v<T>)
            x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
        else
            x = static_cast<uint64_t>(value);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return static_cast<uint32_t>(x);
    }
};

template <> struct HashMapDefaultHash<CoreString>
{
    uint32_t operator()(const CoreString& s) const { return HashCoreString(s); }
};

template <typename T> struct HashMapDefaultEqual
{
    bool operator()(const T& a, const T& b) const { return a == b; }
};
