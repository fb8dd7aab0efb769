// Remote procedure calls through the network manager: relaying by mode, the
// server's buffer replayed to a late joiner, removal from the buffer, the
// view-id batch round trip over loopback and refused call frames.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Nova/NovaScriptCache.h"
#include "engine/objects/GameManager.h"
#include "tests/network/NetworkTestSupport.h"

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

// A call frame written out by hand: [1B time] 0B, name length, name, bit
// count in 32 bits, the parameter bytes.
Bytes Frame(const std::string& name, uint32_t bits, const Bytes& parameters, const uint64_t* time = nullptr)
{
    Bytes b;
    if (time)
    {
        b.push_back(0x1B);
        // Highest byte first: a time of 0x0102 becomes six zero bytes, then 01 02.
        for (int i = 7; i >= 0; --i)
            b.push_back(static_cast<uint8_t>(*time >> (8 * i)));
    }
    b.push_back(0x0B);
    // The length takes one byte, so a name may have at most 255 characters.
    b.push_back(static_cast<uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    // The count is in bits and also goes highest byte first: 40 becomes 00 00 00 28. It is written
    // as given, without a check against the parameter bytes.
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    b.insert(b.end(), parameters.begin(), parameters.end());
    return b;
}

// Delivered from a new address, this makes a server list that address as its next player.
const Bytes kRequestInit = {131, 0, 0, 0, 1};

// The name a sent frame carries (after an optional time stamp), "" when none.
std::string NameOf(const Bytes& b)
{
    // The marker and the eight time bytes put the call at offset 9.
    const size_t at = !b.empty() && b[0] == 0x1B ? 9 : 0;
    // The order of the tests matters: the length byte at `at + 1` is read only once the first test
    // has shown that it exists. For 0B 01 58, `at` is 0 and three bytes are needed and present,
    // which gives "X".
    if (b.size() < at + 2 || b[at] != 0x0B || b.size() < at + 2 + b[at + 1])
        return "";
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at + 2),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 2 + b[at + 1]));
}

class RemoteCallTest : public NetworkFixture
{
protected:
    // A server over a scripted peer with players 1 and 2 at ports 4001 and 4002.
    NetworkManager* ServerWithTwoPlayers(ScriptedPeer*& peer)
    {
        NetworkManager* m = MakeScriptedManager(peer);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and will not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(m->InitializeServer(8, 0));
        // Delivery order fixes the player numbers: port 4001 becomes player 1 and port 4002 player
        // 2. The tests rely on this when they check senders and relay targets.
        peer->Deliver(kRequestInit, Loopback(4001));
        peer->Deliver(kRequestInit, Loopback(4002));
        m->Update();
        EXPECT_EQ(m->GetPlayers().size(), 2u);
        // Joining makes the server send init messages and notify the receiver. Both records are
        // emptied so that a test counts only its own traffic.
        peer->sent.clear();
        Messages().clear();
        return m;
    }
};

TEST_F(RemoteCallTest, RelayModesSendAndBuffer)
{
    struct Case
    {
        int32_t mode;
        size_t sent;
        size_t buffered;
    };
    // Low bits 1 and 2 send to the others; bit 4 buffers.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {4, 0, 1}, {5, 1, 1}, {6, 1, 1}};
    // The bits 1, 0, 1 fill a byte from the top, giving 10100000 or A0. Three bits also show that
    // the length is kept in bits and not rounded up to a byte.
    netkit::BitStream parameters;
    parameters.WriteBit(true);
    parameters.WriteBit(false);
    parameters.WriteBit(true);
    const uint64_t time = 5;
    for (const Case& c : cases)
    {
        // Each mode gets a new server, so the buffer of one case cannot add to the count of the
        // next.
        ScriptedPeer* peer = nullptr;
        NetworkManager* m = ServerWithTwoPlayers(peer);
        // The call is attributed to player 1's address. With two players listed and the sender
        // left out, a sending mode yields one packet, not two.
        m->PerformRPCRelay("X", c.mode, NetworkViewID::Allocated(5), 0, &time, Loopback(4001), &parameters);
        // Fatal on a mismatch, because the block below indexes the first packet.
        ASSERT_EQ(peer->sent.size(), c.sent) << c.mode;
        if (c.sent)
        {
            // 1B, time 5, 0B, "X" (58), 3 bits, 101 padded.
            EXPECT_EQ(peer->sent[0].bytes, (Bytes{0x1B, 0, 0, 0, 0, 0, 0, 0, 5, 0x0B, 1, 0x58, 0, 0, 0, 3, 0xA0}));
            EXPECT_EQ(peer->sent[0].target, Loopback(4002));
        }
        ASSERT_EQ(m->GetRPCBuffer().size(), c.buffered) << c.mode;
        if (c.buffered)
        {
            const BufferedRPC& b = m->GetRPCBuffer().front();
            EXPECT_EQ(b.name, "X");
            // The buffer holds the player number found for port 4001, not the address.
            EXPECT_EQ(b.sender, 1);
            EXPECT_EQ(b.viewID, NetworkViewID::Allocated(5));
            EXPECT_EQ(b.parameters.GetNumberOfBitsUsed(), 3u);
            EXPECT_EQ(b.parameters.GetData()[0], 0xA0);
        }
    }
}

