// The bit stream's writers and readers. Bits are kept most significant first in
// each byte; the fast paths below only run when the position is byte-aligned.
#include "platform/netkit/BitStream.h"

#include <cstring>

#include "platform/netkit/NetKit.h"

namespace netkit
{
BitStream::BitStream(const uint8_t* data, size_t length)
{
    if (data != nullptr && length > 0)
    {
        bytes_.assign(data, data + length);
        bitCount_ = length * 8;
    }
}

void BitStream::Reset()
{
    bytes_.clear();
    bitCount_ = 0;
    readBit_ = 0;
}

// Makes room for `bits` more bits and zero-fills the new bytes, which matters because WriteBit and
// the unaligned path of WriteBytes only OR ones in. With 13 bits used, 4 more need (13 + 4 + 7) /
// 8 = 3 bytes. The write position does not move here.
void BitStream::Reserve(size_t bits)
{
    const size_t need = (bitCount_ + bits + 7) / 8;
    if (need > bytes_.size())
        bytes_.resize(need, 0);
}

bool BitStream::IgnoreBits(size_t bits)
{
    // Compared with what is left instead of being added to readBit_ first, so a huge count cannot
    // wrap round the test.
    if (bits > GetNumberOfUnreadBits())
        return false;
    readBit_ += bits;
    return true;
}

bool BitStream::SetReadOffset(size_t bit)
{
    // The end itself is a valid offset; there is simply nothing to read from it.
    if (bit > bitCount_)
        return false;
    readBit_ = bit;
    return true;
}

void BitStream::WriteBit(bool value)
{
    Reserve(1);
    // A zero bit needs no store, as Reserve has cleared the byte. For bit 10 the byte is 10 >> 3 =
    // 1 and the mask 0x80 >> 2 = 0x20.
    if (value)
        bytes_[bitCount_ >> 3] |= static_cast<uint8_t>(0x80u >> (bitCount_ & 7));
    ++bitCount_;
}

void BitStream::WriteBits(const uint8_t* data, size_t bitCount, bool rightAligned)
{
    if (bitCount == 0)
        return;
    const size_t whole = bitCount / 8;
    WriteBytes(data, whole);
    const unsigned rest = static_cast<unsigned>(bitCount % 8);
    if (rest == 0)
        return;
    // The remaining bits: the low ones of a right-aligned byte, else its high ones.
    const uint8_t last = data[whole];
    // Both forms end up with their bits at the top of the byte, so one loop sends either. Twelve
    // right-aligned bits from AB 0C go out as AB, then 0x0C << 4 = 0xC0, of which the top four
    // bits are sent.
    const uint8_t top = rightAligned ? static_cast<uint8_t>(last << (8 - rest)) : last;
    for (unsigned i = 0; i < rest; ++i)
        WriteBit((top & (0x80u >> i)) != 0);
}

void BitStream::WriteBytes(const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    Reserve(length * 8);
    const unsigned shift = bitCount_ & 7;
    // Taken after Reserve, since growing the vector may move its storage.
    uint8_t* dst = bytes_.data() + (bitCount_ >> 3);
    if (shift == 0)
    {
        std::memcpy(dst, data, length);
    }
    else
    {
        for (size_t i = 0; i < length; ++i)
        {
            // Each source byte straddles two stream bytes. With shift 3, 0xFF puts 0x1F into
            // dst[i] and 0xE0 into dst[i + 1]. The last dst[i + 1] exists because Reserve counted
            // the partly filled byte too.
            dst[i] |= static_cast<uint8_t>(data[i] >> shift);
            dst[i + 1] |= static_cast<uint8_t>(data[i] << (8 - shift));
        }
    }
    bitCount_ += length * 8;
}

void BitStream::WriteUInt16(uint16_t value)
{
    const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBytes(b, 2);
}

void BitStream::WriteUInt32(uint32_t value)
{
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBytes(b, 4);
}

void BitStream::WriteUInt64(uint64_t value)
{
    WriteUInt32(static_cast<uint32_t>(value >> 32));
    WriteUInt32(static_cast<uint32_t>(value));
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteUInt32(bits);
}

void BitStream::WriteAddress(const SystemAddress& address)
{
    uint8_t b[4];
    std::memcpy(b, &address.address, 4);
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(~x);
    WriteBytes(b, 4);
    WriteUInt16(address.port);
}

void BitStream::WriteStream(const BitStream& other)
{
    // Left-aligned, because a stream keeps the bits of its last partial byte at the top; right
    // alignment would send the wrong ones.
    WriteBits(other.GetData(), other.GetNumberOfBitsUsed(), false);
}

void BitStream::WriteCompressedString(const std::string& text)
{
    const size_t n = text.size() > 0xFFFF ? 0xFFFF : text.size();
    WriteUInt16(static_cast<uint16_t>(n));
    // One byte of 0x80 or above switches the whole text to 8 bits. "abc" takes 16 + 1 + 3 * 7 = 38
    // bits, an empty text 17.
    bool seven = true;
    for (size_t i = 0; i < n; ++i)
        seven = seven && static_cast<uint8_t>(text[i]) < 0x80;
    WriteBit(seven);
    for (size_t i = 0; i < n; ++i)
    {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        WriteBits(&c, seven ? 7 : 8, true);
    }
}

bool BitStream::ReadBit(bool& value)
{
    if (readBit_ >= bitCount_)
        return false;
    value = (bytes_[readBit_ >> 3] & (0x80u >> (readBit_ & 7))) != 0;
    ++readBit_;
    return true;
}

bool BitStream::ReadBits(uint8_t* out, size_t bitCount, bool rightAligned)
{
    // The whole request is tested up front, so the ReadBytes and ReadBit calls below cannot run
    // short and their results need no check.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    const size_t whole = bitCount / 8;
    ReadBytes(out, whole);
    const unsigned rest = static_cast<unsigned>(bitCount % 8);
    if (rest == 0)
        return true;
    uint8_t v = 0;
    for (unsigned i = 0; i < rest; ++i)
    {
        bool bit = false;
        ReadBit(bit);
        v = static_cast<uint8_t>((v << 1) | (bit ? 1 : 0));
    }
    out[whole] = rightAligned ? v : static_cast<uint8_t>(v << (8 - rest));
    return true;
}

bool BitStream::ReadBytes(uint8_t* out, size_t length)
{
    if (length == 0)
        return true;
    // Dividing the bits left, instead of multiplying `length` by 8, keeps a huge length from
    // overflowing.
    if (length > GetNumberOfUnreadBits() / 8)
        return false;
    const unsigned shift = readBit_ & 7;
    const uint8_t* src = bytes_.data() + (readBit_ >> 3);
    if (shift == 0)
    {
        std::memcpy(out, src, length);
    }
    else
    {
        // src[i + 1] exists: length whole bytes remain after an unaligned start.
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<uint8_t>((src[i] << shift) | (src[i + 1] >> (8 - shift)));
    }
    readBit_ += length * 8;
    return true;
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    value = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool BitStream::ReadUInt64(uint64_t& value)
{
    // Without this test the first half could be consumed before the second one failed, and the
    // read position would have moved on a failed read.
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t hi = 0, lo = 0;
    ReadUInt32(hi);
    ReadUInt32(lo);
    value = (uint64_t(hi) << 32) | lo;
    return true;
}

bool BitStream::ReadInt32(int32_t& value)
{
    uint32_t v;
    if (!ReadUInt32(v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t v;
    if (!ReadUInt32(v))
        return false;
    std::memcpy(&value, &v, 4);
    return true;
}

bool BitStream::ReadAddress(SystemAddress& address)
{
    // 32 address bits and 16 port bits, tested together for the same reason as in ReadUInt64.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    uint8_t b[4];
    ReadBytes(b, 4);
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(~x);
    std::memcpy(&address.address, b, 4);
    ReadUInt16(address.port);
    return true;
}

bool BitStream::ReadCompressedString(char* out, size_t capacity)
{
    // Kept so that every failure below can put the position back in front of the count.
    const size_t start = readBit_;
    uint16_t n = 0;
    bool seven = false;
    if (!ReadUInt16(n) || !ReadBit(seven))
    {
        readBit_ = start;
        return false;
    }
    const size_t width = seven ? 7 : 8;
    // Both checks before a byte is stored: the count is the sender's.
    if (capacity == 0 || size_t(n) + 1 > capacity || size_t(n) * width > GetNumberOfUnreadBits())
    {
        readBit_ = start;
        return false;
    }
    for (size_t i = 0; i < n; ++i)
    {
        uint8_t c = 0;
        ReadBits(&c, width, true);
        out[i] = static_cast<char>(c);
    }
    out[n] = '\0';
    return true;
}
} // namespace netkit
