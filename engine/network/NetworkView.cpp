/*
 * Turns the state of a view's observed object into network messages, applies the ones that arrive,
 * and keeps the view's owner and per-player bits. PackState writes a header and then the values;
 * UnpackState starts behind that header. Both classify the observed object and use the same
 * serialize routine for its kind, where the packer's mode picks the direction, so sender and
 * receiver share one field order. In delta mode an update is read against lastState, which is why
 * an initial state has to arrive first. The scope and initial-state bits are indexed by scope
 * index and grow on demand.
 */
#include "engine/network/NetworkView.h"

#include <cstdio>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/StatePacker.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace
{
enum class ObservedKind
{
    kNone,
    kRigidbody,
    kTransform,
    kScript,
    kOther,
};

// Picks the serialize routine for PackState and UnpackState. Null maps to kNone, so the other
// kinds guarantee an object that can be dereferenced.
ObservedKind Classify(Object* o)
{
    if (!o)
        return ObservedKind::kNone;
    // Rigidbody is tested by class id through the type registry, since its class belongs to the
    // physics module; the other two kinds are tested by their C++ type.
    if (o->IsDerivedFrom(TypeRegistry::FindByClassID(kClassID_Rigidbody)))
        return ObservedKind::kRigidbody;
    if (o->Is<Transform>())
        return ObservedKind::kTransform;
    if (o->Is<NovaBehaviour>())
        return ObservedKind::kScript;
    return ObservedKind::kOther;
}

// A script serializes its own state: OnSerializeNetworkView(stream, info) on
// its instance, with a script stream (made without a constructor) bound to
// the packer for the length of the call. Only a script whose game object is
// active, whose instance exists and whose class has the method takes part.
bool SerializeScript(StatePacker& packer, NovaBehaviour& behaviour, const NetworkMessageInfo& info)
{
    if (!behaviour.IsActive())
        return false;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method = behaviour.GetMethod(kSlotOnSerializeNetworkView);
    ScriptingClassPtr streamClass = GetCoreModuleClassHandles().bitStream;
    // The method is missing for a script that does not implement the callback; returning here
    // leaves the packer untouched.
    if (instance == nullptr || method == nullptr || streamClass == nullptr)
        return false;
    ScriptingFieldPtr bound = ScriptingClassGetField(streamClass, "m_Ptr");
    ScriptingObjectPtr stream = ScriptingObjectNew(streamClass);
    if (stream == nullptr || bound == nullptr)
        return false;
    // The field's offset counts from the start of the managed object, so this is the address of
    // m_Ptr itself. Storing the packer there is what connects the script's stream calls to it.
    intptr_t* slot = reinterpret_cast<intptr_t*>(reinterpret_cast<uint8_t*>(stream) + ScriptingFieldGetOffset(bound));
    *slot = reinterpret_cast<intptr_t>(&packer);
    // The invoke wants a writable pointer to the struct. With a copy, the caller's const info
    // stays as it was whatever the script does.
    NetworkMessageInfo copy = info;
    void* args[2] = {stream, &copy};
    ScriptingExceptionPtr exception = nullptr;
    // An exception in the script lands in the variable instead of unwinding through this function,
    // so the line that clears the slot still runs.
    ScriptingInvokeRaw(method, instance, args, ScriptingMethodGetParameterCount(method), &exception, false);
    *slot = 0;
    if (exception)
        LogScriptingException(exception, behaviour.GetInstanceID(), nullptr, true);
    return packer.HasChanged();
}

// The body behind an object that is a Rigidbody: this module only passes it
// on to the physics module, which knows the class.
Rigidbody& AsBody(Object* o)
{
    // Valid only for an object that Classify called kRigidbody. The cast does not adjust the
    // address, so it relies on the Object part lying at the start of the body.
    return *reinterpret_cast<Rigidbody*>(o);
}

// Used for scale and for both velocities as well as positions. Rotations get a tolerance ten times
// larger.
constexpr float kPositionTolerance = 0.00001f;
constexpr float kRotationTolerance = 0.0001f;

// One routine for both directions: the packer's mode decides.
bool SerializeTransform(StatePacker& packer, Transform& t)
{
    Vector3f position = t.GetLocalPosition();
    Quaternionf rotation = t.GetLocalRotation();
    Vector3f scale = t.GetLocalScale();
    // The order of these three calls is the message layout. Reordering or adding one changes what
    // both peers must expect.
    packer.Serialize(position, kPositionTolerance);
    packer.Serialize(rotation, kRotationTolerance);
    packer.Serialize(scale, kPositionTolerance);
    // A state cut short applies nothing.
    if (packer.IsReading() && packer.IsOk())
    {
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        t.SetLocalScale(scale);
    }
    return packer.HasChanged();
}

bool SerializeRigidbody(StatePacker& packer, Object* body)
{
    IPhysics* physics = GetPhysicsInterface();
    if (!physics)
        return false;
    // Reading starts from a default state, as the incoming values replace it; the physics module
    // is asked for the current state only when writing.
    RigidbodyState state = packer.IsReading() ? RigidbodyState() : physics->GetBodyState(AsBody(body));
    packer.Serialize(state.position, kPositionTolerance);
    packer.Serialize(state.rotation, kRotationTolerance);
    packer.Serialize(state.velocity, kPositionTolerance);
    packer.Serialize(state.angularVelocity, kPositionTolerance);
    if (packer.IsReading() && packer.IsOk())
        physics->SetBodyState(AsBody(body), state);
    return packer.HasChanged();
}
} // namespace

