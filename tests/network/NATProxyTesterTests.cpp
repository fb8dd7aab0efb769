// NAT punch-through results, the relay proxy's messages and the connection
// tester against a stand-in tester of the test's own on 127.0.0.1.
#include <string>
#include <vector>

#include "engine/network/ConnectionTester.h"
#include "tests/network/NetworkTestSupport.h"

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

// The id 131 followed by four bytes. The relay test cuts the same message to one byte after the id
// and expects it to be reported as malformed.
const Bytes kRequestInit = {131, 0, 0, 0, 1};

// 127.0.0.1:4005 in the system address form: 80 FF FF FE 0F A5.
Bytes Relayed(const Bytes& enclosed)
{
    // Puts the relay's wrapping in front of a message: id 135, then the client's address, whose
    // port 0F A5 is 15 x 256 + 165 = 4005. The enclosed bytes start with their own id and must be
    // a complete message, unless a test wants them malformed.
    Bytes b = {135, 0x80, 0xFF, 0xFF, 0xFE, 0x0F, 0xA5};
    b.insert(b.end(), enclosed.begin(), enclosed.end());
    return b;
}

class NATProxyTest : public NetworkFixture
{
};

TEST_F(NATProxyTest, NATPunchthroughResults)
{
    struct Case
    {
        // The bytes as they arrive, id first. For 69 and 71 an eight-byte GUID follows, high byte
        // first. For 73 only one bit follows, the top bit of the next byte, so 0x80 means that
        // this side initiated; the 7 in those texts is not part of the bytes.
        Bytes packet;
        const char* text;
        int32_t raised; // -100: nothing
    };
    // GUID 0x0102 is 258.
    const Case cases[] = {
        {{69, 0, 0, 0, 0, 0, 0, 1, 2}, "NAT target 258 not connected to NAT facilitator 127.0.0.1:50005", 69},
        {{71, 0, 0, 0, 0, 0, 0, 1, 2}, "Connection to target 258 lost", 71},
        {{73, 0x80}, "Initiating NAT punchthrough attempt to target 7 failed", 73},
        {{73, 0x00}, "Receiving NAT punchthrough attempt from target 7 failed", -100},
        {{73}, "Receiving NAT punchthrough attempt from target 7 failed", -100}, // no bit: the receiving side
        {{69, 0, 0, 0, 1}, "Malformed NAT punchthrough message 69 from 127.0.0.1:50005", -100},
        {{71}, "Malformed NAT punchthrough message 71 from 127.0.0.1:50005", -100},
        {{74}, "Malformed NAT punchthrough message 74 from 127.0.0.1:50005", -100},
    };
    // Each case gets a new manager and a new scripted peer, so a state left by one message cannot
    // influence the next. Messages() is shared between them and has to be cleared by hand.
    for (const Case& c : cases)
    {
        Messages().clear();
        ScriptedPeer* peer = nullptr;
        NetworkManager* m = MakeScriptedManager(peer);
        KeptLog kept;
        peer->Deliver(c.packet, Loopback(50005));
        m->Update();
        EXPECT_EQ(kept.Count(c.text), 1u) << c.text;
        // The marker asks for no message of any kind, not merely for no OnFailedToConnect.
        if (c.raised == -100)
            EXPECT_TRUE(Messages().empty()) << c.text;
        else
            EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", c.raised}})) << c.text;
    }
}