TEST_F(RemoteCallTest, InstantiationIsRelayedBufferedAndReplayedToALateJoinerInOrder)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = ServerWithTwoPlayers(peer);
    // Three instantiations from player 1 in groups 0, 1 and 2 (the group is the first int32).
    const uint64_t time = 0x0102;
    for (uint8_t group = 0; group < 3; ++group)
        peer->Deliver(Frame("__RPCNetworkInstantiate", 40, {0, 0, 0, group, 0xEE}, &time), Loopback(4001));
    m->Update();
    // Each went on to player 2 with the time it came with, and into the buffer.
    ASSERT_EQ(peer->sent.size(), 3u);
    // The whole frame is compared, so the trailing EE, which is no part of the group, has to pass
    // through unchanged along with the time.
    for (uint8_t group = 0; group < 3; ++group)
    {
        EXPECT_EQ(peer->sent[group].bytes, Frame("__RPCNetworkInstantiate", 40, {0, 0, 0, group, 0xEE}, &time));
        EXPECT_EQ(peer->sent[group].target, Loopback(4002));
    }
    ASSERT_EQ(m->GetRPCBuffer().size(), 3u);
    int32_t expectedGroup = 0;
    for (const BufferedRPC& b : m->GetRPCBuffer())
    {
        EXPECT_EQ(b.group, expectedGroup++);
        EXPECT_EQ(b.sender, 1);
        // These calls are buffered under the zero view id.
        EXPECT_TRUE(b.viewID.IsZero());
    }

    // Drops the three relayed packets, so the count below covers only what the new player causes.
    peer->sent.clear();
    peer->Deliver(kRequestInit, Loopback(4003));
    m->Update();
    // The init, then the three calls in buffer order, all with one time stamp.
    ASSERT_EQ(peer->sent.size(), 4u);
    EXPECT_EQ(peer->sent[0].bytes[0], 0x81);
    for (size_t i = 1; i < 4; ++i)
    {
        const Bytes& b = peer->sent[i].bytes;
        EXPECT_EQ(peer->sent[i].target, Loopback(4003));
        // Time stamp 9, call marker and name length 2, name 23, bit count 4, parameters 5: 43
        // bytes in all. Being fatal, it also guards the fixed offsets used below.
        ASSERT_EQ(b.size(), 9u + 2u + 23u + 4u + 5u);
        EXPECT_EQ(b[0], 0x1B);
        // Compared with the first replayed call instead of a fixed number, as the test demands
        // only that the three stamps agree.
        EXPECT_EQ(Bytes(b.begin() + 1, b.begin() + 9),
                  Bytes(peer->sent[1].bytes.begin() + 1, peer->sent[1].bytes.begin() + 9));
        EXPECT_EQ(NameOf(b), "__RPCNetworkInstantiate");
        // Offset 41 is the fourth parameter byte. Packet 1 must carry group 0, packet 2 group 1
        // and packet 3 group 2, which proves the replay order.
        EXPECT_EQ(b[9 + 2 + 23 + 4 + 3], i - 1); // the group's low byte
    }
    // Only player 3 shows up, because the messages for players 1 and 2 were cleared during setup.
    EXPECT_EQ(Messages(), (std::vector<Received>{{"OnPlayerConnected", 3}}));

    // A disconnect of the whole manager empties the buffer.
    m->Disconnect(0, true);
    EXPECT_TRUE(m->GetRPCBuffer().empty());
}

