// View states: the delta packer's bit costs worked out by hand, the state
// message's layout, who receives full and delta states, and the checks a
// received state passes before it reaches its view.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/network/StatePacker.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "tests/network/NetworkTestSupport.h"

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

Bytes FloatBytes(float f)
{
    Bytes b(4);
    memcpy(b.data(), &f, 4);
    return b;
}

// A time stamp travels most significant byte first; a short stream reads nothing.
TEST(TimeStampTest, ReadsEightBytesMostSignificantFirst)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    netkit::BitStream whole(bytes, 8);
    uint64_t value = 0;
    ASSERT_TRUE(ReadTimeStamp(whole, value));
    EXPECT_EQ(value, 0x0102030405060708ull);
    netkit::BitStream shortStream(bytes, 7);
    EXPECT_FALSE(ReadTimeStamp(shortStream, value));
}

TEST(StatePackerTest, DeltaFloatCosts)
{
    // Previous state: 1.5 in memory order.
    const Bytes previous = FloatBytes(1.5f);
    {
        netkit::BitStream out;
        Bytes next;
        StatePacker p(out, &next, previous.data(), previous.size(), false);
        float v = 1.5f;
        p.Serialize(v, 0.0f);
        EXPECT_EQ(out.GetNumberOfBitsUsed(), 1u); // one 0 bit
        EXPECT_EQ(out.GetData()[0], 0x00);
        EXPECT_FALSE(p.HasChanged());
        EXPECT_EQ(next, previous);
    }
    {
        netkit::BitStream out;
        Bytes next;
        StatePacker p(out, &next, previous.data(), previous.size(), false);
        float v = 2.0f; // 0x40000000 after a 1 bit: A0 00 00 00 0
        p.Serialize(v, 0.0f);
        EXPECT_EQ(out.GetNumberOfBitsUsed(), 33u);
        EXPECT_EQ(Bytes(out.GetData(), out.GetData() + 5), (Bytes{0xA0, 0x00, 0x00, 0x00, 0x00}));
        EXPECT_TRUE(p.HasChanged());
        EXPECT_EQ(next, FloatBytes(2.0f));
    }
    {
        // Within the tolerance: unchanged, and the last value (not the new one) is kept.
        netkit::BitStream out;
        Bytes next;
        StatePacker p(out, &next, previous.data(), previous.size(), false);
        float v = 1.50001f;
        p.Serialize(v, 0.001f);
        EXPECT_EQ(out.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ(next, previous);
    }
}

TEST(StatePackerTest, EachMemberInDeltaAndPlainForm)
{
    // Previous: int 7, bool 1, char 'a', view id {0, 5, 0}, text "ab".
    Bytes previous = {7, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
    netkit::BitStream out;
    Bytes next;
    StatePacker p(out, &next, previous.data(), previous.size(), false);
    int32_t i = 7;
    bool b = false;
    char c = 'a';
    NetworkViewID id = NetworkViewID::Allocated(5);
    char text[2] = {'a', 'c'};
    int32_t length = 2;
    p.Serialize(i);            // 0
    p.Serialize(b);            // the value bit 0, changed from 1
    p.Serialize(c);            // 0
    p.Serialize(id);           // 0
    p.Serialize(text, length); // 1, then 'a' 'c'
    // 0 0 0 0 1 01100001 01100011 -> 00001011 00001011 00011000
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 21u);
    EXPECT_EQ(Bytes(out.GetData(), out.GetData() + 3), (Bytes{0x08 | 0x03, 0x0B, 0x18}));
    EXPECT_TRUE(p.HasChanged());
    Bytes expected = previous;
    expected[4] = 0;
    expected[23] = 'c';
    EXPECT_EQ(next, expected);

    // Read back against the same previous state.
    netkit::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    Bytes rebuilt;
    StatePacker r(in, &rebuilt, previous.data(), previous.size(), true);
    int32_t ri = 0;
    bool rb = true;
    char rc = 0;
    NetworkViewID rid;
    char rtext[2] = {0, 0};
    int32_t rlength = 2;
    r.Serialize(ri);
    r.Serialize(rb);
    r.Serialize(rc);
    r.Serialize(rid);
    r.Serialize(rtext, rlength);
    EXPECT_TRUE(r.IsOk());
    EXPECT_EQ(ri, 7);
    EXPECT_FALSE(rb);
    EXPECT_EQ(rc, 'a');
    EXPECT_EQ(rid, NetworkViewID::Allocated(5));
    EXPECT_EQ(std::string(rtext, 2), "ac");
    EXPECT_EQ(rebuilt, expected);

    // Plain: int 32 bits, bool 1 bit, char 8 bits, view id 16 bits, text 16 bits.
    netkit::BitStream plain;
    StatePacker w(plain, nullptr, nullptr, 0, false);
    w.Serialize(i);
    w.Serialize(b);
    w.Serialize(c);
    w.Serialize(id);
    w.Serialize(text, length);
    EXPECT_EQ(plain.GetNumberOfBitsUsed(), 73u);
    EXPECT_TRUE(w.HasChanged());
}

TEST(StatePackerTest, ShortPreviousStateReadsZeroAndShortStreamsClearOk)
{
    // Two ints read with clear bits against a previous state of one int (7): 7 then 0.
    const Bytes previous = {7, 0, 0, 0};
    const uint8_t bits[1] = {0x00};
    netkit::BitStream in(bits, 1);
    Bytes rebuilt;
    StatePacker r(in, &rebuilt, previous.data(), previous.size(), true);
    int32_t a = -1, b = -1;
    r.Serialize(a);
    r.Serialize(b);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(r.IsOk());
    EXPECT_EQ(rebuilt, (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));

    // A set bit with too few bits behind it, then no bit at all: both keep the previous value.
    const uint8_t cut[1] = {0x80};
    netkit::BitStream shortIn(cut, 1);
    Bytes rebuilt2;
    StatePacker s(shortIn, &rebuilt2, previous.data(), previous.size(), true);
    int32_t x = -1;
    s.Serialize(x);
    EXPECT_FALSE(s.IsOk());
    EXPECT_EQ(x, 7);

    // Plain reading past the end.
    netkit::BitStream empty;
    StatePacker plain(empty, nullptr, nullptr, 0, true);
    float f = 3.0f;
    plain.Serialize(f, 0.0f);
    EXPECT_FALSE(plain.IsOk());
}

class StateSyncTest : public NetworkFixture
{
protected:
    void TearDown() override
    {
        for (NetworkManager* m : managers)
            for (NetworkView* v : views)
                m->RemoveNetworkView(v);
        for (NetworkView* v : views)
            delete v;
        views.clear();
        for (GameObject* g : objects)
            DestroyObjectWithChecks(g);
        objects.clear();
        NetworkFixture::TearDown();
    }
    // A view observing the transform of a game object of its own.
    NetworkView* MakeView(NetworkManager* m, const NetworkViewID& id, Transform*& transform)
    {
        GameObject* go = CreateGameObject("Synchronised", "Transform", nullptr);
        objects.push_back(go);
        transform = go->GetTransformPtr();
        auto* v = new NetworkView;
        views.push_back(v);
        v->observed = transform->GetInstanceID();
        v->SetViewID(*m, id);
        m->AddNetworkView(v, true);
        return v;
    }
    std::vector<NetworkView*> views;
    std::vector<GameObject*> objects;
};

double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

const Bytes kRequestInit = {131, 0, 0, 0, 1};
const Bytes kClientInit = {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x32, 0, 0, 0, 1, 0, 0, 0, 0};

TEST_F(StateSyncTest, StateMessageLayoutAndTheTransformDeltaCost)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    Transform* t = nullptr;
    NetworkView* v = MakeView(m, NetworkViewID::Allocated(5), t);
    t->SetLocalPosition(Vector3f(1, 2, 3));
    netkit::BitStream out;
    Bytes full;
    ASSERT_TRUE(v->PackState(*m, out, full, nullptr, 0, kMsgInitialState, true));
    // 1B, eight time bytes, 80, view 41 40, then the ten floats against a
    // previous state of zeros: position 1 2 3 and scale 1 1 1 changed (6 x 33
    // bits), rotation 0 0 0 unchanged (3 x 1) and its w of 1 changed (33).
    const uint8_t* d = out.GetData();
    EXPECT_EQ(d[0], 0x1B);
    EXPECT_EQ(d[9], 0x80);
    EXPECT_EQ(d[10], 0x41);
    EXPECT_EQ(d[11], 0x40);
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 96u + 6u * 33u + 3u + 33u);
    EXPECT_EQ(full.size(), 40u);

    // Only position x moves: 9 unchanged bits and one changed float, 42 bits after the header.
    t->SetLocalPosition(Vector3f(1.5f, 2, 3));
    Bytes next;
    ASSERT_TRUE(v->PackState(*m, out, next, full.data(), full.size(), kMsgStateUpdate, true));
    EXPECT_EQ(out.GetData()[9], 0x7F);
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 96u + 42u);
    // Nothing moves: 10 bits, and nothing changed.
    Bytes same;
    EXPECT_FALSE(v->PackState(*m, out, same, next.data(), next.size(), kMsgStateUpdate, true));
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 96u + 10u);
}

