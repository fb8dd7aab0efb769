/*
 * Implements a graph node: its input and output ports, its local time, and the calls into the
 * managed script object it may own. Ports live in pooled storage, and a connection is recorded on
 * both sides, so the free functions at the end change source and destination together. Script
 * calls go through a callback index that is looked up by the object's class and renewed when it
 * has gone stale. Per evaluation, the play state sync sends the start, play, pause and stop
 * notifications, while preparing and processing a frame have calls of their own. Cleanup sends the
 * last notifications and then lets go of the managed object.
 */
#include "engine/animation/director/Playable.h"

#include <cmath>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "engine/animation/AnimationInterface.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"

namespace
{
void ReportError(const CoreString& message)
{
    LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

// A new playable has no inputs and one unconnected output. The callback lookup happens only when
// an instance could be created; without one the script calls below return early.
Playable::Playable(ScriptingClassPtr klass, int32_t kind) : m_Kind(kind)
{
    m_Ports = GetPlayablePortPool().Acquire(0);
    m_Ports->outputs.push_back(PlayablePort{0.0f, nullptr});
    if (klass != nullptr)
    {
        if (ScriptingObjectPtr instance = ScriptingObjectNew(klass))
        {
            m_ManagedObject.AcquireStrong(instance);
            m_CallbackIndex = GetPlayableGraphRegistry().LookUpScriptCallbacks(klass);
        }
    }
}

// Sends no script notifications; those belong to Cleanup, which has to run while the managed
// object is still held.
Playable::~Playable()
{
    GetPlayablePortPool().Release(m_Ports);
    m_Ports = nullptr;
    ReleasePlayableHandleNode(kPlayableHandleKindPlayable, m_HandleNode);
    m_HandleNode = nullptr;
    m_ManagedObject.Release();
}

// The node is made on the first request and reused afterwards. The handle carries the node's
// version of this moment, so once Cleanup raises that number, handles given out earlier no longer
// match it.
PlayableHandle Playable::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = AcquirePlayableHandleNode(kPlayableHandleKindPlayable, this);
    PlayableHandle h;
    h.node = m_HandleNode;
    h.version = m_HandleNode->version;
    return h;
}

void Playable::MarkConnectionsChanged()
{
    m_Flags |= kConnectionsChanged;
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
}

void Playable::SetInputCount(int count)
{
    // Checked before the cast to size_t, which would turn -1 into an enormous count.
    if (count < 0)
        RaiseArgumentException("Playable Input Count cannot be a negative number.");
    // Added ports start with weight 0 and no source, unlike a port appended by SetInputConnection,
    // which starts at 1.
    m_Ports->inputs.resize_initialized(size_t(count), PlayablePort{0.0f, nullptr});
    m_InputCount = uint32_t(m_Ports->inputs.size());
}

void Playable::SetOutputCount(int count)
{
    if (count < 0)
        RaiseArgumentException("Playable Output Count cannot be a negative number.");
    m_Ports->outputs.resize_initialized(size_t(count), PlayablePort{0.0f, nullptr});
}

void Playable::SetInputWeight(int port, float weight)
{
    // Written as a negated comparison so that NaN is refused along with negative weights.
    if (port < 0 || port >= GetInputCount() || !(weight >= 0.0f))
        return;
    m_Ports->inputs[port].weight = weight;
}

float Playable::GetInputWeight(int port) const
{
    // No stored weight set through SetInputWeight can be negative, so -1 tells an invalid port
    // from a weight of 0.
    if (port < 0 || port >= GetInputCount())
        return -1.0f;
    return m_Ports->inputs[port].weight;
}

Playable* Playable::GetInput(int port) const
{
    if (port < 0 || port >= GetInputCount())
        return nullptr;
    Playable* p = m_Ports->inputs[port].source;
    // A port can hold the marker from PlayablePortMarker() in place of a playable. Filtering here
    // lets callers use a non-null result without testing for it.
    return IsPlayablePortNode(p) ? p : nullptr;
}

Playable* Playable::GetOutput(int port) const
{
    if (port < 0 || port >= GetOutputCount())
        return nullptr;
    Playable* p = m_Ports->outputs[port].source;
    return IsPlayablePortNode(p) ? p : nullptr;
}

void Playable::SetTime(double t)
{
    m_Time = t;
    m_Flags |= kTimeSet;
    // Inputs receive the same time unchanged, and each one passes it further down only if its own
    // propagate flag is set.
    if (m_Flags & kPropagateSetTime)
        for (int i = 0; i < GetInputCount(); ++i)
            if (Playable* input = GetInput(i))
                input->SetTime(t);
}

void Playable::ForwardToInputs(void* a, void* b)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->ForwardToInputs(a, b);
}

void Playable::UpdateTime(double delta)
{
    AdvanceTime(delta);
}

