// NAT-assisted connects between real managers on 127.0.0.1: a facilitator
// stand-in of the test's own built on the kit, a server that registers with
// it and a client that reaches the server by its GUID, by punch-through or by
// pinging the server's internal address; and the NAT type detection client
// against a tester stand-in that sends real probe datagrams. Every wait is
// bounded and ends by itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/network/ConnectionTester.h"
#include "platform/netkit/NatPunchthrough.h"
#include "tests/network/NetworkTestSupport.h"

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

void SendBytes(netkit::Peer& peer, const Bytes& bytes, const netkit::SystemAddress& to)
{
    netkit::BitStream out;
    out.WriteBytes(bytes.data(), bytes.size());
    peer.Send(out, netkit::kHighPriority, netkit::kReliableOrdered, 0, to, false);
}

Bytes WithGuid(uint8_t id, uint64_t guid)
{
    Bytes b = {id};
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<uint8_t>(guid >> (56 - 8 * i)));
    return b;
}

// The facilitator: keeps the GUID of every connected system, asks a
// requested target whether it is ready and then names each side to the
// other. With `deadRoute` assigned it names that address instead, so no
// punch arrives.
struct StandInFacilitator
{
    struct Pending
    {
        netkit::Guid initiator, target;
        netkit::SystemAddress initiatorAddress, targetAddress;
    };
    netkit::PeerPtr peer{netkit::Peer::Create()};
    std::map<uint64_t, netkit::SystemAddress> systems;
    std::map<uint32_t, Pending> pending;
    std::vector<Bytes> received;
    uint32_t nextSession = 7;
    netkit::SystemAddress deadRoute;

    StandInFacilitator() { EXPECT_EQ(peer->Startup(8, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted); }
    netkit::SystemAddress Address() const { return peer->GetInternalID(); }

    void Serve()
    {
        for (netkit::Packet* p = peer->Receive(); p; p = peer->Receive())
        {
            received.push_back(Bytes(p->data, p->data + p->length));
            Handle(*p);
            peer->DeallocatePacket(p);
        }
    }

    void Handle(const netkit::Packet& p)
    {
        netkit::Guid target;
        uint32_t session = 0;
        switch (p.data[0])
        {
        case netkit::kIdNewIncomingConnection:
            systems[p.guid.g] = p.systemAddress;
            return;
        case netkit::kIdDisconnectionNotification:
        case netkit::kIdConnectionLost:
            systems.erase(p.guid.g);
            for (auto it = pending.begin(); it != pending.end();)
            {
                if (it->second.targetAddress != p.systemAddress)
                {
                    ++it;
                    continue;
                }
                SendBytes(*peer, WithGuid(netkit::kIdNatTargetConnectionLost, it->second.target.g),
                          it->second.initiatorAddress);
                it = pending.erase(it);
            }
            return;
        case netkit::kIdNatPunchthroughRequest:
        {
            if (!netkit::DecodeNatRequest(p.data, p.length, target))
                return;
            auto found = systems.find(target.g);
            if (found == systems.end())
                return SendBytes(*peer, WithGuid(netkit::kIdNatTargetNotConnected, target.g), p.systemAddress);
            const uint32_t s = nextSession++;
            pending[s] = Pending{p.guid, target, p.systemAddress, found->second};
            return SendBytes(*peer, netkit::EncodeNatGetReady(s, p.guid), found->second);
        }
        case netkit::kIdNatReady:
        {
            if (!netkit::DecodeNatReady(p.data, p.length, session) || pending.count(session) == 0)
                return;
            const Pending w = pending[session];
            pending.erase(session);
            const bool dead = deadRoute.IsAssigned();
            netkit::NatConnectNow toInitiator{session, true, w.target, dead ? deadRoute : w.targetAddress};
            netkit::NatConnectNow toTarget{session, false, w.initiator, dead ? deadRoute : w.initiatorAddress};
            SendBytes(*peer, netkit::EncodeNatConnectNow(toInitiator), w.initiatorAddress);
            SendBytes(*peer, netkit::EncodeNatConnectNow(toTarget), w.targetAddress);
            return;
        }
        default:
            return;
        }
    }
};

class NATPunchthroughTest : public NetworkFixture
{
protected:
    // Runs the frames until `done` or `ms` have passed.
    bool Pump(std::initializer_list<NetworkManager*> list, StandInFacilitator* facilitator,
              const std::function<bool()>& done, uint64_t ms = 3000)
    {
        const uint64_t end = netkit::GetTimeMs() + ms;
        while (netkit::GetTimeMs() < end)
        {
            for (NetworkManager* m : list)
                m->Update();
            if (facilitator)
                facilitator->Serve();
            if (done())
                return true;
            netkit::SleepMs(1);
        }
        return false;
    }

