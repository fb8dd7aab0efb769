// The bit stream's byte and bit orders, against bytes worked by hand, and its
// reads on short streams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/netkit/BitStream.h"
#include "platform/netkit/NetKit.h"

namespace netkit_test
{
namespace
{
using netkit::BitStream;
using netkit::SystemAddress;

// Copies the used bytes, counting a partly filled last one. The comparisons therefore also need
// its unused low bits to be zero: three bits 1 0 1 give the single byte 0xA0.
std::vector<uint8_t> Bytes(const BitStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

// Writes the low bits of value, at most 32, lowest byte first. The final true says that a partial
// last byte holds its bits at the low end. For 1000 in 10 bits the raw bytes are E8 03: E8 goes
// out whole, then the low two bits of 03, giving 11101000 11.
void WriteLow(BitStream& s, uint32_t value, size_t bits)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4); // memory order: this machine is little-endian
    s.WriteBits(raw, bits, true);
}

struct WriteCase
{
    const char* name;
    std::function<void(BitStream&)> write;
    size_t bits;
    std::vector<uint8_t> bytes;
};

TEST(BitStreamTest, WritesTheHandWorkedBytes)
{
    SystemAddress local;
    ASSERT_TRUE(local.FromString("127.0.0.1", 25000));
    // Whole numbers go out highest byte first, and nothing is aligned to bytes: a 1 bit followed
    // by 0xFF gives 11111111 10000000, or FF 80. An address is its four bytes inverted, then the
    // port: 7F 00 00 01 becomes 80 FF FF FE, and 25000 is 0x61A8.
    const WriteCase cases[] = {
        {"three single bits", [](BitStream& s) { s.WriteBit(true), s.WriteBit(false), s.WriteBit(true); }, 3, {0xA0}},
        {"a bit then a byte", [](BitStream& s) { s.WriteBit(true), s.WriteUInt8(0xFF); }, 9, {0xFF, 0x80}},
        {"uint16", [](BitStream& s) { s.WriteUInt16(0x1234); }, 16, {0x12, 0x34}},
        {"uint32", [](BitStream& s) { s.WriteUInt32(0x01020304); }, 32, {1, 2, 3, 4}},
        {"int32 -2", [](BitStream& s) { s.WriteInt32(-2); }, 32, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"uint64", [](BitStream& s) { s.WriteUInt64(0x0102030405060708ull); }, 64, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"float 1", [](BitStream& s) { s.WriteFloat(1.0f); }, 32, {0x3F, 0x80, 0, 0}},
        {"address", [&](BitStream& s) { s.WriteAddress(local); }, 48, {0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8}},
        {"bytes after one bit",
         [](BitStream& s)
         {
             // The leading bit shifts both bytes right by one: 1 10101011 11001101 regroups as
             // 11010101 11100110 1, which is D5 E6 80 once padded.
             const uint8_t b[2] = {0xAB, 0xCD};
             s.WriteBit(true);
             s.WriteBytes(b, 2);
         },
         17,
         {0xD5, 0xE6, 0x80}},
        // Compact fields: low bits, lowest byte first, each byte from its top.
        {"bits 0 1, 5 in 14 bits",
         [](BitStream& s) { s.WriteBit(false), s.WriteBit(true), WriteLow(s, 5, 14); },
         16,
         {0x41, 0x40}},
        {"bits 0 0, 3 in 4, 1000 in 10",
         [](BitStream& s) { s.WriteBit(false), s.WriteBit(false), WriteLow(s, 3, 4), WriteLow(s, 1000, 10); },
         16,
         {0x0F, 0xA3}},
        {"bits 1 0 1, 16384 in 29",
         [](BitStream& s) { s.WriteBit(true), s.WriteBit(false), s.WriteBit(true), WriteLow(s, 16384, 29); },
         32,
         {0xA0, 0x08, 0x00, 0x00}},
        {"left-aligned 11 bits",
         [](BitStream& s)
         {
             // With false the partial byte gives up its top bits: the first three of A7 (10100111)
             // are 101, hence A0. With true the low three, 111, would be taken and the byte would
             // be E0.
             const uint8_t b[2] = {0xFF, 0xA7};
             s.WriteBits(b, 11, false);
         },
         11,
         {0xFF, 0xA0}},
        {"another stream appended",
         [](BitStream& s)
         {
             // Appending takes the 3 used bits of the other stream and not its padded byte: 1 then
             // 101 makes 1101, or D0, and the count is 4.
             BitStream other;
             other.WriteBit(true), other.WriteBit(false), other.WriteBit(true);
             s.WriteBit(true);
             s.WriteStream(other);
         },
         4,
         {0xD0}},
        {"seven-bit text", [](BitStream& s) { s.WriteCompressedString("AB"); }, 31, {0x00, 0x02, 0xC1, 0x84}},
        {"eight-bit text", [](BitStream& s) { s.WriteCompressedString("\xE9"); }, 25, {0x00, 0x01, 0x74, 0x80}},
        {"empty text", [](BitStream& s) { s.WriteCompressedString(""); }, 17, {0x00, 0x00, 0x80}},
    };
    for (const WriteCase& c : cases)
    {
        BitStream s;
        c.write(s);
        // The bit count is checked apart from the bytes because padding hides it: 17 bits and 24
        // bits can both fill the same three bytes.
        EXPECT_EQ(s.GetNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_EQ(Bytes(s), c.bytes) << c.name;
    }
}

TEST(BitStreamTest, ReadsTheHandWorkedBytesBack)
{
    const uint8_t unaligned[] = {0xD5, 0xE6, 0x80};
    BitStream a(unaligned, 3);
    bool bit = false;
    uint8_t two[2] = {};
    ASSERT_TRUE(a.ReadBit(bit));
    EXPECT_TRUE(bit);
    ASSERT_TRUE(a.ReadBytes(two, 2));
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0xCD);

    // The bits are 00 0011 1110100011: two skipped, then 3, then 1000. The second field comes back
    // as E8 03, lowest byte first with the last two bits at the low end, the reverse of WriteLow.
    // 2 + 4 + 10 uses up the 16 bits.
    const uint8_t compact[] = {0x0F, 0xA3};
    BitStream b(compact, 2);
    uint8_t prefix[4] = {}, id[4] = {};
    ASSERT_TRUE(b.IgnoreBits(2));
    ASSERT_TRUE(b.ReadBits(prefix, 4, true));
    ASSERT_TRUE(b.ReadBits(id, 10, true));
    EXPECT_EQ(prefix[0], 3);
    EXPECT_EQ(id[0], 0xE8);
    EXPECT_EQ(id[1], 0x03);
    EXPECT_EQ(b.GetNumberOfUnreadBits(), 0u);

    const uint8_t numbers[] = {0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0x80, 0,    0,    1,    2,
                               3,    4,    5,    6,    7,    8,    0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8};
    BitStream c(numbers, sizeof(numbers));
    uint16_t u16 = 0;
    int32_t i32 = 0;
    float f = 0;
    uint64_t u64 = 0;
    SystemAddress address;
    // The fields lie back to back, 2 + 4 + 4 + 8 + 6 = 24 bytes, and && runs the reads from left
    // to right, so their order here must match the array.
    ASSERT_TRUE(c.ReadUInt16(u16) && c.ReadInt32(i32) && c.ReadFloat(f) && c.ReadUInt64(u64) && c.ReadAddress(address));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(address.ToString(), "127.0.0.1:25000");

    // Text is a 16-bit count, one flag bit and the characters, 7 bits wide when the flag is 1 and
    // 8 when it is 0. Here the count is 2, and C1 84 splits into 1 1000001 1000010 plus one
    // padding bit, which is "AB".
    const uint8_t text[] = {0x00, 0x02, 0xC1, 0x84};
    BitStream d(text, 4);
    // Three bytes are just enough for two characters and the terminator. The x filling makes a
    // missing terminator show up in the string comparison.
    char out[3] = {'x', 'x', 'x'};
    ASSERT_TRUE(d.ReadCompressedString(out, sizeof(out)));
    EXPECT_STREQ(out, "AB");
}

// skipBits are consumed before the read under test, which lets a case start off a byte boundary
// and sets the offset the stream must still report after the failure.
struct ShortCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    size_t skipBits;
    std::function<bool(BitStream&)> read;
};