TEST_F(RemoteCallTest, InstantiationFromAnUnlistedSenderOrAGroupBeyond31IsIgnored)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = ServerWithTwoPlayers(peer);
    m->m_DebugLevel = 1;
    KeptLog kept;
    peer->Deliver(Frame("__RPCNetworkInstantiate", 32, {0, 0, 0, 0}), Loopback(4999));
    // Group numbers index the bits of a 32-bit mask, so 31 is the last usable one and 32 the first
    // beyond it.
    peer->Deliver(Frame("__RPCNetworkInstantiate", 32, {0, 0, 0, 32}), Loopback(4001));
    // Too short for the group: refused as malformed.
    peer->Deliver(Frame("__RPCNetworkInstantiate", 16, {0, 0}), Loopback(4001));
    m->Update();
    // One for the unlisted sender on port 4999 and one for group 32; both end in the same log
    // text.
    EXPECT_EQ(kept.Count("Network.Instantiate was ignored since the group of the network view is disabled."), 2u);
    EXPECT_EQ(kept.Count("Malformed Network.Instantiate from 127.0.0.1:4001"), 1u);
    EXPECT_TRUE(peer->sent.empty());
    EXPECT_TRUE(m->GetRPCBuffer().empty());
}

TEST_F(RemoteCallTest, AnInstantiationInAGroupTheSenderHasDisabledIsIgnored)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = ServerWithTwoPlayers(peer);
    m->m_DebugLevel = 1;
    // Player 1 no longer receives group 2: everything but bit 2, FFFFFFFB.
    NetworkPlayerRecord* player = m->FindPlayer(Loopback(4001));
    ASSERT_NE(player, nullptr);
    // Changed in place through the manager's own record, so it already applies to the packet
    // handled by the next Update.
    player->receiveGroupMask = 0xFFFFFFFBu;
    KeptLog kept;
    peer->Deliver(Frame("__RPCNetworkInstantiate", 40, {0, 0, 0, 2, 0xEE}), Loopback(4001));
    m->Update();
    EXPECT_EQ(kept.Count("Network.Instantiate was ignored since the group of the network view is disabled."), 1u);
    EXPECT_TRUE(peer->sent.empty());
    EXPECT_TRUE(m->GetRPCBuffer().empty());
    // Group 1 is still enabled: relayed to player 2 and buffered.
    peer->Deliver(Frame("__RPCNetworkInstantiate", 40, {0, 0, 0, 1, 0xEE}), Loopback(4001));
    m->Update();
    // The list was not cleared after the refused call, so a single packet here also confirms that
    // the refusal sent nothing.
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].target, Loopback(4002));
    ASSERT_EQ(m->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m->GetRPCBuffer().front().group, 1);
}

TEST_F(RemoteCallTest, RemoveRPCsMatchesPlayerViewAndGroup)
{
    struct Case
    {
        // -1 matches calls from any player.
        int32_t player;
        // The zero view id matches any view.
        NetworkViewID view;
        // One bit per group: 1 << 2 selects group 2 and so removes only C, while 0 selects no
        // group and removes nothing. An entry must match player, view and mask together, which is
        // why player 2 with view 5 removes none of the three.
        uint32_t mask;
        // The names that remain, in buffer order.
        std::vector<std::string> left;
    };
    // A: player 1, view 5, group 0; B: player 2, view 6, group 1; C: player 1, view 6, group 2.
    const Case cases[] = {
        {-1, NetworkViewID(), 0xFFFFFFFFu, {}},
        {1, NetworkViewID(), 0xFFFFFFFFu, {"B"}},
        {-1, NetworkViewID::Allocated(6), 0xFFFFFFFFu, {"A"}},
        {-1, NetworkViewID(), 1u << 2, {"A", "B"}},
        {2, NetworkViewID::Allocated(5), 0xFFFFFFFFu, {"A", "B", "C"}},
        {-1, NetworkViewID(), 0u, {"A", "B", "C"}},
    };
    for (const Case& c : cases)
    {
        ScriptedPeer* peer = nullptr;
        NetworkManager* m = ServerWithTwoPlayers(peer);
        m->AddRPCToBuffer("A", 1, NetworkViewID::Allocated(5), 0, nullptr);
        m->AddRPCToBuffer("B", 2, NetworkViewID::Allocated(6), 1, nullptr);
        m->AddRPCToBuffer("C", 1, NetworkViewID::Allocated(6), 2, nullptr);
        m->m_DebugLevel = 1;
        // Created after the three additions, so the counts below concern the removal alone.
        KeptLog kept;
        m->RemoveRPCs(c.player, c.view, c.mask);
        std::vector<std::string> left;
        for (const BufferedRPC& b : m->GetRPCBuffer())
            left.push_back(b.name);
        EXPECT_EQ(left, c.left) << c.player << " " << c.view.ToString() << " " << c.mask;
        // With only "B" left this is 2: two entry lines, then one line starting with "2 RPC
        // function". With nothing removed, the total is still logged once, with 0.
        const size_t removed = 3 - c.left.size();
        EXPECT_EQ(kept.Count("removed from RPC buffer."), removed);
        EXPECT_EQ(kept.Count(std::to_string(removed) + " RPC function were removed with RemoveRPC"), 1u);
        EXPECT_TRUE(peer->sent.empty());
    }
}

