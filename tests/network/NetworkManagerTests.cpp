// The network manager: a client and a server on 127.0.0.1 through the kit,
// the refusals of the kit's handshake, and the dispatch of scripted packets
// (disconnection cases, the server's player list, malformed packets, the
// settings). Every wait is bounded and ends by itself.
#include <enet/enet.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/registration/FrameStepServices.h"
#include "engine/objects/GameManager.h"
#include "platform/netkit/KitFrames.h"
#include "tests/network/NetworkTestSupport.h"

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

// Runs the managers' frames until `done` or two seconds have passed.
template <class Done> bool Pump(std::initializer_list<NetworkManager*> managers, Done done)
{
    // The deadline is taken once on the kit's clock, so the two seconds cover the whole wait and
    // not one round.
    const uint64_t end = netkit::GetTimeMs() + 2000;
    while (netkit::GetTimeMs() < end)
    {
        for (NetworkManager* m : managers)
            m->Update();
        // The condition is tested after the managers have run, so even a condition that already
        // holds costs one Update of each manager. On a timeout the result is false, which the
        // callers turn into a failed ASSERT.
        if (done())
            return true;
        netkit::SleepMs(1);
    }
    return false;
}

// The smallest request a server accepts: id byte 131 and a big-endian int32 1, five bytes. The
// malformed-message test cuts this same sequence short, so its length sets how many cases run
// there.
Bytes RequestInit()
{
    return {131, 0, 0, 0, 1};
}

// kMsgClientInit from server player 0 to player 1, batch size 50, two batches 0 and 1.
Bytes ClientInitToPlayer1()
{
    // After the id byte come seven big-endian int32 values, 29 bytes in all: 1, server player 0
    // (bytes 5 to 8), the receiver's player index 1 (bytes 9 to 12), batch size 0x32 = 50, batch
    // count 2, then the batch numbers 0 and 1. Other tests change or cut this message by offset,
    // so a new field moves their offsets too.
    return {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x32, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};
}

class NetworkManagerTest : public NetworkFixture
{
};

// Both managers live in this process and report into the one Messages() list, so the order of its
// entries also shows which side acted first.
TEST_F(NetworkManagerTest, ClientConnectsToServerOnLoopback)
{
    NetworkManager* server = MakeManager();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(server->InitializeServer(4, 0, "127.0.0.1"));
    // The server was started with port 0, which leaves the choice of a free port to the system;
    // the client has to be given the port that was really bound.
    const uint16_t port = server->GetPeer().GetInternalID().port;
    EXPECT_EQ(server->GetPeerType(), kServer);
    EXPECT_EQ(server->GetPlayerID(), 0);
    EXPECT_EQ(server->GetMaxConnections(), 4);

    ASSERT_EQ(client->Connect("127.0.0.1", port, ""), 0);
    // Waiting for the client is enough for the server's checks below as well: the client becomes
    // kClient through the server's init message, and by then the server has its player record.
    ASSERT_TRUE(Pump({server, client}, [&] { return client->GetPeerType() == kClient; }));

    EXPECT_EQ(client->GetPlayerID(), 1);
    EXPECT_EQ(client->GetSendGroupMask(), 0xFFFFFFFFu);
    EXPECT_EQ(client->GetServerAddress(), Loopback(port));
    ASSERT_EQ(client->GetPlayers().size(), 1u);
    EXPECT_EQ(client->GetPlayers()[0].playerIndex, 0);
    EXPECT_EQ(client->GetPlayers()[0].address, Loopback(port));
    NetworkViewIDAllocator& ids = client->GetViewIDAllocator();
    EXPECT_EQ(ids.GetBatchSize(), 50);
    EXPECT_EQ(ids.GetServerPlayer(), 0);
    EXPECT_EQ(ids.GetOwnPlayer(), 1);
    // The default minimum of 100 view IDs in batches of 50 gives (100 - 1) / 50 + 1 = 2 batches.
    // Batch n starts at n * 50, so batch 1 is the range from 50 with 50 IDs.
    EXPECT_EQ(ids.GetOwnBatches(), (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(ids.GetAvailableRanges().size(), 2u);
    EXPECT_EQ(ids.GetAvailableRanges()[1].first, 50u);
    EXPECT_EQ(ids.GetAvailableRanges()[1].count, 50u);

    ASSERT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_EQ(server->GetPlayers()[0].playerIndex, 1);
    EXPECT_EQ(server->GetPlayers()[0].scopeIndex, 0);
    EXPECT_FALSE(server->GetPlayers()[0].relayed);
    EXPECT_EQ(server->GetPlayers()[0].guidText, client->GetPeer().GetMyGuid().ToString());
    // The list is indexed by batch number: batches 0 and 1 both belong to player 1.
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchOwners(), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}}));

    // The server shuts down: it raises 19 itself, the client learns it from the kit's notice.
    Messages().clear();
    // From here just the client gets frames. The server has to reach its disconnected state and
    // raise its message inside Disconnect, without another Update.
    server->Disconnect(200, true);
    ASSERT_TRUE(Pump({client}, [&] { return client->GetPeerType() == kDisconnected; }));
    // The two equal entries come from different managers: first the server's own, then the
    // client's once the notice has arrived.
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnDisconnectedFromServer", 19}, {"OnDisconnectedFromServer", 19}}));
    EXPECT_TRUE(client->GetPlayers().empty());
    EXPECT_EQ(server->GetPeerType(), kDisconnected);
    EXPECT_EQ(server->GetPlayerID(), -1);
}

