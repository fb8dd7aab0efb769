#pragma once
// 128-bit identifiers and their text forms.
#include <cstdint>

#include "engine/core/strings/CoreString.h"

// Four 32-bit words.
struct Guid
{
    uint32_t data[4] = {0, 0, 0, 0};
    bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
    bool operator==(const Guid& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
};

// 16 random bytes from the system's UUID generator, kept as four words.
Guid CreateGuid();
// 32 lower-case hex digits, each word most significant digit first.
CoreString GuidToString(const Guid& guid);
// 32 lower-case hex digits, byte by byte ("%02hhx").
CoreString Hash128ToString(const uint8_t bytes[16]);
