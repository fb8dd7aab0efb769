/*
 * Ties a graph's animation output to the Animator it drives. The phase callbacks pass whole arrays
 * of outputs to the shared frame update, once for the update pass and once for the evaluation
 * pass. The target keeps its own entry for the output, with source and port, so a change of
 * target, source, port or topology here is followed by a call that brings that entry up to date.
 */
#include "engine/animation/animator/AnimationPlayableOutput.h"

#include <cstring>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorFrameUpdate.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/hash/Crc32.h"

namespace
{
void AnimatorUpdateCallback(PlayableOutput* const* outputs, int count)
{
    AnimatorFrameUpdate(outputs, count, true, false, false);
}

void AnimatorFusedUpdateCallback(PlayableOutput* const* outputs, int count)
{
    AnimatorFrameUpdateFused(outputs, count);
}

void AnimatorEvaluateCallback(PlayableOutput* const* outputs, int count)
{
    AnimatorFrameUpdate(outputs, count, false, true, false);
}
} // namespace

void AnimationPlayableOutput::GetPhaseCallbacks(dynamic_array<PlayableOutputPhaseRequest>& out)
{
    // Outside play mode every animator updates after script Update and
    // evaluates after LateUpdate, whatever its update mode.
    if (!DirectorIsInPlayMode())
    {
        out.push_back({&AnimatorUpdateCallback, 2, &AnimatorFusedUpdateCallback});
        out.push_back({&AnimatorEvaluateCallback, 5});
        return;
    }
    // With no target yet, physics is false and the output asks for phases 3 and 4.
    const bool physics = m_Target != nullptr && m_Target->GetUpdateMode() == kAnimatorUpdatePhysics;
    out.push_back({&AnimatorUpdateCallback, physics ? 0 : 3, &AnimatorFusedUpdateCallback});
    out.push_back({&AnimatorEvaluateCallback, physics ? 1 : 4});
}

void AnimationPlayableOutput::SetTarget(Animator* animator)
{
    if (animator != m_Target)
        NoteAnimatorBatchChange();
    Animator* old = m_Target;
    m_Target = animator;
    if (old != nullptr && old != animator)
        old->NoteTargetingOutput(this, false);
    // Runs even when the target stays the same: AddBoundOutput ignores an output already entered,
    // so leaving first lets the new entry take the present source and port.
    if (old != nullptr)
        old->RemoveBoundOutput(this);
    if (animator != nullptr)
        animator->NoteTargetingOutput(this, true);
    if (animator != nullptr && GetSourcePlayableIfAlive() != nullptr)
        animator->AddBoundOutput(this);
}

// Entering makes the animator drop its bindings until a later pass; a changed source rebinds at
// once, and only if the animator is bound and a playable in the new tree needs it.
void AnimationPlayableOutput::TellTargetOfNewSource(bool wasBound)
{
    if (m_Target == nullptr)
        return;
    if (GetSourcePlayableIfAlive() == nullptr)
        m_Target->RemoveBoundOutput(this);
    else if (wasBound)
        m_Target->OnOutputSourceChanged(this);
    else
        m_Target->AddBoundOutput(this);
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    // Read before the source changes, to tell an entry that needs updating from one still to be
    // made.
    const bool wasBound = m_Target != nullptr && m_Target->IsBoundOutput(this);
    const bool set = PlayableOutput::SetSourcePlayable(playable);
    // The target has just been told of the new source: the base's mark of
    // a changed output would only tell it once more.
    if (m_Target != nullptr)
        SetChanged(false);
    TellTargetOfNewSource(wasBound);
    return set;
}

void AnimationPlayableOutput::SetSourceOutputPort(int32_t port)
{
    const bool wasBound = m_Target != nullptr && m_Target->IsBoundOutput(this);
    PlayableOutput::SetSourceOutputPort(port);
    TellTargetOfNewSource(wasBound);
}

void AnimationPlayableOutput::OnTopologyChanged()
{
    // Without the entry check, OnOutputSourceChanged could still rebind the animator for an output
    // it has not entered.
    if (m_Target != nullptr && GetSourcePlayableIfAlive() != nullptr && m_Target->IsBoundOutput(this))
        m_Target->OnOutputSourceChanged(this);
}

void AnimationPlayableOutput::OnTargetGoingAway(Animator* animator)
{
    if (m_Target != animator)
        return;
    NoteAnimatorBatchChange();
    m_Target = nullptr;
}

void AnimationPlayableOutput::OnObjectDestroyed(Object* object)
{
    if (object == m_Target)
        SetTarget(nullptr);
}

AnimationPlayableOutput* CreateAnimationPlayableOutput(PlayableGraph& graph, const char* name)
{
    // Only the hash is passed on, so the name need not outlive the call, but it must not be null.
    AnimationPlayableOutput* output =
        NewWithLabel(AnimationPlayableOutput, kMemDirector, ComputeCrc32(name, std::strlen(name)), &graph);
    graph.AddOutputAtFront(output);
    return output;
}