TEST_F(NetworkManagerTest, ClientDisconnectLeavesTheServersList)
{
    NetworkManager* server = MakeManager();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(server->InitializeServer(4, 0, "127.0.0.1"));
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, ""), 0);
    ASSERT_TRUE(Pump({server, client}, [&] { return client->GetPeerType() == kClient; }));
    Messages().clear();
    client->Disconnect(200, true);
    // The client raised its message within Disconnect, so it stands before the server's, which
    // needs the notice to arrive and a server frame to handle it.
    ASSERT_TRUE(Pump({server}, [&] { return server->GetPlayers().empty(); }));
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnDisconnectedFromServer", 19}, {"OnPlayerDisconnected", 1}}));
    // The freed scope slot stays in the set as false and the set does not shrink, so the next
    // player can take the slot again.
    EXPECT_EQ(server->GetScopeIndexSet(), (std::vector<bool>{false}));
}

// The handshake's refusals, each from a real kit peer standing in for the server or the proxy.
struct Refusal
{
    // Becomes the last part of the test's name, so it has to be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    const char* serverPassword;
    bool ban;
    uint16_t limit;
    bool throughProxy;
    // The kit's message id for the refusal, which is also the number OnFailedToConnect has to
    // carry.
    int32_t id;
    const char* text;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to name the row in
// its output; without it the struct would be printed as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class RefusalTest : public NetworkFixture, public testing::WithParamInterface<Refusal>
{
};

// A bare kit peer refuses the connection, so the id really travels through the handshake. The test
// then checks that the manager turns it into one message, one log line and a disconnected state.
TEST_P(RefusalTest, RaisesFailedToConnectWithTheId)
{
    const Refusal& c = GetParam();
    netkit::PeerPtr standIn(netkit::Peer::Create());
    ASSERT_EQ(standIn->Startup(c.limit, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted);
    standIn->SetIncomingPassword(c.serverPassword, static_cast<int>(strlen(c.serverPassword)));
    if (c.ban)
        standIn->AddToBanList("127.0.0.1");
    netkit::PeerPtr occupant;
    if (c.limit == 1)
    {
        // The one free connection is taken first.
        occupant.reset(netkit::Peer::Create());
        ASSERT_EQ(occupant->Startup(1, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted);
        ASSERT_EQ(occupant->Connect("127.0.0.1", standIn->GetInternalID().port, "", 0),
                  netkit::ConnectResult::kAttemptStarted);
        // Pump drives managers, and the occupant is a bare peer, so this wait has its own loop
        // with the same two-second bound.
        const uint64_t end = netkit::GetTimeMs() + 2000;
        while (standIn->NumberOfConnections() == 0 && netkit::GetTimeMs() < end)
        {
            if (netkit::Packet* p = standIn->Receive())
                standIn->DeallocatePacket(p);
            netkit::SleepMs(1);
        }
        // If the place were still free, the client would be let in and the wait below would time
        // out with a misleading failure.
        ASSERT_EQ(standIn->NumberOfConnections(), 1u);
    }

    KeptLog kept;
    NetworkManager* client = MakeManager();
    const uint16_t port = standIn->GetInternalID().port;
    if (c.throughProxy)
    {
        client->useProxy = true;
        client->proxyAddress = Loopback(port);
        ASSERT_EQ(client->Connect("127.0.0.1", 25000, ""), 0);
    }
    else
        ASSERT_EQ(client->Connect("127.0.0.1", port, ""), 0);
    // The wait ends at the first message; comparing the whole list afterwards shows that the
    // refusal was raised once and nothing else came with it.
    ASSERT_TRUE(Pump({client}, [&] { return !Messages().empty(); }));
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", c.id}}));
    EXPECT_EQ(kept.Count(c.text), 1u);
    EXPECT_EQ(client->GetPeerType(), kDisconnected);
}

// Id 23 appears twice on purpose: the raised number is the same for server and proxy, and the log
// text alone tells which of them refused the password.
const Refusal kRefusals[] = {
    {"NoFreeConnections", "", false, 1, false, 18,
     "The system we attempted to connect to is not accepting new connections."},
    {"Banned", "", true, 4, false, 22, "We are banned from the system we attempted to connect to."},
    {"InvalidPasswordOfServer", "secret", false, 4, false, 23,
     "The remote system is using a password and has refused our connection because we did not set the correct "
     "password."},
    {"InvalidPasswordOfProxy", "secret", false, 4, true, 23,
     "The proxy server is using a password and has refused our connection because we did not set it correctly."},
};
// Without the name function the tests would be numbered 0 to 3; with it a failure shows the
// refused case directly.
INSTANTIATE_TEST_SUITE_P(NetworkKit, RefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A plain ENet host on 127.0.0.1 that plays a server's side of the kit's
// handshake by hand: it either drops every transport connection at once, or
// answers the hello with the already-connected refusal (C2 10).
class HandshakeStandIn
{
public:
    // A started host is not guaranteed: enet_host_create returns null on failure, so callers check
    // Started() before they use the port or serve.
    explicit HandshakeStandIn(bool refuseAsConnected) : m_Refuse(refuseAsConnected)
    {
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        // With port 0 the system picks a free one, and ENet stores the bound address in the host,
        // where Port() reads it.
        address.port = 0;
        // Room for two peers, with channel 0 for the handshake frames and the kit's ordering
        // channels after it. The two zeros leave the bandwidth unlimited in both directions.
        m_Host = enet_host_create(&address, 2, 1 + netkit::kOrderingChannels, 0, 0);
    }
    // ENet ignores a null host here, so an object whose start failed can be destroyed as well.
    ~HandshakeStandIn() { enet_host_destroy(m_Host); }
    bool Started() const { return m_Host != nullptr; }
    // Needs a started host, since it reads through m_Host without a check.
    uint16_t Port() const { return m_Host->address.port; }
    // Handles what has arrived and returns without blocking, because the service call gets a
    // timeout of 0. The caller has to repeat it between the client's frames, or the handshake
    // stands still.
    void Serve()
    {
        ENetEvent event;
        while (enet_host_service(m_Host, &event, 0) > 0)
        {
            // The immediate form tells the other side at once and gives no disconnect event here,
            // so there is nothing more to track for this peer. The client sees its attempt end
            // before any kit frame was answered, which is the failure with id 15.
            if (event.type == ENET_EVENT_TYPE_CONNECT && !m_Refuse)
                enet_peer_disconnect_now(event.peer, 0);
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                netkit::Frame frame;
                // Just a hello frame on channel 0 that decodes is answered. Other traffic is
                // dropped, so a refusal cannot be sent in reply to something else.
                if (event.channelID == 0 && netkit::DecodeFrame(event.packet->data, event.packet->dataLength, frame) &&
                    frame.tag == netkit::kFrameHello)
                {
                    const std::vector<uint8_t> refusal = netkit::EncodeRefusal(netkit::kIdAlreadyConnected);
                    // enet_packet_create copies the bytes because no flag says otherwise, so the
                    // local vector may go away at the end of this block. A packet that was sent
                    // successfully belongs to ENet and is not destroyed here.
                    enet_peer_send(event.peer, 0,
                                   enet_packet_create(refusal.data(), refusal.size(), ENET_PACKET_FLAG_RELIABLE));
                }
                // A received packet belongs to the receiver, so it is destroyed whether or not it
                // was a hello.
                enet_packet_destroy(event.packet);
            }
        }
        // Sends the queued refusal now; otherwise it would wait for the next service call.
        enet_host_flush(m_Host);
    }

private:
    // True answers the hello with the refusal; false drops the connection as soon as the transport
    // reports it.
    bool m_Refuse;
    ENetHost* m_Host = nullptr;
};

TEST_F(NetworkManagerTest, AFailedAttemptAndAnAlreadyConnectedAnswerOverLoopback)
{
    struct Case
    {
        bool refuseAsConnected;
        int32_t id;
        const char* text;
    };
    // The first text stops before the port, since the system picks that anew for each run; Count
    // looks for the text within the logged lines.
    const Case cases[] = {
        {false, 15, "The connection request to 127.0.0.1:"},
        {true, 16, "because this system is already connected."},
    };
    for (const Case& c : cases)
    {
        // The list is shared by the managers of a test, so without this the second case would find
        // the first one's message and its loop would end at once.
        Messages().clear();
        HandshakeStandIn standIn(c.refuseAsConnected);
        ASSERT_TRUE(standIn.Started());
        NetworkManager* client = MakeManager();
        KeptLog kept;
        ASSERT_EQ(client->Connect("127.0.0.1", standIn.Port(), ""), 0);
        const uint64_t end = netkit::GetTimeMs() + 2000;
        while (Messages().empty() && netkit::GetTimeMs() < end)
        {
            standIn.Serve();
            client->Update();
            netkit::SleepMs(1);
        }
        EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", c.id}})) << c.id;
        EXPECT_EQ(kept.Count(c.text), 1u) << c.id;
        EXPECT_EQ(client->GetPeerType(), kDisconnected);
    }
}

TEST_F(NetworkManagerTest, ServerPasswordLetsTheRightClientIn)
{
    NetworkManager* server = MakeManager();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(server->InitializeServer(4, 0, "127.0.0.1"));
    // The password is set on the running server's peer before the client connects. The 2 is the
    // length of the text without its terminator.
    server->GetPeer().SetIncomingPassword("pw", 2);
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, "pw"), 0);
    ASSERT_TRUE(Pump({server, client}, [&] { return client->GetPeerType() == kClient; }));
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}}));
}

