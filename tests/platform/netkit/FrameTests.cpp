// The kit's handshake frames: their bytes, and the decoder refusing whatever
// is not exactly one of them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/netkit/KitFrames.h"
#include "platform/netkit/NetKit.h"

namespace netkit_test
{
namespace
{
using namespace netkit;

TEST(KitFrameTest, FramesHaveTheirWrittenBytes)
{
    EXPECT_EQ(EncodeHello(0x0102030405060708ull, "pw"),
              (std::vector<uint8_t>{0xC0, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x02, 'p', 'w'}));
    EXPECT_EQ(EncodeAccept(0x0A0B0C0D0E0F1011ull),
              (std::vector<uint8_t>{0xC1, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11}));
    EXPECT_EQ(EncodeRefusal(23), (std::vector<uint8_t>{0xC2, 23}));

    const std::vector<uint8_t> hello = {0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 9, 0x00, 0x01, 'k'};
    Frame f;
    ASSERT_TRUE(DecodeFrame(hello.data(), hello.size(), f));
    EXPECT_EQ(f.tag, kFrameHello);
    EXPECT_EQ(f.hello.guid, 9u);
    EXPECT_EQ(f.hello.password, "k");
}

TEST(KitFrameTest, DecoderRefusesWhatIsNotOurs)
{
    const std::vector<uint8_t> hello = {0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 9, 0x00, 0x01, 'k'};
    // Every truncation of a valid hello.
    for (size_t n = 0; n < hello.size(); ++n)
    {
        Frame f;
        EXPECT_FALSE(DecodeFrame(hello.data(), n, f)) << n;
    }
    const std::vector<std::vector<uint8_t>> bad = {
        {0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 9, 0xFF, 0xFF, 'k'}, // password length beyond the frame
        {0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 9, 0x00, 0x00, 'k'}, // a byte after the password
        {0xC0, 0x02, 0, 0, 0, 0, 0, 0, 0, 9, 0x00, 0x00},      // another handshake version
        {0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00},      // GUID 0
        {0xC1, 0, 0, 0, 0, 0, 0, 0, 1, 0},                     // accept with a byte too many
        {0xC1, 0, 0, 0, 0, 0, 0, 0},                           // accept cut short
        {0xC1, 0, 0, 0, 0, 0, 0, 0, 0},                        // accept of GUID 0
        {0xC2, 19},                                            // a refusal no handshake gives
        {0xC2, 23, 0},                                         // refusal too long
        {0xC2},                                                // refusal cut short
        {0x83, 0x00},                                          // not a frame of ours
    };
    for (const std::vector<uint8_t>& b : bad)
    {
        Frame f;
        EXPECT_FALSE(DecodeFrame(b.data(), b.size(), f)) << int(b[0]) << " size " << b.size();
    }
    for (uint8_t reason : {uint8_t(kIdAlreadyConnected), uint8_t(kIdNoFreeIncomingConnections),
                           uint8_t(kIdConnectionBanned), uint8_t(kIdInvalidPassword)})
    {
        const std::vector<uint8_t> r = EncodeRefusal(reason);
        Frame f;
        ASSERT_TRUE(DecodeFrame(r.data(), r.size(), f));
        EXPECT_EQ(f.refusal, reason);
    }
}
} // namespace
} // namespace netkit_test
