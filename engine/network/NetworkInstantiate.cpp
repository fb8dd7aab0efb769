// The network manager's object-level calls: view ids taken from this
// player's batches, script calls sent to a view's receivers and run on its
// scripts, network instantiation of registered prefabs and the destruction
// of a view's object everywhere.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/RPCInvocation.h"
#include "engine/network/StatePacker.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/CloneObject.h"

namespace
{
// Writes script calls and instantiations into one bit stream, sends it, and then runs the same
// stream on this peer where it takes part, so both sides decode equal bytes. A server broadcasts
// and buffers for players who join later; a client sends to its server or the proxy. Instantiate
// takes one view id per view of the prefab, and InstantiateFromStream pairs ids with the clone's
// views by walk order, so the prefab hierarchy must match on both sides. Steps that run script
// code hold instance ids and look the objects up again afterwards.
NetworkManager::NetworkViewLookup s_ViewLookup = nullptr;

// Stands in the component index for "the game object itself", which leaves 0 to 254 for real
// component indices.
constexpr uint8_t kWholeGameObject = 255;
// A compact view id takes at least 16 bits.
constexpr size_t kShortestViewIDBits = 16;
// View ids of one instantiation kept on the stack; more take the heap.
constexpr size_t kStackViewIDs = 166;

// Every component of the hierarchy in hand-out order: depth first, a node's
// components in component order before its children.
template <class F> void WalkHierarchy(Transform& node, F&& visit)
{
    // A visitor that returns false ends the walk of this node and its children, while the parent's
    // loop goes on with the next sibling. Both visitors in use return true and so see the whole
    // hierarchy.
    GameObject& go = node.GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (!visit(*go.GetComponentAtIndex(i)))
            return;
    for (size_t i = 0; i < node.GetChildrenCount(); ++i)
        WalkHierarchy(node.GetChild(i), visit);
}

// The views of the hierarchy, in hand-out order.
std::vector<NetworkView*> ViewsOf(Transform& root)
{
    std::vector<NetworkView*> views;
    // Without an installed lookup the list stays empty, so an instantiation asks for no view ids
    // and assigns none.
    if (s_ViewLookup)
        WalkHierarchy(root,
                      [&](Orvex::Component& c)
                      {
                          if (NetworkView* v = s_ViewLookup(c))
                              views.push_back(v);
                          return true;
                      });
    return views;
}

// Gives a game object for itself and for a component its owner. Null and other kinds of object
// both give null, so callers need a single test.
GameObject* GameObjectOf(Object* o)
{
    if (o == nullptr)
        return nullptr;
    if (o->Is<GameObject>())
        return static_cast<GameObject*>(o);
    if (o->Is<Orvex::Component>())
        return static_cast<Orvex::Component*>(o)->GetGameObjectPtr();
    return nullptr;
}

// The call's parameter layout: group, the four GUID words, the component
// index, position, rotation, the view-id count and the view ids.
struct InstantiationHeader
{
    // Has to stay the first field: RPCNetworkInstantiate reads just the leading 32 bits to check
    // the group, then rewinds and hands over the whole stream.
    int32_t group = 0;
    NetworkAssetGUID guid;
    uint8_t component = kWholeGameObject;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    int32_t count = 0;
};

// One function both writes and reads the header, depending on the direction the packer was made
// with, so the two layouts cannot drift apart.
void Serialize(StatePacker& packer, InstantiationHeader& h)
{
    packer.Serialize(h.group);
    for (uint32_t& word : h.guid.data)
    {
        int32_t w = static_cast<int32_t>(word);
        packer.Serialize(w);
        // The value is copied back for the reading direction. When writing, the trip through
        // int32_t leaves the word's bits unchanged.
        word = static_cast<uint32_t>(w);
    }
    char component = static_cast<char>(h.component);
    packer.Serialize(component);
    h.component = static_cast<uint8_t>(component);
    packer.Serialize(h.position, 0.0f);
    packer.Serialize(h.rotation, 0.0f);
    packer.Serialize(h.count);
}

// The view ids a buffered instantiation hands out contain `viewID`.
bool InstantiationHandsOut(const netkit::BitStream& buffered, const NetworkViewID& viewID)
{
    // Reads through a stream of its own, so the buffered call keeps its read position for later
    // sends.
    netkit::BitStream stream(buffered.GetData(), buffered.GetNumberOfBytesUsed());
    StatePacker packer(stream, nullptr, nullptr, 0, true);
    InstantiationHeader h;
    Serialize(packer, h);
    // A header that does not decode counts as no match, which leaves the call in the buffer.
    if (!packer.IsOk() || h.count < 0)
        return false;
    for (int32_t i = 0; i < h.count; ++i)
    {
        // A count larger than the data ends at the first failed read. Nothing is allocated from
        // the count here.
        NetworkViewID id;
        if (!id.Read(stream))
            return false;
        if (id == viewID)
            return true;
    }
    return false;
}
} // namespace

