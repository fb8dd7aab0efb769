// The kit's out-of-band datagrams and plugins on 127.0.0.1: the unconnected
// ping and its pong, a plugin that takes packets and sees datagrams of its
// kinds, foreign datagrams that never reach anything, and the NAT messages'
// decoders against bytes worked by hand. Every wait is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/netkit/NatPunchthrough.h"
#include "platform/netkit/NetKit.h"

namespace netkit_test
{
namespace
{
using namespace netkit;
using Bytes = std::vector<uint8_t>;

PeerPtr StartPeer()
{
    PeerPtr p(Peer::Create());
    EXPECT_EQ(p->Startup(2, 30, 0, "127.0.0.1"), StartupResult::kStarted);
    return p;
}

// Every packet of `peer` within `ms`, as bytes.
std::vector<Bytes> Drain(Peer& peer, uint32_t ms, std::vector<Packet>* headers = nullptr)
{
    std::vector<Bytes> out;
    const uint64_t end = GetTimeMs() + ms;
    while (GetTimeMs() < end)
    {
        while (Packet* p = peer.Receive())
        {
            out.push_back(Bytes(p->data, p->data + p->length));
            if (headers)
                headers->push_back(*p);
            peer.DeallocatePacket(p);
        }
        SleepMs(1);
    }
    return out;
}

void SendRaw(const Bytes& datagram, uint16_t port)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    close(s);
}

TEST(OutOfBandTest, APingIsAnsweredWithAPongCarryingTheTimeBack)
{
    PeerPtr a = StartPeer();
    PeerPtr b = StartPeer();
    ASSERT_TRUE(a->Ping("127.0.0.1", b->GetInternalID().port));
    std::vector<Packet> headersA, headersB;
    const std::vector<Bytes> atB = Drain(*b, 200, &headersB);
    const std::vector<Bytes> atA = Drain(*a, 200, &headersA);
    // B: packet 1 and the 8 time bytes, from A's address; A: packet 28 with
    // the same 8 bytes, from B, under B's GUID.
    ASSERT_EQ(atB.size(), 1u);
    ASSERT_EQ(atB[0].size(), 9u);
    EXPECT_EQ(atB[0][0], kIdPing);
    EXPECT_EQ(headersB[0].systemAddress, a->GetInternalID());
    ASSERT_EQ(atA.size(), 1u);
    EXPECT_EQ(atA[0][0], kIdPong);
    EXPECT_EQ(Bytes(atA[0].begin() + 1, atA[0].end()), Bytes(atB[0].begin() + 1, atB[0].end()));
    EXPECT_EQ(headersA[0].systemAddress, b->GetInternalID());
    EXPECT_EQ(headersA[0].guid, b->GetMyGuid());
    // Not an address, port 0, a peer not started: nothing goes out.
    EXPECT_FALSE(a->Ping("localhost", 9));
    EXPECT_FALSE(a->Ping("127.0.0.1", 0));
    PeerPtr idle(Peer::Create());
    EXPECT_FALSE(idle->Ping("127.0.0.1", b->GetInternalID().port));
}

// Takes packets whose first byte is 0x99 and keeps the datagrams it sees.
struct Taker : Plugin
{
    std::vector<Bytes> taken;
    std::vector<Bytes> datagrams;
    int updates = 0;
    void Update() override { ++updates; }
    bool OnReceive(const Packet& p) override
    {
        if (p.data[0] != 0x99)
            return false;
        taken.push_back(Bytes(p.data, p.data + p.length));
        return true;
    }
    void OnOutOfBand(const SystemAddress&, uint8_t kind, const uint8_t* body, size_t length) override
    {
        Bytes d = {kind};
        d.insert(d.end(), body, body + length);
        datagrams.push_back(d);
    }
};

TEST(OutOfBandTest, APluginTakesItsPacketsAndSeesTheDatagramsOfOtherKinds)
{
    PeerPtr a = StartPeer();
    PeerPtr b = StartPeer();
    Taker taker;
    b->AttachPlugin(&taker);
    b->AttachPlugin(&taker); // kept once
    EXPECT_TRUE(b->IsAttached(&taker));
    EXPECT_EQ(taker.GetPeer(), b.get());
    ASSERT_EQ(a->Connect("127.0.0.1", b->GetInternalID().port, "", 0, 0, 12, 500), ConnectResult::kAttemptStarted);
    Drain(*a, 150);
    Drain(*b, 150);
    BitStream mine, other;
    mine.WriteUInt8(0x99);
    other.WriteUInt8(0x98);
    ASSERT_TRUE(a->Send(mine, kHighPriority, kReliableOrdered, 0, b->GetInternalID(), false));
    ASSERT_TRUE(a->Send(other, kHighPriority, kReliableOrdered, 0, b->GetInternalID(), false));
    const uint8_t body[2] = {1, 2};
    ASSERT_TRUE(a->SendOutOfBand(b->GetInternalID(), kOutOfBandPunch, body, 2));
    const std::vector<Bytes> seen = Drain(*b, 200);
    EXPECT_EQ(seen, (std::vector<Bytes>{{0x98}}));
    EXPECT_EQ(taker.taken, (std::vector<Bytes>{{0x99}}));
    EXPECT_EQ(taker.datagrams, (std::vector<Bytes>{{kOutOfBandPunch, 1, 2}}));
    EXPECT_GT(taker.updates, 0);

    // A body beyond the limit is not sent.
    const Bytes big(kMaxOutOfBandBody + 1, 0);
    EXPECT_FALSE(a->SendOutOfBand(b->GetInternalID(), kOutOfBandPunch, big.data(), big.size()));
    b->DetachPlugin(&taker);
    EXPECT_FALSE(b->IsAttached(&taker));
    EXPECT_EQ(taker.GetPeer(), nullptr);
    // Detached, the packet reaches the caller and the datagram is dropped.
    ASSERT_TRUE(a->Send(mine, kHighPriority, kReliableOrdered, 0, b->GetInternalID(), false));
    ASSERT_TRUE(a->SendOutOfBand(b->GetInternalID(), kOutOfBandPunch, body, 2));
    EXPECT_EQ(Drain(*b, 200), (std::vector<Bytes>{{0x99}}));
    EXPECT_EQ(taker.datagrams.size(), 1u);
}

TEST(OutOfBandTest, ForeignAndMalformedDatagramsReachNothing)
{
    PeerPtr b = StartPeer();
    Taker taker;
    b->AttachPlugin(&taker);
    const uint16_t port = b->GetInternalID().port;
    const Bytes cases[] = {
        {0xFF, 0x4E, 0x4B},                          // the magic without a kind
        {0xFF, 0x4E, 0x4B, kOutOfBandPing, 1, 2, 3}, // a ping of 3 time bytes
        {0xFF, 0x4E, 0x4B, kOutOfBandPong, 0, 0, 0}, // a short pong
        {0xFF, 0x4E, 0x4C, kOutOfBandPunch, 1},      // not the magic: ENet's
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05},        // ENet's, and malformed
        {0xFF},                                      // one byte
    };
    for (const Bytes& c : cases)
        SendRaw(c, port);
    Bytes tooLong = {0xFF, 0x4E, 0x4B, kOutOfBandPunch};
    tooLong.resize(4 + kMaxOutOfBandBody + 1, 7);
    SendRaw(tooLong, port);
    EXPECT_TRUE(Drain(*b, 200).empty());
    EXPECT_TRUE(taker.datagrams.empty());
    b->DetachPlugin(&taker);
}

