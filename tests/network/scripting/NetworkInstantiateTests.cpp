// Network instantiation: a registered prefab is cloned on every player with
// the view ids the instantiating player took, its scripts hear of it through
// OnNetworkInstantiate, players that join later get it from the server's
// buffer, and destroying the view removes it everywhere, buffer included.
#include <string>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/network/scripting/NetworkScriptSupport.h"

namespace networktest
{
namespace
{
const NetworkAssetGUID kShipAsset = {{0x11, 0x80000000u, 0x33, 0x44}};

// The receiving side's parameters written out field by field.
netkit::BitStream Parameters(const NetworkAssetGUID& guid, uint8_t component, const std::vector<NetworkViewID>& ids,
                             int32_t count, int32_t group = 0)
{
    netkit::BitStream s;
    s.WriteInt32(group);
    for (uint32_t word : guid.data)
        s.WriteUInt32(word);
    s.WriteUInt8(component);
    for (float f : {4.0f, 5.0f, 6.0f})
        s.WriteFloat(f);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f})
        s.WriteFloat(f);
    s.WriteInt32(count);
    for (const NetworkViewID& id : ids)
        id.Write(s);
    return s;
}

class NetworkInstantiateTest : public ScriptNetworkFixture
{
protected:
    void SetUp() override
    {
        ScriptNetworkFixture::SetUp();
        // Ship: Transform, a view, the target script; child Turret: Transform, a view.
        prefab = CreateGameObject("Ship", "Transform", nullptr);
        objects.push_back(prefab->GetInstanceID());
        AddComponent(*prefab, &TestNetworkView::s_TypeRecord, nullptr, nullptr);
        Attach(*prefab, target);
        GameObject* turret = CreateGameObject("Turret", "Transform", nullptr);
        AddComponent(*turret, &TestNetworkView::s_TypeRecord, nullptr, nullptr);
        turret->GetTransformPtr()->SetParent(prefab->GetTransformPtr());
        Arrivals().clear();
    }
    void Register(NetworkManager* m)
    {
        m->m_AssetToPrefab[kShipAsset] = prefab->GetInstanceID();
        m->AwakeAfterLoad(kAwakeDefault);
    }
    // The game object of the manager's view `id` without a lookup miss, or null.
    static GameObject* ObjectOfView(NetworkManager* m, const NetworkViewID& id)
    {
        for (NetworkView* v : ViewsOf(m))
            if (v->viewID == id)
                return static_cast<GameObject*>(InstanceIDToLoadedObject(v->gameObject));
        return nullptr;
    }
    // The test views that joined the manager.
    static std::vector<NetworkView*> ViewsOf(NetworkManager* m)
    {
        std::vector<NetworkView*> all;
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindAllObjectsOfType(&TestNetworkView::s_TypeRecord, found, true);
        for (Object* o : found)
        {
            auto* v = static_cast<TestNetworkView*>(o);
            if (v->joined == m)
                all.push_back(&v->view);
        }
        return all;
    }
    size_t Count(const char* method) const
    {
        size_t n = 0;
        for (const Arrival& a : Arrivals())
            n += a.method == method;
        return n;
    }
    GameObject* prefab = nullptr;
};