void NetworkManager::SetNetworkViewLookup(NetworkViewLookup lookup)
{
    // The lookup is shared by the whole program, not kept per manager. It has to be in place
    // before prefabs with views are instantiated, or they get no ids.
    s_ViewLookup = lookup;
}

// Takes one id from the batches in hand, and returns the zero id when there is none. A server with
// an empty stock allocates itself a batch on the spot; a client has to ask and gets its batch by a
// later call. After a successful take the client also asks early: with a minimum of 100, having 99
// left sends a request. A negative minimum is raised to 0, since as an unsigned number it would be
// huge.
NetworkViewID NetworkManager::AllocateViewID()
{
    uint32_t id = 0;
    if (m_PeerType == kServer && m_ViewIDAllocator.CountAvailable() == 0)
        m_ViewIDAllocator.AddAvailableRange(m_ViewIDAllocator.AllocateBatch(m_PlayerID));
    if (!m_ViewIDAllocator.TakeViewID(id))
    {
        NetworkError("No view ids are left to allocate; more have been asked for. Try again later.");
        // One request at a time: the pending count stays above zero until RPCReceiveViewIDBatch
        // lowers it, so repeated failures do not flood the server.
        if (m_PeerType == kClient && m_ViewIDAllocator.m_PendingBatchRequests == 0)
            RequestViewIDBatch();
        return NetworkViewID();
    }
    // Keep the minimum in hand: ask before the last batch is used up.
    if (m_PeerType == kClient && m_ViewIDAllocator.m_PendingBatchRequests == 0 &&
        m_ViewIDAllocator.CountAvailable() < static_cast<uint64_t>(std::max(0, minimumAllocatableViewIDs)))
        RequestViewIDBatch();
    return NetworkViewID::Allocated(id);
}

// Sends a named call for a view and runs it here if this player is among the receivers. The low
// two bits of the mode choose the receivers and bit 4 asks for buffering, so mode 5 is "others,
// buffered". True means the call was handed on, not that a script answered it.
bool NetworkManager::SendRPC(const char* name, const NetworkViewID& viewID, int32_t mode,
                             const netkit::BitStream* arguments)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError("Can't send RPC function since no connection was started.");
        return false;
    }
    // Mode 3 has no receiver meaning and 7 lies beyond the last mode, 6. Both are refused before
    // anything is written.
    if (mode < 0 || mode > kRPCAllBuffered || (mode & 3) == 3)
    {
        NetworkError("Invalid RPC mode %d for '%s'.", mode, name);
        return false;
    }
    // FindNetworkView reports a missing view itself, so this returns without a second message.
    NetworkView* view = FindNetworkView(viewID);
    if (!view)
        return false;
    netkit::BitStream parameters;
    // View id, mode byte, arguments: RPCScriptCall on the receiving side reads in this order.
    viewID.Write(parameters);
    parameters.WriteUInt8(static_cast<uint8_t>(mode));
    // Marks the bit where the arguments begin, so that the local run can skip the view id and
    // mode.
    const size_t argumentsAt = parameters.GetNumberOfBitsUsed();
    if (arguments)
        parameters.WriteStream(*arguments);
    const uint64_t time = netkit::GetTimeMs();
    const int32_t receivers = mode & 3;
    bool runHere = false;
    if (m_PeerType == kServer)
    {
        if (receivers == kRPCOthers || receivers == kRPCAll)
            BroadcastRPC(name, &parameters, netkit::kHighPriority, netkit::kUnassignedAddress, &time, view->group);
        // The buffered copy includes the view id and mode, because a late joiner decodes it with
        // the same function as a live call.
        if (mode & 4)
            AddRPCToBuffer(name, m_PlayerID, viewID, view->group, &parameters);
        runHere = receivers == kRPCServer || receivers == kRPCAll;
    }
    else
    {
        // A client sends its calls to one place whatever the mode; the server does the spreading
        // and buffering.
        const netkit::SystemAddress& server = useProxy ? proxyAddress : m_ServerAddress;
        if (!m_Peer->RPC(name, &parameters, netkit::kHighPriority, netkit::kReliableOrdered, 0, server, false, &time))
        {
            NetworkError("Couldn't send RPC function '%s'\n", name);
            return false;
        }
        // The server leaves the sender out when it passes a call on, so a call to all has to run
        // here or this player would miss it.
        runHere = receivers == kRPCAll;
    }
    if (runHere)
    {
        parameters.SetReadOffset(argumentsAt);
        InvokeScriptRPC(*view, name, parameters, m_PlayerID, time);
    }
    return true;
}

