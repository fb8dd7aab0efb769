#pragma once
// The ids of the animation runtime's well-known value names ("T", "Q", ...,
// "GravityWeight", ..., "DynamicCurve"), 103 of them by a fixed index, each
// the CRC-32 of its name, so that code asks for a built-in value's id by
// index instead of hashing its name each time.
#include <cstdint>

struct ConstantIdEntry
{
    uint32_t id;
    const char* name;
};

constexpr int kConstantIdCount = 103;
constexpr int kConstantIdGravityWeight = 43;

// Built on the first call; the same table on every call.
const ConstantIdEntry* GetConstantIdTable();
// The id of entry `index` (0 to 102; not checked).
uint32_t GetConstantId(int index);