TEST(BitStreamTest, ShortReadsFailAndLeaveThePositionAlone)
{
    const ShortCase cases[] = {
        {"bit from nothing",
         {},
         0,
         [](BitStream& s)
         {
             bool b;
             return s.ReadBit(b);
         }},
        {"uint16 from one byte",
         {0x12},
         0,
         [](BitStream& s)
         {
             uint16_t v;
             return s.ReadUInt16(v);
         }},
        {"uint32 from 3 bytes",
         {1, 2, 3},
         0,
         [](BitStream& s)
         {
             uint32_t v;
             return s.ReadUInt32(v);
         }},
        {"uint32 from 31 bits",
         {1, 2, 3, 4},
         1,
         [](BitStream& s)
         {
             // Four bytes hold 32 bits, but one was skipped, so the read is a single bit short.
             uint32_t v;
             return s.ReadUInt32(v);
         }},
        {"uint64 from 7 bytes",
         {1, 2, 3, 4, 5, 6, 7},
         0,
         [](BitStream& s)
         {
             uint64_t v;
             return s.ReadUInt64(v);
         }},
        {"address from 5 bytes",
         {1, 2, 3, 4, 5},
         0,
         [](BitStream& s)
         {
             SystemAddress a;
             return s.ReadAddress(a);
         }},
        {"14 bits from 13",
         {0xFF, 0xFF},
         3,
         [](BitStream& s)
         {
             uint8_t v[2];
             return s.ReadBits(v, 14, true);
         }},
        {"text count beyond the data",
         {0x00, 0x05, 0xC1},
         0,
         [](BitStream& s)
         {
             // The count of 5 is read without trouble and only the characters run out, so the 16
             // header bits already consumed have to be given back.
             char out[16];
             return s.ReadCompressedString(out, sizeof(out));
         }},
        {"text with no room for its end",
         {0x00, 0x02, 0xC1, 0x84},
         0,
         [](BitStream& s)
         {
             // The data is a valid "AB"; it is the buffer that is too small, with room for two
             // characters but not for the terminator.
             char out[2];
             return s.ReadCompressedString(out, sizeof(out));
         }},
        {"text header cut",
         {0x00},
         0,
         [](BitStream& s)
         {
             char out[4];
             return s.ReadCompressedString(out, 4);
         }},
        {"skip past the end", {0x00}, 0, [](BitStream& s) { return s.IgnoreBits(9); }},
    };
    for (const ShortCase& c : cases)
    {
        BitStream s(c.bytes.data(), c.bytes.size());
        // For the case without bytes this also requires that skipping 0 bits of an empty stream
        // succeeds.
        ASSERT_TRUE(s.IgnoreBits(c.skipBits)) << c.name;
        EXPECT_FALSE(c.read(s)) << c.name;
        EXPECT_EQ(s.GetReadOffset(), c.skipBits) << c.name;
    }
}

TEST(BitStreamTest, ResetEmptiesTheStream)
{
    BitStream s;
    // Ones are written first so that leftovers would show: the false bit written after Reset()
    // must find a cleared byte under it.
    s.WriteUInt32(0xFFFFFFFFu);
    s.Reset();
    s.WriteBit(false);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 1u);
    EXPECT_EQ(s.GetData()[0], 0x00);
}
} // namespace
} // namespace netkit_test