TEST_F(RemoteCallTest, RemoveRPCsLogsEachEntryThenTheCount)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = ServerWithTwoPlayers(peer);
    m->AddRPCToBuffer("A", 1, NetworkViewID::Allocated(5), 0, nullptr);
    // Sender, view, prefix and group all have different values, so a swapped field would show in
    // the text.
    m->AddRPCToBuffer("B", -1, NetworkViewID::Scene(3, 9), 7, nullptr);
    m->m_DebugLevel = 1;
    KeptLog kept;
    m->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    // The exact list is compared, so any additional line fails the test. This is why the log
    // starts only after the additions.
    EXPECT_EQ(kept.entries,
              (std::vector<std::string>{
                  "RPC A with AllocatedID: 5, player ID 1 and group 0, removed from RPC buffer.",
                  "RPC B with SceneID: 9 Level Prefix: 3, player ID -1 and group 7, removed from RPC buffer.",
                  "2 RPC function were removed with RemoveRPC"}));
}

TEST_F(RemoteCallTest, ClientSendsRemoveRPCsToItsServerAndTheServerRemoves)
{
    ScriptedPeer* cpeer = nullptr;
    NetworkManager* client = MakeScriptedManager(cpeer);
    cpeer->Deliver({14}, Loopback(25000));
    cpeer->Deliver({0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x32, 0, 0, 0, 1, 0, 0, 0, 0}, Loopback(25000));
    client->Update();
    ASSERT_EQ(client->GetPeerType(), kClient);
    // Discards whatever the client sent while joining, leaving the removal message as the only
    // packet.
    cpeer->sent.clear();
    client->AddRPCToBuffer("kept", 0, NetworkViewID(), 0, nullptr);
    client->RemoveRPCs(1, NetworkViewID::Allocated(5), 0xFFFFFFFFu);
    // 130, player 1, view 41 40, mask FF FF FF FF.
    ASSERT_EQ(cpeer->sent.size(), 1u);
    // One byte of type, four of player, two of view id in the compact form and four of mask: 11
    // bytes.
    const Bytes removeMessage = {0x82, 0, 0, 0, 1, 0x41, 0x40, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(cpeer->sent[0].bytes, removeMessage);
    EXPECT_EQ(cpeer->sent[0].target, Loopback(25000));
    EXPECT_EQ(client->GetRPCBuffer().size(), 1u);

    // The server reads it back and removes player 1's call for view 5 only.
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = ServerWithTwoPlayers(peer);
    server->AddRPCToBuffer("A", 1, NetworkViewID::Allocated(5), 0, nullptr);
    server->AddRPCToBuffer("B", 1, NetworkViewID::Allocated(6), 0, nullptr);
    KeptLog kept;
    // The intact message goes first. The shortened copies that follow must not remove anything
    // more.
    peer->Deliver(removeMessage, Loopback(4001));
    // Cut at each field: the player, the view id, the mask.
    for (size_t n : {1u, 3u, 5u, 6u, 9u})
        peer->Deliver(Bytes(removeMessage.begin(), removeMessage.begin() + static_cast<std::ptrdiff_t>(n)),
                      Loopback(4001));
    server->Update();
    // B has the same player and group as A and differs only in its view, so its survival shows
    // that the view id was read back correctly.
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer().front().name, "B");
    // One for each cut: after the type, inside the player, before the view id, inside the view id
    // and inside the mask.
    EXPECT_EQ(kept.Count("Malformed remove RPCs command from 127.0.0.1:4001"), 5u);
}