// The kit's failure ids that need no stand-in, through the scripted peer.
struct ScriptedFailure
{
    uint8_t id;
    const char* text;
    int32_t raised; // -100: nothing raised
};

void PrintTo(const ScriptedFailure& c, std::ostream* os)
{
    *os << "id " << static_cast<int>(c.id);
}

class ScriptedFailureTest : public NetworkFixture, public testing::WithParamInterface<ScriptedFailure>
{
};

TEST_P(ScriptedFailureTest, LogsAndRaises)
{
    const ScriptedFailure& c = GetParam();
    ScriptedPeer* peer = nullptr;
    // The call fills `peer` through its reference. Packets given to Deliver come out in the
    // manager's next Update, so these tests need no socket traffic and no waiting.
    NetworkManager* m = MakeScriptedManager(peer);
    KeptLog kept;
    peer->Deliver({c.id}, Loopback(25000));
    m->Update();
    EXPECT_EQ(kept.Count(c.text), 1u) << static_cast<int>(c.id);
    if (c.raised == -100)
        EXPECT_TRUE(Messages().empty());
    else
        EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", c.raised}}));
    // The packet has to go back to the peer on every path, also for ids that are merely logged or
    // not known at all.
    EXPECT_EQ(peer->returned, 1u);
}

// Rows with -100 are logged and raise nothing. Id 27 is normally the prefix of a timed packet;
// alone, as one byte, it is too short for that and ends up as an unhandled message.
const ScriptedFailure kScriptedFailures[] = {
    {15, "The connection request to 127.0.0.1:25000 failed. Are you sure the server can be connected to?", 15},
    {16, "Failed to connect to 127.0.0.1:25000 because this system is already connected.", 16},
    {21, "We preset an RSA public key which does not match what the system we connected to is using.", 21},
    {26, "A packet has been tampered with in transit.", -100},
    {17, "New incoming connection but not a server.", -100},
    {27, "Unhandled message 27 from 127.0.0.1:25000", -100},
    {200, "Unhandled message 200 from 127.0.0.1:25000", -100},
};
INSTANTIATE_TEST_SUITE_P(NetworkIds, ScriptedFailureTest, testing::ValuesIn(kScriptedFailures),
                         [](const testing::TestParamInfo<ScriptedFailure>& i)
                         { return "Id" + std::to_string(static_cast<int>(i.param.id)); });

