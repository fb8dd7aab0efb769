// The master-server client against a stand-in master server of the test's
// own on 127.0.0.1 (a kit peer that reads the database requests and answers
// them), and the master server's messages delivered by a scripted peer.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/registration/FrameStepServices.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/network/NetworkTestSupport.h"

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

double s_Clock = 1000.0;
double TestClock()
{
    return s_Clock;
}

// A master server: records update rows and queries, answers an update with
// identifier 7 and a query with `reply`.
struct StandInMaster
{
    netkit::PeerPtr peer{netkit::Peer::Create()};
    std::vector<netkit::DatabaseUpdate> updates;
    std::vector<std::string> queries;
    std::vector<Bytes> protocols;
    netkit::DatabaseTable reply;

    // The check is EXPECT and not ASSERT because a constructor cannot use the ASSERT macros, which
    // return from the function. A failed start is therefore reported, but the test runs on.
    StandInMaster() { EXPECT_EQ(peer->Startup(4, 30, 0, "127.0.0.1"), netkit::StartupResult::kStarted); }
    netkit::SystemAddress Address() const { return peer->GetInternalID(); }
    // Empties the receive queue and returns without waiting, so it has to be called again and
    // again while a test runs; Pump does that. A request is read in wire order: the id byte, three
    // protocol bytes, then the row or the query.
    void Serve()
    {
        for (netkit::Packet* p = peer->Receive(); p; p = peer->Receive())
        {
            netkit::BitStream in(p->data, p->length);
            uint8_t id = 0;
            uint8_t protocol[3] = {9, 9, 9};
            in.ReadUInt8(id);
            if (id == netkit::kIdDatabaseUpdateRow && in.ReadBytes(protocol, 3))
            {
                netkit::DatabaseUpdate u;
                EXPECT_TRUE(netkit::ReadUpdateRow(in, u));
                updates.push_back(u);
                protocols.push_back(Bytes(protocol, protocol + 3));
                netkit::BitStream answer;
                answer.WriteUInt8(kMsgMasterIdentifier);
                // The number that the tests wait for with GetIdentifier() == 7 and then expect
                // back as the row id of a later update. Changing it here breaks those checks.
                answer.WriteInt32(7);
                peer->Send(answer, netkit::kHighPriority, netkit::kReliableOrdered, 0, p->systemAddress, false);
            }
            else if (id == netkit::kIdDatabaseQueryRequest && in.ReadBytes(protocol, 3))
            {
                std::string table, password;
                EXPECT_TRUE(netkit::ReadQueryRequest(in, table, password));
                queries.push_back(table);
                protocols.push_back(Bytes(protocol, protocol + 3));
                netkit::BitStream answer;
                answer.WriteUInt8(netkit::kIdDatabaseQueryReply);
                netkit::WriteTable(answer, reply);
                peer->Send(answer, netkit::kHighPriority, netkit::kReliableOrdered, 0, p->systemAddress, false);
            }
            // Reached for each packet, also for those that match neither branch, because Receive
            // hands every packet over to be given back.
            peer->DeallocatePacket(p);
        }
    }
};

// Number, Text and Binary clear isEmpty because HostTable uses a default-constructed cell as its
// empty column. The type tag and the member that is filled must belong together.
netkit::DatabaseCell Number(double v)
{
    netkit::DatabaseCell c;
    c.type = netkit::kCellNumeric;
    c.isEmpty = false;
    c.number = v;
    return c;
}
netkit::DatabaseCell Text(const char* t)
{
    netkit::DatabaseCell c;
    c.type = netkit::kCellString;
    c.isEmpty = false;
    c.text = t;
    return c;
}
netkit::DatabaseCell Binary(const Bytes& b)
{
    netkit::DatabaseCell c;
    c.type = netkit::kCellBinary;
    c.isEmpty = false;
    c.bytes = b;
    return c;
}

// IP slots of 16 bytes each, NUL-padded.
Bytes Slots(std::initializer_list<const char*> ips, size_t size)
{
    Bytes b(size, 0);
    size_t i = 0;
    for (const char* ip : ips)
        memcpy(b.data() + 16 * i++, ip, strlen(ip));
    return b;
}