void NetworkView::SetViewID(NetworkManager& manager, const NetworkViewID& id)
{
    // Logged before viewID is overwritten at the end, so the line can show both the old and the
    // new id.
    manager.NetworkLog("Assigning a view ID: old view ID '%s', new view ID '%s'\n", viewID.ToString().c_str(),
                       id.ToString().c_str());
    NetworkViewIDAllocator& ids = manager.GetViewIDAllocator();
    // A scene id belongs to the server's player; an allocated id belongs to the player the
    // allocator gave it to.
    const int32_t owner = id.kind == NetworkViewID::kScene ? ids.GetServerPlayer() : ids.FindOwnerOfAllocatedID(id.id);
    if (owner == manager.GetPlayerID())
        ownerAddress = manager.GetPeer().GetInternalID();
    else if (manager.GetPeerType() == kServer)
    {
        // The server can look up other players' addresses. An owner without a record gets the
        // unassigned address.
        const NetworkPlayerRecord* r = manager.FindPlayerByIndex(owner);
        ownerAddress = r ? r->address : netkit::kUnassignedAddress;
    }
    else
        ownerAddress.address = 0;
    // Only added bits start as in scope; existing ones keep their value. With bits {in, out} and
    // four scope indices the result is {in, out, in, in}.
    inScope.resize(manager.GetScopeIndexSet().size(), true);
    viewID = id;
}

void NetworkView::SetScope(NetworkManager& manager, int32_t index, bool in)
{
    if (index < 0)
        return;
    const size_t i = static_cast<size_t>(index);
    if (i < inScope.size())
    {
        inScope[i] = in;
        manager.NetworkInfo("Scope index %d is now %s scope for %s", index, in ? "in" : "out of",
                            viewID.ToString().c_str());
        return;
    }
    // Indices skipped by the growth become out of scope. With two bits stored, setting index 4
    // makes five bits, and 2 and 3 are out.
    inScope.resize(i + 1, false);
    inScope[i] = in;
    manager.NetworkInfo("New scope index %d is now %s scope for %s", index, in ? "in" : "out of",
                        viewID.ToString().c_str());
}

bool NetworkView::CheckScope(NetworkManager& manager, int32_t index)
{
    if (index < 0)
        return false;
    if (static_cast<size_t>(index) < inScope.size())
        return inScope[static_cast<size_t>(index)];
    // This query can change the view: the first question about an index past the end stores a bit,
    // and later calls return that one.
    SetScope(manager, index, true);
    return true;
}

void NetworkView::SetInitialStateSent(NetworkManager& manager, int32_t index, bool sent)
{
    if (index < 0)
        return;
    const size_t i = static_cast<size_t>(index);
    if (i < initialStateSent.size())
    {
        initialStateSent[i] = sent;
        manager.NetworkInfo("Initial state being sent to index %d", index);
        return;
    }
    // A missing bit already reads as not sent in GetInitialStateSent, so clearing one needs no
    // growth.
    if (!sent)
        return;
    initialStateSent.resize(i + 1, false);
    initialStateSent[i] = true;
}

