#pragma once
// A node of a playable graph: a local clock, input and output ports (each a
// weight and a connected node), and optionally a managed script object whose
// playable methods are called at fixed points of the walk. Derived node kinds
// (the animation playables) add what they evaluate; the walk here only
// advances clocks, keeps play states in step and prepares the frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/animation/director/DirectorList.h"
#include "engine/animation/director/PlayableFrameData.h"
#include "engine/animation/director/PlayableHandle.h"
#include "engine/animation/director/PlayablePortPool.h"

class PlayableGraph;
struct ScriptPlayableCallbacks;

// Writes animated values into the bound managed object before PrepareFrame.
class IAnimatedPropertyEvaluator
{
public:
    virtual ~IAnimatedPropertyEvaluator() = default;
    virtual void Evaluate(void* objectMemory, float time) = 0;
};

enum PlayableWrapMode : int32_t
{
    kPlayableWrapHold = 0,
    kPlayableWrapLoop = 1,
    kPlayableWrapStop = 2,
};

// Node kind: which outputs may read the node.
enum PlayableKind : int32_t
{
    kPlayableKindAnimation = 0,
    kPlayableKindAny = 3,
};

class Playable : public DirectorListNode
{
public:
    enum Flags : uint32_t
    {
        kDestroyed = 1u << 0,
        kTimeSet = 1u << 1,
        kPropagateSetTime = 1u << 2,
        kGraphStarted = 1u << 3,
        kGraphStopped = 1u << 4,
        kReachedEnd = 1u << 5,
        kAdvancedNormally = 1u << 6,
        kConnectionsChanged = 1u << 7,
        kLooped = 1u << 8,
        kHeldAtEnd = 1u << 9,
        // See DeclarePlainWalk.
        kPlainWalk = 1u << 10,
    };

    // klass: a managed class of which a fresh instance (no constructor) is
    // bound to the node; null for native nodes.
    Playable(ScriptingClassPtr klass, int32_t kind);
    virtual ~Playable();

    virtual bool HasNoScriptCallbacks() const { return m_CallbackIndex == 0; }
    // The animation passes ask every source this once per pass: a virtual
    // call where a cast through the type information would cost ten times it.
    virtual class AnimationPlayable* AsAnimationPlayable() { return nullptr; }
    // Negative counts raise ArgumentException toward the calling script.
    virtual void SetInputCount(int count);
    virtual void SetOutputCount(int count);
    virtual void SetInputWeight(int port, float weight);
    virtual float GetInputWeight(int port) const;
    virtual void PrepareFrame(PlayableTraversalContext& context);
    virtual void SetTime(double t);
    virtual double GetTime() const { return m_Time; }
    virtual void SetPlayState(int32_t state) { m_PlayState = state; }
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(void* a, void* b);
    virtual void ProcessFrame(const PlayableFrameData& frameData);
    virtual ScriptingClassPtr GetPlayableClass() const;
    virtual bool IsOfType(ScriptingClassPtr klass) const { return klass == GetPlayableClass(); }
    virtual void OnPlayerPause(bool paused) {}
    virtual void OnPlayStateChanged(int32_t newState) {}
    virtual void Cleanup();
    virtual void UpdateTime(double delta);
    virtual bool SetInputConnection(Playable* source, int port);
    virtual bool SetOutputConnection(Playable* destination, int port);
    virtual void DisconnectInput(int port);
    virtual void DisconnectOutput(int port);

    PlayableHandle GetHandle();
    // Whether GetHandle() gives a handle that resolves to this node (it does
    // unless the node's handles were invalidated), without making one.
    bool HandleResolvesToSelf() const { return m_HandleNode == nullptr || m_HandleNode->target == this; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    void SetGraph(PlayableGraph* graph) { m_Graph = graph; }

    int GetInputCount() const { return int(m_Ports->inputs.size()); }
    // GetInputCount() != 0, without reading the port record.
    bool HasInputs() const { return m_InputCount != 0; }
    int GetOutputCount() const { return int(m_Ports->outputs.size()); }
    Playable* GetInput(int port) const;
    Playable* GetOutput(int port) const;
    const PlayablePort& GetInputPort(int port) const { return m_Ports->inputs[port]; }

    double GetPreviousTime() const { return m_PreviousTime; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double d) { m_Duration = d; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double s) { m_Speed = s; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t m) { m_WrapMode = m; }
    int32_t GetKind() const { return m_Kind; }
    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t f) const { return (m_Flags & f) != 0; }
    void SetFlag(uint32_t f, bool on) { m_Flags = on ? (m_Flags | f) : (m_Flags & ~f); }
    bool IsDestroyed() const { return HasFlag(kDestroyed); }
    uint64_t GetLastFrameId() const { return m_LastFrameId; }
    void SetLastFrameId(uint64_t id) { m_LastFrameId = id; }
    int32_t GetLastNotifiedPlayState() const { return m_LastNotifiedPlayState; }
    int16_t GetCallbackIndex() const { return m_CallbackIndex; }
    ScriptingObjectPtr GetManagedObject() const { return m_ManagedObject.Target(); }
    void SetPropertyEvaluator(IAnimatedPropertyEvaluator* evaluator) { m_PropertyEvaluator = evaluator; }