TEST_F(RemoteCallTest, ViewIDBatchesRequestedOneAtATimeArriveInOrderOverLoopback)
{
    NetworkManager* server = MakeManager();
    NetworkManager* client = MakeManager();
    // Port 0 lets the system choose a free port; the client reads the chosen one back from the
    // server's peer.
    ASSERT_TRUE(server->InitializeServer(4, 0, "127.0.0.1"));
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, ""), 0);
    // Updates both managers in turn on this thread until the condition holds. After five seconds
    // it returns false, so a lost packet fails the assertion instead of hanging the suite.
    const auto pump = [&](auto done)
    {
        const uint64_t end = netkit::GetTimeMs() + 5000;
        while (netkit::GetTimeMs() < end)
        {
            server->Update();
            client->Update();
            if (done())
                return true;
            netkit::SleepMs(1);
        }
        return false;
    };
    // The client has to be accepted first, since the batches are requested from the server it
    // joined.
    ASSERT_TRUE(pump([&] { return client->GetPeerType() == kClient; }));
    // Batches 0 and 1 came with the init; 1,000 requests get 2 to 1001, in the order sent.
    constexpr int kRequests = 1000;
    for (int i = 0; i < kRequests; ++i)
        ASSERT_TRUE(client->RequestViewIDBatch());
    // No Update has run since the first request, so no answer has been handled and all 1,000 are
    // still pending.
    EXPECT_EQ(client->GetViewIDAllocator().m_PendingBatchRequests, kRequests);
    ASSERT_TRUE(pump([&] { return client->GetViewIDAllocator().m_PendingBatchRequests == 0; }));
    const std::vector<int32_t>& own = client->GetViewIDAllocator().GetOwnBatches();
    // The two batches from the init plus one for each request: 1,002.
    ASSERT_EQ(own.size(), static_cast<size_t>(kRequests + 2));
    for (size_t i = 0; i < own.size(); ++i)
        ASSERT_EQ(own[i], static_cast<int32_t>(i));
    // A batch covers 50 ids, so the range of the last batch, 1001, starts at id 50050.
    EXPECT_EQ(client->GetViewIDAllocator().GetAvailableRanges().back().first, 1001u * 50u);
    // The server's side of the same result: 1,002 batches, each owned by player 1, the only
    // client.
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchOwners(), std::vector<int32_t>(kRequests + 2, 1));
}

TEST_F(RemoteCallTest, BatchCallsFromTheWrongSideAreRefused)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = ServerWithTwoPlayers(peer);
    KeptLog kept;
    // A request from a system that is not a player, and an answer the server never asked for.
    peer->Deliver(Frame("__RPCRequestViewIDBatch", 0, {}), Loopback(4999));
    // Well formed, and from a listed player, but a server does not accept batches handed to it.
    peer->Deliver(Frame("__RPCReceiveViewIDBatch", 32, {0, 0, 0, 9}), Loopback(4001));
    // A short answer.
    peer->Deliver(Frame("__RPCReceiveViewIDBatch", 16, {0, 9}), Loopback(4001));
    server->Update();
    EXPECT_EQ(kept.Count("Failed to send RPC batch to because he is not in the player list!"), 1u);
    // The unrequested answer and the short one end in the same message.
    EXPECT_EQ(kept.Count("Failed receiving RPC batch index"), 2u);
    EXPECT_TRUE(peer->sent.empty());
    // Still the two batches that each of the two players got on joining; none of the three calls
    // added an owner.
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchOwners().size(), 4u);
}