// The row for id 17 above checks the log line; this checks the other half, that a manager which is
// no server also closes the connection again, at the address the packet came from.
TEST_F(NetworkManagerTest, NewIncomingConnectionOnAClientIsClosed)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    peer->Deliver({17}, Loopback(4000));
    m->Update();
    ASSERT_EQ(peer->closed.size(), 1u);
    EXPECT_EQ(peer->closed[0], Loopback(4000));
}

TEST_F(NetworkManagerTest, TheFrameStepRunsTheInstalledManager)
{
    ASSERT_NE(GetFrameStepServices().updateNetworkManager, nullptr);
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    // The slot for the manager is global to the process, so what was installed is kept and put
    // back before the test ends; later tests would otherwise find this test's manager there.
    Object* before = GetGameManagerByIndex(kManagerNetworkManager);
    SetGameManager(kManagerNetworkManager, m);
    peer->Deliver({17}, Loopback(4000));
    // The service gets no argument and has to find the manager through the slot, which is the link
    // this test checks.
    GetFrameStepServices().updateNetworkManager();
    EXPECT_EQ(peer->closed.size(), 1u); // the packet was taken and handled
    SetGameManager(kManagerNetworkManager, nullptr);
    peer->Deliver({17}, Loopback(4001));
    GetFrameStepServices().updateNetworkManager();
    EXPECT_EQ(peer->closed.size(), 1u); // no manager installed: nothing ran
    SetGameManager(kManagerNetworkManager, before);
    m->Update(); // the packet was still waiting for the manager's frame
    EXPECT_EQ(peer->closed.size(), 2u);
}

// The number of batches is the minimum of view IDs divided by the batch size and rounded up,
// written as (minimum - 1) / size + 1 in whole numbers. A batch size of 0 cannot be divided by and
// gives one batch.
TEST_F(NetworkManagerTest, ClientInitBytesForEachBatchRule)
{
    struct Case
    {
        int32_t batchSize;
        int32_t minimum;
        Bytes expected;
    };
    // The first row is the usual case: (100 - 1) / 50 + 1 = 2 batches, which are the numbers 0 and
    // 1 in the shared message.
    const Case cases[] = {
        {50, 100, ClientInitToPlayer1()},
        // Batch size 0: exactly one batch.
        {0, 100, {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        // (101 - 1) / 50 + 1 = 3 batches.
        {50, 101, {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x32,
                   0,    0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2}},
        // (50 - 1) / 50 + 1 = 1 batch.
        {50, 50, {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x32, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ScriptedPeer* peer = nullptr;
        NetworkManager* m = MakeScriptedManager(peer);
        m->minimumAllocatableViewIDs = c.minimum;
        ASSERT_TRUE(m->InitializeServer(4, 0));
        // The case's batch size goes directly into the allocator, after the server has started and
        // before the request that takes batches from it.
        m->GetViewIDAllocator().Clear(c.batchSize, c.minimum, 0, 0);
        peer->Deliver(RequestInit(), Loopback(4000));
        m->Update();
        ASSERT_EQ(peer->sent.size(), 1u);
        EXPECT_EQ(peer->sent[0].bytes, c.expected) << c.batchSize << " " << c.minimum;
        EXPECT_EQ(peer->sent[0].target, Loopback(4000));
    }
}

TEST_F(NetworkManagerTest, ClientSendsRequestInitOnAcceptDirectAndProxiedInitThroughTheProxy)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_EQ(m->Connect("127.0.0.1", 25000, ""), 0);
    // Id 14 is the kit's notice that the connection was accepted. The manager answers it with its
    // first message, and which one that is depends on whether it came directly or through the
    // proxy.
    peer->Deliver({14}, Loopback(25000));
    m->Update();
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].bytes, RequestInit());
    EXPECT_EQ(m->GetServerAddress(), Loopback(25000));

    // Through the proxy: 132, version, the server 127.0.0.1:25000 (80 FF FF FE 61 A8), a set
    // password bit, its 64-bit length 2 and "pw", the NAT bit 0, then int32 1 -- bits shifted by the two flags.
    ScriptedPeer* proxied = nullptr;
    NetworkManager* p = MakeScriptedManager(proxied);
    p->useProxy = true;
    p->proxyAddress = Loopback(10746);
    ASSERT_EQ(p->Connect("127.0.0.1", 25000, "pw"), 0);
    ASSERT_EQ(proxied->connects.size(), 1u);
    // The connection itself goes to the proxy, port 10746; the server's address travels inside the
    // message that follows the accept.
    EXPECT_EQ(proxied->connects[0].host, "127.0.0.1");
    EXPECT_EQ(proxied->connects[0].port, 10746);
    proxied->Deliver({14}, Loopback(10746));
    p->Update();
    ASSERT_EQ(proxied->sent.size(), 1u);
    EXPECT_EQ(proxied->sent[0].target, Loopback(10746));
    netkit::BitStream in(proxied->sent[0].bytes.data(), proxied->sent[0].bytes.size());
    uint8_t id = 0;
    int32_t version = 0, last = 0;
    netkit::SystemAddress server;
    // `nat` starts as true and is expected to be false, so the check cannot pass on a value that
    // was never read.
    bool hasPassword = false, nat = true;
    uint64_t length = 0;
    // One byte more than the password, which travels without a terminator; the last zero ends the
    // text for the comparison below.
    char text[3] = {0, 0, 0};
    // The reads have to follow the order of the writes. After the first single flag bit the fields
    // no longer start on byte boundaries, so the message can be taken apart by the bit stream but
    // not compared byte for byte from there on.
    ASSERT_TRUE(in.ReadUInt8(id) && in.ReadInt32(version) && in.ReadAddress(server) && in.ReadBit(hasPassword) &&
                in.ReadUInt64(length) && in.ReadBytes(reinterpret_cast<uint8_t*>(text), 2) && in.ReadBit(nat) &&
                in.ReadInt32(last));
    EXPECT_EQ(id, 132);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(server, Loopback(25000));
    EXPECT_TRUE(hasPassword);
    EXPECT_EQ(length, 2u);
    EXPECT_STREQ(text, "pw");
    EXPECT_FALSE(nat);
    EXPECT_EQ(last, 1);
    // 8 + 32 + 48 + 1 + 64 + 16 + 1 + 32 bits = 202 bits, 26 bytes (6 padding bits); the
    // address bytes start at byte 5.
    EXPECT_EQ(in.GetNumberOfUnreadBits(), 6u);
    ASSERT_EQ(proxied->sent[0].bytes.size(), 26u);
    // Byte 5 follows the id byte and the four version bytes. The address is written with its bits
    // inverted, 7F 00 00 01 becoming 80 FF FF FE, while the port 25000 = 0x61A8 is written
    // plainly.
    EXPECT_EQ(Bytes(proxied->sent[0].bytes.begin() + 5, proxied->sent[0].bytes.begin() + 11),
              (Bytes{0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8}));

    // The server's init reaches the client through the proxy: the server address becomes the proxy.
    proxied->Deliver(ClientInitToPlayer1(), Loopback(10746));
    p->Update();
    EXPECT_EQ(p->GetPeerType(), kClient);
    // Until now this was the address given to Connect. It is replaced by the sender of the init
    // message, so later traffic for the server goes to the proxy.
    EXPECT_EQ(p->GetServerAddress(), Loopback(10746));
}

TEST_F(NetworkManagerTest, ServerAcceptedByTheProxySendsProxyServerInit)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(4, 0));
    m->proxyAddress = Loopback(10746);
    KeptLog kept;
    peer->Deliver({14}, Loopback(10746));
    m->Update();
    // The address alone does not turn the proxy on: with useProxy still false the accept is logged
    // and nothing is sent.
    EXPECT_EQ(kept.Count("Connected to proxy server but proxy support not enabled."), 1u);
    EXPECT_TRUE(peer->sent.empty());
    m->useProxy = true;
    peer->Deliver({14}, Loopback(10746));
    m->Update();
    ASSERT_EQ(peer->sent.size(), 1u);
    // A server introduces itself to the proxy with id 136, where a client uses 132, and the int32
    // 1 follows directly.
    EXPECT_EQ(peer->sent[0].bytes, (Bytes{136, 0, 0, 0, 1}));
}

