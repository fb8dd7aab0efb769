#pragma once
// The animators' frame passes over a batch: every animation output whose
// phase callback the director runs now. The heavy part of each animator runs
// on the job workers, animators taken in consecutive ranges so that a job has
// enough work to pay for its hand-out: in the update pass the state machines,
// the root-motion evaluation, the gathering of the frame's animation event
// windows and the pose those state machines give; in the evaluate pass the
// pose again only where something it depends on changed in between, then the
// write-back into the transforms, one job per range of transform hierarchies
// so that no two jobs write one hierarchy (an animator whose bindings found
// no transform and no script field to write has nothing in that pass).
// Events, state machine behaviour messages, root motion, script fields and
// transform change notifications are handled on the main thread between the
// job batches, animator by animator in batch order, with immediate object
// destruction forbidden.
#include "engine/animation/director/AffineJobRanges.h"

class Animator;
class PlayableOutput;

// Fewer animators than this make one job: below it handing a job out costs
// about as much as the job's work. The same as the director's graphs, whose
// ranges the passes' ranges then match.
constexpr int kMinAnimatorsPerJob = kMinItemsPerAffineJob;

// The update pass (`update`) and/or the evaluate pass (`evaluate`) of the
// outputs' target animators; `force` runs disabled animators too.
void AnimatorFrameUpdate(PlayableOutput* const* outputs, int count, bool update, bool evaluate, bool force);

// The update pass of a phase whose graph evaluation the director fused into
// it: each range job evaluates the graphs of its outputs, each right before
// the update of the animator it drives (see
// PlayableGraphRegistry::GetFusedRange).
void AnimatorFrameUpdateFused(PlayableOutput* const* outputs, int count);

// Something that decides which animators a pass takes, or what a pass knows
// of them, changed: an output's target, an animator's enabled state, its
// controller playable or its binding. The passes keep the batch they built
// for a phase's output list until the list, this or the transforms'
// structure changes, so every such change must come through here.
void NoteAnimatorBatchChange();

// The same passes for one animator with the given frame delta, outside the
// director's phases.
void AnimatorFrameUpdateOne(Animator& animator, float deltaTime, bool update, bool evaluate);