// Runs the call on every script of the view's game object that has a method of that name. The read
// position of `parameters` must be at the first argument on entry.
void NetworkManager::InvokeScriptRPC(NetworkView& view, const char* name, netkit::BitStream& parameters,
                                     int32_t senderIndex, uint64_t timestampMs)
{
    GameObject* go = GameObjectOf(PPtrToObject(view.gameObject));
    if (!go)
    {
        NetworkError("Remote procedure call '%s' for view '%s' has no game object to run on.", name,
                     view.viewID.ToString().c_str());
        return;
    }
    // By id: a script may destroy its neighbours (or itself) while it runs.
    std::vector<InstanceID> behaviours;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (Orvex::Component* c = go->GetComponentAtIndex(i); c->Is<NovaBehaviour>())
            behaviours.push_back(c->GetInstanceID());
    const InstanceID goID = go->GetInstanceID();
    // Name and view id are copied before the first script runs, since the object and its view may
    // be gone by the time they are needed.
    const std::string goName = go->GetName();
    const size_t argumentsAt = parameters.GetReadOffset();
    const NetworkViewID viewID = view.viewID;
    bool found = false;
    for (InstanceID id : behaviours)
    {
        auto* b = static_cast<NovaBehaviour*>(InstanceIDToLoadedObject(id));
        if (!b || !b->GetInstance())
            continue;
        ScriptingMethodPtr method = FindRPCMethod(ScriptingObjectGetClass(b->GetInstance()), name);
        if (!method)
            continue;
        // Set before the call, so what counts is that a method of this name exists, not how its
        // run ended.
        found = true;
        // Decoding the arguments moves the read position, so it is put back for each script.
        parameters.SetReadOffset(argumentsAt);
        InvokeRPCMethod(*this, *b, method, parameters, senderIndex, viewID, timestampMs, b->GetInstanceID());
    }
    if (!found)
        NetworkErrorFor(goID, "No script on '%s' has a remote call named '%s'.", goName.c_str(), name);
}

// Checks the request, takes the view ids, sends the call and then builds the local clone from the
// very bytes that were sent. A component passed in gives the matching component of the clone;
// failure gives null.
Object* NetworkManager::Instantiate(Object* prefab, const Vector3f& position, const Quaternionf& rotation,
                                    int32_t group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError("Failed Network.Instantiate because no connection was started.");
        return nullptr;
    }
    GameObject* prefabGO = GameObjectOf(prefab);
    if (!prefabGO || !prefabGO->GetTransformPtr())
    {
        NetworkError("Network.Instantiate needs a game object or one of its components.");
        return nullptr;
    }
    // The reverse table is keyed by the prefab's game object and built in AwakeAfterLoad, so an
    // object from the scene is not found here.
    const auto asset = m_PrefabToAsset.find(prefabGO->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError("Network.Instantiate of '%s' failed because it is not a prefab of the network asset table.",
                     prefabGO->GetName());
        return nullptr;
    }
    // Groups are bits of 32-bit masks, hence 0 to 31.
    if (group < 0 || group > 31)
    {
        NetworkError("Network.Instantiate group %d is out of range (0 to 31).", group);
        return nullptr;
    }
    InstantiationHeader h;
    h.group = group;
    h.guid = asset->second;
    if (prefab != prefabGO)
    {
        // The bound stops before index 255, which would read as "the whole game object" on the
        // other side.
        for (size_t i = 0; i < prefabGO->GetComponentCount() && i < kWholeGameObject; ++i)
            if (prefabGO->GetComponentAtIndex(i) == prefab)
                h.component = static_cast<uint8_t>(i);
        if (h.component == kWholeGameObject)
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
    }
    h.position = position;
    h.rotation = rotation;
    const size_t views = ViewsOf(*prefabGO->GetTransformPtr()).size();
    // Tested before any id is taken, so a refused call uses none up: with three views and two ids
    // left, both ids stay. A server skips the test because AllocateViewID refills its stock.
    if (m_ViewIDAllocator.CountAvailable() < views && m_PeerType == kClient)
    {
        NetworkError("Network.Instantiate needs %d view ids but only %d are left; more have been asked for.",
                     static_cast<int>(views), static_cast<int>(m_ViewIDAllocator.CountAvailable()));
        if (m_ViewIDAllocator.m_PendingBatchRequests == 0)
            RequestViewIDBatch();
        return nullptr;
    }
    std::vector<NetworkViewID> ids;
    for (size_t i = 0; i < views; ++i)
    {
        const NetworkViewID id = AllocateViewID();
        if (id.IsZero())
            return nullptr;
        ids.push_back(id);
    }
    h.count = static_cast<int32_t>(ids.size());
    netkit::BitStream parameters;
    StatePacker packer(parameters, nullptr, nullptr, 0, false);
    Serialize(packer, h);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);

    const uint64_t time = netkit::GetTimeMs();
    if (m_PeerType == kServer)
    {
        BroadcastRPC("__RPCNetworkInstantiate", &parameters, netkit::kHighPriority, netkit::kUnassignedAddress, &time,
                     group);
        // Buffered under the zero view id, as one call may hand out several ids.
        // RemoveBufferedCallsOfView therefore looks inside the parameters.
        AddRPCToBuffer("__RPCNetworkInstantiate", m_PlayerID, NetworkViewID(), group, &parameters);
    }
    else if (!m_Peer->RPC("__RPCNetworkInstantiate", &parameters, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                          useProxy ? proxyAddress : m_ServerAddress, false, &time))
    {
        NetworkError("Couldn't send RPC function '%s'\n", "__RPCNetworkInstantiate");
        return nullptr;
    }
    parameters.ResetReadPointer();
    return InstantiateFromStream(parameters, m_PlayerID, time);
}