// The reply's 13 columns: four of the master server's own, then the row's
// eight, then the host identifier.
netkit::DatabaseTable HostTable()
{
    netkit::DatabaseTable t;
    t.columns = {"a",
                 "b",
                 "c",
                 "d",
                 "NAT",
                 "Game name",
                 "Connected players",
                 "Player limit",
                 "Password protected",
                 "IP address",
                 "Port",
                 "Comment",
                 "GUID"};
    // Matched to the column names by index, and to the cells that the row lambda builds: 1 at
    // indexes 5, 11 and 12, which hold Text, 2 at index 9, which holds Binary, and 0 where Number
    // is used. A column added in one of the three places has to be added in the others.
    t.types = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
    // Builds the 13 cells in column order and varies only what the checks need. The fixed 3.9
    // connected players is there to show that the count is cut to 3 and not rounded to 4.
    auto row = [](netkit::DatabaseCell name, netkit::DatabaseCell ip, double port, bool withComment)
    {
        netkit::DatabaseRow r;
        r.cells = {Number(0), Number(0), Number(0),    Number(0),
                   Number(1), name,      Number(3.9),  Number(8),
                   Number(1), ip,        Number(port), withComment ? Text("come in") : netkit::DatabaseCell(),
                   Text("g1")};
        return r;
    };
    // Of the four rows only the first two become hosts. The 20-byte address cell of the second is
    // no multiple of 16, which costs that host its address list but not its place; a missing name
    // or a port of 0 drops the whole row.
    t.rows.push_back(row(Text("first"), Binary(Slots({"10.0.0.1", "10.0.0.2"}, 32)), 25000, true));
    t.rows.push_back(row(Text("twenty"), Binary(Slots({"10.0.0.3"}, 20)), 25001, false));
    t.rows.push_back(row(netkit::DatabaseCell(), Binary(Slots({"10.0.0.4"}, 16)), 25002, true)); // no name
    t.rows.push_back(row(Text("portless"), Binary(Slots({"10.0.0.5"}, 16)), 0, true));           // port 0
    t.rows[0].cells[9].bytes.resize(48, 0); // a third slot starting with 0 ends the list
    return t;
}

class MasterServerTest : public NetworkFixture
{
protected:
    // The managers that were installed before are remembered here, because the slots are global
    // and outlive the test. The interface gets the test clock before it is installed, so no time
    // it takes comes from another clock.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        m_SavedNetwork = GetGameManagerByIndex(kManagerNetworkManager);
        m_SavedMaster = GetGameManagerByIndex(kManagerMasterServerInterface);
        master = static_cast<MasterServerInterface*>(Object::ProduceFromFactory(&MasterServerInterface::s_TypeRecord,
                                                                                &MasterServerInterface::s_TypeRecord, 0,
                                                                                kMemNetwork, kCreateObjectDefault));
        master->clock = &TestClock;
        s_Clock = 1000.0;
        SetGameManager(kManagerMasterServerInterface, master);
    }
    // The slots get their former managers back before the interface is destroyed, so that no slot
    // points to a dead object. The interface is destroyed through the fixture's own pointer, which
    // also works when a test has emptied the slot.
    void TearDown() override
    {
        SetGameManager(kManagerMasterServerInterface, m_SavedMaster);
        SetGameManager(kManagerNetworkManager, m_SavedNetwork);
        DestroyObjectWithChecks(master);
        NetworkFixture::TearDown();
    }
    // The fixture hands the interface no pointer to the network manager; the manager slot is what
    // links the two. Tests of registration, redirects and disconnects therefore start here, while
    // plain queries do without it.
    NetworkManager* InstalledManager()
    {
        NetworkManager* m = MakeManager();
        SetGameManager(kManagerNetworkManager, m);
        return m;
    }
    template <class Done> bool Pump(NetworkManager* m, StandInMaster* standIn, Done done)
    {
        const uint64_t end = netkit::GetTimeMs() + 3000;
        while (netkit::GetTimeMs() < end)
        {
            if (m)
                m->Update();
            master->Update();
            if (standIn)
                standIn->Serve();
            if (done())
                return true;
            netkit::SleepMs(1);
        }
        return false;
    }
    // Picks the arguments of one message, in the order raised. Nothing is removed from Messages(),
    // so a second call in the same test also sees the earlier events unless the test clears the
    // list.
    std::vector<int32_t> Events(const char* name)
    {
        std::vector<int32_t> out;
        for (const Received& r : Messages())
            if (r.message == name)
                out.push_back(r.argument);
        return out;
    }

    MasterServerInterface* master = nullptr;
    Object* m_SavedNetwork = nullptr;
    Object* m_SavedMaster = nullptr;
};