// Two numbers are given to a player: playerIndex counts up and is not reused while the server
// runs, scopeIndex takes the lowest free slot and is reused.
TEST_F(NetworkManagerTest, ServerHandsOutIndicesAndReusesTheLowestScope)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    for (uint16_t port : {4001, 4002, 4003})
        peer->Deliver(RequestInit(), Loopback(port));
    m->Update();
    ASSERT_EQ(m->GetPlayers().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // Index 0 is the server itself, so clients start at 1, while the scope slots start at 0.
        EXPECT_EQ(m->GetPlayers()[i].playerIndex, i + 1);
        EXPECT_EQ(m->GetPlayers()[i].scopeIndex, i);
    }
    EXPECT_EQ(m->GetPlayers()[0].guidText, "7");
    peer->Deliver({19}, Loopback(4002));
    peer->Deliver(RequestInit(), Loopback(4004));
    // Both packets are handled in this one frame, in order. Player 2 leaves and frees scope slot
    // 1, then the new client becomes player 4 and takes slot 1.
    m->Update();
    ASSERT_EQ(m->GetPlayers().size(), 3u);
    EXPECT_EQ(m->GetPlayers()[1].address, Loopback(4003)); // later records keep their order
    EXPECT_EQ(m->GetPlayers()[2].playerIndex, 4);
    EXPECT_EQ(m->GetPlayers()[2].scopeIndex, 1);
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerConnected", 1},
                                                 {"OnPlayerConnected", 2},
                                                 {"OnPlayerConnected", 3},
                                                 {"OnPlayerDisconnected", 2},
                                                 {"OnPlayerConnected", 4}}));

    // After a disconnect the numbering starts again.
    m->Disconnect(0, true);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    peer->Deliver(RequestInit(), Loopback(4005));
    m->Update();
    ASSERT_EQ(m->GetPlayers().size(), 1u);
    EXPECT_EQ(m->GetPlayers()[0].playerIndex, 1);
    EXPECT_EQ(m->GetPlayers()[0].scopeIndex, 0);
}

TEST_F(NetworkManagerTest, UnknownClientsDisconnectIsLoggedAndRaisesNothing)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    peer->Deliver(RequestInit(), Loopback(4001));
    peer->Deliver({19}, Loopback(4001));
    // The first notice removes the record, so the one delivered further down comes from an address
    // the list no longer knows.
    m->Update();
    Messages().clear();
    KeptLog kept;
    peer->Deliver({20}, Loopback(4001));
    m->Update();
    EXPECT_EQ(kept.Count("A client which was not in the connected player list disconnected. ???"), 1u);
    EXPECT_TRUE(Messages().empty());
}

