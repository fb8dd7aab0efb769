/*
 * Ties an output to its source through a handle and evaluates the source's tree depth first,
 * parents before inputs. One frame data struct travels through the whole recursion, rewritten for
 * each input and put back when a node is done. What the walk learns comes back to EvaluateOutput:
 * a changed connection marks the output changed, and a script callback met on a job worker makes
 * the graph leave the workers.
 */
#include "engine/animation/director/PlayableOutput.h"

#include "engine/animation/director/Playable.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"

PlayableOutput::PlayableOutput(uint32_t nameHash, PlayableGraph* graph) : m_Graph(graph), m_NameHash(nameHash) {}

PlayableOutput::~PlayableOutput()
{
    ReleasePlayableHandleNode(kPlayableHandleKindOutput, m_HandleNode);
    m_HandleNode = nullptr;
    m_UserData.Release();
}

ScriptingClassPtr PlayableOutput::GetOutputClass() const
{
    return GetPlayableGraphRegistry().GetPlayableOutputScriptClass();
}

PlayableOutputHandle PlayableOutput::GetHandle()
{
    // The node is taken on the first request and then kept, so later handles of this output share
    // its node and version.
    if (m_HandleNode == nullptr)
        m_HandleNode = AcquirePlayableHandleNode(kPlayableHandleKindOutput, this);
    PlayableOutputHandle h;
    h.node = m_HandleNode;
    h.version = m_HandleNode->version;
    return h;
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_SourcePlayable = PlayableHandle::Null();
        m_KeptSourceEpoch = 0;
        return true;
    }
    // A refused playable leaves the current source in place.
    if (playable->GetKind() != kPlayableKindAny && playable->GetKind() != GetPlayableKind())
        return false;
    m_SourcePlayable = playable->GetHandle();
    // Epoch 0 is never current, so the next GetKeptSourcePlayableIfAlive resolves the handle again
    // instead of returning the old source.
    m_KeptSourceEpoch = 0;
    // The new source may already be destroyed: the next flush must look.
    NotePlayableLifetimeChange();
    m_Changed = 1;
    return true;
}

Playable* PlayableOutput::GetSourcePlayableIfAlive() const
{
    // The handle can still resolve to a playable already marked destroyed, so both are checked.
    Playable* p = m_SourcePlayable.Resolve();
    return (p != nullptr && !p->IsDestroyed()) ? p : nullptr;
}

void PlayableOutput::ClearDeadSource()
{
    if (GetSourcePlayableIfAlive() == nullptr)
        SetSourcePlayable(nullptr);
}

void PlayableOutput::PrepareForDestruction()
{
    // Called here because a virtual call from the base destructor would no longer reach the
    // derived class. The handle still resolves at this point.
    OnBeforeDestroy();
    ReleasePlayableHandleNode(kPlayableHandleKindOutput, m_HandleNode);
    m_HandleNode = nullptr;
    m_UserData.Release();
}

