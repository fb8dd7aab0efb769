// Two or three peers in one process on 127.0.0.1 with ports the system picks:
// connect, send, receive and disconnect, the handshake's refusals and the
// failed attempt. Every wait is bounded and ends by itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/netkit/NetKit.h"

namespace netkit_test
{
namespace
{
using namespace netkit;

// Hands a packet back to the peer that delivered it. The peer is held by plain pointer, so a
// PacketPtr must be destroyed before its peer; the tests get this by declaring the peers first.
struct PacketDeleter
{
    Peer* peer;
    void operator()(Packet* p) const { peer->DeallocatePacket(p); }
};
using PacketPtr = std::unique_ptr<Packet, PacketDeleter>;

// The next packet of `peer` within `ms`, or null.
PacketPtr Next(Peer& peer, uint32_t ms = 2000)
{
    const uint64_t end = GetTimeMs() + ms;
    // Polls at least once, even with ms of 0, and sleeps between tries so that waiting does not
    // keep a core busy.
    do
    {
        if (Packet* p = peer.Receive())
            return PacketPtr(p, PacketDeleter{&peer});
        SleepMs(1);
    } while (GetTimeMs() < end);
    return PacketPtr(nullptr, PacketDeleter{&peer});
}

// Gives the first byte of the next packet, or -1 on time-out, which no message id can equal. The
// packet is freed on return, so tests that need more than the id use Next.
int NextId(Peer& peer, uint32_t ms = 2000)
{
    PacketPtr p = Next(peer, ms);
    return p ? p->data[0] : -1;
}

// One id byte and a 32-bit value, highest byte first: 5 bytes or 40 bits on the wire, which the
// receiving side checks.
BitStream Message(uint8_t id, uint32_t value)
{
    BitStream s;
    s.WriteUInt8(id);
    s.WriteUInt32(value);
    return s;
}

class PeerTest : public ::testing::Test
{
protected:
    // Port 0 lets the system choose, so tests can run side by side without clashing. The check is
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    PeerPtr StartPeer(uint16_t maxConnections)
    {
        PeerPtr p(Peer::Create());
        EXPECT_EQ(p->Startup(maxConnections, 30, 0, "127.0.0.1"), StartupResult::kStarted);
        return p;
    }
    // The server's port is known only once it has started, so it is read from its own address at
    // the time of the call.
    ConnectResult ConnectTo(Peer& client, const Peer& server, const char* password = "", unsigned attempts = 12)
    {
        const std::string pw = password;
        return client.Connect("127.0.0.1", server.GetInternalID().port, pw.c_str(), static_cast<int>(pw.size()), 0,
                              attempts, 500, 0);
    }
};

TEST_F(PeerTest, ConnectSendReceiveAndDisconnect)
{
    PeerPtr server = StartPeer(4);
    PeerPtr client = StartPeer(1);
    const SystemAddress serverAddress = server->GetInternalID();
    EXPECT_EQ(serverAddress.ToString(false), "127.0.0.1");
    EXPECT_NE(serverAddress.port, 0);

    ASSERT_EQ(ConnectTo(*client, *server), ConnectResult::kAttemptStarted);
    // A second attempt while the first runs is refused as in progress; on
    // loopback the handshake may already have ended between the two calls,
    // and then the endpoint is connected.
    const ConnectResult again = ConnectTo(*client, *server);
    EXPECT_TRUE(again == ConnectResult::kAttemptAlreadyInProgress ||
                again == ConnectResult::kAlreadyConnectedToEndpoint)
        << static_cast<int>(again);
    PacketPtr accepted = Next(*client);
    ASSERT_TRUE(accepted);
    // The acceptance is the id byte alone; who accepted is told by the packet's address and GUID.
    EXPECT_EQ(accepted->length, 1u);
    EXPECT_EQ(accepted->data[0], kIdConnectionRequestAccepted);
    EXPECT_EQ(accepted->systemAddress, serverAddress);
    EXPECT_EQ(accepted->guid, server->GetMyGuid());
    PacketPtr incoming = Next(*server);
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->data[0], kIdNewIncomingConnection);
    EXPECT_EQ(incoming->guid, client->GetMyGuid());
    // The server sees the client under the address the client itself reports, so that address can
    // be used to name the connection from either end.
    EXPECT_EQ(incoming->systemAddress, client->GetInternalID());
    EXPECT_TRUE(client->IsConnected(serverAddress));
    EXPECT_EQ(ConnectTo(*client, *server), ConnectResult::kAlreadyConnectedToEndpoint);
    EXPECT_EQ(server->GetGuidFromSystemAddress(incoming->systemAddress), client->GetMyGuid());