Object* NetworkManager::InstantiateFromNetwork(netkit::BitStream& parameters, const netkit::SystemAddress& sender,
                                               uint64_t timestampMs)
{
    return InstantiateFromStream(parameters, FindPlayerIndex(sender), timestampMs);
}

// Decodes the call, finds the prefab, clones it, gives out the view ids, wakes the clone and
// finally tells its scripts. Local and remote instantiations both come through here.
Object* NetworkManager::InstantiateFromStream(netkit::BitStream& parameters, int32_t senderIndex, uint64_t timestampMs)
{
    StatePacker packer(parameters, nullptr, nullptr, 0, true);
    InstantiationHeader h;
    Serialize(packer, h);
    // The count comes from the wire: every id takes 16 bits or more, so a
    // count the remaining bits cannot hold is refused before any room is taken.
    if (!packer.IsOk() || h.count < 0 ||
        static_cast<uint64_t>(h.count) * kShortestViewIDBits > parameters.GetNumberOfUnreadBits())
    {
        // With 100 unread bits a count of 6 passes (96 bits) and 7 is refused (112). The product
        // is taken in 64 bits so that a large count cannot wrap.
        NetworkError("Malformed Network.Instantiate parameters.");
        return nullptr;
    }
    NetworkViewID onStack[kStackViewIDs];
    std::vector<NetworkViewID> onHeap;
    NetworkViewID* ids = onStack;
    if (static_cast<size_t>(h.count) > kStackViewIDs)
    {
        onHeap.resize(static_cast<size_t>(h.count));
        ids = onHeap.data();
    }
    for (int32_t i = 0; i < h.count; ++i)
        packer.Serialize(ids[i]);
    // One test after the loop is enough, because a failed read stays recorded in the packer.
    if (!packer.IsOk())
    {
        NetworkError("Malformed Network.Instantiate parameters.");
        return nullptr;
    }

    const auto asset = m_AssetToPrefab.find(h.guid);
    if (asset == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return nullptr;
    }
    Object* found = PPtrToObject(asset->second);
    GameObject* prefab = found && found->Is<GameObject>() ? static_cast<GameObject*>(found) : nullptr;
    if (!prefab)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (h.component != kWholeGameObject)
    {
        // The index was counted on the sender's prefab, so it is checked against the component
        // count of this side's prefab.
        if (h.component >= prefab->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentAtIndex(h.component);
    }

    // Collects the copies so that waking them can wait for AwakeAndPlaceClone. In between the
    // views get their ids, and awake code meets views that already have them.
    AwakeAfterLoadQueue copies(kMemTempAlloc);
    Object* clone = CloneObject(source, nullptr, copies);
    GameObject* cloneGO = GameObjectOf(clone);
    if (!clone || !cloneGO || !cloneGO->GetTransformPtr())
        return nullptr;
    const InstanceID cloneID = clone->GetInstanceID();
    const InstanceID cloneGOID = cloneGO->GetInstanceID();

    int32_t remaining = h.count;
    for (NetworkView* view : ViewsOf(*cloneGO->GetTransformPtr()))
    {
        if (remaining <= 0)
        {
            remaining = -1;
            break;
        }
        // Hands ids out in walk order: with three ids, `remaining` runs 3, 2, 1 and picks ids 0,
        // 1, 2.
        view->SetViewID(*this, ids[h.count - remaining]);
        --remaining;
    }
    // Zero means ids and views matched, a positive rest means too few views, and -1 too many. A
    // mismatch is reported, but the clone is kept.
    if (remaining != 0)
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");

    AwakeAndPlaceClone(*clone, copies, h.position, h.rotation);
    // Awake code may have destroyed the clone.
    cloneGO = static_cast<GameObject*>(InstanceIDToLoadedObject(cloneGOID));
    if (!cloneGO || !cloneGO->GetTransformPtr())
        return InstanceIDToLoadedObject(cloneID);

    // Gathered after waking, so scripts added or removed by awake code are accounted for.
    std::vector<InstanceID> behaviours;
    WalkHierarchy(*cloneGO->GetTransformPtr(),
                  [&](Orvex::Component& c)
                  {
                      if (c.Is<NovaBehaviour>())
                          behaviours.push_back(c.GetInstanceID());
                      return true;
                  });
    for (InstanceID id : behaviours)
    {
        auto* b = static_cast<NovaBehaviour*>(InstanceIDToLoadedObject(id));
        if (!b)
            continue;
        if (!b->GetInstance())
        {
            GameObject* owner = b->GetGameObjectPtr();
            NetworkErrorFor(owner ? owner->GetInstanceID() : 0,
                            "Network instantiated object, %s, has a missing script component attached",
                            owner ? owner->GetName() : "");
            continue;
        }
        if (ScriptingMethodPtr method = b->GetMethod(kSlotOnNetworkInstantiate))
        {
            // The callback gets no arguments and the zero view id; the sender and time still reach
            // it through the call's other parameters.
            netkit::BitStream none;
            InvokeRPCMethod(*this, *b, method, none, senderIndex, NetworkViewID(), timestampMs, b->GetInstanceID());
        }
    }
    // Looked up once more because a callback may have destroyed the clone.
    return InstanceIDToLoadedObject(cloneID);
}

void NetworkManager::RemoveBufferedCallsOfView(const NetworkViewID& viewID)
{
    // Buffered instantiations are stored under the zero id, so without this test a zero id would
    // match all of them.
    if (viewID.IsZero())
        return;
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // A call matches by its own view id, or as an instantiation that handed the id out. An
        // instantiation with ids 7, 8 and 9 is dropped whole when view 8 goes.
        const bool matches = it->viewID == viewID || (it->viewID.IsZero() && it->name == "__RPCNetworkInstantiate" &&
                                                      InstantiationHandsOut(it->parameters, viewID));
        if (!matches)
        {
            ++it;
            continue;
        }
        NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                    viewID.ToString().c_str(), it->sender, it->group);
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    NetworkInfo("%d RPC function were removed with the destruction of view '%s'", removed, viewID.ToString().c_str());
}

