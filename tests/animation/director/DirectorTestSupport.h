/*
 * Test doubles for the director: playables and outputs that count or log the calls made to them,
 * plus helpers that allocate them and hand them to a graph. The tracing pair overrides the walk's
 * virtuals, so the graph takes its general path, while the plain pair declares itself eligible for
 * the shortcut. Events from several nodes can go into one shared trace, which keeps their relative
 * order.
 */
#pragma once
// A native playable and an output kind that records what the director asks of
// it, for the director's tests.
#include <string>
#include <vector>

#include "engine/animation/director/Playable.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/animation/director/PlayableOutput.h"

struct DirectorTrace
{
    std::vector<std::string> events;
};

class TracePlayable : public Playable
{
public:
    // A null trace is allowed: the node then logs nothing but still counts its prepares and keeps
    // the last weight.
    TracePlayable(DirectorTrace* trace, const char* name, int32_t kind = kPlayableKindAny)
        : Playable(nullptr, kind), m_Trace(trace), m_Name(name)
    {
    }
    void PrepareFrame(PlayableTraversalContext& context) override
    {
        ++prepareCount;
        lastEffectiveWeight = context.frameData->effectiveWeight;
        if (m_Trace)
            m_Trace->events.push_back("prepare " + m_Name);
        // The base runs last, so this node's event is logged before anything the base call sets
        // off.
        Playable::PrepareFrame(context);
    }
    void OnPlayStateChanged(int32_t state) override
    {
        if (m_Trace)
            m_Trace->events.push_back(m_Name + (state == kPlayStatePlaying ? " play" : " pause"));
    }
    // The count and the weight show whether a walk reached the node: 0 and -1 mean it was never
    // prepared.
    int prepareCount = 0;
    float lastEffectiveWeight = -1.0f;

private:
    DirectorTrace* m_Trace;
    std::string m_Name;
};

class TraceOutput : public PlayableOutput
{
public:
    TraceOutput(PlayableGraph* graph, int phase, PlayableOutputPhaseCallback callback)
        : PlayableOutput(0, graph), m_Phase(phase), m_Callback(callback)
    {
    }
    int32_t GetPlayableKind() const override { return kPlayableKindAnimation; }
    void GetPhaseCallbacks(dynamic_array<PlayableOutputPhaseRequest>& out) override
    {
        // Without a callback no phase is requested, so the phase argument matters only together
        // with one.
        if (m_Callback)
            out.push_back(PlayableOutputPhaseRequest{m_Callback, m_Phase});
    }
    void OnTopologyChanged() override { ++topologyNotifications; }
    int topologyNotifications = 0;

private:
    int m_Phase;
    PlayableOutputPhaseCallback m_Callback;
};

template <typename T, typename... Args> T* AddPlayable(PlayableGraph* graph, Args&&... args)
{
    // The graph takes over the node here; the returned pointer must not be used once the graph has
    // flushed the node or been freed.
    T* p = NewWithLabel(T, kMemDirector, std::forward<Args>(args)...);
    graph->AddPlayable(p);
    return p;
}

inline TraceOutput* AddOutput(PlayableGraph* graph, int phase = 2, PlayableOutputPhaseCallback cb = nullptr)
{
    TraceOutput* o = NewWithLabel(TraceOutput, kMemDirector, graph, phase, cb);
    graph->AddOutput(o);
    return o;
}

// A native node and an output that keep the walk's virtuals as the base has
// them, so the walk takes their plain path.
class PlainPlayable final : public Playable
{
public:
    // The declaration names this exact class, which is final, so no subclass can override a
    // virtual that the plain path skips.
    PlainPlayable() : Playable(nullptr, kPlayableKindAny) { DeclarePlainWalk<PlainPlayable>(true); }
};

class PlainOutput final : public PlayableOutput
{
public:
    explicit PlainOutput(PlayableGraph* graph) : PlayableOutput(0, graph) { DeclarePlainFrame<PlainOutput>(); }
    int32_t GetPlayableKind() const override { return kPlayableKindAnimation; }
    void GetPhaseCallbacks(dynamic_array<PlayableOutputPhaseRequest>&) override {}
    void OnTopologyChanged() override { ++topologyNotifications; }
    int topologyNotifications = 0;
};
