#include "engine/animation/director/PlayableGraph.h"

#include "engine/animation/director/Playable.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/animation/director/PlayableOutput.h"
#include "engine/core/log/LogReport.h"

uint64_t PlayableGraph::s_ClockSamples[2] = {};

PlayableGraph::PlayableGraph() = default;

PlayableGraph::~PlayableGraph()
{
    ReleasePlayableHandleNode(kPlayableHandleKindGraph, m_HandleNode);
    m_HandleNode = nullptr;
    m_BoundObject.Release();
}

PlayableGraphHandle PlayableGraph::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = AcquirePlayableHandleNode(kPlayableHandleKindGraph, this);
    PlayableGraphHandle h;
    h.node = m_HandleNode;
    h.version = m_HandleNode->version;
    return h;
}

void PlayableGraph::InvalidateHandles()
{
    InvalidatePlayableHandleNode(m_HandleNode);
}

bool PlayableGraph::RecomputeThreadable()
{
    m_Flags |= kThreadable;
    for (Playable* p : Playables())
        if (!p->HasNoScriptCallbacks())
        {
            m_Flags &= ~kThreadable;
            break;
        }
    return (m_Flags & kThreadable) != 0;
}

void PlayableGraph::Play()
{
    if (m_Flags & kPlaying)
        return;
    if (m_Flags & kThreadable)
        RecomputeThreadable();
    if (m_TimeUpdateMode != kDirectorUpdateManual)
        GetPlayableGraphRegistry().PostCommand(this, kGraphCommandPlay);
    m_Flags |= kPlaying;
}

void PlayableGraph::Stop()
{
    if (!(m_Flags & kPlaying))
        return;
    GetPlayableGraphRegistry().PostCommand(this, kGraphCommandStop);
    m_Flags &= ~kPlaying;
}

void PlayableGraph::SetTimeUpdateMode(uint32_t mode)
{
    if (mode == kDirectorUpdateManual)
        GetPlayableGraphRegistry().PostCommand(this, kGraphCommandStop);
    m_TimeUpdateMode = mode;
}

void PlayableGraph::SetUpdatePhase(uint32_t phase)
{
    if (m_Flags & kPlaying)
        return;
    // Phases index the registry's per-phase lists.
    if (phase >= uint32_t(kDirectorPhaseCount))
        return;
    m_UpdatePhase = phase;
}

void PlayableGraph::RequestThreadabilityCheck()
{
    if (m_Flags & kPlaying)
        GetPlayableGraphRegistry().PostCommand(this, kGraphCommandRecheckThreadable);
}

void PlayableGraph::LeaveJobWorkers()
{
    if ((m_Flags & kPlaying) && (m_Flags & kThreadable))
        GetPlayableGraphRegistry().PostCommand(this, kGraphCommandLeaveJobs);
    m_Flags &= ~kThreadable;
}

void PlayableGraph::AddPlayable(Playable* playable)
{
    m_Playables.InsertBefore(playable);
    m_PlayableCount += 1;
    m_Flags |= kTopologyChanged;
    playable->SetGraph(this);
    if (!playable->HasNoScriptCallbacks())
        OnPlayableNotThreadSafe();
}

void PlayableGraph::AddOutput(PlayableOutput* output)
{
    m_Outputs.InsertBefore(output);
}

void PlayableGraph::AddOutputAtFront(PlayableOutput* output)
{
    output->Unlink();
    m_Outputs.next->InsertBefore(output);
}

int PlayableGraph::GetOutputCount() const
{
    int n = 0;
    for (const DirectorListNode* it = m_Outputs.next; it != &m_Outputs; it = it->next)
        ++n;
    return n;
}

PlayableOutput* PlayableGraph::GetOutput(int index) const
{
    int n = 0;
    for (DirectorListNode* it = m_Outputs.next; it != &m_Outputs; it = it->next, ++n)
        if (n == index)
            return static_cast<PlayableOutput*>(it);
    return nullptr;
}

void PlayableGraph::DestroyPlayable(PlayableHandle handle)
{
    Playable* p = handle.Resolve();
    if (p == nullptr)
        return;
    DisconnectAllInputs(p);
    DisconnectAllOutputs(p);
    p->SetFlag(Playable::kDestroyed, true);
    NotePlayableLifetimeChange();
    m_PendingDestroy.push_back(handle);
    m_Flags |= kTopologyChanged;
}

namespace
{
void DestroyInputsFirst(PlayableGraph& graph, Playable* p)
{
    for (int i = 0; i < p->GetInputCount(); ++i)
        if (Playable* input = p->GetInput(i))
            if (!input->IsDestroyed())
                DestroyInputsFirst(graph, input);
    graph.DestroyPlayable(p->GetHandle());
}
} // namespace