// Destroys the object here first and then tells the others. Without a connection it is a purely
// local destruction.
void NetworkManager::Destroy(const NetworkViewID& viewID)
{
    NetworkView* view = FindNetworkView(viewID);
    if (!view)
    {
        NetworkError("Couldn't destroy the object of network view '%s' because the view could not be located.",
                     viewID.ToString().c_str());
        return;
    }
    // Read before the destruction, since the view may go with its object and the broadcast still
    // needs the group.
    const int32_t group = view->group;
    Object* owner = GameObjectOf(PPtrToObject(view->gameObject));
    if (!owner)
        owner = GameObjectOf(PPtrToObject(view->observed));
    DestroyObjectDelayed(owner, 0.0f); // at once
    if (m_PeerType == kDisconnected)
        return;
    netkit::BitStream parameters;
    viewID.Write(parameters);
    const uint64_t time = netkit::GetTimeMs();
    if (m_PeerType == kServer)
    {
        // The buffer is cleared of the view before the broadcast, so a later joiner is not sent
        // the object again. A client leaves this to the server's RPCNetworkDestroy.
        RemoveBufferedCallsOfView(viewID);
        BroadcastRPC("__RPCNetworkDestroy", &parameters, netkit::kHighPriority, netkit::kUnassignedAddress, &time,
                     group);
    }
    else if (!m_Peer->RPC("__RPCNetworkDestroy", &parameters, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                          useProxy ? proxyAddress : m_ServerAddress, false, &time))
        NetworkError("Couldn't send RPC function '%s'\n", "__RPCNetworkDestroy");
}