TEST_F(NetworkInstantiateTest, AClientsInstantiationReachesTheServerAndALateJoinerAndItsDestroyAll)
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    Connect(server, client);
    Register(server);
    Register(client);

    // The client got batches 0 and 1 (ids 0 to 99); id 0 is no view, so the
    // ship's views take 1 (the root's, first in hierarchy order) and 2.
    const uint64_t before = netkit::GetTimeMs();
    TestNetworkView::Owner() = client;
    Object* mine = client->Instantiate(prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0);
    TestNetworkView::Owner() = nullptr;
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(mine->Is<GameObject>());
    auto* mineGO = static_cast<GameObject*>(mine);
    objects.push_back(mineGO->GetInstanceID());
    EXPECT_STREQ(mineGO->GetName(), "Ship(Clone)");
    EXPECT_EQ(mineGO->GetTransformPtr()->GetPosition().y, 2.0f);
    EXPECT_EQ(ObjectOfView(client, NetworkViewID::Allocated(1)), mineGO);
    ASSERT_NE(ObjectOfView(client, NetworkViewID::Allocated(2)), nullptr);
    EXPECT_STREQ(ObjectOfView(client, NetworkViewID::Allocated(2))->GetName(), "Turret");
    ASSERT_EQ(Count("OnNetworkInstantiate"), 1u);
    EXPECT_EQ(Arrivals()[0].info.m_Sender.index, 1);
    // 97 ids are left, fewer than the minimum of 100: one more batch was asked for.
    EXPECT_EQ(client->GetViewIDAllocator().m_PendingBatchRequests, 1);

    ASSERT_TRUE(Pump({server, client}, [&] { return Count("OnNetworkInstantiate") == 2; }));
    GameObject* onServer = ObjectOfView(server, NetworkViewID::Allocated(1));
    ASSERT_NE(onServer, nullptr);
    objects.push_back(onServer->GetInstanceID());
    EXPECT_NE(onServer, mineGO);
    EXPECT_STREQ(onServer->GetName(), "Ship(Clone)");
    EXPECT_EQ(onServer->GetTransformPtr()->GetPosition().z, 3.0f);
    EXPECT_NE(ObjectOfView(server, NetworkViewID::Allocated(2)), nullptr);
    // The server's script heard of it with the client as sender, at the client's time.
    const Arrival& heard = Arrivals()[1];
    EXPECT_EQ(heard.behaviour, onServer->GetComponentAtIndex(2)->GetInstanceID());
    EXPECT_EQ(heard.info.m_Sender.index, 1);
    EXPECT_EQ(heard.info.m_ViewID.b, 0u);
    EXPECT_GE(heard.info.m_TimeStamp, static_cast<double>(before) / 1000.0);
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer().front().name, "__RPCNetworkInstantiate");
    EXPECT_EQ(server->GetRPCBuffer().front().sender, 1);

    ASSERT_TRUE(Pump({server, client}, [&] { return client->GetViewIDAllocator().m_PendingBatchRequests == 0; }));
    EXPECT_EQ(client->GetViewIDAllocator().GetOwnBatches(), (std::vector<int32_t>{0, 1, 2}));

    // A player joining later gets it from the buffer.
    NetworkManager* late = MakeManager();
    Register(late);
    ASSERT_EQ(late->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, ""), 0);
    ASSERT_TRUE(Pump({server, client, late}, [&] { return Count("OnNetworkInstantiate") == 3; }));
    GameObject* onLate = ObjectOfView(late, NetworkViewID::Allocated(1));
    ASSERT_NE(onLate, nullptr);
    objects.push_back(onLate->GetInstanceID());

    // A call on the instantiated object reaches both clients.
    netkit::BitStream five;
    five.WriteInt32(5);
    ASSERT_TRUE(server->SendRPC("Plain", NetworkViewID::Allocated(1), kRPCOthers, &five));
    ASSERT_TRUE(Pump({server, client, late}, [&] { return Count("Plain") == 2; }));

    // The client destroys its ship: gone here, on the server and on the late
    // joiner, and the server's buffer no longer hands it to anyone.
    const InstanceID ids[] = {mineGO->GetInstanceID(), onServer->GetInstanceID(), onLate->GetInstanceID()};
    client->Destroy(NetworkViewID::Allocated(1));
    ASSERT_TRUE(Pump({server, client, late},
                     [&]
                     {
                         RunDelayedCalls();
                         for (InstanceID id : ids)
                             if (InstanceIDToLoadedObject(id))
                                 return false;
                         return true;
                     }));
    EXPECT_TRUE(server->GetRPCBuffer().empty());
    EXPECT_TRUE(ViewsOf(server).empty());
    EXPECT_TRUE(ViewsOf(late).empty());
}

TEST_F(NetworkInstantiateTest, TheServersOwnInstantiationTakesItsOwnBatch)
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    Connect(server, client);
    Register(server);
    Register(client);
    // Batches 0 and 1 went to the client; the server takes batch 2: ids 100 and 101.
    TestNetworkView::Owner() = server;
    Object* ship = server->Instantiate(prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    TestNetworkView::Owner() = nullptr;
    ASSERT_NE(ship, nullptr);
    objects.push_back(ship->GetInstanceID());
    EXPECT_EQ(ObjectOfView(server, NetworkViewID::Allocated(100)), ship);
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchOwners(), (std::vector<int32_t>{1, 1, 0}));
    ASSERT_TRUE(Pump({server, client}, [&] { return Count("OnNetworkInstantiate") == 2; }));
    GameObject* onClient = ObjectOfView(client, NetworkViewID::Allocated(100));
    ASSERT_NE(onClient, nullptr);
    objects.push_back(onClient->GetInstanceID());
    EXPECT_EQ(Arrivals()[1].info.m_Sender.index, 0);
    // On the client the view belongs to someone else: address 0.
    for (NetworkView* v : ViewsOf(client))
        EXPECT_EQ(v->ownerAddress.address, 0u);
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer().front().sender, 0);

    // The server destroys it: gone on the client, and from the buffer.
    const InstanceID clientCopy = onClient->GetInstanceID();
    const InstanceID serverShip = ship->GetInstanceID();
    server->Destroy(NetworkViewID::Allocated(100));
    RunDelayedCalls();
    EXPECT_EQ(InstanceIDToLoadedObject(serverShip), nullptr);
    EXPECT_TRUE(server->GetRPCBuffer().empty());
    ASSERT_TRUE(Pump({server, client},
                     [&]
                     {
                         RunDelayedCalls();
                         return InstanceIDToLoadedObject(clientCopy) == nullptr;
                     }));
}