TEST(NatPunchthroughClientTest, TakesTheFacilitatorsMessagesOnlyAndFailsAnUnansweredAttempt)
{
    PeerPtr facilitator = StartPeer();
    PeerPtr b = StartPeer();
    NatPunchthroughClient client;
    b->AttachPlugin(&client);
    ASSERT_EQ(b->Connect("127.0.0.1", facilitator->GetInternalID().port, "", 0, 0, 12, 500),
              ConnectResult::kAttemptStarted);
    Drain(*facilitator, 150);
    EXPECT_EQ(Drain(*b, 150), (std::vector<Bytes>{{kIdConnectionRequestAccepted}}));
    // The route names a socket that is bound and never read.
    const int sink = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(bound);
    ASSERT_EQ(bind(sink, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)), 0);
    ASSERT_EQ(getsockname(sink, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    SystemAddress route;
    route.FromString("127.0.0.1", ntohs(bound.sin_port));
    const Bytes now = EncodeNatConnectNow(NatConnectNow{5, true, Guid{77}, route});
    BitStream message;
    message.WriteBytes(now.data(), now.size());

    // Not yet its facilitator: the 43 reaches the caller as it came.
    ASSERT_TRUE(facilitator->Send(message, kHighPriority, kReliableOrdered, 0, b->GetInternalID(), false));
    EXPECT_EQ(Drain(*b, 150), (std::vector<Bytes>{now}));
    EXPECT_EQ(client.RunningAttempts(), 0u);

    // Its facilitator: taken; no answer within a second gives 73 with the
    // initiator bit (80), from the route, under GUID 77.
    client.UseFacilitator(facilitator->GetInternalID());
    ASSERT_TRUE(facilitator->Send(message, kHighPriority, kReliableOrdered, 0, b->GetInternalID(), false));
    std::vector<Packet> headers;
    EXPECT_EQ(Drain(*b, 1300, &headers), (std::vector<Bytes>{{kIdNatPunchthroughFailed, 0x80}}));
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].systemAddress, route);
    EXPECT_EQ(headers[0].guid.g, 77u);
    // Ten punches of 4 + 12 bytes reached the route: FF 4E 4B 50, session 5, B's GUID.
    Bytes first(64);
    const ssize_t got = recv(sink, first.data(), first.size(), MSG_DONTWAIT);
    ASSERT_EQ(got, 16);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 8), (Bytes{0xFF, 0x4E, 0x4B, kOutOfBandPunch, 0, 0, 0, 5}));
    int punches = 1;
    while (recv(sink, first.data(), first.size(), MSG_DONTWAIT) == 16)
        ++punches;
    EXPECT_EQ(punches, 10);
    close(sink);
    b->DetachPlugin(&client);
}