TEST_F(RemoteCallTest, RemoteDestroyOfAnUnknownViewIsLoggedAndRelayedWithGroup0)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = ServerWithTwoPlayers(peer);
    KeptLog kept;
    // 41 40 is the compact form of allocated id 5, which no object here uses. The second frame
    // holds only half of a view id.
    peer->Deliver(Frame("__RPCNetworkDestroy", 16, {0x41, 0x40}), Loopback(4001));
    peer->Deliver(Frame("__RPCNetworkDestroy", 8, {0x41}), Loopback(4001));
    server->Update();
    EXPECT_EQ(kept.Count("View ID AllocatedID: 5 not found during lookup. Strange behaviour may occur"), 1u);
    EXPECT_EQ(kept.Count("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 5' could "
                         "not be located."),
              1u);
    EXPECT_EQ(kept.Count("Malformed Network.Destroy from 127.0.0.1:4001"), 1u);
    // The unknown view does not stop the relay, while the malformed call is not passed on.
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].bytes, Frame("__RPCNetworkDestroy", 16, {0x41, 0x40}));
    EXPECT_EQ(peer->sent[0].target, Loopback(4002));
}

TEST_F(RemoteCallTest, BadCallFramesAreLoggedAndDropped)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = ServerWithTwoPlayers(peer);
    KeptLog kept;
    // In turn: no name length, a name of five characters with one present, more parameter bits
    // than bytes, and a time stamp followed by a name length without the name.
    const Bytes frames[] = {
        {0x0B},
        {0x0B, 0x05, 0x61},
        {0x0B, 0x01, 0x61, 0x00, 0x00, 0x00, 0x40, 0x00}, // 64 bits claimed, 1 byte there
        {0x1B, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0x01},
    };
    for (const Bytes& f : frames)
        peer->Deliver(f, Loopback(4001));
    // This frame is well formed and only its name is unknown, so it must give the other message
    // and not count as malformed.
    peer->Deliver(Frame("NoSuchCall", 0, {}), Loopback(4001));
    server->Update();
    EXPECT_EQ(kept.Count("Malformed remote procedure call from 127.0.0.1:4001"), 4u);
    EXPECT_EQ(kept.Count("Remote procedure call 'NoSuchCall' from 127.0.0.1:4001 is not registered"), 1u);
    EXPECT_TRUE(peer->sent.empty());
    // Refused packets have to be returned to the peer too, or each bad frame would leak one.
    EXPECT_EQ(peer->returned, peer->given);
}
TEST_F(RemoteCallTest, ScriptMethodNamesFromTheHookAreAnsweredByEveryPeer)
{
    // The module's registration installed the hook.
    ASSERT_EQ(GetScriptRPCNameHook(), &NetworkManager::RegisterScriptRPCName);
    // Called before this test makes its manager, so the name must be kept and passed on to peers
    // created later.
    GetScriptRPCNameHook()("OnHitTaken");
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = ServerWithTwoPlayers(peer);
    // A name that arrives while a manager is installed reaches its peer at once.
    Object* before = GetGameManagerByIndex(kManagerNetworkManager);
    // The hook takes no manager, so the server has to be the installed one to receive the next
    // name. The earlier one is put back right after, as the slot outlives this test.
    SetGameManager(kManagerNetworkManager, server);
    GetScriptRPCNameHook()("OnLaterCall");
    SetGameManager(kManagerNetworkManager, before);
    KeptLog kept;
    // The view id and the relay mode byte (0: the server).
    peer->Deliver(Frame("OnHitTaken", 24, {0x41, 0x40, 0x00}), Loopback(4001));
    // 0F A3 is the compact form of scene id 1000 with level prefix 3.
    peer->Deliver(Frame("OnLaterCall", 24, {0x0F, 0xA3, 0x00}), Loopback(4001));
    peer->Deliver(Frame("OnHitTaken", 8, {0x41}), Loopback(4001));
    server->Update();
    // Both names were recognised; the calls fail later, at the view lookup.
    EXPECT_EQ(kept.Count("is not registered"), 0u);
    EXPECT_EQ(kept.Count("View ID AllocatedID: 5 not found during lookup."), 1u);
    EXPECT_EQ(kept.Count("Could not invoke a remote procedure call because the network view 'SceneID: 1000 Level "
                         "Prefix: 3' does not exist"),
              1u);
    // From the 8-bit frame, which is too short for a view id and a mode byte.
    EXPECT_EQ(kept.Count("Malformed remote procedure call from 127.0.0.1:4001"), 1u);
}
} // namespace
} // namespace networktest