TEST_F(StateSyncTest, LateJoinerGetsTheFullStateThenUpdatesAndAnUnchangedPassSendsNothing)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    m->realTime = &TestClock;
    s_Now = 100.0;
    ASSERT_TRUE(m->InitializeServer(8, 0));
    Transform* t = nullptr;
    NetworkView* v = MakeView(m, NetworkViewID::Scene(0, 1), t); // a scene id: the server owns it
    EXPECT_EQ(v->ownerAddress, m->GetPeer().GetInternalID());
    peer->Deliver(kRequestInit, Loopback(4001));
    m->Update(); // the init, and the first pass: the full state to player 1
    const auto idsTo = [&](const netkit::SystemAddress& a)
    {
        std::vector<int> ids;
        for (const ScriptedPeer::Sent& s : peer->sent)
            if (s.target == a && s.bytes.size() > 9 && s.bytes[0] == 0x1B)
                ids.push_back(s.bytes[9]);
        return ids;
    };
    EXPECT_EQ(idsTo(Loopback(4001)), (std::vector<int>{128}));

    s_Now += 1.0;
    t->SetLocalPosition(Vector3f(4, 0, 0));
    peer->Deliver(kRequestInit, Loopback(4002));
    m->Update();
    EXPECT_EQ(idsTo(Loopback(4001)), (std::vector<int>{128, 127}));
    EXPECT_EQ(idsTo(Loopback(4002)), (std::vector<int>{128}));

    // Nothing changed: no update goes out; no pass within the send interval either.
    const size_t before = peer->sent.size();
    s_Now += 1.0;
    m->Update();
    EXPECT_EQ(peer->sent.size(), before);
    t->SetLocalPosition(Vector3f(5, 0, 0));
    s_Now += 0.01; // less than 1 / 15 s
    m->Update();
    EXPECT_EQ(peer->sent.size(), before);
    s_Now += 1.0;
    m->Update();
    EXPECT_EQ(idsTo(Loopback(4001)), (std::vector<int>{128, 127, 127}));
    EXPECT_EQ(idsTo(Loopback(4002)), (std::vector<int>{128, 127}));
}