// The sender's address decides what a lost connection means. The special systems are compared
// before the general case, otherwise the loss of a facilitator or proxy would count as a client
// leaving.
TEST_F(NetworkManagerTest, DisconnectionCasesInOrder)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    m->previousMasterServerAddress = Loopback(23466);
    m->previousFacilitatorAddress = Loopback(50006);
    m->connectionTesterAddress = Loopback(10737);
    m->facilitatorAddress = Loopback(50005);
    m->proxyAddress = Loopback(10746);
    // At level 2 errors, infos and logs are all written, so an empty log below really means that
    // the packets were ignored.
    m->m_DebugLevel = 2;
    KeptLog kept;

    // 1, 2: the previous master server and facilitator, and the tester, are ignored.
    for (uint16_t port : {23466, 50006, 10737})
        peer->Deliver({19}, Loopback(port));
    m->Update();
    EXPECT_EQ(kept.Size(), 0u);
    // 3: the facilitator is reconnected to.
    peer->Deliver({20}, Loopback(50005));
    m->Update();
    ASSERT_EQ(peer->connects.size(), 1u);
    EXPECT_EQ(peer->connects[0].host, "127.0.0.1");
    EXPECT_EQ(peer->connects[0].port, 50005);
    EXPECT_EQ(kept.Count("Connection lost to NAT facilitator, reconnecting.\n"), 1u);
    // The scripted peer now refuses the attempt, which leads the same packet into the failure
    // line.
    peer->refuseConnect = true;
    peer->Deliver({20}, Loopback(50005));
    m->Update();
    EXPECT_EQ(kept.Count("Failed to reconnect to NAT facilitator at 127.0.0.1:50005\n"), 1u);
    // 4: the proxy, on a server: only logged.
    peer->Deliver({19}, Loopback(10746));
    m->Update();
    EXPECT_EQ(kept.Count("Lost connection to proxy server at 127.0.0.1:10746"), 1u);
    EXPECT_TRUE(Messages().empty());
    // 5: anyone else on a server is a client leaving.
    peer->Deliver({19}, Loopback(4001));
    m->Update();
    // No client from port 4001 ever asked for initialisation, so there is no record and the player
    // ID in the line is the lookup's -1.
    EXPECT_EQ(kept.Count("A client has disconnected from this server. Player ID -1, IP 127.0.0.1:4001"), 1u);

    // On a client: the previous master server is not ignored, and the proxy raises 19 or 20.
    ScriptedPeer* cpeer = nullptr;
    NetworkManager* c = MakeScriptedManager(cpeer);
    c->proxyAddress = Loopback(10746);
    // The init message alone makes this manager a client; its sender, port 25000, becomes the
    // server address that the last case compares with.
    cpeer->Deliver(ClientInitToPlayer1(), Loopback(25000));
    c->Update();
    ASSERT_EQ(c->GetPeerType(), kClient);
    Messages().clear();
    cpeer->Deliver({20}, Loopback(10746));
    c->Update();
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnDisconnectedFromServer", 20}}));
    // Losing the proxy raises the message but leaves the client's state alone; the loss of the
    // server below is what resets it.
    EXPECT_EQ(c->GetPeerType(), kClient);
    // 6: the server is lost.
    KeptLog clientLog;
    cpeer->Deliver({20}, Loopback(25000));
    c->Update();
    EXPECT_EQ(clientLog.Count("The server has disconnected from the client. Most likely the server has shut down."),
              1u);
    // The list was not cleared in between: the first entry is from the proxy, the second from the
    // server.
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnDisconnectedFromServer", 20}, {"OnDisconnectedFromServer", 20}}));
    EXPECT_EQ(c->GetPeerType(), kDisconnected);
    EXPECT_TRUE(c->GetPlayers().empty());
}

TEST_F(NetworkManagerTest, StoppingTheQueueDuringAPacketEndsTheFrame)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    peer->Deliver(RequestInit(), Loopback(4001));
    peer->Deliver(RequestInit(), Loopback(4002));
    // The flag is cleared before the frame starts, so Update takes nothing and both packets stay
    // with the peer. Once it is set again, the next frame handles them both and gives them back.
    m->messageQueueRunning = false;
    m->Update();
    EXPECT_EQ(peer->given, 0u);
    m->messageQueueRunning = true;
    m->Update();
    EXPECT_EQ(peer->given, 2u);
    EXPECT_EQ(peer->returned, 2u);
}

TEST_F(NetworkManagerTest, TimestampedPacketsAreDispatchedByTheirTenthByte)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    KeptLog kept;
    // 27, eight time bytes, then the id 21.
    peer->Deliver({27, 0, 0, 0, 0, 0, 0, 0, 5, 21}, Loopback(4001));
    // Nine bytes: too short for the time, dispatched as 27.
    peer->Deliver({27, 0, 0, 0, 0, 0, 0, 0, 21}, Loopback(4001));
    // In the ten-byte packet byte 9 holds the real id, 21. In the nine-byte one the 21 is byte 8,
    // still within the time, so it must not be taken as an id; hence a single raised message.
    m->Update();
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", 21}}));
    EXPECT_EQ(kept.Count("Unhandled message 27 from 127.0.0.1:4001"), 1u);
}