TEST_F(NATProxyTest, PunchthroughSuccessAndPongs)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    m->m_DebugLevel = 1;
    ASSERT_EQ(m->Connect("127.0.0.1", 9, ""), 0);
    // Connect has already recorded a connection attempt. Dropping it lets the checks below count
    // only the attempts made by punch-through and pongs.
    peer->connects.clear();
    KeptLog kept;
    // This side initiated: it connects to the target.
    peer->Deliver({74, 1}, Loopback(25000));
    // The other side initiated: only the line.
    peer->Deliver({74, 0}, Loopback(25001));
    // A pong while no NAT target is pinged only logs.
    peer->Deliver({28}, Loopback(25002));
    // One Update handles all three queued packets. Message 74 carries its flag as a whole byte,
    // unlike the single bit of 73: in {74, 1} the top bit is 0, yet it counts as initiated here.
    m->Update();
    EXPECT_EQ(m->GetServerAddress(), Loopback(25000));
    ASSERT_EQ(peer->connects.size(), 1u);
    EXPECT_EQ(peer->connects[0].port, 25000);
    EXPECT_EQ(kept.Count("Successfully performed NAT punchthrough to 127.0.0.1:25000"), 1u);
    EXPECT_EQ(kept.Count("Successfully accepted NAT punchthrough connection from 127.0.0.1:25001"), 1u);
    EXPECT_EQ(kept.Count("Received pong from 127.0.0.1:25002"), 1u);

    // While pinging NAT targets, the first pong is connected to.
    m->pingingNATTargets = true;
    // Whole seconds of the real clock, not of a test clock. It has to be set along with the flag,
    // because Update measures the 6 s limit from it.
    m->pingingNATTargetsSince = netkit::GetTimeMs() / 1000;
    peer->Deliver({28}, Loopback(25003));
    m->Update();
    EXPECT_FALSE(m->pingingNATTargets);
    ASSERT_EQ(peer->connects.size(), 2u);
    EXPECT_EQ(peer->connects[1].port, 25003);

    // No pong within 6 s: OnFailedToConnect(-5).
    m->pingingNATTargets = true;
    // Sets the start back instead of waiting. A difference of 6 is already enough to give up, so
    // the limit is reached at 6 s and not after it.
    m->pingingNATTargetsSince = netkit::GetTimeMs() / 1000 - 6;
    m->Update();
    EXPECT_FALSE(m->pingingNATTargets);
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnFailedToConnect", -5}}));
}

TEST_F(NATProxyTest, ProxyAnswerSetsTheRelayPortOrRefuses)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    // A starting value that none of the answers carries, so the check at the end shows that an
    // answer really wrote the port.
    m->relayPort = 111;
    KeptLog kept;
    // An answer is the id 136, four bytes, then the port with its high byte first: 75 30 is 117 x
    // 256 + 48 = 30000. The last two packets end inside the port and inside the four bytes.
    peer->Deliver({136, 0, 0, 0, 1, 0, 0}, Loopback(10746));       // port 0
    peer->Deliver({136, 0, 0, 0, 1, 0x75, 0x30}, Loopback(10746)); // port 30000
    peer->Deliver({136, 0, 0, 0, 1, 0x75}, Loopback(10746));       // short
    peer->Deliver({136, 0, 0}, Loopback(10746));
    m->Update();
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnServerInitialized", -1}, {"OnServerInitialized", -2}}));
    // The two short answers were delivered after the one with 30000, so this also shows that a
    // malformed answer leaves the port alone.
    EXPECT_EQ(m->relayPort, 30000);
    EXPECT_EQ(kept.Count("Malformed proxy answer from 127.0.0.1:10746"), 2u);
}

