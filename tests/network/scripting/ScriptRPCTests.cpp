// Arriving remote calls run the script methods marked as remote calls: the
// arguments are read by the method's parameter types, the message info tells
// the sender, time stamp and view; calls that do not fit the method are
// refused with the method and class named.
#include <cstring>
#include <string>
#include <vector>

#include "tests/network/scripting/NetworkScriptSupport.h"

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

// A kit call frame for `bits` of the parameter stream: [1B time] 0B, name
// length, name, bit count in 32 bits, the bytes that hold those bits.
Bytes Frame(const std::string& name, const netkit::BitStream& parameters, size_t bits, const uint64_t* time = nullptr)
{
    Bytes b;
    if (time)
    {
        b.push_back(0x1B);
        for (int i = 7; i >= 0; --i)
            b.push_back(static_cast<uint8_t>(*time >> (8 * i)));
    }
    b.push_back(0x0B);
    b.push_back(static_cast<uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    b.insert(b.end(), parameters.GetData(), parameters.GetData() + (bits + 7) / 8);
    return b;
}

Bytes Frame(const std::string& name, const netkit::BitStream& parameters, const uint64_t* time = nullptr)
{
    return Frame(name, parameters, parameters.GetNumberOfBitsUsed(), time);
}

// The call's head: the view id and the relay mode.
netkit::BitStream Head(const NetworkViewID& id, uint8_t mode)
{
    netkit::BitStream s;
    id.Write(s);
    s.WriteUInt8(mode);
    return s;
}

// Hit's arguments; `ends` gets the bit count after each one (the info takes none).
void WriteHit(netkit::BitStream& s, std::vector<size_t>* ends = nullptr)
{
    const auto mark = [&]
    {
        if (ends)
            ends->push_back(s.GetNumberOfBitsUsed());
    };
    s.WriteInt32(-7);
    mark();
    s.WriteFloat(2.5f);
    mark();
    s.WriteCompressedString("h\xC3\xA9llo");
    mark();
    for (float f : {1.0f, 2.0f, 3.0f})
        s.WriteFloat(f);
    mark();
    for (float f : {0.0f, 0.0f, 0.6f, 0.8f})
        s.WriteFloat(f);
    mark();
    s.WriteInt32(3);
    mark();
    NetworkViewID::Scene(3, 1000).Write(s);
    mark();
}

void ExpectHit(const Arrival& a, int32_t sender, const NetworkViewID& view)
{
    EXPECT_EQ(a.method, "Hit");
    EXPECT_EQ(a.amount, -7);
    EXPECT_EQ(a.scale, 2.5f);
    EXPECT_EQ(a.text, "h\xC3\xA9llo");
    EXPECT_EQ(a.at.x, 1.0f);
    EXPECT_EQ(a.at.y, 2.0f);
    EXPECT_EQ(a.at.z, 3.0f);
    EXPECT_EQ(a.turn.z, 0.6f);
    EXPECT_EQ(a.turn.w, 0.8f);
    EXPECT_EQ(a.player, 3);
    // Scene {level prefix 3, id 1000}: a = 3, b = 1000, c = 1.
    EXPECT_EQ(a.which.a, 3u);
    EXPECT_EQ(a.which.b, 1000u);
    EXPECT_EQ(a.which.c, 1);
    EXPECT_EQ(a.info.m_Sender.index, sender);
    EXPECT_EQ(a.info.m_ViewID.a, view.levelPrefix);
    EXPECT_EQ(a.info.m_ViewID.b, view.id);
    EXPECT_EQ(a.info.m_ViewID.c, view.kind);
}

const Bytes kRequestInit = {131, 0, 0, 0, 1};

class ScriptRPCTest : public ScriptNetworkFixture
{
protected:
    // A server over a scripted peer with players 1 and 2 at ports 4001 and
    // 4002, and the target view AllocatedID: 5 with both scripts.
    NetworkManager* Server(ScriptedPeer*& peer)
    {
        NetworkManager* m = MakeScriptedManager(peer);
        EXPECT_TRUE(m->InitializeServer(8, 0));
        peer->Deliver(kRequestInit, Loopback(4001));
        peer->Deliver(kRequestInit, Loopback(4002));
        m->Update();
        peer->sent.clear();
        view = ViewObject("Target", m, NetworkViewID::Allocated(5), {target, echo});
        return m;
    }
    GameObject* view = nullptr;
};

TEST_F(ScriptRPCTest, ACallFromEachSideRunsTheMethodOnTheOtherWithItsArgumentsAndInfo)
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    Connect(server, client);
    // A scene view present on both sides.
    const NetworkViewID id = NetworkViewID::Scene(0, 7);
    GameObject* onServer = ViewObject("Target", server, id, {target});
    GameObject* onClient = ViewObject("Target", client, id, {target});
    netkit::BitStream args;
    WriteHit(args);

    // Mode 0 from the client: the server alone runs it, with the client as sender.
    const uint64_t before = netkit::GetTimeMs();
    ASSERT_TRUE(client->SendRPC("Hit", id, kRPCServer, &args));
    EXPECT_TRUE(Arrivals().empty());
    ASSERT_TRUE(Pump({server, client}, [&] { return !Arrivals().empty(); }));
    const uint64_t after = netkit::GetTimeMs();
    ASSERT_EQ(Arrivals().size(), 1u);
    ExpectHit(Arrivals()[0], 1, id);
    // Components: Transform, the view, the script.
    EXPECT_EQ(Arrivals()[0].behaviour, onServer->GetComponentAtIndex(2)->GetInstanceID());
    // The sender's clock in seconds, taken when the call was sent.
    EXPECT_GE(Arrivals()[0].info.m_TimeStamp, static_cast<double>(before) / 1000.0);
    EXPECT_LE(Arrivals()[0].info.m_TimeStamp, static_cast<double>(after) / 1000.0);

    // Mode 1 from the server: the client runs it (sender 0, the server), the server does not.
    Arrivals().clear();
    ASSERT_TRUE(server->SendRPC("Hit", id, kRPCOthers, &args));
    EXPECT_TRUE(Arrivals().empty());
    ASSERT_TRUE(Pump({server, client}, [&] { return !Arrivals().empty(); }));
    ASSERT_EQ(Arrivals().size(), 1u);
    ExpectHit(Arrivals()[0], 0, id);
    EXPECT_EQ(Arrivals()[0].behaviour, onClient->GetComponentAtIndex(2)->GetInstanceID());

    // Mode 2 from the client runs here at once and then on the server.
    Arrivals().clear();
    netkit::BitStream nine;
    nine.WriteInt32(9);
    ASSERT_TRUE(client->SendRPC("Plain", id, kRPCAll, &nine));
    ASSERT_EQ(Arrivals().size(), 1u);
    EXPECT_EQ(Arrivals()[0].behaviour, onClient->GetComponentAtIndex(2)->GetInstanceID());
    ASSERT_TRUE(Pump({server, client}, [&] { return Arrivals().size() == 2; }));
    EXPECT_EQ(Arrivals()[1].behaviour, onServer->GetComponentAtIndex(2)->GetInstanceID());
    EXPECT_EQ(Arrivals()[1].amount, 9);

    // Mode 6 from the client is buffered by the server and replayed to a
    // player that joins later, where it runs.
    Arrivals().clear();
    ASSERT_TRUE(client->SendRPC("Plain", id, kRPCAllBuffered, &nine));
    ASSERT_TRUE(Pump({server, client}, [&] { return Arrivals().size() == 2; }));
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer().front().sender, 1);
    EXPECT_EQ(server->GetRPCBuffer().front().viewID, id);
    NetworkManager* late = MakeManager();
    GameObject* onLate = ViewObject("Target", late, id, {target});
    Arrivals().clear();
    ASSERT_EQ(late->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, ""), 0);
    ASSERT_TRUE(Pump({server, client, late}, [&] { return !Arrivals().empty(); }));
    EXPECT_EQ(Arrivals()[0].behaviour, onLate->GetComponentAtIndex(2)->GetInstanceID());
    EXPECT_EQ(Arrivals()[0].amount, 9);
}