TEST_F(NetworkManagerTest, MalformedInitMessagesAreRefusedAtEachField)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = MakeScriptedManager(peer);
    ASSERT_TRUE(server->InitializeServer(8, 0));
    KeptLog kept;
    const Bytes request = RequestInit();
    // Lengths 1 to 4 cut the request within its int32, which gives the four log lines below.
    // Length 0 is left out, as such a packet has no id to dispatch by.
    for (size_t n = 1; n < request.size(); ++n)
        peer->Deliver(Bytes(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(n)), Loopback(4001));
    server->Update();
    EXPECT_TRUE(server->GetPlayers().empty());
    // The refused requests have not used up a player number, so the first valid client would still
    // become player 1.
    EXPECT_EQ(server->GetHighestPlayerID(), 0);
    EXPECT_TRUE(peer->sent.empty());
    EXPECT_EQ(kept.Count("Malformed initialization request from 127.0.0.1:4001"), 4u);

    ScriptedPeer* cpeer = nullptr;
    NetworkManager* client = MakeScriptedManager(cpeer);
    const Bytes init = ClientInitToPlayer1();
    for (size_t n = 1; n < init.size(); ++n)
        cpeer->Deliver(Bytes(init.begin(), init.begin() + static_cast<std::ptrdiff_t>(n)), Loopback(25000));
    // A batch count far beyond the packet: refused before anything is sized by it.
    cpeer->Deliver({0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                   Loopback(25000));
    client->Update();
    EXPECT_EQ(client->GetPeerType(), kDisconnected);
    EXPECT_TRUE(client->GetPlayers().empty());
    // Cutting the 29-byte message at lengths 1 to 28 gives 28 refusals, and the message with the
    // huge batch count is the 29th, which equals init.size().
    EXPECT_EQ(kept.Count("Malformed client initialization from 127.0.0.1:25000"), init.size());
    EXPECT_TRUE(Messages().empty());

    // A request to a system that is no server hands out nothing.
    cpeer->Deliver(RequestInit(), Loopback(4001));
    client->Update();
    EXPECT_EQ(kept.Count("Initialization request from 127.0.0.1:4001 but not a server."), 1u);
    EXPECT_TRUE(cpeer->sent.empty());
}

TEST_F(NetworkManagerTest, RepeatedInitMessagesAreRefused)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = MakeScriptedManager(peer);
    ASSERT_TRUE(server->InitializeServer(8, 0));
    KeptLog kept;
    peer->Deliver(RequestInit(), Loopback(4001));
    peer->Deliver(RequestInit(), Loopback(4001));
    server->Update();
    // The second request comes from an address that already has a record. It adds no player, uses
    // no number and gets no second init message.
    ASSERT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_EQ(server->GetHighestPlayerID(), 1);
    EXPECT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(kept.Count("Initialization request from 127.0.0.1:4001 which is already connected."), 1u);

    ScriptedPeer* cpeer = nullptr;
    NetworkManager* client = MakeScriptedManager(cpeer);
    cpeer->Deliver(ClientInitToPlayer1(), Loopback(25000));
    Bytes again = ClientInitToPlayer1();
    // Byte 12 is the low byte of the player index, so this copy would turn the client into player
    // 5 if it were accepted.
    again[12] = 5; // another player index
    cpeer->Deliver(again, Loopback(25000));
    client->Update();
    EXPECT_EQ(client->GetPlayerID(), 1);
    EXPECT_EQ(client->GetPlayers().size(), 1u);
    EXPECT_EQ(client->GetViewIDAllocator().GetOwnBatches().size(), 2u);
    EXPECT_EQ(kept.Count("Client initialization from 127.0.0.1:25000 but already initialized."), 1u);

    // A server never takes a client init: its players stay, and it stays a server.
    peer->Deliver(ClientInitToPlayer1(), Loopback(4001));
    server->Update();
    EXPECT_EQ(server->GetPeerType(), kServer);
    EXPECT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_EQ(kept.Count("Client initialization from 127.0.0.1:4001 but this is a server."), 1u);
    // The list covers both managers: one connect on the server and one on the client. The three
    // refused messages have raised nothing.
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}}));
}

TEST_F(NetworkManagerTest, ConnectResults)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    peer->refuseConnect = true;
    KeptLog kept;
    // The result tells which connection could not be started: -3 for a direct one, -2 for anything
    // that goes wrong on the way to the proxy.
    EXPECT_EQ(m->Connect("127.0.0.1", 25000, ""), -3);
    EXPECT_EQ(kept.Count("Failed to connect. This is caused by an incorrect parameters"), 1u);
    m->useProxy = true;
    m->proxyAddress = Loopback(10746);
    EXPECT_EQ(m->Connect("127.0.0.1", 25000, ""), -2);
    EXPECT_EQ(kept.Count("Failed to connect to proxy server at 127.0.0.1:10746\n"), 1u);
    // No proxy address and no host name to resolve.
    m->proxyAddress.address = 0;
    EXPECT_EQ(m->Connect("127.0.0.1", 25000, ""), -2);
    EXPECT_EQ(kept.Count("Cannot resolve proxy address"), 1u);
    // The host name setting resolves it, keeping the proxy port.
    peer->refuseConnect = false;
    m->proxyHostName = "127.0.0.1";
    EXPECT_EQ(m->Connect("127.0.0.1", 25000, "secret"), 0);
    EXPECT_EQ(m->proxyAddress, Loopback(10746));
    // The server address stays the one that was asked for, although the connection was started to
    // the proxy.
    EXPECT_EQ(m->GetServerAddress(), Loopback(25000));
    EXPECT_EQ(m->GetServerPassword(), "secret");
}