TEST_F(NATProxyTest, RelayedMessagesFromTheProxy)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    KeptLog kept;
    // A proxied client asks to join: it is listed under its own address, relayed.
    peer->Deliver(Relayed(kRequestInit), Loopback(10746));
    m->Update();
    ASSERT_EQ(m->GetPlayers().size(), 1u);
    EXPECT_EQ(m->GetPlayers()[0].address, Loopback(4005));
    EXPECT_TRUE(m->GetPlayers()[0].relayed);
    // The server was never told the proxy's address; it takes it from the sender of the relayed
    // request.
    EXPECT_EQ(m->proxyAddress, Loopback(10746));
    // Its init goes to the proxy behind 134 and the client's address.
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].target, Loopback(10746));
    // Only the first eight bytes are compared: the wrapping id, the six address bytes and 0x81,
    // which is 129, the id of the enclosed message. What follows is not checked here.
    EXPECT_EQ(Bytes(peer->sent[0].bytes.begin(), peer->sent[0].bytes.begin() + 8),
              (Bytes{134, 0x80, 0xFF, 0xFF, 0xFE, 0x0F, 0xA5, 0x81}));

    // A call from it runs with its own address as the sender: a batch request is answered through the proxy.
    peer->sent.clear();
    // The 23 is the length of the name that follows, which is sent without a terminator. If the
    // name changes, this number has to change with it.
    Bytes call = {0x0B, 23};
    const std::string name = "__RPCRequestViewIDBatch";
    call.insert(call.end(), name.begin(), name.end());
    call.insert(call.end(), {0, 0, 0, 0});
    peer->Deliver(Relayed(call), Loopback(10746));
    // Unhandled, malformed and a state for no view.
    peer->Deliver(Relayed({129}), Loopback(10746));
    peer->Deliver(Relayed({130}), Loopback(10746));
    peer->Deliver({135, 0x80, 0xFF, 0xFF, 0xFE, 0x0F}, Loopback(10746));
    // The second of the two packets counted as malformed below: its seven bytes after the 27 are
    // too few. The first is the packet above, with one address byte missing.
    peer->Deliver(Relayed({27, 0, 0, 0, 0, 0, 0, 0}), Loopback(10746));
    peer->Deliver(Relayed({127, 0x41, 0x40}), Loopback(10746));
    peer->Deliver(Relayed({131, 0}), Loopback(10746));
    m->Update();
    // Out of all these packets only the call is answered; the unhandled and malformed ones send
    // nothing back.
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].target, Loopback(4005)); // the kit's call goes to the player's address
    EXPECT_EQ(m->GetViewIDAllocator().GetBatchOwners().size(), 3u);
    EXPECT_EQ(kept.Count("Unhandled relayed message 129 from 127.0.0.1:10746"), 1u);
    EXPECT_EQ(kept.Count("Unhandled relayed message 130 from 127.0.0.1:10746"), 1u);
    EXPECT_EQ(kept.Count("Malformed relayed message from 127.0.0.1:10746"), 2u);
    EXPECT_EQ(kept.Count("Received state update for view id' AllocatedID: 5' but the NetworkView doesn't exist"), 1u);
    EXPECT_EQ(kept.Count("Malformed relayed initialization request from 127.0.0.1:10746"), 1u);

    // The client leaves through the proxy.
    Messages().clear();
    peer->Deliver(Relayed({19}), Loopback(10746));
    m->Update();
    EXPECT_TRUE(m->GetPlayers().empty());
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerDisconnected", 1}}));
}