// Returns the callback record for the managed object, or record 0 when there is no object. Index 0
// means that a lookup is still due, a positive index may be stale, and a negative one is not
// looked up again. The new index is stored in the playable, so callers can test m_CallbackIndex
// after this call.
const ScriptPlayableCallbacks& Playable::ResolveCallbacks()
{
    PlayableGraphRegistry& registry = GetPlayableGraphRegistry();
    ScriptingObjectPtr object = m_ManagedObject.Target();
    if (object == nullptr)
        return registry.GetScriptCallbacks(0);
    const ScriptPlayableCallbacks* callbacks = &registry.GetScriptCallbacks(m_CallbackIndex);
    // An index of an older cache generation resolves to the empty record: look again.
    if (m_CallbackIndex == 0 || (m_CallbackIndex > 0 && callbacks == &registry.GetScriptCallbacks(0)))
    {
        m_CallbackIndex = registry.LookUpScriptCallbacks(ScriptingObjectGetClass(object));
        callbacks = &registry.GetScriptCallbacks(m_CallbackIndex);
    }
    return *callbacks;
}

ScriptFrameInfo Playable::MakeScriptFrameInfo(const PlayableTraversalContext& context) const
{
    const PlayableFrameData& fd = *context.frameData;
    ScriptFrameInfo info;
    info.frameId = fd.frameId;
    info.deltaTime = fd.deltaTime;
    info.weight = fd.weight;
    info.effectiveWeight = fd.effectiveWeight;
    info.effectiveSpeed = fd.effectiveSpeed;
    info.flags = 0;
    if (fd.evaluationKind == kPlayableEvaluateImmediate)
        info.flags |= ScriptFrameInfo::kImmediate;
    // Derived from the absence of a normal advance, not from kTimeSet: a playable whose time did
    // not advance normally reports its time as set.
    if (!(m_Flags & kAdvancedNormally))
        info.flags |= ScriptFrameInfo::kTimeWasSet;
    if (m_Flags & kLooped)
        info.flags |= ScriptFrameInfo::kLooped;
    if (m_Flags & kHeldAtEnd)
        info.flags |= ScriptFrameInfo::kHeldAtEnd;
    return info;
}

