// The kit's remote procedure calls: the frame worked out by hand, frames
// refused at every field, and a handler run from an arrived packet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/netkit/NetKit.h"

namespace
{
using namespace netkit;
using Bytes = std::vector<uint8_t>;

Bytes Written(const BitStream& s)
{
    return Bytes(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

BitStream ThreeBits()
{
    BitStream p;
    p.WriteBit(true);
    p.WriteBit(false);
    p.WriteBit(true);
    return p;
}

TEST(RPCFrameTest, EncodedBytes)
{
    const BitStream p = ThreeBits();
    BitStream out;
    ASSERT_TRUE(EncodeRPCFrame(out, "ab", &p, nullptr));
    // 0B, length 2, "ab", 3 bits in 32, the bits 101 padded: A0.
    EXPECT_EQ(Written(out), (Bytes{0x0B, 0x02, 0x61, 0x62, 0x00, 0x00, 0x00, 0x03, 0xA0}));

    BitStream stamped;
    const uint64_t time = 0x0102030405060708ull;
    ASSERT_TRUE(EncodeRPCFrame(stamped, "ab", nullptr, &time));
    EXPECT_EQ(Written(stamped), (Bytes{0x1B, 1, 2, 3, 4, 5, 6, 7, 8, 0x0B, 0x02, 0x61, 0x62, 0, 0, 0, 0}));

    BitStream none;
    EXPECT_FALSE(EncodeRPCFrame(none, "", nullptr, nullptr));
    EXPECT_FALSE(EncodeRPCFrame(none, std::string(256, 'n').c_str(), nullptr, nullptr));
    EXPECT_EQ(none.GetNumberOfBitsUsed(), 0u);
}

TEST(RPCFrameTest, DecodeRefusesEveryShortOrLyingFrame)
{
    const Bytes good = {0x1B, 0, 0, 0, 0, 0, 0, 0, 9, 0x0B, 0x02, 0x61, 0x62, 0x00, 0x00, 0x00, 0x03, 0xA0};
    RPCFrame frame;
    ASSERT_TRUE(DecodeRPCFrame(good.data(), good.size(), frame));
    EXPECT_TRUE(frame.hasTimestamp);
    EXPECT_EQ(frame.timestamp, 9u);
    EXPECT_EQ(frame.name, "ab");
    EXPECT_EQ(frame.parameterBits, 3u);
    EXPECT_EQ(frame.parameters, good.data() + 17);
    // Every cut of the frame is refused.
    for (size_t n = 0; n < good.size(); ++n)
    {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(DecodeRPCFrame(cut.data(), cut.size(), frame)) << n;
    }
    const Bytes lying[] = {
        {0x0B, 0x00, 0x00, 0x00, 0x00, 0x00},                   // empty name
        {0x0C, 0x01, 0x61, 0x00, 0x00, 0x00, 0x00},             // not id 11
        {0x0B, 0x01, 0x61, 0x00, 0x00, 0x00, 0x09, 0xFF},       // 9 bits in one byte
        {0x0B, 0x01, 0x61, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},       // 4 billion bits
        {0x0B, 0x01, 0x61, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00}, // a byte too many
        {0x0B, 0xFF, 0x61, 0x00, 0x00, 0x00, 0x00},             // a name past the end
    };
    for (const Bytes& b : lying)
        EXPECT_FALSE(DecodeRPCFrame(b.data(), b.size(), frame)) << static_cast<int>(b[1]);
}

struct Seen
{
    int calls = 0;
    Bytes bits;
    uint32_t count = 0;
    SystemAddress sender;
    bool stamped = false;
    uint64_t time = 0;
};

void Handler(RPCParameters* p)
{
    Seen& s = *static_cast<Seen*>(p->user);
    ++s.calls;
    s.count = p->numberOfBitsOfData;
    s.bits.assign(p->input, p->input + (p->numberOfBitsOfData + 7) / 8);
    s.sender = p->sender;
    s.stamped = p->hasTimestamp;
    s.time = p->timestamp;
}

TEST(RPCFrameTest, ArrivedCallRunsItsHandlerOverLoopback)
{
    PeerPtr a(Peer::Create()), b(Peer::Create());
    ASSERT_EQ(a->Startup(2, 30, 0, "127.0.0.1"), StartupResult::kStarted);
    ASSERT_EQ(b->Startup(2, 30, 0, "127.0.0.1"), StartupResult::kStarted);
    Seen seen;
    b->RegisterRPC("ab", &Handler, &seen);
    ASSERT_EQ(a->Connect("127.0.0.1", b->GetInternalID().port, "", 0), ConnectResult::kAttemptStarted);
    const uint64_t end = GetTimeMs() + 2000;
    bool sent = false;
    const BitStream p = ThreeBits();
    const uint64_t time = 77;
    std::vector<std::string> errors;
    while (GetTimeMs() < end && seen.calls == 0)
    {
        for (Packet* k = a->Receive(); k; k = a->Receive())
        {
            if (k->data[0] == kIdConnectionRequestAccepted)
                sent = a->RPC("ab", &p, kHighPriority, kReliableOrdered, 0, k->systemAddress, false, &time);
            a->DeallocatePacket(k);
        }
        for (Packet* k = b->Receive(); k; k = b->Receive())
        {
            if (k->data[0] == kIdTimestamp)
                errors.push_back(b->HandleRPCPacket(k->data, k->length, k->systemAddress));
            b->DeallocatePacket(k);
        }
        SleepMs(1);
    }
    ASSERT_TRUE(sent);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(errors, (std::vector<std::string>{""}));
    EXPECT_EQ(seen.count, 3u);
    EXPECT_EQ(seen.bits, (Bytes{0xA0}));
    EXPECT_EQ(seen.sender, a->GetInternalID());
    EXPECT_TRUE(seen.stamped);
    EXPECT_EQ(seen.time, 77u);

    // An unregistered name and a broken frame run nothing.
    const Bytes other = {0x0B, 0x01, 0x63, 0, 0, 0, 0};
    EXPECT_EQ(b->HandleRPCPacket(other.data(), 7, a->GetInternalID()),
              "Remote procedure call 'c' from " + a->GetInternalID().ToString() + " is not registered");
    EXPECT_EQ(b->HandleRPCPacket(other.data(), 6, a->GetInternalID()),
              "Malformed remote procedure call from " + a->GetInternalID().ToString());
    b->UnregisterRPC("ab");
    const Bytes ab = {0x0B, 0x02, 0x61, 0x62, 0, 0, 0, 0};
    EXPECT_FALSE(b->HandleRPCPacket(ab.data(), 8, a->GetInternalID()).empty());
    EXPECT_EQ(seen.calls, 1);
}
} // namespace
