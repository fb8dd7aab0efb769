// A kit peer against a plain ENet host of the test's own that speaks the
// handshake by hand: frames out of turn or not ours are dropped, data before
// the accept is never delivered, and a second hello with a GUID already
// connected is refused with the already-connected reason.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/netkit/KitFrames.h"
#include "platform/netkit/NetKit.h"

namespace netkit_test
{
namespace
{
using namespace netkit;

class RawClient
{
public:
    explicit RawClient(uint16_t port)
    {
        host_ = enet_host_create(nullptr, 1, 1 + kOrderingChannels, 0, 0);
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, 1 + kOrderingChannels, 0);
    }
    ~RawClient()
    {
        enet_peer_reset(peer_);
        enet_host_destroy(host_);
    }
    bool WaitConnected()
    {
        ENetEvent event;
        const uint64_t end = GetTimeMs() + 2000;
        while (GetTimeMs() < end)
            if (enet_host_service(host_, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                return true;
        return false;
    }
    void Send(uint8_t channel, const std::vector<uint8_t>& bytes)
    {
        enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    // The next frame on channel 0 within a bounded wait, empty when none.
    std::vector<uint8_t> NextFrame()
    {
        ENetEvent event;
        const uint64_t end = GetTimeMs() + 2000;
        while (GetTimeMs() < end)
        {
            if (enet_host_service(host_, &event, 10) <= 0 || event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            std::vector<uint8_t> bytes(event.packet->data, event.packet->data + event.packet->dataLength);
            const bool frame = event.channelID == 0;
            enet_packet_destroy(event.packet);
            if (frame)
                return bytes;
        }
        return {};
    }

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

Packet* Poll(Peer& peer, uint32_t ms)
{
    const uint64_t end = GetTimeMs() + ms;
    do
    {
        if (Packet* p = peer.Receive())
            return p;
        SleepMs(1);
    } while (GetTimeMs() < end);
    return nullptr;
}

TEST(RawTransportTest, HandshakeByHand)
{
    PeerPtr server(Peer::Create());
    ASSERT_EQ(server->Startup(4, 30, 0, "127.0.0.1"), StartupResult::kStarted);
    const uint16_t port = server->GetInternalID().port;

    RawClient first(port);
    ASSERT_TRUE(first.WaitConnected());
    // Before a hello: data on a caller's channel, a frame not ours, an accept
    // (the accepting side's frame) and a cut hello. None of it reaches the caller.
    first.Send(1, {200, 1, 2, 3});
    first.Send(0, {0x83, 0x00});
    first.Send(0, EncodeAccept(5));
    std::vector<uint8_t> cut = EncodeHello(77, "");
    cut.pop_back();
    first.Send(0, cut);
    first.Send(0, EncodeHello(77, ""));
    const std::vector<uint8_t> accept = first.NextFrame();
    ASSERT_EQ(accept.size(), 9u);
    EXPECT_EQ(accept[0], kFrameAccept);
    Packet* p = Poll(*server, 2000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data[0], kIdNewIncomingConnection);
    EXPECT_EQ(p->guid.g, 77u);
    server->DeallocatePacket(p);
    // A second hello on an accepted connection is out of turn: dropped.
    first.Send(0, EncodeHello(78, ""));
    first.Send(1, {201, 9});
    p = Poll(*server, 2000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p->data, p->data + p->length), (std::vector<uint8_t>{201, 9}));
    server->DeallocatePacket(p);

    // Another connection presenting the same GUID.
    RawClient second(port);
    ASSERT_TRUE(second.WaitConnected());
    second.Send(0, EncodeHello(77, ""));
    EXPECT_EQ(second.NextFrame(), (std::vector<uint8_t>{kFrameRefusal, kIdAlreadyConnected}));
    EXPECT_EQ(Poll(*server, 30), nullptr);
    EXPECT_EQ(server->NumberOfConnections(), 1u);
}
} // namespace
} // namespace netkit_test