namespace
{
struct PlayableVisitor
{
    bool allThreadSafe = true;
};

bool VisitPlayable(PlayableTraversalContext& context)
{
    Playable* node = context.playable;
    PlayableFrameData& fd = *context.frameData;
    const int32_t kind = fd.evaluationKind;
    // Start, stop and destroy walks only sync the play state. They skip the frame id test, so a
    // node reached by two paths is visited twice.
    if (kind == kPlayableEvaluateGraphStart || kind == kPlayableEvaluateGraphStop || kind == kPlayableEvaluateDestroy)
    {
        node->SyncPlayState(context);
        return true;
    }
    // A node shared by several paths advances once per frame id; returning false also keeps the
    // walk out of its inputs.
    if (fd.frameId == node->GetLastFrameId())
        return false;
    node->SetLastFrameId(fd.frameId);
    if (fd.effectivePlayState == kPlayStatePlaying)
    {
        // Speeds multiply down the tree: with a delta of 0.02, a root at speed 2 advances 0.04 and
        // its input at speed 0.5 advances 0.02.
        node->UpdateTime(fd.deltaTime * fd.effectiveSpeed);
        if (context.parent == nullptr)
            fd.outputTime = node->GetTime();
    }
    node->SyncPlayState(context);
    if (fd.effectivePlayState == kPlayStatePlaying)
        node->PrepareFrame(context);
    if (node->HasFlag(Playable::kConnectionsChanged))
    {
        context.topologyChanged = 1;
        node->SetFlag(Playable::kConnectionsChanged, false);
    }
    return true;
}

void WalkPlayables(PlayableVisitor& visitor, PlayableTraversalContext& context)
{
    Playable* node = context.playable;
    PlayableFrameData& fd = *context.frameData;
    if (context.parent == nullptr)
    {
        visitor.allThreadSafe = true;
        fd.outputTime = node->GetTime();
        if (fd.effectivePlayState == kPlayStatePlaying)
            fd.effectivePlayState = node->GetPlayState();
        fd.effectiveSpeed = float(node->GetSpeed());
        fd.weight = fd.effectiveWeight = context.weight;
    }
    // Once false, this stays false for the rest of the tree, so a threaded walk also turns back at
    // every node it reaches afterwards. Off the workers the walk goes on.
    visitor.allThreadSafe &= node->HasNoScriptCallbacks();
    if (!visitor.allThreadSafe && fd.threaded == 1)
        return;
    if (!VisitPlayable(context))
        return;
    // Each input overwrites the shared frame data, so the next one must be computed from these
    // copies. With a parent weight of 0.5 and ports of 0.4 and 0.6, the inputs get 0.2 and 0.3;
    // reading the second from the frame data would give 0.12.
    const float parentEffectiveWeight = fd.effectiveWeight;
    const float parentEffectiveSpeed = fd.effectiveSpeed;
    const int32_t parentPlayState = fd.effectivePlayState;
    const float parentWeight = fd.weight;
    for (int i = 0; i < node->GetInputCount(); ++i)
    {
        Playable* input = node->GetInput(i);
        if (input == nullptr)
            continue;
        const float portWeight = node->GetInputPort(i).weight;
        fd.weight = portWeight;
        fd.effectiveWeight = parentEffectiveWeight * portWeight;
        fd.effectiveSpeed = float(parentEffectiveSpeed * input->GetSpeed());
        // A paused input is still walked, and passes the paused state on to everything below it.
        fd.effectivePlayState = (parentPlayState == kPlayStatePlaying && input->GetPlayState() == kPlayStatePlaying)
                                    ? kPlayStatePlaying
                                    : kPlayStatePaused;
        PlayableTraversalContext child;
        child.frameData = &fd;
        child.playable = input;
        child.parent = node;
        child.weight = portWeight;
        WalkPlayables(visitor, child);
        context.topologyChanged |= child.topologyChanged;
    }
    fd.weight = parentWeight;
    fd.effectiveWeight = parentEffectiveWeight;
    fd.effectiveSpeed = parentEffectiveSpeed;
    fd.effectivePlayState = parentPlayState;
}

} // namespace

void EvaluateOutput(PlayableOutput* output, const PlayableFrameData& frameData)
{
    Playable* source = output->GetSourcePlayableIfAlive();
    // The walk writes into this copy, which leaves the caller's frame data unchanged for its other
    // uses.
    PlayableFrameData data = frameData;
    output->PrepareOutputFrame(data);
    if (source == nullptr)
        return;
    PlayableVisitor visitor;
    PlayableTraversalContext root;
    root.frameData = &data;
    root.playable = source;
    root.parent = nullptr;
    root.weight = 1.0f;
    WalkPlayables(visitor, root);
    if (!visitor.allThreadSafe && data.threaded == 1)
        output->GetGraph()->LeaveJobWorkers();
    if (root.topologyChanged)
        output->SetChanged(true);
}
