// View ids: the compact wire form worked out by hand, its reader's failures,
// and the text forms.
#include <gtest/gtest.h>

#include <vector>

#include "engine/network/NetworkViewID.h"

namespace
{
using Bytes = std::vector<uint8_t>;

struct WireCase
{
    NetworkViewID id;
    size_t bits;
    Bytes bytes;
};

// Fields are the kit's right-aligned bits: the value's low byte from its top
// bit, then the remaining low bits of the next byte.
const WireCase kWire[] = {
    // 0 1, then 5 = 00000101 and 6 low bits of 00: 01000001 01000000.
    {NetworkViewID::Allocated(5), 16, {0x41, 0x40}},
    // 0 0, prefix 0011, 1000 = 0x3E8: 11101000 then 11: 00001111 10100011.
    {NetworkViewID::Scene(3, 1000), 16, {0x0F, 0xA3}},
    // 0 0 1111, 11111111 11.
    {NetworkViewID::Scene(15, 1023), 16, {0x3F, 0xFF}},
    // 1 0 0, 15 in 15 bits (00001111 0000000), 1024 in 14 (00000000 000100).
    {NetworkViewID::Scene(15, 1024), 32, {0x81, 0xE0, 0x00, 0x04}},
    // 1 0 0, 16 = 00010000 0000000, then 14 zero bits.
    {NetworkViewID::Scene(16, 0), 32, {0x82, 0x00, 0x00, 0x00}},
    // 0 1, 11111111 111111.
    {NetworkViewID::Allocated(16383), 16, {0x7F, 0xFF}},
    // 1 0 1, 0x4000 as 00000000 01000000 00000000 00000.
    {NetworkViewID::Allocated(16384), 32, {0xA0, 0x08, 0x00, 0x00}},
    // 1 0 1 and 29 ones.
    {NetworkViewID::Allocated(536870911), 32, {0xBF, 0xFF, 0xFF, 0xFF}},
    // Too large for any form: nothing.
    {NetworkViewID::Allocated(536870912), 0, {}},
    {NetworkViewID::Scene(0, 16384), 0, {}},
    {NetworkViewID::Scene(32768, 0), 0, {}},
};

TEST(NetworkViewIDTest, CompactFormTable)
{
    for (const WireCase& c : kWire)
    {
        netkit::BitStream out;
        c.id.Write(out);
        ASSERT_EQ(out.GetNumberOfBitsUsed(), c.bits) << c.id.ToString();
        EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed()), c.bytes) << c.id.ToString();
        if (c.bits == 0)
            continue;
        netkit::BitStream in(c.bytes.data(), c.bytes.size());
        NetworkViewID back;
        ASSERT_TRUE(back.Read(in)) << c.id.ToString();
        EXPECT_EQ(back, c.id) << c.id.ToString();
        EXPECT_EQ(in.GetReadOffset(), c.bits);
    }
}

TEST(NetworkViewIDTest, ReaderFailsOnShortStreamsAndPassesTheWideForm)
{
    struct ReadCase
    {
        Bytes bytes;
        size_t bits; // bits of the stream actually used
        bool ok;
        int32_t kind;
    };
    const ReadCase cases[] = {
        // Fewer than 16 bits.
        {{0x41}, 8, false, 0},
        // 1 0: the 32-bit form with only 14 bits after the two.
        {{0x80, 0x00}, 16, false, 0},
        // 1 1: the 64-bit form with only 38 bits after the two.
        {{0xC0, 0x00, 0x00, 0x00, 0x00}, 40, false, 0},
        // 1 1 0: 64-bit scene form, fields not decoded.
        {{0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 64, true, NetworkViewID::kScene},
        // 1 1 1: 64-bit allocated form.
        {{0xE0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}, 64, true, NetworkViewID::kAllocated},
    };
    for (const ReadCase& c : cases)
    {
        netkit::BitStream in(c.bytes.data(), c.bytes.size());
        NetworkViewID id = NetworkViewID::Scene(9, 9);
        EXPECT_EQ(id.Read(in), c.ok) << c.bits;
        EXPECT_EQ(id.kind, c.kind) << c.bits;
        EXPECT_EQ(id.id, 0u);
        EXPECT_EQ(id.levelPrefix, 0u);
        EXPECT_EQ(in.GetReadOffset(), c.ok ? 64u : 0u) << c.bits;
    }
}

TEST(NetworkViewIDTest, TextForms)
{
    EXPECT_EQ((NetworkViewID{7, 42, 0}).ToString(), "AllocatedID: 42");
    EXPECT_EQ((NetworkViewID{7, 42, 1}).ToString(), "SceneID: 42 Level Prefix: 7");
    // Any kind but 1 is shown as allocated.
    EXPECT_EQ((NetworkViewID{7, 42, 5}).ToString(), "AllocatedID: 42");
    EXPECT_TRUE(NetworkViewID().IsZero());
    EXPECT_NE(NetworkViewID::Allocated(1), NetworkViewID::Scene(0, 1));
}
} // namespace