// A connection tester: answers each request with the bytes `answer`.
struct StandInTester
{
    netkit::PeerPtr peer{netkit::Peer::Create()};
    Bytes answer;
    std::vector<Bytes> requests;
    StandInTester() { EXPECT_EQ(peer->Startup(2, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted); }
    // Replies only to the two test requests and drops other packets, such as notices about the
    // connection. The answer is sent byte for byte, so a test must set it before the first Serve.
    void Serve()
    {
        for (netkit::Packet* p = peer->Receive(); p; p = peer->Receive())
        {
            if (p->data[0] == kIdNATTypeDetectionRequest || p->data[0] == kMsgConnectionTestRequest)
            {
                requests.push_back(Bytes(p->data, p->data + p->length));
                netkit::BitStream out;
                out.WriteBytes(answer.data(), answer.size());
                peer->Send(out, netkit::kHighPriority, netkit::kReliable, 0, p->systemAddress, false);
            }
            peer->DeallocatePacket(p);
        }
    }
};

// Seconds for the manager's realTime. The clock stands still while the loops below wait on real
// sockets, so a slow run cannot reach the 60 s limit by itself.
double s_TesterClock = 500.0;
double TesterClock()
{
    return s_TesterClock;
}

TEST_F(NATProxyTest, ConnectionTesterStatuses)
{
    struct Case
    {
        int32_t mode;
        Bytes answer;
        int32_t status;
    };
    // In mode 1 the byte after 108 selects the status, and the values do not run in order: 0 gives
    // 2, while 3 gives 5. A 5 is not among the known results and ends in -2, the status that a
    // timeout also gives. Mode 2 needs only the id 254.
    const Case cases[] = {
        {1, {108, 0}, 2}, {1, {108, 1}, 7},  {1, {108, 2}, 8}, {1, {108, 3}, 5},
        {1, {108, 4}, 6}, {1, {108, 5}, -2}, {2, {254}, 3},
    };
    for (const Case& c : cases)
    {
        StandInTester tester;
        tester.answer = c.answer;
        NetworkManager* m = MakeManager();
        m->realTime = &TesterClock;
        ASSERT_TRUE(m->InitializeServer(2, 0, "127.0.0.1"));
        m->connectionTesterAddress = tester.peer->GetInternalID();
        m->StartConnectionTest(c.mode);
        const uint64_t end = netkit::GetTimeMs() + 3000;
        // testMode falls back to 0 once an answer has been accepted. The real-time bound keeps a
        // lost packet from hanging the test; the status check then fails instead.
        while (m->GetConnectionTester()->testMode != 0 && netkit::GetTimeMs() < end)
        {
            m->Update();
            tester.Serve();
            netkit::SleepMs(1);
        }
        EXPECT_EQ(m->GetConnectionTesterStatus(), c.status) << c.mode << " " << static_cast<int>(c.answer.back());
        ASSERT_EQ(tester.requests.size(), 1u);
        if (c.mode == 1)
            EXPECT_EQ(tester.requests[0], (Bytes{107}));
        else
        {
            // 253 and the local port in 32 bits.
            const uint16_t port = static_cast<uint16_t>(m->GetLocalPort());
            EXPECT_EQ(tester.requests[0],
                      (Bytes{253, 0, 0, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF)}));
        }
    }
}

TEST_F(NATProxyTest, AnUnknownTesterAnswerKeepsTheTestUntilItTimesOut)
{
    StandInTester tester;
    tester.answer = {99};
    NetworkManager* m = MakeManager();
    m->realTime = &TesterClock;
    s_TesterClock = 500.0;
    ASSERT_TRUE(m->InitializeServer(2, 0, "127.0.0.1"));
    m->m_DebugLevel = 1;
    m->connectionTesterAddress = tester.peer->GetInternalID();
    m->StartConnectionTest(2);
    KeptLog kept;
    const uint64_t end = netkit::GetTimeMs() + 3000;
    // Waits for the log line and not for testMode, because an unknown answer does not end the test
    // and the mode stays 2.
    while (kept.Count("Received invalid message type 99 from connection tester") == 0 && netkit::GetTimeMs() < end)
    {
        m->Update();
        tester.Serve();
        netkit::SleepMs(1);
    }
    EXPECT_EQ(m->GetConnectionTester()->testMode, 2);
    EXPECT_EQ(m->GetConnectionTesterStatus(), -1);
    // The test began at 500 and the clock has not moved since, so exactly 60 s have passed. The
    // comparison is strict: the status is still -1 here and becomes -2 one second later.
    s_TesterClock += 60.0; // not more than 60 s yet
    m->Update();
    EXPECT_EQ(m->GetConnectionTesterStatus(), -1);
    s_TesterClock += 1.0;
    m->Update();
    EXPECT_EQ(m->GetConnectionTesterStatus(), -2);
    EXPECT_EQ(kept.Count("Timeout during connection test"), 1u);
}
} // namespace
} // namespace networktest