TEST_F(ScriptRPCTest, ArgumentsOfEveryKindAreReadByTheParameterTypes)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = Server(peer);
    const uint64_t time = 0x0102; // 258 ms
    netkit::BitStream hit = Head(NetworkViewID::Allocated(5), kRPCServer);
    WriteHit(hit);
    peer->Deliver(Frame("Hit", hit, &time), Loopback(4001));

    // Flags: bits 1 and 0, int32 array {1, 2, -3} as raw little-endian bytes,
    // bool array of two bytes 01 07 (any byte other than 0 is true).
    netkit::BitStream flags = Head(NetworkViewID::Allocated(5), kRPCServer);
    flags.WriteBit(true);
    flags.WriteBit(false);
    flags.WriteInt32(3);
    const uint8_t numbers[] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF};
    flags.WriteBytes(numbers, sizeof(numbers));
    flags.WriteInt32(2);
    const uint8_t bools[] = {1, 7};
    flags.WriteBytes(bools, sizeof(bools));
    peer->Deliver(Frame("Flags", flags), Loopback(4001));

    // A text whose count claims 10 bytes with 2 there arrives as null.
    netkit::BitStream says = Head(NetworkViewID::Allocated(5), kRPCServer);
    says.WriteUInt16(10);
    says.WriteBit(true);
    says.WriteUInt8(0x41);
    peer->Deliver(Frame("Says", says), Loopback(4001));
    server->Update();

    ASSERT_EQ(Arrivals().size(), 3u);
    ExpectHit(Arrivals()[0], 1, NetworkViewID::Allocated(5));
    EXPECT_EQ(Arrivals()[0].info.m_TimeStamp, 0.258);
    EXPECT_EQ(Arrivals()[1].method, "Flags");
    EXPECT_EQ(Arrivals()[1].flags, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(Arrivals()[1].numbers, (std::vector<int32_t>{1, 2, -3}));
    EXPECT_EQ(Arrivals()[2].method, "Says");
    EXPECT_TRUE(Arrivals()[2].textIsNull);
}