    // Reliable ordered messages arrive whole and in send order, on two channels.
    for (uint32_t i = 0; i < 50; ++i)
        ASSERT_TRUE(client->Send(Message(200, i), kHighPriority, kReliableOrdered, i % 2, serverAddress, false));
    // Even values travel on channel 0 and odd ones on channel 1, so the parity of a value tells
    // its channel. Order is promised within a channel only, so each keeps its own next value,
    // going up by 2, and the two may interleave freely.
    uint32_t expected[2] = {0, 1};
    for (int i = 0; i < 50; ++i)
    {
        PacketPtr p = Next(*server);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->length, 5u);
        EXPECT_EQ(p->bitSize, 40u);
        BitStream in(p->data, p->length);
        uint8_t id = 0;
        uint32_t value = 0;
        ASSERT_TRUE(in.ReadUInt8(id) && in.ReadUInt32(value));
        EXPECT_EQ(id, 200);
        EXPECT_EQ(value, expected[value % 2]);
        expected[value % 2] += 2;
    }

    // The other way, by GUID and by broadcast (which skips the named system).
    ASSERT_TRUE(server->Send(Message(201, 0xA1B2C3D4u), kHighPriority, kReliable, 0, client->GetMyGuid()));
    PacketPtr back = Next(*client);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<uint8_t>(back->data, back->data + back->length),
              (std::vector<uint8_t>{201, 0xA1, 0xB2, 0xC3, 0xD4}));
    // With the last argument true the address names a system to leave out. The unassigned address
    // matches no one, so the client gets the message.
    ASSERT_TRUE(server->Send(Message(202, 7), kLowPriority, kReliableOrdered, 3, kUnassignedAddress, true));
    EXPECT_EQ(NextId(*client), 202);

    // Sends the kit refuses.
    EXPECT_FALSE(client->Send(BitStream(), kHighPriority, kReliable, 0, serverAddress, false));
    // From here the message is valid and one other argument is wrong in each call.
    // kOrderingChannels is the number of channels, hence one past the last valid index.
    EXPECT_FALSE(client->Send(Message(1, 0), kHighPriority, kReliable, kOrderingChannels, serverAddress, false));
    EXPECT_FALSE(client->Send(Message(1, 0), kHighPriority, 9, 0, serverAddress, false));
    EXPECT_FALSE(client->Send(Message(1, 0), 0, kReliable, 0, serverAddress, false));
    EXPECT_FALSE(client->Send(Message(1, 0), kHighPriority, kReliable, 0, kUnassignedAddress, false));

    // A notified close: the server hears 19, the closing side nothing.
    client->CloseConnection(serverAddress, true);
    // The closing side drops the connection at once, without waiting for the server to hear of it.
    EXPECT_FALSE(client->IsConnected(serverAddress));
    EXPECT_EQ(NextId(*server), kIdDisconnectionNotification);
    EXPECT_EQ(server->NumberOfConnections(), 0u);
    // Proving that nothing arrives takes the full wait, so it is kept to 50 ms instead of the
    // default 2000.
    EXPECT_FALSE(Next(*client, 50));
}