TEST_F(StateSyncTest, AClientSendsOnlyItsOwnViewsAndOnlyToTheServer)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    m->realTime = &TestClock;
    s_Now = 200.0;
    ASSERT_EQ(m->Connect("127.0.0.1", 25000, ""), 0);
    peer->Deliver({14}, Loopback(25000));
    peer->Deliver(kClientInit, Loopback(25000));
    m->Update();
    ASSERT_EQ(m->GetPeerType(), kClient);
    Transform* own = nullptr;
    Transform* other = nullptr;
    NetworkView* mine = MakeView(m, NetworkViewID::Allocated(5), own);      // batch 0 is this player's
    NetworkView* theirs = MakeView(m, NetworkViewID::Allocated(60), other); // batch 1: the server's
    EXPECT_EQ(mine->ownerAddress, m->GetPeer().GetInternalID());
    EXPECT_EQ(theirs->ownerAddress.address, 0u);
    peer->sent.clear();
    s_Now += 1.0;
    m->Update();
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].target, Loopback(25000));
    EXPECT_EQ(peer->sent[0].bytes[9], 128);
    EXPECT_EQ(Bytes(peer->sent[0].bytes.begin() + 10, peer->sent[0].bytes.begin() + 12), (Bytes{0x41, 0x40}));
}