    // Walk helpers (the graph walk of an output).
    void SyncPlayState(PlayableTraversalContext& context);
    // Graph stop as the state sync does it (used on clean-up as well).
    void NotifyGraphStop();
    // The bound object's callbacks (looking the index up first when needed).
    const ScriptPlayableCallbacks& ResolveCallbacks();
    ScriptFrameInfo MakeScriptFrameInfo(const PlayableTraversalContext& context) const;
    void CallScriptMethodWithInfo(int methodSlot, const PlayableTraversalContext& context);
    void CallScriptMethod(int methodSlot);

    void MarkConnectionsChanged();
    // Frees an output port without a message (undoing half of a refused Connect).
    void ClearOutputPortSilently(int port);

    // Playable's own UpdateTime, which the walk calls without the virtual
    // call on a plain node (see DeclarePlainWalk).
    [[gnu::always_inline]] void AdvanceTime(double delta)
    {
        // The flags change in one write: the bits of the last update go, a
        // set time holds this once (and is then used up).
        uint32_t flags = m_Flags & ~(kLooped | kHeldAtEnd);
        if (flags & kTimeSet)
        {
            m_Flags = flags & ~(kAdvancedNormally | kTimeSet);
            return;
        }
        m_PreviousTime = m_Time;
        double t;
        switch (m_WrapMode)
        {
        case kPlayableWrapStop:
            t = std::min(m_Time + delta, m_Duration);
            if (std::fabs(t - m_Duration) <= 1e-30)
                flags |= kReachedEnd;
            break;
        case kPlayableWrapLoop:
            t = m_Time + delta;
            if (t >= m_Duration)
                t = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(t, m_Duration);
            if (t <= m_Time)
                flags |= kLooped;
            break;
        case kPlayableWrapHold:
            t = std::min(m_Time + delta, m_Duration);
            if (t == m_Duration)
                flags |= kHeldAtEnd;
            break;
        default:
            t = m_Time + delta;
            break;
        }
        m_Time = t;
        m_Flags = flags | kAdvancedNormally;
    }
    // Whether the walk may take a node as Playable's own clock and nothing
    // more (see DeclarePlainWalk).
    bool HasPlainWalk() const { return (m_Flags & kPlainWalk) != 0; }

protected:
    // Appending a port may replace the pooled record.
    void EnsureInputRoom();
    // A final native node class whose walk is Playable's own: it keeps every
    // virtual the walk calls as it is here (checked below) and binds no
    // managed object, so a frame's visit advances its clock and nothing else
    // happens that the walk does not see. `on` says whether it also has no
    // script callbacks by its own HasNoScriptCallbacks; the class calls this
    // again whenever that answer changes. The walk then visits the node
    // without its frame records and virtual calls while it has no inputs.
    template <class T> void DeclarePlainWalk(bool on)
    {
        static_assert(std::is_final_v<T>, "a derived class could override the walk");
        static_assert(std::is_same_v<decltype(&T::UpdateTime), void (Playable::*)(double)> &&
                          std::is_same_v<decltype(&T::PrepareFrame), void (Playable::*)(PlayableTraversalContext&)> &&
                          std::is_same_v<decltype(&T::GetTime), double (Playable::*)() const> &&
                          std::is_same_v<decltype(&T::GetPlayState), int32_t (Playable::*)() const> &&
                          std::is_same_v<decltype(&T::OnPlayStateChanged), void (Playable::*)(int32_t)>,
                      "the plain walk is Playable's own");
        SetFlag(kPlainWalk, on && m_ManagedObject.Target() == nullptr && m_CallbackIndex == 0);
    }

private:
    // What a frame's walk does not read of a plain node comes first, so that
    // the clock, the flags and the handle that it reads sit together with
    // what a derived node reads right after them.
    PlayablePortRecord* m_Ports;
    IAnimatedPropertyEvaluator* m_PropertyEvaluator = nullptr;
    ScriptingObjectHandle m_ManagedObject;
    PlayableGraph* m_Graph = nullptr;
    int32_t m_Kind;
    int16_t m_CallbackIndex = 0;
    uint64_t m_LastFrameId = ~uint64_t(0);
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration = 1.7976931348623157e308;
    double m_Speed = 1.0;
    int32_t m_PlayState = kPlayStatePlaying;
    int32_t m_LastNotifiedPlayState = -1;
    uint32_t m_Flags = kConnectionsChanged;
    int32_t m_WrapMode = kPlayableWrapStop;
    // The port record's input count, kept where the walk reads the node's
    // clock (see HasInputs); set wherever the record's inputs change count.
    uint32_t m_InputCount = 0;
    PlayableHandleNode* m_HandleNode = nullptr;
};

// Connections between nodes; every change marks both the node and its graph.
bool Connect(Playable* source, int sourceOutputPort, Playable* destination, int destinationInputPort);
void Disconnect(Playable* node, int inputPort);
void DisconnectAllInputs(Playable* node);
void DisconnectAllOutputs(Playable* node);