TEST_F(NetworkManagerTest, DebugLevelGatesTheLogs)
{
    struct Case
    {
        int32_t level;
        size_t errors, infos, logs;
    };
    // Each kind of line needs its own lowest level: errors 0, infos 1, logs 2. At -1 even errors
    // are silent.
    for (const Case& c : {Case{-1, 0, 0, 0}, Case{0, 1, 0, 0}, Case{1, 1, 1, 0}, Case{2, 1, 1, 1}})
    {
        ScriptedPeer* peer = nullptr;
        NetworkManager* m = MakeScriptedManager(peer);
        m->m_DebugLevel = c.level;
        KeptLog kept;
        m->NetworkError("error line");
        m->NetworkInfo("info line");
        m->NetworkLog("log line");
        EXPECT_EQ(kept.Count("error line"), c.errors) << c.level;
        EXPECT_EQ(kept.Count("info line"), c.infos) << c.level;
        EXPECT_EQ(kept.Count("log line"), c.logs) << c.level;
    }
}

TEST_F(NetworkManagerTest, LookupsOfUnknownPlayers)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    peer->Deliver(RequestInit(), Loopback(4001));
    m->Update();
    m->m_DebugLevel = 1;
    KeptLog kept;
    EXPECT_EQ(m->FindPlayerIndex(Loopback(4001)), 1);
    EXPECT_EQ(m->FindPlayerIndex(Loopback(4002)), -1);
    EXPECT_EQ(m->FindPlayer(Loopback(4002)), nullptr);
    // Group 31 is the highest bit of the 32-bit mask, so a new player has sending enabled up to
    // the last group. An unknown address gets false even for group 0.
    EXPECT_TRUE(m->IsGroupSendEnabled(Loopback(4001), 31));
    EXPECT_FALSE(m->IsGroupSendEnabled(Loopback(4002), 0));
    // Three of the calls above ask for the unknown port 4002, yet the line appears once, so a
    // plain failed lookup is not logged each time.
    EXPECT_EQ(kept.Count("NetworkPlayer instance not found for address 127.0.0.1:4002, probably not connected"), 1u);
}

TEST_F(NetworkManagerTest, SettingsDefaultsAndQuit)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    EXPECT_EQ(m->m_Sendrate, 15.0f);
    EXPECT_EQ(m->m_DebugLevel, 0);
    EXPECT_EQ(m->minimumAllocatableViewIDs, 100);
    // The default addresses carry a port but no host: an address of 0 means not configured.
    EXPECT_EQ(m->facilitatorAddress.address, 0u);
    EXPECT_EQ(m->facilitatorAddress.port, 50005);
    EXPECT_EQ(m->connectionTesterAddress.port, 10737);
    EXPECT_EQ(m->proxyAddress.port, 10746);
    EXPECT_EQ(m->GetConnectionTesterStatus(), -1);
    EXPECT_EQ(m->GetMaxConnections(), 0);
    EXPECT_EQ(m->GetPeerType(), kDisconnected);
    EXPECT_EQ(m->GetPlayerID(), -1);
    EXPECT_EQ(m->GetLastStateSendTime(), -1.0f);
    EXPECT_FALSE(m->GetServerAddress().IsAssigned());

    // Reset clears the stored settings; AwakeAfterLoad rebuilds the reverse table, first prefab kept.
    m->m_Sendrate = 30.0f;
    // Both settings are moved off their defaults first, so that the checks after Reset prove
    // something.
    m->m_DebugLevel = 2;
    m->Reset();
    EXPECT_EQ(m->m_Sendrate, 15.0f);
    EXPECT_EQ(m->m_DebugLevel, 0);
    NetworkAssetGUID a, b;
    a.data[0] = 0xFFFFFFFFu; // unsigned: sorts after b
    b.data[0] = 1;
    m->m_AssetToPrefab[a] = 100;
    m->m_AssetToPrefab[b] = 100;
    // The map compares the words as unsigned numbers. As a signed value 0xFFFFFFFF would be -1 and
    // `a` would come first, which would also change the entry kept in the reverse table.
    EXPECT_EQ(m->m_AssetToPrefab.begin()->first, b);
    m->AwakeAfterLoad(kAwakeDefault);
    // Both GUIDs name prefab 100. The reverse table is filled in the map's order and does not
    // overwrite, so one entry remains and it is `b`.
    ASSERT_EQ(m->GetPrefabToAsset().size(), 1u);
    EXPECT_EQ(m->GetPrefabToAsset().at(100), b);

    // Without a quit request the quit does nothing; with one it disconnects and restores.
    ASSERT_TRUE(m->InitializeServer(8, 0));
    m->useProxy = true;
    m->proxyAddress = Loopback(10746);
    m->OnApplicationQuit();
    EXPECT_EQ(m->GetPeerType(), kServer);
    // The hook stands in for the application's quit request; the same call that did nothing before
    // now goes through.
    m->quitRequested = [] { return true; };
    m->OnApplicationQuit();
    EXPECT_EQ(m->GetPeerType(), kDisconnected);
    EXPECT_FALSE(m->useProxy);
    // Quitting clears the proxy's host and keeps its port, which brings back the default state
    // checked at the top of this test.
    EXPECT_EQ(m->proxyAddress.address, 0u);
    EXPECT_EQ(m->proxyAddress.port, 10746);
    EXPECT_EQ(m->GetMaxConnections(), 0);
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnDisconnectedFromServer", 19}}));
}

TEST_F(NetworkManagerTest, StateSendPassNeedsAPlayer)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    // A fixed clock makes the recorded send time an exact number to compare with.
    m->realTime = [] { return 10.0; };
    m->Update();
    EXPECT_EQ(m->GetLastStateSendTime(), -1.0f);
    peer->Deliver(RequestInit(), Loopback(4001));
    m->Update();
    // The request is handled earlier in the same frame than the state pass, so the new player
    // counts at once and the time moves from -1 to 10.
    EXPECT_EQ(m->GetLastStateSendTime(), 10.0f);
}
} // namespace
} // namespace networktest