    // A server on 127.0.0.1 registered with the facilitator.
    NetworkManager* NatServer(StandInFacilitator& f)
    {
        NetworkManager* server = MakeManager();
        server->facilitatorAddress = f.Address();
        EXPECT_TRUE(server->InitializeServer(4, 0, "127.0.0.1", true));
        EXPECT_TRUE(server->natPunchthroughAttached);
        const uint64_t guid = server->GetPeer().GetMyGuid().g;
        // Both sides have the connection; the frame after that has taken
        // the server's 14 (queued as the connection became connected).
        EXPECT_TRUE(Pump({server}, &f,
                         [&] { return f.systems.count(guid) != 0 && server->GetPeer().IsConnected(f.Address()); }));
        server->Update();
        return server;
    }
};

TEST_F(NATPunchthroughTest, AClientReachesAServerByItsGuidThroughTheFacilitator)
{
    StandInFacilitator f;
    NetworkManager* server = NatServer(f);
    server->m_DebugLevel = 1;
    NetworkManager* client = MakeManager();
    client->m_DebugLevel = 1;
    client->facilitatorAddress = f.Address();
    const netkit::Guid serverGuid = server->GetPeer().GetMyGuid();
    KeptLog kept;
    ASSERT_EQ(client->ConnectByGUID(serverGuid.ToString().c_str(), ""), 0);
    EXPECT_TRUE(client->natPunchthroughAttached);
    ASSERT_TRUE(Pump({server, client}, &f, [&] { return client->GetPeerType() == kClient; }));
    const uint16_t serverPort = server->GetPeer().GetInternalID().port;
    const uint16_t clientPort = client->GetPeer().GetInternalID().port;
    const std::string fText = f.Address().ToString();

    // The facilitator heard, in order: the server's and the client's
    // connections (17), the client's request 40 with the server's GUID and
    // the server's ready answer 42 with session 7.
    ASSERT_GE(f.received.size(), 4u);
    EXPECT_EQ(f.received[0], (Bytes{17}));
    EXPECT_EQ(f.received[1], (Bytes{17}));
    EXPECT_EQ(f.received[2], WithGuid(64, serverGuid.g));
    EXPECT_EQ(f.received[3], (Bytes{66, 0, 0, 0, 7}));

    // The client: connected to the facilitator, asked for the route, punched
    // through (74 with byte 1 set), connected directly and was initialised.
    EXPECT_EQ(kept.Count("Connected to facilitator at " + fText), 1u);
    EXPECT_EQ(kept.Count("Doing NAT punch through to " + serverGuid.ToString() + " using " + fText), 1u);
    EXPECT_EQ(kept.Count("Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(serverPort)), 1u);
    EXPECT_EQ(client->GetServerAddress(), Loopback(serverPort));
    EXPECT_EQ(client->GetPlayerID(), 1);
    // Nothing of the plugin's own messages (65, 67) reached a manager.
    EXPECT_EQ(kept.Count("Unhandled message"), 0u);
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}}));

    // The server's side ends with 74 and byte 1 clear: only the line.
    ASSERT_TRUE(Pump({server, client}, &f,
                     [&]
                     {
                         return kept.Count("Successfully accepted NAT punchthrough connection from 127.0.0.1:" +
                                           std::to_string(clientPort)) == 1;
                     }));
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(NATPunchthroughTest, AnUnknownTargetFailsWith69)
{
    StandInFacilitator f;
    NetworkManager* client = MakeManager();
    client->facilitatorAddress = f.Address();
    KeptLog kept;
    ASSERT_EQ(client->ConnectByGUID("12345", ""), 0);
    ASSERT_TRUE(Pump({client}, &f, [&] { return !Messages().empty(); }));
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", 69}}));
    EXPECT_EQ(kept.Count("NAT target 12345 not connected to NAT facilitator " + f.Address().ToString()), 1u);
}