TEST_F(ScriptRPCTest, CallsThatDoNotFitTheMethodAreRefusedNamingIt)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = Server(peer);
    KeptLog kept;
    const NetworkViewID id = NetworkViewID::Allocated(5);
    // Hit cut one bit short of the end of each argument.
    netkit::BitStream hit = Head(id, kRPCServer);
    std::vector<size_t> ends;
    WriteHit(hit, &ends);
    for (size_t end : ends)
        peer->Deliver(Frame("Hit", hit, end - 1), Loopback(4001));
    // A double parameter, an array of texts, an int32 array whose count is
    // beyond the packet and one whose count is negative.
    peer->Deliver(Frame("TakesDouble", Head(id, kRPCServer)), Loopback(4001));
    netkit::BitStream texts = Head(id, kRPCServer);
    texts.WriteInt32(0);
    peer->Deliver(Frame("TakesStrings", texts), Loopback(4001));
    for (int32_t count : {1000, -1})
    {
        netkit::BitStream flags = Head(id, kRPCServer);
        flags.WriteBit(true);
        flags.WriteBit(true);
        flags.WriteInt32(count);
        flags.WriteInt32(0);
        flags.WriteInt32(0);
        peer->Deliver(Frame("Flags", flags), Loopback(4001));
    }
    server->Update();
    EXPECT_TRUE(Arrivals().empty());
    const std::string refused =
        "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. ";
    EXPECT_EQ(kept.Count(refused + "'Hit' of 'RemoteTarget'."), ends.size());
    EXPECT_EQ(kept.Count(refused + "'TakesDouble' of 'RemoteTarget'."), 1u);
    EXPECT_EQ(kept.Count(refused + "'TakesStrings' of 'RemoteTarget'."), 1u);
    EXPECT_EQ(kept.Count(refused + "'Flags' of 'RemoteTarget'."), 2u);
}

