#pragma once
// NetworkViewID: the identity of a networked object, a scene id fixed in a
// level (kind 1, with the level's prefix) or an id handed out at run time
// (kind 0). Travels in a compact bit form of 16 or 32 bits.
#include <cstdint>
#include <string>

#include "platform/netkit/BitStream.h"

struct NetworkViewID
{
    enum Kind : int32_t
    {
        kAllocated = 0,
        kScene = 1,
    };
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    int32_t kind = kAllocated;

    static NetworkViewID Allocated(uint32_t id) { return {0, id, kAllocated}; }
    static NetworkViewID Scene(uint32_t levelPrefix, uint32_t id) { return {levelPrefix, id, kScene}; }

    bool operator==(const NetworkViewID& o) const
    {
        return levelPrefix == o.levelPrefix && id == o.id && kind == o.kind;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
    bool IsZero() const { return levelPrefix == 0 && id == 0 && kind == 0; }

    // "SceneID: <id> Level Prefix: <prefix>" or "AllocatedID: <id>".
    std::string ToString() const;

    // Writes the compact form; an id too large for it writes nothing.
    void Write(netkit::BitStream& stream) const;
    // Reads the compact form. The id is set to all zero first; false when the
    // stream runs short of the form's bits (the read position is then put back).
    bool Read(netkit::BitStream& stream);
};