TEST_F(NATPunchthroughTest, ATargetThatLeavesBeforeItIsReadyFailsWith71)
{
    // The target is a plain peer without the punch-through client: it never
    // answers 65, and leaves once it has it.
    StandInFacilitator f;
    netkit::PeerPtr target(netkit::Peer::Create());
    ASSERT_EQ(target->Startup(2, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted);
    ASSERT_EQ(target->Connect("127.0.0.1", f.Address().port, "", 0, 0, 12, 500),
              netkit::ConnectResult::kAttemptStarted);
    const uint64_t targetGuid = target->GetMyGuid().g;
    ASSERT_TRUE(Pump({}, &f, [&] { return f.systems.count(targetGuid) != 0; }));

    NetworkManager* client = MakeManager();
    client->facilitatorAddress = f.Address();
    KeptLog kept;
    ASSERT_EQ(client->ConnectByGUID(std::to_string(targetGuid).c_str(), ""), 0);
    bool asked = false;
    ASSERT_TRUE(Pump({client}, &f,
                     [&]
                     {
                         for (netkit::Packet* p = target->Receive(); p; p = target->Receive())
                         {
                             asked = asked || (p->length == 13 && p->data[0] == netkit::kIdNatGetReady);
                             target->DeallocatePacket(p);
                         }
                         return asked;
                     }));
    target->Shutdown(300, 0, netkit::kLowPriority);
    ASSERT_TRUE(Pump({client}, &f, [&] { return !Messages().empty(); }));
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", 71}}));
    EXPECT_EQ(kept.Count("Connection to target " + std::to_string(targetGuid) + " lost"), 1u);
}

TEST_F(NATPunchthroughTest, PunchesThatNeverArriveFailOnBothSides)
{
    // The facilitator names a started peer without plugins to both sides:
    // every punch is dropped there, and both attempts end after a second.
    StandInFacilitator f;
    netkit::PeerPtr sink(netkit::Peer::Create());
    ASSERT_EQ(sink->Startup(1, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted);
    f.deadRoute = sink->GetInternalID();
    NetworkManager* server = NatServer(f);
    NetworkManager* client = MakeManager();
    client->facilitatorAddress = f.Address();
    const netkit::Guid serverGuid = server->GetPeer().GetMyGuid();
    const netkit::Guid clientGuid = client->GetPeer().GetMyGuid();
    KeptLog kept;
    ASSERT_EQ(client->ConnectByGUID(serverGuid.ToString().c_str(), ""), 0);
    const std::string receiving = "Receiving NAT punchthrough attempt from target " + clientGuid.ToString() + " failed";
    ASSERT_TRUE(Pump({server, client}, &f, [&] { return !Messages().empty() && kept.Count(receiving) == 1; }));
    // The initiating side: the 73's bit set, OnFailedToConnect(73); the
    // receiving side: bit clear, the line only. The packets name the other
    // side's GUID.
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", 73}}));
    EXPECT_EQ(kept.Count("Initiating NAT punchthrough attempt to target " + serverGuid.ToString() + " failed"), 1u);
    EXPECT_EQ(client->GetPeerType(), kDisconnected);
}

TEST_F(NATPunchthroughTest, AServerThatAnswersAPingOnItsInternalAddressIsConnectedTo)
{
    NetworkManager* server = MakeManager();
    ASSERT_TRUE(server->InitializeServer(4, 0, "127.0.0.1"));
    const uint16_t port = server->GetPeer().GetInternalID().port;
    NetworkManager* client = MakeManager();
    KeptLog kept;
    // Two internal addresses: one no system answers on (a text that is no
    // address is not pinged at all), and the server's.
    ASSERT_EQ(client->PingNATTargets({"not an address", "127.0.0.1"}, port, ""), 0);
    EXPECT_TRUE(client->pingingNATTargets);
    ASSERT_TRUE(Pump({server, client}, nullptr, [&] { return client->GetPeerType() == kClient; }));
    // The server got packet 1 and ignored it without a line; the client got
    // the pong 28 from the server's address and connected there.
    EXPECT_EQ(kept.Count("Unhandled message 1 "), 0u);
    EXPECT_EQ(kept.Count("Received pong from 127.0.0.1:" + std::to_string(port)), 1u);
    EXPECT_FALSE(client->pingingNATTargets);
    EXPECT_EQ(client->GetServerAddress(), Loopback(port));
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}}));
}

TEST_F(NATPunchthroughTest, NoPongWithinSixSecondsFailsWithMinusFive)
{
    // The ping goes to a socket that is bound but never read: no pong.
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(bound);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    NetworkManager* client = MakeManager();
    ASSERT_EQ(client->PingNATTargets({"127.0.0.1"}, ntohs(bound.sin_port), ""), 0);
    EXPECT_FALSE(Pump(
        {client}, nullptr, [&] { return !Messages().empty(); }, 300));
    EXPECT_TRUE(client->pingingNATTargets);
    // Six whole seconds on the kit clock, brought forward.
    client->pingingNATTargetsSince -= 6;
    client->Update();
    EXPECT_FALSE(client->pingingNATTargets);
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", -5}}));
    close(silent);
}