void PlayableGraph::DestroySubgraph(PlayableHandle handle)
{
    Playable* p = handle.Resolve();
    if (p == nullptr || p->IsDestroyed())
        return;
    DisconnectAllOutputs(p);
    DestroyInputsFirst(*this, p);
    m_Flags |= kTopologyChanged;
}

namespace
{
// A frame's walk (kPlayableEvaluateFrame) over an output whose source is a
// plain node without inputs, the shape of an animator's graph, without the
// frame records: the node's clock advances as the walk advances it, and that
// is all the walk would do, as it is taken only when the node was not visited
// this frame yet and its last notified play state is its own (the state sync
// then has nothing to tell). As the root its effective play state is its own
// and its effective speed its speed; with no managed object and no callback
// index the frame's preparation does nothing, and the frame records reach
// nothing but the virtuals a plain node keeps as they are. `source`: the live
// source (GetKeptSourcePlayableIfAlive) of an output with a plain frame.
// False, with nothing done, when the full walk must run.
// A looping clock's advance, out of line: its remainder is a call, and the
// frame's shortcut would otherwise save registers for it on every road.
[[gnu::noinline]] void AdvanceLoopingTime(Playable& node, double delta)
{
    node.AdvanceTime(delta);
}

[[gnu::always_inline]] inline bool EvaluatePlainFrameOutput(PlayableOutput& output, Playable* source, uint64_t frameId,
                                                            double deltaTime)
{
    // The frame's preparation leaves it as it is, and without a source
    // nothing more happens.
    if (source == nullptr)
        return true;
    Playable& node = *source;
    if (!node.HasPlainWalk() || node.HasInputs())
        return false;
    if (frameId == node.GetLastFrameId())
        return true;
    const int32_t playState = node.Playable::GetPlayState();
    if (playState != node.GetLastNotifiedPlayState())
        return false;
    node.SetLastFrameId(frameId);
    if (playState == kPlayStatePlaying)
    {
        const double delta = deltaTime * float(node.GetSpeed());
        if (node.GetWrapMode() == kPlayableWrapLoop)
            AdvanceLoopingTime(node, delta);
        else
            node.AdvanceTime(delta);
    }
    if (node.HasFlag(Playable::kConnectionsChanged))
    {
        node.SetFlag(Playable::kConnectionsChanged, false);
        output.SetChanged(true);
    }
    return true;
}
} // namespace

void PlayableGraph::Evaluate(int32_t kind, uint64_t clockPosition, uint32_t clockSampleRate, int32_t threaded,
                             double deltaTime)
{
    if (kind == kPlayableEvaluateFrame && !m_Outputs.IsEmptyHead() && m_Outputs.next->next == &m_Outputs)
    {
        // One output, as an animator's graph has: its plain walk needs no
        // frame records (see EvaluatePlainFrameOutput).
        if (m_LastDeltaTime != deltaTime)
            m_LastDeltaTime = deltaTime;
        PlayableOutput& output = *static_cast<PlayableOutput*>(m_Outputs.next);
        if (output.HasPlainFrame() &&
            EvaluatePlainFrameOutput(output, output.GetKeptSourcePlayableIfAlive(), GetFrameId(), deltaTime))
            return;
    }
    EvaluateOutputs(kind, clockPosition, clockSampleRate, threaded, deltaTime);
}

bool PlayableGraph::EvaluateFrame(const DirectorTimeBlock& time, int32_t threaded)
{
    return EvaluateFrame(time, time.DeltaForMode(m_TimeUpdateMode), threaded);
}

bool PlayableGraph::EvaluateFrame(const DirectorTimeBlock& time, double deltaTime, int32_t threaded)
{
    // Every path of Evaluate stores it (only when it changes, see there).
    if (m_LastDeltaTime != deltaTime)
        m_LastDeltaTime = deltaTime;
    DirectorListNode* const first = m_Outputs.next;
    if (first != &m_Outputs && first->next == &m_Outputs)
    {
        // Evaluate's one-output shortcut, with the output at hand afterwards.
        PlayableOutput& output = *static_cast<PlayableOutput*>(first);
        if (output.HasPlainFrame())
        {
            if (!output.KeptSourceStands())
                return EvaluateFrameLookingAgain(time, threaded, deltaTime);
            if (EvaluatePlainFrameOutput(output, output.GetKeptSource(), GetFrameId(), deltaTime))
                return output.IsChanged();
        }
    }
    return EvaluateFrameWalk(time, threaded, deltaTime);
}

bool PlayableGraph::EvaluateFrameLookingAgain(const DirectorTimeBlock& time, int32_t threaded, double deltaTime)
{
    PlayableOutput& output = *static_cast<PlayableOutput*>(m_Outputs.next);
    if (EvaluatePlainFrameOutput(output, output.GetKeptSourcePlayableIfAlive(), GetFrameId(), deltaTime))
        return output.IsChanged();
    return EvaluateFrameWalk(time, threaded, deltaTime);
}