TEST(NatMessagesTest, DecodersTakeExactlyTheirBytes)
{
    // Connect-now: 43, session 1, role 1, GUID 0102030405060708, then
    // 127.0.0.1:25000 as 80 FF FF FE 61 A8.
    const Bytes now = {0x43, 0, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8};
    NatConnectNow m;
    ASSERT_TRUE(DecodeNatConnectNow(now.data(), now.size(), m));
    EXPECT_EQ(m.session, 1u);
    EXPECT_TRUE(m.initiator);
    EXPECT_EQ(m.other.g, 0x0102030405060708ull);
    EXPECT_EQ(m.otherAddress.ToString(), "127.0.0.1:25000");
    EXPECT_EQ(EncodeNatConnectNow(m), now);
    // Cut at every field and one byte longer.
    for (size_t n : {0u, 1u, 5u, 6u, 14u, 19u, 21u})
    {
        Bytes cut = now;
        cut.resize(n, 0);
        EXPECT_FALSE(DecodeNatConnectNow(cut.data(), cut.size(), m)) << n;
    }
    Bytes role = now;
    role[5] = 2; // a role other than 0 and 1
    EXPECT_FALSE(DecodeNatConnectNow(role.data(), role.size(), m));
    Bytes noGuid = now;
    std::fill(noGuid.begin() + 6, noGuid.begin() + 14, 0);
    EXPECT_FALSE(DecodeNatConnectNow(noGuid.data(), noGuid.size(), m));

    // Get-ready: 41, session 2, GUID 9.
    const Bytes ready = {0x41, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 9};
    uint32_t session = 0;
    Guid g;
    ASSERT_TRUE(DecodeNatGetReady(ready.data(), ready.size(), session, g));
    EXPECT_EQ(session, 2u);
    EXPECT_EQ(g.g, 9u);
    EXPECT_EQ(EncodeNatGetReady(2, Guid{9}), ready);
    EXPECT_FALSE(DecodeNatGetReady(ready.data(), 12, session, g));
    // Request 40 with a GUID, ready 42 with a session, punch bodies.
    const Bytes request = {0x40, 0, 0, 0, 0, 0, 0, 1, 2};
    ASSERT_TRUE(DecodeNatRequest(request.data(), request.size(), g));
    EXPECT_EQ(g.g, 258u);
    EXPECT_FALSE(DecodeNatRequest(request.data(), 8, g));
    const Bytes readyAnswer = {0x42, 0, 0, 0, 7};
    ASSERT_TRUE(DecodeNatReady(readyAnswer.data(), readyAnswer.size(), session));
    EXPECT_EQ(session, 7u);
    EXPECT_FALSE(DecodeNatReady(readyAnswer.data(), 4, session));
    const Bytes punch = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4};
    ASSERT_TRUE(DecodePunch(punch.data(), punch.size(), session, g));
    EXPECT_EQ(session, 3u);
    EXPECT_EQ(g.g, 4u);
    EXPECT_FALSE(DecodePunch(punch.data(), 11, session, g));
    const Bytes zeroSender(12, 0);
    EXPECT_FALSE(DecodePunch(zeroSender.data(), zeroSender.size(), session, g));
}

TEST(NatMessagesTest, TheTypeOfTheArrivedProbes)
{
    SystemAddress own, other;
    own.FromString("127.0.0.1", 5000);
    other.FromString("127.0.0.1", 5001);
    struct Case
    {
        uint8_t arrived;
        bool seenIsOwn;
        NatType type;
    };
    const Case cases[] = {
        {7, true, kNatTypeNone},
        {1, true, kNatTypeNone},
        {7, false, kNatTypeFullCone},
        {6, true, kNatTypeAddressRestricted},
        {2, false, kNatTypeAddressRestricted},
        {4, true, kNatTypePortRestricted},
        {0, true, kNatTypeSymmetric},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NatTypeDetectionClient::TypeOf(c.arrived, c.seenIsOwn ? own : other, own), c.type)
            << static_cast<int>(c.arrived);
}
} // namespace
} // namespace netkit_test