TEST_F(NATPunchthroughTest, ConnectingDirectlyDetachesThePunchthroughClient)
{
    StandInFacilitator f;
    NetworkManager* client = MakeManager();
    client->facilitatorAddress = f.Address();
    ASSERT_EQ(client->ConnectByGUID("99", ""), 0);
    EXPECT_TRUE(client->natPunchthroughAttached);
    client->Connect("127.0.0.1", 9, "");
    EXPECT_FALSE(client->natPunchthroughAttached);
    // A GUID that is no decimal 64-bit value, or 0, starts nothing.
    for (const char* bad : {"", "0", "12a", "18446744073709551616"})
        EXPECT_EQ(client->ConnectByGUID(bad, ""), -3) << bad;
}

// A NAT type tester: on 107 it sends the probe datagrams `probes` names (bit
// n - 1: probe n; 1 and 2 from a socket of another port, 3 from its own),
// then, a little later, the answer 110 with the address it saw, its port
// moved by `portShift`.
struct StandInNatTester
{
    netkit::PeerPtr peer{netkit::Peer::Create()};
    int side = -1;
    uint8_t probes = 0;
    uint16_t portShift = 0;
    uint64_t answerAt = 0;
    netkit::SystemAddress client;

    StandInNatTester()
    {
        EXPECT_EQ(peer->Startup(2, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted);
        side = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(side, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    }
    ~StandInNatTester() { close(side); }

    void SendSideProbe(uint8_t n)
    {
        const uint8_t datagram[5] = {0xFF, 0x4E, 0x4B, netkit::kOutOfBandTypeProbe, n};
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = client.address;
        to.sin_port = htons(client.port);
        sendto(side, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }

    void Serve()
    {
        for (netkit::Packet* p = peer->Receive(); p; p = peer->Receive())
        {
            if (p->length == 1 && p->data[0] == netkit::kIdNatTypeDetectionRequest)
            {
                client = p->systemAddress;
                for (uint8_t n = 1; n <= 2; ++n)
                    if (probes & (1u << (n - 1)))
                        SendSideProbe(n);
                const uint8_t three = 3;
                if (probes & 4)
                    peer->SendOutOfBand(client, netkit::kOutOfBandTypeProbe, &three, 1);
                answerAt = netkit::GetTimeMs() + 50;
            }
            peer->DeallocatePacket(p);
        }
        if (answerAt != 0 && netkit::GetTimeMs() >= answerAt)
        {
            answerAt = 0;
            netkit::SystemAddress seen = client;
            seen.port = static_cast<uint16_t>(seen.port + portShift);
            netkit::BitStream out;
            out.WriteUInt8(netkit::kIdNatTypeDetectionAnswer);
            out.WriteAddress(seen);
            peer->Send(out, netkit::kHighPriority, netkit::kReliable, 0, client, false);
        }
    }
};

TEST_F(NATPunchthroughTest, NatTypeDetectionFromTheProbesThatArrive)
{
    struct Case
    {
        uint8_t probes;
        uint16_t portShift;
        int32_t status;
    };
    // Probe 1 arrived: type 0 when the tester saw this peer's own address,
    // else 1; else probe 2: type 2; else probe 3: type 3; none: type 4.
    // Types 0, 1, 2, 3, 4 are statuses 2, 7, 8, 5, 6.
    const Case cases[] = {
        {7, 0, 2}, {7, 1, 7}, {6, 0, 8}, {4, 0, 5}, {0, 0, 6},
    };
    for (const Case& c : cases)
    {
        StandInNatTester tester;
        tester.probes = c.probes;
        tester.portShift = c.portShift;
        NetworkManager* m = MakeManager();
        ASSERT_TRUE(m->InitializeServer(2, 0, "127.0.0.1"));
        m->connectionTesterAddress = tester.peer->GetInternalID();
        m->StartConnectionTest(1);
        const uint64_t end = netkit::GetTimeMs() + 3000;
        while (m->GetConnectionTester()->testMode != 0 && netkit::GetTimeMs() < end)
        {
            m->Update();
            tester.Serve();
            netkit::SleepMs(1);
        }
        EXPECT_EQ(m->GetConnectionTesterStatus(), c.status) << static_cast<int>(c.probes) << " " << c.portShift;
    }
}
} // namespace
} // namespace networktest