bool PlayableGraph::EvaluateFrameWalk(const DirectorTimeBlock& time, int32_t threaded, double deltaTime)
{
    EvaluateOutputs(kPlayableEvaluateFrame, time.ClockPositionForMode(m_TimeUpdateMode), time.sampleRate, threaded,
                    deltaTime);
    for (PlayableOutput* output : Outputs())
        if (output->IsChanged())
            return true;
    return false;
}

void PlayableGraph::EvaluateOutputs(int32_t kind, uint64_t clockPosition, uint32_t clockSampleRate, int32_t threaded,
                                    double deltaTime)
{
    PlayableFrameData fd;
    fd.frameId = GetFrameId();
    fd.deltaTime = deltaTime;
    fd.evaluationKind = kind;
    fd.clockPosition = clockPosition;
    fd.clockSampleRate = clockSampleRate;
    fd.threaded = threaded;
    fd.effectivePlayState =
        (kind == kPlayableEvaluateGraphStop || kind == kPlayableEvaluateDestroy) ? kPlayStatePaused : kPlayStatePlaying;
    // Stored only when it changes: the graph is evaluated on a job worker and
    // read by the main thread right after, and a line written every frame
    // would be fetched from the worker's core by every reader.
    if (m_LastDeltaTime != deltaTime)
        m_LastDeltaTime = deltaTime;
    if (m_Outputs.IsEmptyHead())
    {
        LogReport("PlayableGraph being evaluated with no outputs. Playables will not be updated", 0, __FILE__, __LINE__,
                  kLogModeScriptingWarning);
        return;
    }
    for (PlayableOutput* output : Outputs())
        EvaluateOutput(output, fd);
}

void PlayableGraph::EvaluateImmediately(double deltaTime)
{
    m_FrameId += 1;
    Evaluate(kPlayableEvaluateImmediate, 0, 0, 0, deltaTime);
    // Group the outputs' phase callbacks by phase, keeping first-seen order.
    dynamic_array<PlayableOutputPhaseRequest> requests(kMemTempAlloc);
    dynamic_array<PlayableOutput*> owners(kMemTempAlloc);
    for (PlayableOutput* output : Outputs())
    {
        const size_t before = requests.size();
        output->GetPhaseCallbacks(requests);
        for (size_t i = before; i < requests.size(); ++i)
            owners.push_back(output);
    }
    dynamic_array<PlayableOutput*> batch(kMemTempAlloc);
    dynamic_array<uint8_t> done(requests.size(), uint8_t(0), kMemTempAlloc);
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
        for (size_t i = 0; i < requests.size(); ++i)
        {
            if (done[i] || requests[i].phase != phase)
                continue;
            batch.clear();
            for (size_t j = i; j < requests.size(); ++j)
                if (!done[j] && requests[j].phase == phase && requests[j].callback == requests[i].callback)
                {
                    batch.push_back(owners[j]);
                    done[j] = 1;
                }
            if (requests[i].callback != nullptr)
                requests[i].callback(batch.data(), int(batch.size()));
        }
    m_Flags &= ~kEvaluationRequested;
    FlushDestroyedPlayables();
}

void PlayableGraph::FlushDestroyedPlayables()
{
    for (PlayableOutput* output : Outputs())
    {
        Playable* source = output->GetSourcePlayableHandle().Resolve();
        if (source == nullptr || source->IsDestroyed())
            output->SetSourcePlayable(nullptr);
    }
    if (m_PendingDestroy.empty())
        return;
    dynamic_array<PlayableHandle> pending(kMemTempAlloc);
    pending.assign(m_PendingDestroy.begin(), m_PendingDestroy.end());
    m_PendingDestroy.clear();
    for (const PlayableHandle& h : pending)
    {
        Playable* p = h.Resolve();
        if (p == nullptr)
            continue;
        p->Cleanup();
        p->Unlink();
        m_PlayableCount -= 1;
        DeleteWithLabel(p, kMemDirector);
    }
}

void PlayableGraph::DestroyAllPlayablesAndOutputs()
{
    dynamic_array<Playable*> all(kMemTempAlloc);
    for (Playable* p : Playables())
        all.push_back(p);
    for (Playable* p : all)
        DestroyPlayable(p->GetHandle());
    FlushDestroyedPlayables();
    while (!m_Outputs.IsEmptyHead())
    {
        PlayableOutput* output = static_cast<PlayableOutput*>(m_Outputs.next);
        output->PrepareForDestruction();
        output->Unlink();
        DeleteWithLabel(output, kMemDirector);
    }
    m_ClearedOnly.clear();
}