TEST_F(StateSyncTest, ReceivedStatesAreCheckedBeforeTheyApply)
{
    // A client whose server is 127.0.0.1:25000; view 60 belongs to the server, view 5 to this player.
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_EQ(m->Connect("127.0.0.1", 25000, ""), 0);
    peer->Deliver({14}, Loopback(25000));
    peer->Deliver(kClientInit, Loopback(25000));
    m->Update();
    Transform* t = nullptr;
    Transform* ownT = nullptr;
    NetworkView* v = MakeView(m, NetworkViewID::Allocated(60), t);
    MakeView(m, NetworkViewID::Allocated(5), ownT);
    m->m_DebugLevel = 1;

    // The server's own encoder builds the messages: a second manager with a view of id 60.
    ScriptedPeer* speer = nullptr;
    NetworkManager* server = MakeScriptedManager(speer);
    ASSERT_TRUE(server->InitializeServer(8, 0));
    Transform* st = nullptr;
    NetworkView* sv = MakeView(server, NetworkViewID::Allocated(60), st);
    st->SetLocalPosition(Vector3f(7, 8, 9));
    netkit::BitStream message;
    Bytes full;
    sv->PackState(*server, message, full, nullptr, 0, kMsgInitialState, true);
    const Bytes initial(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    st->SetLocalPosition(Vector3f(1, 8, 9));
    Bytes next;
    sv->PackState(*server, message, next, full.data(), full.size(), kMsgStateUpdate, true);
    const Bytes update(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    Bytes forOwnView = initial;
    forOwnView[10] = 0x41;
    forOwnView[11] = 0x40;
    Bytes forUnknownView = initial;
    forUnknownView[11] = 0x41; // allocated 0x3D... a view nobody has

    KeptLog kept;
    peer->Deliver(update, Loopback(25000));         // 127 before any 128
    peer->Deliver(forUnknownView, Loopback(25000)); // no such view
    peer->Deliver(initial, Loopback(4999));         // unknown sender: its group counts as disabled
    peer->Deliver(forOwnView, Loopback(25000));     // this player's own view
    m->Update();
    EXPECT_EQ(kept.Count("Received state update for view ID AllocatedID: 60 but no initial state has ever been sent. "
                         "Ignoring message."),
              1u);
    EXPECT_EQ(kept.Count("but the NetworkView doesn't exist"), 1u);
    EXPECT_EQ(kept.Count("Received state update for view 'AllocatedID: 60' and ignored it because the channel 0 is "
                         "disabled."),
              1u);
    EXPECT_EQ(kept.Count("State update for an object this players owns has been received. Packet was ignored."), 1u);
    EXPECT_EQ(t->GetLocalPosition().x, 0.0f);

    // From the server, the initial state and then the update apply.
    peer->Deliver(initial, Loopback(25000));
    peer->Deliver(update, Loopback(25000));
    m->Update();
    EXPECT_TRUE(v->initialStateReceived);
    EXPECT_EQ(t->GetLocalPosition().x, 1.0f);
    EXPECT_EQ(t->GetLocalPosition().y, 8.0f);
    EXPECT_EQ(t->GetLocalPosition().z, 9.0f);
    EXPECT_EQ(v->lastState, next);
}

TEST_F(StateSyncTest, AStateMessageCutAtEachFieldIsRefusedAndAppliesNothing)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_EQ(m->Connect("127.0.0.1", 25000, ""), 0);
    peer->Deliver({14}, Loopback(25000));
    peer->Deliver(kClientInit, Loopback(25000));
    m->Update();
    Transform* t = nullptr;
    NetworkView* v = MakeView(m, NetworkViewID::Allocated(60), t);
    // The server's encoder: the full state of view 60 at (7, 8, 9).
    ScriptedPeer* speer = nullptr;
    NetworkManager* server = MakeScriptedManager(speer);
    ASSERT_TRUE(server->InitializeServer(8, 0));
    Transform* st = nullptr;
    NetworkView* sv = MakeView(server, NetworkViewID::Allocated(60), st);
    st->SetLocalPosition(Vector3f(7, 8, 9));
    netkit::BitStream message;
    Bytes full;
    sv->PackState(*server, message, full, nullptr, 0, kMsgInitialState, true);
    const Bytes initial(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    // 1B, 8 time bytes, 80, the view id 60 in 2 bytes, then the state: each
    // float a changed bit and, when changed, 32 bits. Position x ends at
    // bit 33 of the state, so 5 state bytes hold x but not y.
    ASSERT_EQ(initial[9], kMsgInitialState);
    ASSERT_GT(initial.size(), 17u);
    struct Case
    {
        size_t length;
        const char* line;
    };
    const Case cases[] = {
        {1, "Unhandled message 27 from 127.0.0.1:25000"},                    // the time marker alone
        {9, "Unhandled message 27 from 127.0.0.1:25000"},                    // no id after the time
        {10, "Malformed state update from 127.0.0.1:25000"},                 // no view id
        {11, "Malformed state update from 127.0.0.1:25000"},                 // half a view id
        {12, "Malformed state for view ID AllocatedID: 60"},                 // no state
        {17, "Malformed state for view ID AllocatedID: 60"},                 // x but not y
        {initial.size() - 1, "Malformed state for view ID AllocatedID: 60"}, // scale z cut
    };
    for (const Case& c : cases)
    {
        KeptLog kept;
        peer->Deliver(Bytes(initial.begin(), initial.begin() + static_cast<std::ptrdiff_t>(c.length)), Loopback(25000));
        m->Update();
        EXPECT_EQ(kept.Count(c.line), 1u) << c.length;
        EXPECT_EQ(t->GetLocalPosition().x, 0.0f) << c.length;
        EXPECT_FALSE(v->initialStateReceived) << c.length;
        EXPECT_TRUE(v->lastState.empty()) << c.length;
    }
    // Whole, it applies.
    peer->Deliver(initial, Loopback(25000));
    m->Update();
    EXPECT_TRUE(v->initialStateReceived);
    EXPECT_EQ(t->GetLocalPosition().x, 7.0f);
    EXPECT_EQ(t->GetLocalPosition().z, 9.0f);
}

TEST_F(StateSyncTest, StateFromSomeoneOtherThanTheServerIsIgnored)
{
    // A client that lists a second system (as a relayed client would see it).
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_EQ(m->Connect("127.0.0.1", 25000, ""), 0);
    peer->Deliver({14}, Loopback(25000));
    peer->Deliver(kClientInit, Loopback(26000)); // the init came from another system than the accept
    m->Update();
    ASSERT_EQ(m->GetPeerType(), kClient);
    Transform* t = nullptr;
    MakeView(m, NetworkViewID::Allocated(60), t);
    // Allocated 60: 0 1, 00111100, 000000 -> 4F 00.
    Bytes state = {0x1B, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x4F, 0x00};
    state.resize(12 + 42, 0); // ten clear changed bits and padding
    KeptLog kept;
    peer->Deliver(state, Loopback(26000));
    m->Update();
    EXPECT_EQ(kept.Count("State update was received from someone else than the server. Packet was ignored. Sender "
                         "was 127.0.0.1:26000"),
              1u);
}
// The physics interface as far as the state packing uses it: one body's state.
class BodyStatePhysics : public IPhysics
{
public:
    bool OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, int32_t, OverlapCallback,
                    void*) override
    {
        return false;
    }
    bool GetColliderShape(Orvex::Component*, ColliderShapeDescription&) override { return false; }
    void GetCollidersInChildren(GameObject&, bool, bool, std::vector<Collider*>&) override {}
    void SetBodyState(Rigidbody& body, const RigidbodyState& s) override
    {
        lastBody = &body;
        state = s;
        ++sets;
    }
    RigidbodyState GetBodyState(Rigidbody& body) override
    {
        lastBody = &body;
        return state;
    }
    Vector3f GetBodyVelocity(Rigidbody&) override { return state.velocity; }
    Vector3f GetGravity() override { return {}; }
    bool IsBodyKinematic(Rigidbody&) override { return false; }
    void* CreateKitMesh(const Mesh&, bool, bool, float) override { return nullptr; }
    void CookMeshToBytes(const Mesh&, bool, bool, bool, std::vector<uint8_t>&) override {}
    void* CreateKitMeshFromBytes(bool, const void*, uint32_t) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void AutoSyncTransforms() override {}
    bool GetAutoSyncTransforms() override { return false; }
    void SetAutoSyncTransforms(bool) override {}

    RigidbodyState state;
    Rigidbody* lastBody = nullptr;
    int sets = 0;
};

TEST_F(StateSyncTest, ARigidBodysStateTravelsThroughThePhysicsInterface)
{
    IPhysics* before = GetPhysicsInterface();
    BodyStatePhysics physics;
    SetPhysicsInterface(&physics);
    Object* body = Object::ProduceFromFactory(&Rigidbody::s_TypeRecord, &Rigidbody::s_TypeRecord, 0, kMemDefault,
                                              kCreateObjectDefault);
    ASSERT_NE(body, nullptr);
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    NetworkView v;
    v.observed = body->GetInstanceID();
    v.SetViewID(*m, NetworkViewID::Allocated(5));
    physics.state.position = Vector3f(1, 0, 0);
    physics.state.velocity = Vector3f(0, 2, 0);
    netkit::BitStream out;
    Bytes full;
    ASSERT_TRUE(v.PackState(*m, out, full, nullptr, 0, kMsgInitialState, true));
    EXPECT_EQ(physics.lastBody, reinterpret_cast<Rigidbody*>(body));
    // Thirteen floats against zeros: position x, rotation w and velocity y change (3 x 33 bits), ten do not.
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 96u + 3u * 33u + 10u);
    EXPECT_EQ(full.size(), 52u);

    // Read back into the body: the whole state is handed over at once.
    physics.state = RigidbodyState();
    NetworkView receiver;
    receiver.observed = body->GetInstanceID();
    receiver.stateSynchronization = NetworkView::kReliableDeltaCompressed;
    netkit::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    ASSERT_TRUE(in.IgnoreBits(96));
    receiver.UnpackState(*m, in, NetworkMessageInfo(), kMsgInitialState);
    EXPECT_EQ(physics.sets, 1);
    EXPECT_EQ(physics.state.position.x, 1.0f);
    EXPECT_EQ(physics.state.velocity.y, 2.0f);
    EXPECT_EQ(physics.state.rotation.w, 1.0f);
    EXPECT_EQ(receiver.lastState, full);

    SetPhysicsInterface(before);
    DestroyObjectWithChecks(body);
}
} // namespace
} // namespace networktest