TEST_F(PeerTest, ShutdownNotifiesAndLostConnectionsTimeOut)
{
    PeerPtr server = StartPeer(4);
    PeerPtr a = StartPeer(1);
    PeerPtr b = StartPeer(1);
    const uint16_t port = server->GetInternalID().port;
    ASSERT_EQ(a->Connect("127.0.0.1", port, "", 0, 0, 12, 500, 0), ConnectResult::kAttemptStarted);
    // b's connection times out 200 ms after a send goes unanswered.
    ASSERT_EQ(b->Connect("127.0.0.1", port, "", 0, 0, 12, 500, 200), ConnectResult::kAttemptStarted);
    ASSERT_EQ(NextId(*a), kIdConnectionRequestAccepted);
    ASSERT_EQ(NextId(*b), kIdConnectionRequestAccepted);
    // The two arrivals may come in either order, so only their ids are compared. Both are taken
    // off the queue before the next step.
    ASSERT_EQ(NextId(*server), kIdNewIncomingConnection);
    ASSERT_EQ(NextId(*server), kIdNewIncomingConnection);

    // Dropped without notice: b finds out by its time-out.
    server->CloseConnection(b->GetInternalID(), false);
    // b has not been told of the close, so the send is still accepted. It is also what starts the
    // 200 ms count, and without it b would have nothing left unanswered.
    ASSERT_TRUE(b->Send(Message(200, 1), kHighPriority, kReliableOrdered, 0, server->GetInternalID(), false));
    EXPECT_EQ(NextId(*b), kIdConnectionLost);

    // a is the one system still connected, so it gets the notice. After the shutdown the server
    // can still be asked for packets and simply has none.
    server->Shutdown(300);
    EXPECT_FALSE(server->IsActive());
    EXPECT_EQ(NextId(*a), kIdDisconnectionNotification);
    EXPECT_FALSE(server->Receive());
}

// One row of the refusal table: how the server is set up, what the client offers and the id the
// client must get back. The last row is the control, where a matching password is accepted.
struct Refusal
{
    const char* name;
    const char* serverPassword;
    const char* clientPassword;
    bool banned;
    bool full;
    int id;
};

TEST_F(PeerTest, HandshakeRefusals)
{
    const Refusal cases[] = {
        {"wrong password", "secret", "guess", false, false, kIdInvalidPassword},
        {"no password given", "secret", "", false, false, kIdInvalidPassword},
        {"banned", "", "", true, false, kIdConnectionBanned},
        {"no free connections", "", "", false, true, kIdNoFreeIncomingConnections},
        {"right password", "secret", "secret", false, false, kIdConnectionRequestAccepted},
    };
    for (const Refusal& c : cases)
    {
        // A new server for each row keeps a ban or password from carrying over. It allows one
        // connection, so a single earlier client is enough to fill it.
        PeerPtr server = StartPeer(1);
        server->SetIncomingPassword(c.serverPassword, static_cast<int>(std::string(c.serverPassword).size()));
        EXPECT_EQ(server->GetIncomingPassword(), c.serverPassword) << c.name;
        if (c.banned)
            server->AddToBanList("127.0.0.1");
        // Declared outside the block so that it lives to the end of the row; destroyed sooner, it
        // could free the place that the refusal depends on.
        PeerPtr first;
        if (c.full)
        {
            first = StartPeer(1);
            ASSERT_EQ(ConnectTo(*first, *server), ConnectResult::kAttemptStarted);
            ASSERT_EQ(NextId(*first), kIdConnectionRequestAccepted) << c.name;
            // Besides confirming the connection, this takes the announcement off the server's
            // queue. Left there, it would be found by the later check that the server hears
            // nothing of the refused client.
            ASSERT_EQ(NextId(*server), kIdNewIncomingConnection) << c.name;
        }
        PeerPtr client = StartPeer(1);
        ASSERT_EQ(ConnectTo(*client, *server, c.clientPassword), ConnectResult::kAttemptStarted) << c.name;
        PacketPtr answer = Next(*client);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->data[0], c.id) << c.name;
        EXPECT_EQ(answer->systemAddress, server->GetInternalID()) << c.name;
        if (c.id != kIdConnectionRequestAccepted)
        {
            // A refused system is neither connected nor announced, and its
            // transport's end raises nothing more.
            EXPECT_FALSE(client->IsConnected(server->GetInternalID())) << c.name;
            EXPECT_FALSE(Next(*server, 30)) << c.name;
            EXPECT_FALSE(Next(*client, 1)) << c.name;
        }
    }
}