TEST_F(ScriptRPCTest, EveryScriptWithTheMethodRunsAndAFailingOneIsLogged)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = Server(peer);
    GameObject* echoOnly = ViewObject("EchoOnly", server, NetworkViewID::Allocated(6), {echo});
    KeptLog kept;
    netkit::BitStream plain = Head(NetworkViewID::Allocated(5), kRPCServer);
    plain.WriteInt32(9);
    peer->Deliver(Frame("Plain", plain), Loopback(4001));
    peer->Deliver(Frame("Throws", Head(NetworkViewID::Allocated(5), kRPCServer)), Loopback(4001));
    peer->Deliver(Frame("Hit", Head(NetworkViewID::Allocated(6), kRPCServer)), Loopback(4001));
    server->Update();
    ASSERT_EQ(Arrivals().size(), 3u);
    EXPECT_EQ(Arrivals()[0].method, "Plain");
    EXPECT_EQ(Arrivals()[1].method, "EchoPlain");
    EXPECT_EQ(Arrivals()[1].amount, 9);
    EXPECT_EQ(Arrivals()[1].behaviour, view->GetComponentAtIndex(3)->GetInstanceID());
    EXPECT_EQ(Arrivals()[2].method, "Throws");
    EXPECT_EQ(kept.Count("the call failed"), 1u);
    EXPECT_EQ(kept.Count("No script on 'EchoOnly' has a remote call named 'Hit'."), 1u);
    (void)echoOnly;
}

TEST_F(ScriptRPCTest, AMethodThatReturnsAnEnumeratorRunsAsACoroutine)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = Server(peer);
    netkit::BitStream later = Head(NetworkViewID::Allocated(5), kRPCServer);
    later.WriteInt32(3);
    peer->Deliver(Frame("Later", later), Loopback(4001));
    server->Update();
    // Up to its wait at once, on the target script's coroutine list.
    ASSERT_EQ(Arrivals().size(), 1u);
    EXPECT_EQ(Arrivals()[0].method, "Later");
    auto* script = static_cast<NovaBehaviour*>(view->GetComponentAtIndex(2));
    EXPECT_FALSE(script->GetCoroutines().IsEmpty());
    // The rest with the next frame's delayed calls.
    RunDelayedCalls();
    ASSERT_EQ(Arrivals().size(), 2u);
    EXPECT_EQ(Arrivals()[1].method, "LaterResumed");
    EXPECT_EQ(Arrivals()[1].amount, 3);
}

TEST_F(ScriptRPCTest, TheServerRelaysAndBuffersByTheModeAndRunsTheCall)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = Server(peer);
    netkit::BitStream plain = Head(NetworkViewID::Allocated(5), kRPCOthersBuffered);
    plain.WriteInt32(4);
    const uint64_t time = 77;
    peer->Deliver(Frame("Plain", plain, &time), Loopback(4001));
    server->Update();
    ASSERT_EQ(Arrivals().size(), 2u); // both scripts on the server
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].bytes, Frame("Plain", plain, &time));
    EXPECT_EQ(peer->sent[0].target, Loopback(4002));
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer().front().name, "Plain");
    EXPECT_EQ(server->GetRPCBuffer().front().viewID, NetworkViewID::Allocated(5));
}

TEST_F(ScriptRPCTest, BadHeadsUnknownViewsAndUnlistedSendersAreDropped)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* server = Server(peer);
    server->m_DebugLevel = 1;
    KeptLog kept;
    // No mode byte, mode 3 (no receivers), mode 7.
    netkit::BitStream noMode;
    NetworkViewID::Allocated(5).Write(noMode);
    peer->Deliver(Frame("Plain", noMode), Loopback(4001));
    peer->Deliver(Frame("Plain", Head(NetworkViewID::Allocated(5), 3)), Loopback(4001));
    peer->Deliver(Frame("Plain", Head(NetworkViewID::Allocated(5), 7)), Loopback(4001));
    // A view nobody has (SceneID 1000, prefix 3).
    peer->Deliver(Frame("Plain", Head(NetworkViewID::Scene(3, 1000), 0)), Loopback(4001));
    // A system that is not a player.
    netkit::BitStream plain = Head(NetworkViewID::Allocated(5), 0);
    plain.WriteInt32(1);
    peer->Deliver(Frame("Plain", plain), Loopback(4999));
    // A method without the attribute never became a call name.
    peer->Deliver(Frame("NotMarked", plain), Loopback(4001));
    server->Update();
    EXPECT_TRUE(Arrivals().empty());
    EXPECT_EQ(kept.Count("Malformed remote procedure call from 127.0.0.1:4001"), 3u);
    EXPECT_EQ(kept.Count("Could not invoke a remote procedure call because the network view 'SceneID: 1000 Level "
                         "Prefix: 3' does not exist"),
              1u);
    EXPECT_EQ(kept.Count("Remote procedure call 'Plain' was ignored since the group of the network view is disabled."),
              1u);
    EXPECT_EQ(kept.Count("Remote procedure call 'NotMarked' from 127.0.0.1:4001 is not registered"), 1u);
    EXPECT_TRUE(peer->sent.empty());
    EXPECT_EQ(peer->returned, peer->given);
}
} // namespace
} // namespace networktest