TEST_F(NetworkInstantiateTest, ReceivingSideFailuresAndViewCounts)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    Register(m);
    const NetworkAssetGUID unknown = {{0x11, 0x80000000u, 0x33, 0x45}};
    const NetworkAssetGUID gone = {{9, 9, 9, 9}};
    m->m_AssetToPrefab[gone] = 987654321; // no such object
    const std::vector<NetworkViewID> two = {NetworkViewID::Allocated(1), NetworkViewID::Allocated(2)};
    const std::vector<NetworkViewID> three = {NetworkViewID::Allocated(1), NetworkViewID::Allocated(2),
                                              NetworkViewID::Allocated(3)};
    struct Case
    {
        NetworkAssetGUID guid;
        uint8_t component;
        std::vector<NetworkViewID> ids;
        bool cloned;
        const char* message; // "" for none
        size_t viewsGiven;
    };
    // The prefab has 3 components (Transform, view, script) and two views.
    const Case cases[] = {
        {kShipAsset, 255, two, true, "", 2},
        {kShipAsset, 1, two, true, "", 2}, // the view component: the whole hierarchy is copied
        {kShipAsset, 255, three, true, "received non-matching number of view id's as contained in prefab", 2},
        {kShipAsset,
         255,
         {NetworkViewID::Allocated(1)},
         true,
         "received non-matching number of view id's as contained in prefab",
         1},
        {kShipAsset, 3, two, false, "Network.Instantiate component index is out of bounds.", 0},
        {unknown, 255, two, false,
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project", 0},
        {gone, 255, two, false, "Network.Instantiate sent component but found asset is not a prefab.", 0},
    };
    for (const Case& c : cases)
    {
        KeptLog kept;
        Arrivals().clear();
        netkit::BitStream s = Parameters(c.guid, c.component, c.ids, static_cast<int32_t>(c.ids.size()));
        TestNetworkView::Owner() = m;
        Object* clone = m->InstantiateFromNetwork(s, Loopback(4001), 5000);
        TestNetworkView::Owner() = nullptr;
        EXPECT_EQ(clone != nullptr, c.cloned) << static_cast<int>(c.component);
        if (*c.message)
            EXPECT_EQ(kept.Count(c.message), 1u) << c.message;
        else
            EXPECT_EQ(kept.Size(), 0u);
        if (!clone)
            continue;
        auto* go = clone->Is<GameObject>() ? static_cast<GameObject*>(clone)
                                           : static_cast<Orvex::Component*>(clone)->GetGameObjectPtr();
        objects.push_back(go->GetInstanceID());
        EXPECT_EQ(go->GetTransformPtr()->GetPosition().x, 4.0f);
        size_t given = 0;
        for (NetworkView* v : ViewsOf(m))
            given += !v->viewID.IsZero() && InstanceIDToLoadedObject(v->gameObject) &&
                     &static_cast<GameObject*>(InstanceIDToLoadedObject(v->gameObject))->GetTransformPtr()->GetRoot() ==
                         go->GetTransformPtr();
        EXPECT_EQ(given, c.viewsGiven);
        // OnNetworkInstantiate: an unlisted sender is -1, 5000 ms is 5 s.
        ASSERT_EQ(Count("OnNetworkInstantiate"), 1u);
        EXPECT_EQ(Arrivals()[0].info.m_Sender.index, -1);
        EXPECT_EQ(Arrivals()[0].info.m_TimeStamp, 5.0);
        DestroyObjectWithChecks(go);
    }
}

TEST_F(NetworkInstantiateTest, ParametersCutAtEachFieldOrCountingBeyondThePacketAreRefused)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    Register(m);
    const std::vector<NetworkViewID> two = {NetworkViewID::Allocated(1), NetworkViewID::Allocated(2)};
    const netkit::BitStream full = Parameters(kShipAsset, 255, two, 2);
    // Field ends: group 32, GUID 160, component 168, position 264, rotation
    // 392, count 424, the ids 440 and 456; each cut one bit short.
    for (size_t end : {32u, 160u, 168u, 264u, 392u, 424u, 440u, 456u})
    {
        KeptLog kept;
        netkit::BitStream cut;
        cut.WriteBits(full.GetData(), end - 1, false);
        EXPECT_EQ(m->InstantiateFromNetwork(cut, Loopback(4001), 0), nullptr) << end;
        EXPECT_EQ(kept.Count("Malformed Network.Instantiate parameters."), 1u) << end;
    }
    for (int32_t count : {3, 1000000, -1})
    {
        KeptLog kept;
        netkit::BitStream s = Parameters(kShipAsset, 255, two, count);
        EXPECT_EQ(m->InstantiateFromNetwork(s, Loopback(4001), 0), nullptr) << count;
        EXPECT_EQ(kept.Count("Malformed Network.Instantiate parameters."), 1u) << count;
    }
    EXPECT_TRUE(Arrivals().empty());
}
} // namespace
} // namespace networktest
