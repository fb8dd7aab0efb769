#pragma once
// The animation output of a playable graph: its target animator runs its
// update pass and its evaluation pass in the phases its update mode asks for
// (phases 3 and 4 after script Update, or 0 and 1 inside the fixed-update
// loop for physics; 2 and 5 outside play mode).
#include "engine/animation/director/PlayableOutput.h"

class Animator;

class AnimationPlayableOutput final : public PlayableOutput
{
public:
    AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph) : PlayableOutput(nameHash, graph)
    {
        DeclarePlainFrame<AnimationPlayableOutput>();
    }

    int32_t GetPlayableKind() const override { return 0; }
    void GetPhaseCallbacks(dynamic_array<PlayableOutputPhaseRequest>& out) override;
    // A connection changed in the tree below the source (the graph's walk
    // saw a playable marked by its own connection operation; the
    // controller's rewiring leaves no mark): an entered output tells its
    // target as of a new source (Animator::OnOutputSourceChanged).
    void OnTopologyChanged() override;
    void OnObjectDestroyed(Object* object) override;

    // The animators' passes keep their batches until a target changes. The
    // old target drops the output from its bound outputs; the new one enters
    // it when the output has a source playable.
    void SetTarget(Animator* animator);
    Animator* GetTarget() const { return m_Target; }
    // A new source or source port: an output the target has entered tells it
    // of the change (see Animator::OnOutputSourceChanged), another is entered
    // once it has a live source, and one without a source leaves.
    bool SetSourcePlayable(Playable* playable) override;
    void SetSourceOutputPort(int32_t port) override;
    void OnBeforeDestroy() override { SetTarget(nullptr); }
    // The target is being destroyed: the output forgets it without telling it.
    void OnTargetGoingAway(Animator* animator);

private:
    void TellTargetOfNewSource(bool wasBound);
    Animator* m_Target = nullptr;
};

// Creates the output in the graph, linked at the front of its outputs; its
// name hash is the CRC-32 of the name.
AnimationPlayableOutput* CreateAnimationPlayableOutput(PlayableGraph& graph, const char* name);