bool NetworkView::GetInitialStateSent(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < initialStateSent.size() &&
           initialStateSent[static_cast<size_t>(index)];
}

// The header goes into the stream before any value is packed, so it is there even when the result
// is false. The caller must go by the return value, not by whether the stream is empty.
bool NetworkView::PackState(NetworkManager& manager, netkit::BitStream& out, std::vector<uint8_t>& newState,
                            const uint8_t* last, size_t lastSize, uint8_t messageID, bool delta)
{
    Object* o = PPtrToObject(observed);
    const ObservedKind kind = Classify(o);
    out.Reset();
    // The proxy byte has to come first, ahead of the timestamp and the message id.
    if (manager.useProxy && manager.GetPeerType() == kClient)
        out.WriteUInt8(kMsgProxiedToServer);
    out.WriteUInt8(netkit::kIdTimestamp);
    out.WriteUInt64(netkit::GetTimeMs());
    out.WriteUInt8(messageID);
    viewID.Write(out);
    StatePacker packer(out, delta ? &newState : nullptr, last, lastSize, false);
    switch (kind)
    {
    case ObservedKind::kRigidbody:
        return SerializeRigidbody(packer, o);
    case ObservedKind::kTransform:
        return SerializeTransform(packer, *static_cast<Transform*>(o));
    case ObservedKind::kScript:
    {
        // Only the view id is filled in on the sending side; the script sees timestamp -1 and
        // sender -1.
        NetworkMessageInfo info;
        info.viewID = viewID;
        return SerializeScript(packer, *static_cast<NovaBehaviour*>(o), info);
    }
    case ObservedKind::kOther:
        manager.NetworkError("Network View synchronization of  %s is not supported. Pack the state manually from a "
                             "script.",
                             o->GetTypeRecord()->className);
        return false;
    case ObservedKind::kNone:
        break;
    }
    return false;
}

void NetworkView::UnpackState(NetworkManager& manager, netkit::BitStream& in, const NetworkMessageInfo& info,
                              uint8_t messageID)
{
    const bool initial = messageID == kMsgInitialState;
    // A delta only has meaning against a state already held, so updates are refused until an
    // initial state was read in full. Other modes accept an update at once.
    if (!initial && !initialStateReceived && stateSynchronization == kReliableDeltaCompressed)
    {
        manager.NetworkError("Received state update for view ID %s but no initial state has ever been sent. "
                             "Ignoring message.\n",
                             viewID.ToString().c_str());
        return;
    }
    const bool delta = stateSynchronization == kReliableDeltaCompressed;
    std::vector<uint8_t> newState;
    if (delta)
        newState.reserve(lastState.size());
    // The full state reads against nothing; an update against the last state.
    StatePacker packer(in, delta ? &newState : nullptr, initial ? nullptr : lastState.data(),
                       initial ? 0 : lastState.size(), true);
    Object* o = PPtrToObject(observed);
    switch (Classify(o))
    {
    case ObservedKind::kRigidbody:
        SerializeRigidbody(packer, o);
        break;
    case ObservedKind::kTransform:
        SerializeTransform(packer, *static_cast<Transform*>(o));
        break;
    case ObservedKind::kScript:
        SerializeScript(packer, *static_cast<NovaBehaviour*>(o), info);
        break;
    case ObservedKind::kOther:
        LogReport("Network View synchronization error. Received packet but the observed class is not supported as a "
                  "synchronization type",
                  0, __FILE__, __LINE__, kLogModeError, context);
        break;
    case ObservedKind::kNone:
        LogReport("Receiving state for an object whose network view exists but the observed object no longer exists", 0,
                  __FILE__, __LINE__, kLogModeLog, context);
        break;
    }
    // Checked before the flag and the swap below, so a broken initial state leaves
    // initialStateReceived unset and later deltas are still refused.
    if (!packer.IsOk())
    {
        // Nothing was applied; the last state stays the reference.
        manager.NetworkError("Malformed state for view ID %s", viewID.ToString().c_str());
        return;
    }
    if (initial)
        initialStateReceived = true;
    manager.NetworkLog("Received state update for view ID %s\n", viewID.ToString().c_str());
    // The values just read become the reference for the next update. Outside delta mode the packer
    // had no newState to fill, so lastState ends up empty.
    lastState.swap(newState);
}