TEST_F(MasterServerTest, RegistrationsRefusedBeforeAnythingIsSent)
{
    NetworkManager* m = InstalledManager();
    KeptLog kept;
    master->RegisterHost("type", "game", "");
    master->RegisterHost("", "game", "");
    master->RegisterHost("type", "", "");
    // One event per call, in call order: 2 for no running server, 0 for the empty type, 1 for the
    // empty name. No server runs during the last two calls either, yet the line about running is
    // counted once, so the text checks come before that one.
    EXPECT_EQ(Events("OnMasterServerEvent"), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(kept.Count("It's not possible to register a host until it is running."), 1u);
    EXPECT_EQ(kept.Count("Empty game type given during host registration, aborting"), 1u);
    EXPECT_EQ(kept.Count("Empty game name given during host registration, aborting"), 1u);
    EXPECT_FALSE(master->IsRegistered());
    EXPECT_FALSE(m->GetPeer().IsActive());
}

TEST_F(MasterServerTest, ARegistrationWaitsForTheConnectionThenRegistersTheStoredTexts)
{
    StandInMaster standIn;
    NetworkManager* m = InstalledManager();
    ASSERT_TRUE(m->InitializeServer(4, 0, "127.0.0.1"));
    master->masterServerAddress = standIn.Address();
    master->RegisterHost("type", "game", "hello");
    EXPECT_TRUE(master->IsRegistrationPending());
    EXPECT_FALSE(master->IsRegistered());
    ASSERT_TRUE(Pump(m, &standIn, [&] { return master->GetIdentifier() == 7; }));
    EXPECT_EQ(Events("OnMasterServerEvent"), (std::vector<int32_t>{3}));
    ASSERT_EQ(standIn.updates.size(), 1u);
    const netkit::DatabaseUpdate& u = standIn.updates[0];
    EXPECT_EQ(standIn.protocols[0], (Bytes{2, 0, 0}));
    EXPECT_EQ(u.table, "type");
    EXPECT_FALSE(u.hasRowId);
    ASSERT_EQ(u.cells.size(), 8u);
    EXPECT_EQ(u.cells[0].column, "NAT");
    EXPECT_EQ(u.cells[0].number, 0.0);
    EXPECT_EQ(u.cells[1].text, "game");
    EXPECT_EQ(u.cells[2].number, 1.0); // no players, plus the server
    EXPECT_EQ(u.cells[3].number, 5.0); // four connections, plus the server
    EXPECT_EQ(u.cells[4].number, 0.0);
    EXPECT_EQ(u.cells[5].column, "IP address");
    // How many addresses the row lists depends on the machine, so only the slot size is checked.
    // An empty list passes too, as 0 % 16 is 0.
    EXPECT_EQ(u.cells[5].bytes.size() % 16, 0u);
    EXPECT_EQ(u.cells[6].number, static_cast<double>(m->GetLocalPort()));
    EXPECT_EQ(u.cells[7].text, "hello");
    EXPECT_TRUE(master->IsRegistered());

    // Within two seconds a second registration is ignored; later, with the
    // server dedicated (one player fewer), the periodic update carries the row id.
    master->RegisterHost("type", "other", "");
    master->dedicatedServer = true;
    // The first Update runs at 1001, one second after the registration; the Pump that follows runs
    // at 1011, when the periodic update is due.
    s_Clock += 1.0;
    master->Update();
    s_Clock += 10.0; // 11 s after the registration: more than the update rate
    ASSERT_TRUE(Pump(m, &standIn, [&] { return standIn.updates.size() == 2; }));
    EXPECT_TRUE(standIn.updates[1].hasRowId);
    EXPECT_EQ(standIn.updates[1].rowId, 7u);
    // Still "game" and not "other": the ignored call has not replaced the stored texts that the
    // periodic update sends.
    EXPECT_EQ(standIn.updates[1].cells[1].text, "game");
    // No players, and a dedicated server does not count itself, so the 1 of the first row becomes
    // 0.
    EXPECT_EQ(standIn.updates[1].cells[2].number, 0.0);
}

TEST_F(MasterServerTest, AOneCharacterNameIsRegisteredButNeverUpdated)
{
    StandInMaster standIn;
    NetworkManager* m = InstalledManager();
    ASSERT_TRUE(m->InitializeServer(4, 0, "127.0.0.1"));
    master->masterServerAddress = standIn.Address();
    master->RegisterHost("type", "g", "");
    ASSERT_TRUE(Pump(m, &standIn, [&] { return master->GetIdentifier() == 7; }));
    master->dedicatedServer = true; // the row has changed
    // Well past the update rate that sufficed for the second row in the test before. With the time
    // up and the row changed, the one-character name is all that holds the update back.
    s_Clock += 60.0;
    for (int i = 0; i < 20; ++i)
        master->Update();
    ASSERT_TRUE(Pump(m, &standIn, [&] { return true; }));
    EXPECT_EQ(standIn.updates.size(), 1u);
}

TEST_F(MasterServerTest, ARedirectOnAServerMovesTheHostUpdatesToTheNewMasterServer)
{
    StandInMaster first, second;
    NetworkManager* m = InstalledManager();
    m->m_DebugLevel = 1;
    ASSERT_TRUE(m->InitializeServer(4, 0, "127.0.0.1"));
    master->masterServerAddress = first.Address();
    master->RegisterHost("type", "game", "");
    ASSERT_TRUE(Pump(m, &first, [&] { return master->GetIdentifier() == 7; }));
    ASSERT_EQ(first.updates.size(), 1u);

    // The first master server names the second and the facilitator 127.0.0.1:50005.
    KeptLog kept;
    // The message is the id byte, then the new master server's address, then the facilitator's;
    // the reader takes them in this order.
    netkit::BitStream redirect;
    redirect.WriteUInt8(kMsgMasterRedirect);
    redirect.WriteAddress(second.Address());
    redirect.WriteAddress(Loopback(50005));
    ASSERT_TRUE(first.peer->Send(redirect, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                                 m->GetPeer().GetInternalID(), false));
    ASSERT_TRUE(Pump(m, &second, [&] { return second.updates.size() == 1; }));
    // The server connects to the second master server and, once connected,
    // registers its stored texts there as a new row (no row id); the first
    // hears nothing more and its connection is closed.
    EXPECT_FALSE(second.updates[0].hasRowId);
    EXPECT_EQ(second.updates[0].table, "type");
    EXPECT_EQ(second.updates[0].cells[1].text, "game");
    EXPECT_EQ(master->masterServerAddress, second.Address());
    EXPECT_EQ(m->previousMasterServerAddress, first.Address());
    EXPECT_EQ(m->facilitatorAddress, Loopback(50005));
    EXPECT_FALSE(m->GetPeer().IsConnected(first.Address()));
    EXPECT_EQ(kept.Count("Redirecting master server host updates to " + second.Address().ToString()), 1u);
    EXPECT_EQ(kept.Count("Changing facilitator location to 127.0.0.1:50005"), 1u);
    // Reads what may still be queued at the first master server. Without this call the count below
    // would stay at 1 even if another row had arrived.
    first.Serve();
    EXPECT_EQ(first.updates.size(), 1u);
}

TEST_F(MasterServerTest, HostListRowsAndTheirChecks)
{
    KeptLog kept;
    master->QueryHostList("shooter");
    // The reply arrives as if from the master server.
    netkit::BitStream reply;
    reply.WriteUInt8(netkit::kIdDatabaseQueryReply);
    netkit::WriteTable(reply, HostTable());
    netkit::Packet p;
    p.systemAddress = master->masterServerAddress;
    // The packet points into the stream's own buffer, so reply has to stay alive and unchanged
    // until HandlePacket has returned.
    p.data = const_cast<uint8_t*>(reply.GetData());
    p.length = static_cast<uint32_t>(reply.GetNumberOfBytesUsed());
    master->HandlePacket(p);
    EXPECT_EQ(Events("OnMasterServerEvent"), (std::vector<int32_t>{4}));
    const std::vector<HostData>& hosts = master->GetHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameType, "shooter");
    EXPECT_EQ(hosts[0].gameName, "first");
    EXPECT_EQ(hosts[0].useNat, 1);
    EXPECT_EQ(hosts[0].connectedPlayers, 3); // 3.9 truncated
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_TRUE(hosts[0].passwordProtected);
    // The cell holds 48 bytes, or three slots, but the third starts with 0 and is not listed.
    EXPECT_EQ(hosts[0].ip, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_EQ(hosts[0].comment, "come in");
    EXPECT_EQ(hosts[0].hostIdentifier, "g1");
    EXPECT_EQ(hosts[1].gameName, "twenty");
    EXPECT_TRUE(hosts[1].ip.empty());
    EXPECT_EQ(hosts[1].comment, "");
    // The size is logged as a floating-point number, hence the six decimals. 20 % 16 leaves 4
    // bytes over, so no slot of that cell is used, not even the complete first one.
    EXPECT_EQ(kept.Count("Malformed data inside IP information packet. Size was 20.000000"), 1u);
    // One line for the row without a name and one for the row with port 0. The 20-byte row has its
    // own message and is not counted here.
    EXPECT_EQ(kept.Count("Received malformed data in the host list from the master server"), 2u);

    // A table that cannot be read still raises the event, with an empty list; so does every cut of it.
    const Bytes whole(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed());
    // Tries the lengths 1, 8, 15 and so on, always shorter than the whole reply. At 1 only the id
    // byte is left, which still has to raise the event.
    for (size_t n = 1; n < whole.size(); n += 7)
    {
        // Clearing first makes the check below mean exactly one event for this cut, not a growing
        // list.
        Messages().clear();
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        p.data = cut.data();
        p.length = static_cast<uint32_t>(n);
        master->HandlePacket(p);
        EXPECT_EQ(Events("OnMasterServerEvent"), (std::vector<int32_t>{4})) << n;
        EXPECT_TRUE(master->GetHostList().empty()) << n;
    }
    // A column count that no packet of this size can hold.
    Bytes lying = {netkit::kIdDatabaseQueryReply, 0xFF, 0xFF, 0, 0};
    p.data = lying.data();
    p.length = static_cast<uint32_t>(lying.size());
    master->HandlePacket(p);
    EXPECT_TRUE(master->GetHostList().empty());
}

TEST_F(MasterServerTest, MasterServerMessages)
{
    NetworkManager* m = InstalledManager();
    m->m_DebugLevel = 1;
    KeptLog kept;
    netkit::Packet p;
    p.systemAddress = Loopback(23466);
    // Takes the bytes by value, so p.data is valid only while the lambda runs. That is enough, as
    // HandlePacket is called inside it and each delivery sets both fields anew.
    const auto deliver = [&](Bytes b)
    {
        p.data = b.data();
        p.length = static_cast<uint32_t>(b.size());
        master->HandlePacket(p);
    };
    deliver({200, 0, 0, 0, 9});
    EXPECT_EQ(master->GetIdentifier(), 9);
    EXPECT_EQ(kept.Count("Received identifier 9 from master server"), 1u);
    // Two of the four identifier bytes are missing, so the message is dropped and the 9 stays.
    deliver({200, 0, 0});
    EXPECT_EQ(master->GetIdentifier(), 9);
    // Length 0: nothing; "hi": the line; a length beyond the packet: refused.
    const size_t before = kept.Size();
    deliver({202, 0, 0, 0, 0});
    EXPECT_EQ(kept.Size(), before);
    deliver({202, 0, 0, 0, 2, 'h', 'i'});
    EXPECT_EQ(kept.Count("Message from master server: hi"), 1u);
    // The length reads as 2147483647 while a single byte follows. It has to be compared with what
    // is left in the packet before anything is reserved or copied.
    deliver({202, 0x7F, 0xFF, 0xFF, 0xFF, 'h'});
    EXPECT_EQ(kept.Count("Malformed message from master server 127.0.0.1:23466"), 1u);
    deliver({79});
    deliver({80});
    deliver({22});
    deliver({99});
    EXPECT_EQ(kept.Count("Unkown game type"), 1u);
    EXPECT_EQ(kept.Count("Incorrect master server password"), 1u);
    EXPECT_EQ(kept.Count("Temporarily banned from the master server"), 1u);
    EXPECT_EQ(kept.Count("Unknown message from master server (127.0.0.1:23466) 99"), 1u);
    // The single 3 belongs to the complete identifier message; the cut one raises nothing. The ban
    // is reported through the other message, with its id 22 as the argument.
    EXPECT_EQ(Events("OnMasterServerEvent"), (std::vector<int32_t>{3}));
    EXPECT_EQ(Events("OnFailedToConnectToMasterServer"), (std::vector<int32_t>{22}));

    // A redirect on a client moves the queries: master 127.0.0.1:24000 (80 FF FF FE 5D C0),
    // facilitator 127.0.0.1:50005 (80 FF FF FE C3 55).
    master->QueryHostList("type");
    deliver({201, 0x80, 0xFF, 0xFF, 0xFE, 0x5D, 0xC0, 0x80, 0xFF, 0xFF, 0xFE, 0xC3, 0x55});
    EXPECT_EQ(master->masterServerAddress, Loopback(24000));
    EXPECT_EQ(m->facilitatorAddress, Loopback(50005));
    EXPECT_EQ(kept.Count("Redirecting master server host list queries to 127.0.0.1:24000"), 1u);
    // Cut inside the first address: the redirect is ignored as a whole and the address set before
    // it stays.
    deliver({201, 0x80, 0xFF});
    EXPECT_EQ(master->masterServerAddress, Loopback(24000));
}

TEST_F(MasterServerTest, AQueryOverLoopbackAndTheIdleQueryPeerClosing)
{
    StandInMaster standIn;
    standIn.reply = HostTable();
    master->masterServerAddress = standIn.Address();
    master->QueryHostList("shooter");
    EXPECT_TRUE(master->IsQueryPending());
    // No network manager is passed, because the interface runs the query over a peer of its own,
    // which Update drives.
    ASSERT_TRUE(Pump(nullptr, &standIn, [&] { return !master->GetHostList().empty(); }));
    EXPECT_EQ(standIn.queries, (std::vector<std::string>{"shooter"}));
    EXPECT_EQ(standIn.protocols[0], (Bytes{2, 0, 0}));
    EXPECT_EQ(master->GetHostList().size(), 2u);
    EXPECT_TRUE(master->GetQueryPeer().IsActive());
    // The clock has not moved since the reply came, so the idle time is now exactly 20 s. The
    // limit is a strict one: 20 keeps the peer open and 21 closes it.
    s_Clock += 20.0; // not more than 20 s yet
    master->Update();
    EXPECT_TRUE(master->GetQueryPeer().IsActive());
    s_Clock += 1.0;
    master->Update();
    EXPECT_FALSE(master->GetQueryPeer().IsActive());
}

// A disconnect of the network manager also closes the master-server query
// connection.
TEST_F(MasterServerTest, ADisconnectClosesTheQueryConnection)
{
    NetworkManager* m = InstalledManager();
    StandInMaster standIn;
    standIn.reply = HostTable();
    master->masterServerAddress = standIn.Address();
    master->QueryHostList("shooter");
    ASSERT_TRUE(Pump(nullptr, &standIn, [&] { return !master->GetHostList().empty(); }));
    // Makes sure that the peer is open before the disconnect; otherwise the last check would also
    // pass on a query that had never started one.
    ASSERT_TRUE(master->GetQueryPeer().IsActive());
    m->Disconnect(0, true);
    EXPECT_FALSE(master->GetQueryPeer().IsActive());
}

TEST_F(MasterServerTest, TheFrameStepRunsTheInstalledInterface)
{
    ASSERT_NE(GetFrameStepServices().updateMasterServer, nullptr);
    StandInMaster standIn;
    standIn.reply = HostTable();
    master->masterServerAddress = standIn.Address();
    master->QueryHostList("shooter");
    ASSERT_TRUE(Pump(nullptr, &standIn, [&] { return !master->GetHostList().empty(); }));
    s_Clock += 21.0; // idle for more than 20 s: the frame closes the query peer
    GetFrameStepServices().updateMasterServer();
    EXPECT_FALSE(master->GetQueryPeer().IsActive());
    // Nothing installed: the step has nothing to run.
    SetGameManager(kManagerMasterServerInterface, nullptr);
    // There is nothing to compare afterwards: the test passes if the call returns with the slot
    // empty. TearDown fills the slot again.
    GetFrameStepServices().updateMasterServer();
}
} // namespace
} // namespace networktest
