/*
 * Packs a view id into 16 or 32 bits, reads it back and formats it for logs. Leading flag bits
 * tell the reader the length and the kind before any field, so Write and Read must agree on flag
 * order and field widths. Write picks the shorter form whenever the values fit.
 */
#include "engine/network/NetworkViewID.h"

#include <cstdio>

namespace
{
// The low `bits` bits of a 32-bit value in the kit's right-aligned form: the
// value's bytes lowest first.
void WriteField(netkit::BitStream& stream, uint32_t value, size_t bits)
{
    // For id 300 in 10 bits the bytes are 44, 1, 0, 0: the first goes out whole, then the low two
    // bits of the second.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(netkit::BitStream& stream, size_t bits)
{
    // Fields shorter than 32 bits leave the upper bytes untouched, so they must start at zero.
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true); // the caller has checked the bits are there
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
} // namespace

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (kind == kScene)
        snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

void NetworkViewID::Write(netkit::BitStream& stream) const
{
    if (kind == kScene)
    {
        // Two flags, 4 prefix bits and 10 id bits make 16. Scene id 1023 with prefix 15 still
        // fits; id 1024 or prefix 16 takes the 32-bit form.
        if (id < 1024 && levelPrefix <= 15)
        {
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteField(stream, levelPrefix, 4);
            WriteField(stream, id, 10);
        }
        else if (id <= 16383 && levelPrefix <= 32767)
        {
            stream.WriteBit(true);
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteField(stream, levelPrefix, 15);
            WriteField(stream, id, 14);
        }
        return;
    }
    if (id <= 16383)
    {
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteField(stream, id, 14);
    }
    else if (id <= 536870911u)
    {
        // Three flags and 29 id bits make 32; 536870911 is the largest 29-bit value.
        stream.WriteBit(true);
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteField(stream, id, 29);
    }
}

bool NetworkViewID::Read(netkit::BitStream& stream)
{
    *this = NetworkViewID();
    // 16 bits is the shortest form, so the short branch needs no further check.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    const size_t start = stream.GetReadOffset();
    bool longer = false, wide = false, allocated = false;
    stream.ReadBit(longer);
    if (!longer)
    {
        stream.ReadBit(allocated);
        kind = allocated ? kAllocated : kScene;
        if (allocated)
            id = ReadField(stream, 14);
        else
        {
            levelPrefix = ReadField(stream, 4);
            id = ReadField(stream, 10);
        }
        return true;
    }
    stream.ReadBit(wide);
    // Two flags are already consumed, so the 32-bit form has 30 bits left: the kind flag and 29 of
    // fields. The wide form needs 62, the kind flag and the 61 skipped below.
    if (stream.GetNumberOfUnreadBits() < (wide ? 62u : 30u))
    {
        stream.SetReadOffset(start);
        return false;
    }
    stream.ReadBit(allocated);
    kind = allocated ? kAllocated : kScene;
    if (wide)
    {
        // Nothing of the wide form is decoded: its bits are passed over.
        stream.IgnoreBits(61);
        return true;
    }
    if (allocated)
        id = ReadField(stream, 29);
    else
    {
        levelPrefix = ReadField(stream, 15);
        id = ReadField(stream, 14);
    }
    return true;
}