namespace networktest
{
namespace
{
TEST_F(ScriptRPCTest, AThousandCallsFromOneSenderRunInTheOrderSent)
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    Connect(server, client);
    const NetworkViewID id = NetworkViewID::Scene(0, 7);
    ViewObject("Target", server, id, {target});
    ViewObject("Target", client, id, {target});
    constexpr int32_t kCalls = 1000;
    for (int32_t i = 0; i < kCalls; ++i)
    {
        netkit::BitStream args;
        args.WriteInt32(i);
        ASSERT_TRUE(client->SendRPC("Plain", id, kRPCServer, &args)) << i;
    }
    ASSERT_TRUE(Pump({server, client}, [&] { return Arrivals().size() == static_cast<size_t>(kCalls); }));
    // The server ran "Plain" with 0, 1, ..., 999 in that order.
    for (int32_t i = 0; i < kCalls; ++i)
    {
        EXPECT_EQ(Arrivals()[i].method, "Plain");
        EXPECT_EQ(Arrivals()[i].amount, i) << i;
    }
}

// A view that observes a script: the script serializes the state itself
// through OnSerializeNetworkView, on the sending side with the info
// {-1, -1, the view} and on the receiving side with the message's info,
// each time with a stream bound to the packer; an inactive object's script
// takes no part.
TEST_F(ScriptRPCTest, AnObservedScriptSerializesItsOwnState)
{
    NetworkManager* m = MakeManager();
    NovaScript* state = Script("StateScript");
    GameObject* go = ViewObject("Stateful", m, NetworkViewID::Allocated(9), {state});
    auto* holder = static_cast<TestNetworkView*>(go->GetComponentAtIndex(1));
    auto* script = static_cast<NovaBehaviour*>(go->GetComponentAtIndex(2));
    NetworkView& v = holder->view;
    v.observed = script->GetInstanceID();
    v.stateSynchronization = NetworkView::kOff;

    netkit::BitStream out;
    std::vector<uint8_t> fresh;
    EXPECT_FALSE(v.PackState(*m, out, fresh, nullptr, 0, kMsgStateUpdate, false)) << "the script wrote nothing";
    ASSERT_EQ(Arrivals().size(), 1u);
    const Arrival& sent = Arrivals()[0];
    EXPECT_EQ(sent.method, "OnSerializeNetworkView");
    EXPECT_FALSE(sent.textIsNull);
    EXPECT_EQ(sent.amount, 1) << "bound to the packer during the call";
    EXPECT_EQ(sent.info.m_TimeStamp, -1.0);
    EXPECT_EQ(sent.info.m_Sender.index, -1);
    EXPECT_EQ(sent.info.m_ViewID.b, 9u);
    EXPECT_EQ(sent.info.m_ViewID.c, 0);

    NetworkMessageInfo info;
    info.timestamp = 12.5;
    info.sender = 3;
    info.viewID = NetworkViewID::Allocated(9);
    netkit::BitStream in;
    v.UnpackState(*m, in, info, kMsgInitialState);
    ASSERT_EQ(Arrivals().size(), 2u);
    EXPECT_EQ(Arrivals()[1].info.m_TimeStamp, 12.5);
    EXPECT_EQ(Arrivals()[1].info.m_Sender.index, 3);
    EXPECT_EQ(Arrivals()[1].amount, 1);

    go->Deactivate();
    EXPECT_FALSE(v.PackState(*m, out, fresh, nullptr, 0, kMsgStateUpdate, false));
    EXPECT_EQ(Arrivals().size(), 2u) << "an inactive object's script takes no part";
}
} // namespace
} // namespace networktest