TEST_F(PeerTest, AttemptToAPortWithNoPeerFails)
{
    uint16_t port = 0;
    {
        // Starts a peer just to learn a port the system had free, then destroys it at the end of
        // the block so that no peer is behind that port.
        PeerPtr gone = StartPeer(1);
        port = gone->GetInternalID().port;
    }
    PeerPtr client = StartPeer(1);
    // Asks for 2 attempts at the short setting of 100, so that the failure is reported well within
    // the 2000 ms that Next waits.
    ASSERT_EQ(client->Connect("127.0.0.1", port, "", 0, 0, 2, 100, 0), ConnectResult::kAttemptStarted);
    PacketPtr failed = Next(*client);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->data[0], kIdConnectionAttemptFailed);
    // The failure carries the address that was tried, which lets a caller with several attempts
    // tell which one ended.
    EXPECT_EQ(failed->systemAddress.port, port);
}

// The order of the calls is the test: first those made before the peer is started, then bad
// arguments on a started one, then its limit of one connection.
TEST_F(PeerTest, CallsOutsideAStartedPeer)
{
    PeerPtr p(Peer::Create());
    EXPECT_FALSE(p->IsActive());
    EXPECT_EQ(p->Connect("127.0.0.1", 1, "", 0), ConnectResult::kNotStarted);
    EXPECT_EQ(p->GetInternalID(), kUnassignedAddress);
    EXPECT_FALSE(p->Receive());
    // Refusing 0 connections must leave the peer unstarted, or the valid Startup that follows
    // would report kAlreadyStarted.
    EXPECT_EQ(p->Startup(0, 30, 0), StartupResult::kInvalidParameter);
    ASSERT_EQ(p->Startup(1, 30, 0, "127.0.0.1"), StartupResult::kStarted);
    EXPECT_EQ(p->Startup(1, 30, 0), StartupResult::kAlreadyStarted);
    EXPECT_EQ(p->Connect("", 1, "", 0), ConnectResult::kInvalidParameter);
    EXPECT_EQ(p->Connect("127.0.0.1", 0, "", 0), ConnectResult::kInvalidParameter);
    // A null password is refused here because its length claims 3 bytes.
    EXPECT_EQ(p->Connect("127.0.0.1", 1, nullptr, 3), ConnectResult::kInvalidParameter);
    // An attempt in progress holds the one connection this peer may have.
    EXPECT_EQ(p->Connect("127.0.0.1", 9, "", 0), ConnectResult::kAttemptStarted);
    // Uses another port than the attempt before it, since repeating the same endpoint would be
    // answered as already in progress and not as a lack of free connections.
    EXPECT_EQ(p->Connect("127.0.0.1", 10, "", 0), ConnectResult::kNoFreeConnections);
    // A started peer needs a GUID other than 0, because the frame decoder rejects a hello or an
    // accept that carries 0.
    EXPECT_NE(p->GetMyGuid().g, 0u);
    EXPECT_EQ(Guid{}.ToString(), "0");
    EXPECT_EQ(Guid{1234567890123ull}.ToString(), "1234567890123");
    EXPECT_EQ(kUnassignedAddress.ToString(), "UNASSIGNED");
    // The attempt begun above may still be running; the shutdown has to end the peer regardless.
    p->Shutdown(0);
    EXPECT_FALSE(p->IsActive());
}
} // namespace
} // namespace netkit_test