void Playable::CallScriptMethodWithInfo(int methodSlot, const PlayableTraversalContext& context)
{
    ScriptingObjectPtr object = m_ManagedObject.Target();
    // An index of 0 returns here before ResolveCallbacks could renew it, so a caller that may hold
    // an unresolved index has to resolve first, as SyncPlayState and PrepareFrame do. Only a stale
    // positive index is renewed below.
    if (object == nullptr || m_CallbackIndex <= 0)
        return;
    ScriptingMethodPtr method = ResolveCallbacks().methods[methodSlot];
    if (method == nullptr)
        return;
    PlayableHandle handle = GetHandle();
    ScriptFrameInfo info = MakeScriptFrameInfo(context);
    ManagedCall call(object, method);
    call.AddStruct(&handle);
    call.AddStruct(&info);
    // Only the process call takes a third argument, the user object; adding it for other slots
    // would pass them one argument too many.
    if (methodSlot == kScriptPlayableProcessFrame)
        call.AddNativePointer(context.frameData->userObject);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void Playable::CallScriptMethod(int methodSlot)
{
    ScriptingObjectPtr object = m_ManagedObject.Target();
    if (object == nullptr || m_CallbackIndex <= 0)
        return;
    ScriptingMethodPtr method = ResolveCallbacks().methods[methodSlot];
    if (method == nullptr)
        return;
    PlayableHandle handle = GetHandle();
    ManagedCall call(object, method);
    call.AddStruct(&handle);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void Playable::ProcessFrame(const PlayableFrameData& frameData)
{
    PlayableTraversalContext context;
    // The context holds a non-const pointer, but the script call below only reads the frame data
    // through it.
    context.frameData = const_cast<PlayableFrameData*>(&frameData);
    context.playable = this;
    CallScriptMethodWithInfo(kScriptPlayableProcessFrame, context);
}

ScriptingClassPtr Playable::GetPlayableClass() const
{
    if (ScriptingObjectPtr object = m_ManagedObject.Target())
        return ScriptingObjectGetClass(object);
    return GetPlayableGraphRegistry().GetPlayableScriptClass();
}

// The script hears of a stop only if it was started and has not been stopped since. The flags are
// set in either case, so a second call stays quiet until the next start.
void Playable::NotifyGraphStop()
{
    if ((m_Flags & kGraphStarted) && !(m_Flags & kGraphStopped))
        CallScriptMethod(kScriptPlayableOnGraphStop);
    m_Flags |= kGraphStopped;
    m_Flags &= ~kGraphStarted;
}

// Brings the script's view of the graph in line with this evaluation. The order matters: start
// comes before play or pause, and stop comes last, so a script never gets a play notification from
// this call ahead of its start.
void Playable::SyncPlayState(PlayableTraversalContext& context)
{
    const PlayableFrameData& fd = *context.frameData;
    // An immediate evaluation counts as a start too, since it can reach a playable whose graph was
    // never started. Repeated evaluations skip the callback but still clear the stopped and
    // reached-end flags.
    if (fd.evaluationKind == kPlayableEvaluateGraphStart || fd.evaluationKind == kPlayableEvaluateImmediate)
    {
        if (!(m_Flags & kGraphStarted))
            CallScriptMethod(kScriptPlayableOnGraphStart);
        m_Flags |= kGraphStarted;
        m_Flags &= ~(kGraphStopped | kReachedEnd);
    }
    if (fd.effectivePlayState != m_LastNotifiedPlayState)
    {
        // Stored before the callbacks run, so a nested sync with the same state does not notify
        // again.
        m_LastNotifiedPlayState = fd.effectivePlayState;
        OnPlayStateChanged(fd.effectivePlayState);
        if (m_ManagedObject.Target() != nullptr)
        {
            // Called for its effect on m_CallbackIndex: with an index still at 0, the script call
            // would return without doing anything.
            ResolveCallbacks();
            if (m_CallbackIndex > 0)
                CallScriptMethodWithInfo(fd.effectivePlayState == kPlayStatePlaying ? kScriptPlayableOnBehaviourPlay
                                                                                    : kScriptPlayableOnBehaviourPause,
                                         context);
        }
    }
    if (fd.evaluationKind == kPlayableEvaluateGraphStop)
        NotifyGraphStop();
}

// Runs the property evaluator, at this playable's time narrowed to float, ahead of the script's
// own PrepareFrame. The evaluator runs for any index but 0, even a negative one, while the script
// call needs a positive index.
void Playable::PrepareFrame(PlayableTraversalContext& context)
{
    ScriptingObjectPtr object = m_ManagedObject.Target();
    if (object != nullptr && m_CallbackIndex == 0)
        ResolveCallbacks();
    if (m_PropertyEvaluator != nullptr && m_CallbackIndex != 0 && object != nullptr)
        m_PropertyEvaluator->Evaluate(object, float(GetTime()));
    if (m_CallbackIndex > 0)
        CallScriptMethodWithInfo(kScriptPlayablePrepareFrame, context);
}

// The managed object is released last because both notifications need it as their target. A second
// call finds the stopped flag set, no evaluator and no object, and so notifies nobody.
void Playable::Cleanup()
{
    // Graph stop, then the destroy notification.
    if ((m_Flags & kGraphStarted) && !(m_Flags & kGraphStopped))
        CallScriptMethod(kScriptPlayableOnGraphStop);
    m_Flags |= kGraphStopped;
    m_Flags &= ~kGraphStarted;
    CallScriptMethod(kScriptPlayableOnPlayableDestroy);
    if (m_PropertyEvaluator != nullptr)
    {
        // The animation interface gets the address of the pointer; without an interface, the
        // evaluator is deleted here and the pointer is cleared by hand.
        if (IAnimation* animation = GetAnimationInterface())
            animation->DestroyAnimatedPropertyEvaluator(&m_PropertyEvaluator);
        else
        {
            DeleteWithLabel(m_PropertyEvaluator, kMemAnimation);
            m_PropertyEvaluator = nullptr;
        }
    }
    if (m_ManagedObject.Target() != nullptr)
    {
        m_ManagedObject.Release();
        m_CallbackIndex = 0;
        if (m_HandleNode != nullptr)
        {
            // A handle made at version 3 now faces a node at version 4. This happens only when a
            // managed object was released.
            m_HandleNode->version += 1;
            // Handles to the node stop resolving: whoever kept what they named
            // must look again.
            NotePlayableLifetimeChange();
        }
    }
}

void Playable::EnsureInputRoom()
{
    // Grows one slot early: with capacity 4, a third input still fits as it is, but the fourth
    // makes 3 + 1 reach 4 and grows first. Grow's result replaces m_Ports, so no reference into
    // the ports may be kept across this call.
    if (m_Ports->inputs.size() + 1 >= m_Ports->inputs.capacity())
        m_Ports = GetPlayablePortPool().Grow(m_Ports);
}

// Port -1 appends an input with weight 1. An existing port keeps its weight and only changes its
// source, and one holding the marker refuses. This records the input side alone; Connect handles
// both.
bool Playable::SetInputConnection(Playable* source, int port)
{
    if (port == -1)
    {
        EnsureInputRoom();
        m_Ports->inputs.push_back(PlayablePort{1.0f, source});
        m_InputCount = uint32_t(m_Ports->inputs.size());
    }
    else if (port >= 0 && port < GetInputCount())
    {
        if (m_Ports->inputs[port].source == PlayablePortMarker())
            return false;
        m_Ports->inputs[port].source = source;
    }
    else
        return false;
    MarkConnectionsChanged();
    return true;
}

bool Playable::SetOutputConnection(Playable* destination, int port)
{
    // Here -1 means the first output, whereas for an input it means a new port.
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        ReportError("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    // An output leads to at most one playable. A connected one has to be disconnected first,
    // because overwriting it would leave the old destination still naming this playable as its
    // input.
    Playable* current = m_Ports->outputs[port].source;
    if (IsPlayablePortNode(current))
    {
        ReportError(FormatString("Cannot connect output %d, it is already connected, the tree topology will be "
                                 "invalid. Disconnect it first",
                                 port));
        return false;
    }
    m_Ports->outputs[port].source = destination;
    MarkConnectionsChanged();
    return true;
}

void Playable::DisconnectInput(int port)
{
    if (port < 0 || port >= GetInputCount())
    {
        ReportError(FormatString("Attempt to disconnect invalid input (%d)", port));
        return;
    }
    // The port itself stays, so the numbers of the other inputs do not shift; its weight goes back
    // to 1.
    m_Ports->inputs[port] = PlayablePort{1.0f, nullptr};
    MarkConnectionsChanged();
}

void Playable::DisconnectOutput(int port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        ReportError(FormatString("Attempt to disconnect invalid output (%d)", port));
        return;
    }
    m_Ports->outputs[port] = PlayablePort{1.0f, nullptr};
    MarkConnectionsChanged();
}

// Joins an output to an input, both sides or neither. The output side goes first as it can refuse
// an occupied port before the destination is touched. A null destination succeeds without any
// change, and a null source leaves the chosen input empty, or appends an empty one for -1.
bool Connect(Playable* source, int sourceOutputPort, Playable* destination, int destinationInputPort)
{
    if (destination == nullptr)
        return true;
    // The marker is no real playable and has no input side to fill, so only the source's output
    // records it.
    if (destination == PlayablePortMarker())
        return source == nullptr || source->SetOutputConnection(PlayablePortMarker(), sourceOutputPort);
    if (source != nullptr && !source->SetOutputConnection(destination, sourceOutputPort))
        return false;
    if (!destination->SetInputConnection(source, destinationInputPort))
    {
        // Port -1 is mapped to 0 just as SetOutputConnection did, so the port cleared is the one
        // that was set.
        if (source != nullptr)
        {
            // Take back the output side without a message: the refusal is the answer.
            source->ClearOutputPortSilently(sourceOutputPort == -1 ? 0 : sourceOutputPort);
        }
        return false;
    }
    return true;
}

void Playable::ClearOutputPortSilently(int port)
{
    if (port >= 0 && port < GetOutputCount())
        m_Ports->outputs[port] = PlayablePort{1.0f, nullptr};
}

void Disconnect(Playable* node, int inputPort)
{
    if (node == nullptr)
        return;
    if (inputPort < 0 || inputPort >= node->GetInputCount())
    {
        ReportError(FormatString("Attempt to disconnect invalid input (%d)", inputPort));
        return;
    }
    // Read before the input is cleared, since afterwards the port no longer tells which playable
    // fed it.
    Playable* former = node->GetInput(inputPort);
    node->DisconnectInput(inputPort);
    if (former != nullptr)
    {
        // The former source's output that points at this node lets go of it.
        for (int i = 0; i < former->GetOutputCount(); ++i)
            if (former->GetOutput(i) == node)
            {
                // One connection uses one output, so the search ends at the first match and
                // further outputs to the same node stay.
                former->ClearOutputPortSilently(i);
                break;
            }
        former->MarkConnectionsChanged();
    }
    node->MarkConnectionsChanged();
}

void DisconnectAllInputs(Playable* node)
{
    if (node == nullptr)
        return;
    // Disconnecting clears ports without removing them, so the count and the indices hold
    // throughout the loop.
    for (int i = 0; i < node->GetInputCount(); ++i)
        if (node->GetInput(i) != nullptr)
            Disconnect(node, i);
}

// Each output is undone from its destination's side. If output 0 feeds input 2 of a mixer,
// Disconnect(mixer, 2) clears that input and then finds and clears this node's output.
void DisconnectAllOutputs(Playable* node)
{
    if (node == nullptr)
        return;
    for (int o = 0; o < node->GetOutputCount(); ++o)
    {
        Playable* destination = node->GetOutput(o);
        if (destination == nullptr)
            continue;
        for (int i = 0; i < destination->GetInputCount(); ++i)
            if (destination->GetInput(i) == node)
            {
                Disconnect(destination, i);
                break;
            }
    }
}
