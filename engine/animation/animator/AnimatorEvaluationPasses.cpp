/*
 * Evaluates an animator's playables in two passes, root motion and animation, and lays the results
 * into one output. For each source a pass rebinds the playable tree if it is flagged, clears the
 * marks, lets the playable write its values, then fills what stayed unwritten from the defaults. A
 * lone source of weight 1 writes straight into the final output, while other cases evaluate into a
 * temporary that is blended in, source by source. The byte marks beside each value array are the
 * state these steps share: they tell written values from leftovers. The remaining code lays layers
 * over a pose, builds skeleton masks and bone slots in binding order, sets clip event windows and
 * samples a clip at a target time.
 */
#include "engine/animation/animator/AnimatorEvaluationPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/avatar/ClipHumanPose.h"
#include "engine/animation/avatar/ClipRootMotion.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/controller/StateMachine.h"
#include "engine/animation/controller/ValueArrayBlend.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/HumanPoseOps.h"

namespace
{
// A null mask selects everything, but an index past the end of a given mask is not selected. An
// empty vector therefore selects nothing, which Blend relies on for its float-only mask.
bool Selected(const std::vector<uint8_t>* mask, size_t i)
{
    return mask == nullptr || (i < mask->size() && (*mask)[i] != 0);
}

// Only the marks go; the values stay. A playable can still read the previous result through
// context.valuesSoFar while it writes the new one.
void ClearValueMask(AnimatorPose& pose)
{
    std::fill(pose.positionSet.begin(), pose.positionSet.end(), uint8_t(0));
    std::fill(pose.rotationSet.begin(), pose.rotationSet.end(), uint8_t(0));
    std::fill(pose.scaleSet.begin(), pose.scaleSet.end(), uint8_t(0));
    std::fill(pose.floatSet.begin(), pose.floatSet.end(), uint8_t(0));
}

// Values of one kind that the playable left unwritten and the pass selects
// take their defaults; afterwards the mask marks what was written or lies
// outside the pass, so a defaulted value reads as not written.
template <class T>
void DefaultKind(std::vector<T>& values, std::vector<uint8_t>& written, const std::vector<T>* defaults,
                 const std::vector<uint8_t>* select)
{
    // Values without a mark yet get 0, so they count as unwritten and can take a default.
    if (written.size() != values.size())
        written.resize(values.size(), 0);
    if (select == nullptr)
    {
        // Every value is selected: only the unwritten ones change, and the
        // marks stay as they are. Locals, since the byte marks alias anything.
        if (defaults == nullptr)
            return;
        // Values beyond the end of the defaults keep what they hold.
        const size_t n = std::min(values.size(), defaults->size());
        T* out = values.data();
        const T* from = defaults->data();
        const uint8_t* marks = written.data();
        // Nearly always the playables wrote every value: one scan tells.
        if (n == 0 || std::memchr(marks, 0, n) == nullptr)
            return;
        for (size_t i = 0; i < n; ++i)
            if (!marks[i])
                out[i] = from[i];
        return;
    }
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Three outcomes: an unwritten, selected value takes its default and keeps mark 0; an
        // unwritten, unselected value keeps its content but gets mark 1; a written value stays as
        // it is with mark 1.
        const bool selected = Selected(select, i);
        if (!written[i] && selected && defaults != nullptr && i < defaults->size())
            values[i] = (*defaults)[i];
        written[i] = written[i] || !selected;
    }
}

// Runs even without defaults, because with a mask the marks of the unselected values still have to
// be set.
void CopyDefaultsWhereUnwritten(AnimatorPose& target, const AnimatorPose* defaults, const AnimatorValueMask* mask)
{
    // A kind without values or marks has nothing to default (most poses
    // have one or two kinds only).
    auto none = [](const auto& values, const std::vector<uint8_t>& written)
    { return values.empty() && written.empty(); };
    if (!none(target.positions, target.positionSet))
        DefaultKind(target.positions, target.positionSet, defaults ? &defaults->positions : nullptr,
                    mask ? &mask->positions : nullptr);
    if (!none(target.rotations, target.rotationSet))
        DefaultKind(target.rotations, target.rotationSet, defaults ? &defaults->rotations : nullptr,
                    mask ? &mask->rotations : nullptr);
    if (!none(target.scales, target.scaleSet))
        DefaultKind(target.scales, target.scaleSet, defaults ? &defaults->scales : nullptr,
                    mask ? &mask->scales : nullptr);
    if (!none(target.floats, target.floatSet))
        DefaultKind(target.floats, target.floatSet, defaults ? &defaults->floats : nullptr,
                    mask ? &mask->floats : nullptr);
}

// Grows but never shrinks the values: existing ones are kept and new ones start at `fill` with
// mark 0. The marks are resized even if the values already suffice, so both arrays end at the same
// length.
template <class T> void GrowTo(std::vector<T>& v, std::vector<uint8_t>& set, size_t n, const T& fill)
{
    if (v.size() < n)
        v.resize(n, fill);
    set.resize(v.size(), 0);
}

// Weighted sum of two rotations, scaled back to unit length. This is cheaper than a spherical
// blend, and its angle does not move quite evenly with w.
Quaternionf NlerpShorter(const Quaternionf& a, const Quaternionf& b, float w)
{
    // q and -q are the same rotation, so b is flipped when it lies in the opposite half. For a =
    // (0,0,0,1), b = (0,0,0,-1) and w = 0.5 the flip gives (0,0,0,1); without it the sum would be
    // zero.
    const float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;
    Quaternionf q(a.x * (1 - w) + sign * b.x * w, a.y * (1 - w) + sign * b.y * w, a.z * (1 - w) + sign * b.z * w,
                  a.w * (1 - w) + sign * b.w * w);
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A sum of length zero has no direction to normalize and becomes the identity instead of
    // dividing by zero.
    return len > 0 ? Quaternionf(q.x / len, q.y / len, q.z / len, q.w / len) : Quaternionf(0, 0, 0, 1);
}

// Only the root transform's own values (and with `floats`, the float values).
AnimatorValueMask RootSelection(const AnimatorEvaluationBlock& state, const AnimatorPose& pose, bool floats)
{
    AnimatorValueMask m;
    // The masks take the pose's own sizes, so each index that BlendValues asks about has an entry.
    m.positions.assign(pose.positions.size(), 0);
    m.rotations.assign(pose.rotations.size(), 0);
    m.scales.assign(pose.scales.size(), 0);
    m.floats.assign(pose.floats.size(), floats ? 1 : 0);
    // A negative index, or one past the pose's values, selects nothing of that kind.
    if (state.rootPositionIndex >= 0 && size_t(state.rootPositionIndex) < m.positions.size())
        m.positions[size_t(state.rootPositionIndex)] = 1;
    if (state.rootRotationIndex >= 0 && size_t(state.rootRotationIndex) < m.rotations.size())
        m.rotations[size_t(state.rootRotationIndex)] = 1;
    if (state.rootScaleIndex >= 0 && size_t(state.rootScaleIndex) < m.scales.size())
        m.scales[size_t(state.rootScaleIndex)] = 1;
    return m;
}

void BlendMotion(AnimatorPassOutput& into, const AnimatorPassOutput& from, const AnimatorEvaluationBlock& state,
                 float weight)
{
    // A source without motion leaves both the record and its flag alone, so it does not pull
    // earlier motion toward zero.
    if (!from.hasMotion)
        return;
    const HumanPoseMask all{~0u, ~0u, ~0u};
    BlendMotionRecord(into.motion, from.motion, state.genericRootMotion, state.human, all, weight);
    into.hasMotion = true;
}

// ---- the steps of the two passes

void Prepare(EvaluationPassKind kind, const AnimatorEvaluationBlock& state, AnimationPlayable& playable)
{
    // The pre-pass belongs to the root motion pass alone; an animation pass does not run it even
    // when it is pending.
    if (kind == kRootMotionPass && playable.HasAnimationFlag(AnimationPlayable::kPrePassPending))
        playable.RunPrePass(state);
}

// Brings the target to a state where nothing counts as written. It must run before the playable,
// since End trusts the marks to say what this evaluation wrote.
void Begin(EvaluationPassKind kind, const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
           AnimatorPassOutput& target)
{
    if (kind == kRootMotionPass)
    {
        ResetMotionRecord(target.motion);
        target.hasMotion = false;
        // The same condition as in End. A root motion pass that deals with neither root bindings
        // nor values leaves the pose and its marks exactly as the last pass left them.
        if (state.hasRootBindings || context.values)
            ClearValueMask(target.pose);
        return;
    }
    ClearValueMask(target.pose);
    if (state.human)
        ResetHumanPoses(target, state);
}

void End(EvaluationPassKind kind, const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
         AnimatorPassOutput& target)
{
    // Nothing was cleared in Begin in this case, so there is nothing to default either.
    if (kind == kRootMotionPass && !state.hasRootBindings && !context.values)
        return;
    CopyDefaultsWhereUnwritten(target.pose, state.defaults, context.mask);
}

// Adds one evaluated source to the running result. Which parts take part depends on the pass:
// human poses and all values for animation; motion, root values and floats for root motion.
void Blend(EvaluationPassKind kind, AnimatorPassOutput& final, const AnimatorEvaluationBlock& state,
           const EvaluationPassContext& context, const AnimatorPassOutput& temp, float weight)
{
    if (kind == kAnimationPass)
    {
        if (state.human && temp.hasHumanPose)
            BlendHumanPoses(final, temp, weight);
        // Not weighted: one source with the flag is enough, however small its weight.
        final.ikOnFeet = final.ikOnFeet || (state.human && temp.ikOnFeet);
        // With no selection, values that End defaulted are blended as well. If the result holds 10
        // and the source left the value at a default of 0, a weight of 0.25 gives 7.5.
        BlendValues(final.pose, temp.pose, weight, nullptr);
        return;
    }
    if (!context.mode && (state.genericRootMotion || state.human))
        BlendMotion(final, temp, state, weight);
    if (state.hasRootBindings)
    {
        // Limits the blend to the root's own entries, so other transforms in the temporary pose do
        // not reach the result.
        const AnimatorValueMask root = RootSelection(state, temp.pose, false);
        BlendValues(final.pose, temp.pose, weight, &root);
    }
    if (context.values)
    {
        // Positions, rotations and scales stay empty here, which Selected reads as not selected,
        // so just the floats are blended.
        AnimatorValueMask floats;
        floats.floats.assign(temp.pose.floats.size(), 1);
        BlendValues(final.pose, temp.pose, weight, &floats);
    }
}
} // namespace

// Moves each selected value of `into` toward `from` by the weight and marks it written. The marks
// of `from` are not consulted, so its values should be complete, as they are after End has filled
// them from the defaults. The old value of `into` is the start of the blend even if its mark is 0.
void BlendValues(AnimatorPose& into, const AnimatorPose& from, float weight, const AnimatorValueMask* select)
{
    // The loops below index `into` by positions in `from`, so it has to be large enough first. New
    // entries start neutral: a new scale of 1 blended toward 3 at weight 0.5 becomes 2.
    GrowTo(into.positions, into.positionSet, from.positions.size(), Vector3f(0, 0, 0));
    GrowTo(into.rotations, into.rotationSet, from.rotations.size(), Quaternionf(0, 0, 0, 1));
    GrowTo(into.scales, into.scaleSet, from.scales.size(), Vector3f(1, 1, 1));
    GrowTo(into.floats, into.floatSet, from.floats.size(), 0.0f);
    for (size_t i = 0; i < from.positions.size(); ++i)
        if (Selected(select ? &select->positions : nullptr, i))
        {
            into.positions[i] = Lerp(into.positions[i], from.positions[i], weight);
            into.positionSet[i] = 1;
        }
    for (size_t i = 0; i < from.rotations.size(); ++i)
        if (Selected(select ? &select->rotations : nullptr, i))
        {
            into.rotations[i] = NlerpShorter(into.rotations[i], from.rotations[i], weight);
            into.rotationSet[i] = 1;
        }
    for (size_t i = 0; i < from.scales.size(); ++i)
        if (Selected(select ? &select->scales : nullptr, i))
        {
            into.scales[i] = Lerp(into.scales[i], from.scales[i], weight);
            into.scaleSet[i] = 1;
        }
    for (size_t i = 0; i < from.floats.size(); ++i)
        if (Selected(select ? &select->floats : nullptr, i))
        {
            into.floats[i] = into.floats[i] * (1 - weight) + from.floats[i] * weight;
            into.floatSet[i] = 1;
        }
}

void ResetHumanPoses(AnimatorPassOutput& output, const AnimatorEvaluationBlock& state)
{
    output.humanPoseCount = state.singleHumanPose ? 1 : 2;
    // Each pose is reset whatever the count says, so a later blend into the second one does not
    // start from old data.
    for (HumanPose& pose : output.humanPoses)
        HumanPoseInit(pose);
    output.hasHumanPose = false;
    output.ikOnFeet = false;
}

void BlendHumanPoses(AnimatorPassOutput& into, const AnimatorPassOutput& from, float weight)
{
    const HumanPoseMask all = FullHumanPoseMask();
    // Keeps the index within the two poses handled here: a count of 5 becomes 2 and a count of -1
    // becomes 0.
    const int32_t count = std::min(std::max(from.humanPoseCount, 0), 2);
    for (int32_t i = 0; i < count; ++i)
        HumanPoseBlendMasked(into.humanPoses[i], from.humanPoses[i], all, weight);
    // The larger count wins, so a source with one pose does not drop the second pose of an earlier
    // source.
    into.humanPoseCount = std::max(into.humanPoseCount, count);
    into.hasHumanPose = true;
}

namespace
{
// Calls fn on the animation input of every port in order.
template <class Fn> bool ForAnimationInputs(const Playable& playable, Fn&& fn)
{
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* source = playable.GetInput(i);
        // Nodes of another kind are looked through on the same port number. Port 2 here leads to
        // input 2 of the node between; if that node has two inputs or fewer, the port yields
        // nothing and is skipped.
        while (source != nullptr && source->GetKind() != kPlayableKindAnimation)
            source = i < source->GetInputCount() ? source->GetInput(i) : nullptr;
        // The first true from fn ends the walk, which makes this usable as a search; callers that
        // want to visit each input return false.
        if (AnimationPlayable* input = source ? source->AsAnimationPlayable() : nullptr)
            if (fn(*input))
                return true;
    }
    return false;
}
} // namespace

// Passes the finished output down unchanged, so the inputs see the final result and not their own
// contribution.
void AnimationPlayable::CapturePoses(const AnimatorEvaluationBlock& state, const AnimatorPassOutput& output)
{
    ForAnimationInputs(*this,
                       [&](AnimationPlayable& input)
                       {
                           input.CapturePoses(state, output);
                           return false;
                       });
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    ForAnimationInputs(*this,
                       [&](AnimationPlayable& input)
                       {
                           input.CollectAnimationClips(clips);
                           return false;
                       });
}

void AnimationPlayable::CollectControllerPlayables(std::vector<AnimationPlayable*>& playables)
{
    ForAnimationInputs(*this,
                       [&](AnimationPlayable& input)
                       {
                           input.CollectControllerPlayables(playables);
                           return false;
                       });
}

void AnimationPlayable::CollectClipPlayables(std::vector<AnimationPlayable*>& playables)
{
    ForAnimationInputs(*this,
                       [&](AnimationPlayable& input)
                       {
                           input.CollectClipPlayables(playables);
                           return false;
                       });
}

// Has its own loop in place of ForAnimationInputs because it needs the port number to look up the
// input's weight.
void AnimationPlayable::CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        Playable* source = GetInput(i);
        while (source != nullptr && source->GetKind() != kPlayableKindAnimation)
            source = i < source->GetInputCount() ? source->GetInput(i) : nullptr;
        // Weights multiply on the way down: 0.5 here and 0.5 one level below reach the clip as
        // 0.25. A node that is looked through adds no factor of its own.
        if (AnimationPlayable* input = source ? source->AsAnimationPlayable() : nullptr)
            input->CollectClipEvents(windows, weight * GetInputWeight(i));
    }
}

void AnimationPlayable::AddDependencies(DependencyList& list)
{
    ForAnimationInputs(*this,
                       [&](AnimationPlayable& input)
                       {
                           input.AddDependencies(list);
                           return false;
                       });
}

bool AnimationPlayable::HasConnectionChanges()
{
    // The node's own flag answers without walking the inputs; otherwise the search stops at the
    // first input that reports a change.
    if (HasFlag(kConnectionsChanged))
        return true;
    return ForAnimationInputs(*this, [](AnimationPlayable& input) { return input.HasConnectionChanges(); });
}

bool AnimationPlayable::HasPendingChanges()
{
    // Looks at the inputs alone: without any, the answer is false.
    return ForAnimationInputs(*this, [](AnimationPlayable& input) { return input.HasPendingChanges(); });
}

AnimatorJob::AnimatorJob(void* owner_, uint64_t word0, uint64_t word1, Animator* animator_, PlayableHandle first,
                         float weight)
    : owner(owner_), words{word0, word1}, animator(animator_)
{
    // The first output lives in the job's own firstOutput storage, so a job with one output needs
    // no separate array.
    outputs.assign_external(firstOutput, 0, 1);
    outputs.push_back(JobOutput{weight, first});
}

// Binds parents before their inputs, since each node may hand its inputs a different state through
// InputState. Nodes that are bound and unflagged are not bound again, but their inputs are still
// visited.
void RebindPlayableTree(Playable& playable, const AnimatorEvaluationBlock& state)
{
    AnimationPlayable* animation = playable.AsAnimationPlayable();
    if (animation != nullptr && (animation->HasAnimationFlag(AnimationPlayable::kNeedsRebinding) ||
                                 !animation->HasAnimationFlag(AnimationPlayable::kBound)))
    {
        // Old bindings are let go before new ones are made, so the two sets do not overlap.
        animation->ReleaseBindings();
        animation->BindToAnimator(state);
        animation->SetAnimationFlag(AnimationPlayable::kNeedsRebinding, false);
    }
    // Lives until the loop is done, because the reference returned by InputState may point into
    // it.
    AnimatorEvaluationBlock scratch;
    const AnimatorEvaluationBlock& inputs = animation != nullptr ? animation->InputState(state, scratch) : state;
    // The walk cannot stop at an unflagged node: MarkBindingsDirty marks just the dirty node and
    // the top of its tree, nothing in between.
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* source = playable.GetInput(i);
        // Nodes of other kinds pass the same port through to their own input.
        while (source != nullptr && source->GetKind() != kPlayableKindAnimation)
            source = i < source->GetInputCount() ? source->GetInput(i) : nullptr;
        if (source != nullptr)
            RebindPlayableTree(*source, inputs);
    }
    // Cleared last, once the inputs below have been visited. Left set, it would make BoundSource
    // walk the tree again on each pass.
    if (animation != nullptr)
        animation->SetAnimationFlag(AnimationPlayable::kChanged, false);
}

namespace
{
// The output's source playable, rebound first when it is flagged or not
// bound; null when the source is gone.
AnimationPlayable* BoundSource(const PlayableHandle& handle, const AnimatorEvaluationBlock& state)
{
    Playable* source = handle.Resolve();
    AnimationPlayable* playable = source ? source->AsAnimationPlayable() : nullptr;
    if (playable == nullptr)
        return nullptr;
    // kChanged on the source says that some node further down needs rebinding, so testing the
    // source alone is enough to find this out without a walk.
    if (playable->HasAnimationFlag(AnimationPlayable::kNeedsRebinding) ||
        playable->HasAnimationFlag(AnimationPlayable::kChanged) ||
        !playable->HasAnimationFlag(AnimationPlayable::kBound))
        RebindPlayableTree(*playable, state);
    return playable;
}

// The prepare, begin, playable and end steps into `target`.
void EvaluateInto(AnimationPlayable& playable, EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                  EvaluationPassContext& context, AnimatorPassOutput& target)
{
    // The order matters: Begin clears the marks, the playable sets them, and End reads them to
    // place the defaults.
    Prepare(kind, state, playable);
    Begin(kind, state, context, target);
    if (kind == kRootMotionPass)
        playable.EvaluateRootMotion(state, context, target);
    else
        playable.EvaluateAnimation(state, context, target);
    End(kind, state, context, target);
}
} // namespace

void RunEvaluationPass(AnimatorJob& job, const AnimatorEvaluationBlock& state, EvaluationPassContext& context,
                       AnimatorPassOutput& final, EvaluationPassKind kind)
{
    // The comparison is exact, so a single output of weight 0.999 takes the blending path. So does
    // an empty list, which gives the defaults if there are any. On the direct path a source that
    // is gone leaves the final output untouched.
    if (job.outputs.size() == 1 && job.outputs[0].weight == 1.0f)
    {
        // Direct, by far the common pass: straight into the final output,
        // and no evaluation output is made.
        if (AnimationPlayable* playable = BoundSource(job.outputs[0].source, state))
        {
            // What the output held before: its last values.
            const AnimatorPose* saved = context.valuesSoFar;
            context.valuesSoFar = &final.pose;
            EvaluateInto(*playable, kind, state, context, final);
            // Puts the caller's pointer back, so that the context does not go on referring to this
            // output after the call.
            context.valuesSoFar = saved;
            // Captured after End, so the playables see the pose with its defaults already filled
            // in.
            if (kind == kAnimationPass)
                playable->CapturePoses(state, final);
        }
        return;
    }
    // One temporary serves all the outputs, so its storage is reused from one to the next. In an
    // animation pass Begin clears its marks each time, which lets the defaults replace values left
    // over from the previous output.
    AnimatorPassOutput blended;
    if (kind == kRootMotionPass)
    {
        // Begin resets the temporary and not `final` on this path, so the final motion is reset
        // here. Without it, motion from the last pass would be blended in again.
        ResetMotionRecord(final.motion);
        final.hasMotion = false;
    }
    else if (state.human)
    {
        // The outputs' poses are blended from the rest pose.
        ResetHumanPoses(final, state);
    }
    // The copy brings the marks of the defaults along with the values. Without defaults, the blend
    // starts from whatever `final` held.
    if (state.defaults != nullptr)
    {
        // Blending starts from the defaults, so a weight below 1 leans the
        // result toward the scene's own values.
        final.pose = *state.defaults;
    }
    // Outputs are blended one after another and not as a normalized sum, so their order counts.
    // From a default of 0, values 10 and 20 at weight 0.5 each give 5 and then 12.5.
    for (const JobOutput& output : job.outputs)
    {
        AnimationPlayable* playable = BoundSource(output.source, state);
        if (playable == nullptr)
            continue;
        // Lets each output read the blend of the outputs before it.
        context.valuesSoFar = &final.pose;
        EvaluateInto(*playable, kind, state, context, blended);
        // Set after the evaluation, so the first output still sees the caller's default values and
        // later ones see the running blend.
        context.defaultValues = &final.pose;
        Blend(kind, final, state, context, blended, output.weight);
    }
    if (kind != kAnimationPass)
        return;
    // Needs a second loop: during the first one the blend was not finished, and each source is to
    // capture the complete result. Handles are resolved again and dead ones skipped.
    for (const JobOutput& output : job.outputs)
        if (Playable* source = output.source.Resolve())
            if (AnimationPlayable* playable = source->AsAnimationPlayable())
                playable->CapturePoses(state, final);
}

// Entry for a single source. It gives the same result as a job with that one output, and its
// direct branch has to stay in step with the job's.
void RunEvaluationPass(PlayableHandle source, float weight, const AnimatorEvaluationBlock& state,
                       EvaluationPassContext& context, AnimatorPassOutput& final, EvaluationPassKind kind)
{
    if (weight == 1.0f)
    {
        // What the job's direct pass does, without building the job.
        if (AnimationPlayable* playable = BoundSource(source, state))
        {
            const AnimatorPose* saved = context.valuesSoFar;
            context.valuesSoFar = &final.pose;
            EvaluateInto(*playable, kind, state, context, final);
            context.valuesSoFar = saved;
            if (kind == kAnimationPass)
                playable->CapturePoses(state, final);
        }
        return;
    }
    // The pass reads nothing of the job but its outputs, so owner, words and animator can stay
    // empty.
    AnimatorJob job(nullptr, 0, 0, nullptr, source, weight);
    RunEvaluationPass(job, state, context, final, kind);
}

namespace
{
// One kind of a layer laid over `out`: `count` values, value i of the layer
// given by layerAt(i) where has(i).
template <class T, class Has, class At, class F>
void BlendLayerKind(std::vector<T>& out, std::vector<uint8_t>& outSet, size_t count, Has&& has, At&& layerAt,
                    const std::vector<T>* base, const std::vector<uint8_t>* mask, const T& neutral, bool additive,
                    F&& blend)
{
    // `out` does not grow here: layer values beyond its values or marks are dropped.
    const size_t n = std::min({out.size(), outSet.size(), count});
    for (size_t i = 0; i < n; ++i)
    {
        if (!has(i) || !Selected(mask, i))
            continue;
        // An override layer with nothing beneath it counts in full, even at a weight of 0.3, since
        // there is nothing meaningful to mix with. An additive layer goes on instead, because it
        // needs a value to be added to.
        if (!outSet[i] && base == nullptr && !additive)
        {
            // Nothing below to blend from: the layer's value stands.
            out[i] = layerAt(i);
            outSet[i] = 1;
            continue;
        }
        // What lies below is, in this order, the value a lower layer wrote, the base pose's value,
        // or the neutral one when the base is absent or too short.
        const T& below = outSet[i] ? out[i] : (base && i < base->size() ? (*base)[i] : neutral);
        out[i] = blend(below, layerAt(i));
        // The mark makes the next layer up blend over this result and not over the base.
        outSet[i] = 1;
    }
}

// The value library's layer steps, value by value, over the four kinds of a
// layer whose values come from the accessors of `layer`.
template <class Layer>
void BlendLayerKinds(AnimatorPose& out, const Layer& layer, const AnimatorPose* base, const AnimatorValueMask* mask,
                     bool additive, float w)
{
    auto linear = [&](const Vector3f& below, const Vector3f& value)
    {
        // Vectors travel through the four-lane math type with the last lane at 0, and that lane is
        // dropped again from the result.
        const xmath::V4 r = valueblend::LayerVector(xmath::V4{below.x, below.y, below.z, 0},
                                                    xmath::V4{value.x, value.y, value.z, 0}, additive, w);
        return Vector3f(r.x, r.y, r.z);
    };
    auto rotation = [&](const Quaternionf& below, const Quaternionf& value)
    {
        const xmath::V4 r = valueblend::LayerRotation(xmath::V4{below.x, below.y, below.z, below.w},
                                                      xmath::V4{value.x, value.y, value.z, value.w}, additive, w);
        return Quaternionf(r.x, r.y, r.z, r.w);
    };
    BlendLayerKind(
        out.positions, out.positionSet, layer.positionCount(), [&](size_t i) { return layer.hasPosition(i); },
        [&](size_t i) { return layer.position(i); }, base ? &base->positions : nullptr,
        mask ? &mask->positions : nullptr, Vector3f(0, 0, 0), additive, linear);
    BlendLayerKind(
        out.rotations, out.rotationSet, layer.rotationCount(), [&](size_t i) { return layer.hasRotation(i); },
        [&](size_t i) { return layer.rotation(i); }, base ? &base->rotations : nullptr,
        mask ? &mask->rotations : nullptr, Quaternionf(0, 0, 0, 1), additive, rotation);
    BlendLayerKind(
        out.scales, out.scaleSet, layer.scaleCount(), [&](size_t i) { return layer.hasScale(i); },
        [&](size_t i) { return layer.scale(i); }, base ? &base->scales : nullptr, mask ? &mask->scales : nullptr,
        Vector3f(1, 1, 1), additive, linear);
    // Float values go through every skeleton mask.
    BlendLayerKind(
        out.floats, out.floatSet, layer.floatCount(), [&](size_t i) { return layer.hasFloat(i); },
        [&](size_t i) { return layer.value(i); }, base ? &base->floats : nullptr, nullptr, 0.0f, additive,
        [&](float below, float value) { return valueblend::LayerFloat(below, value, additive, w); });
}

// A layer given as a pose.
struct PoseLayer
{
    // A reference and not a copy, so this view must not outlive the pose; it is built as a
    // temporary for one call.
    const AnimatorPose& p;
    // The shorter of values and marks, so that an index below the count is valid in both arrays.
    // The other counts follow the same rule.
    size_t positionCount() const { return std::min(p.positions.size(), p.positionSet.size()); }
    size_t rotationCount() const { return std::min(p.rotations.size(), p.rotationSet.size()); }
    size_t scaleCount() const { return std::min(p.scales.size(), p.scaleSet.size()); }
    size_t floatCount() const { return std::min(p.floats.size(), p.floatSet.size()); }
    bool hasPosition(size_t i) const { return p.positionSet[i] != 0; }
    bool hasRotation(size_t i) const { return p.rotationSet[i] != 0; }
    bool hasScale(size_t i) const { return p.scaleSet[i] != 0; }
    bool hasFloat(size_t i) const { return p.floatSet[i] != 0; }
    const Vector3f& position(size_t i) const { return p.positions[i]; }
    const Quaternionf& rotation(size_t i) const { return p.rotations[i]; }
    const Vector3f& scale(size_t i) const { return p.scales[i]; }
    float value(size_t i) const { return p.floats[i]; }
};

// A layer given as a value record and its mask.
struct ValueLayer
{
    const ValueArray& v;
    // Values and mask are separate records that may differ in length, which is why the counts
    // below take the smaller one.
    const ValueArrayMask& m;
    static Vector3f Vector(const float3& f) { return Vector3f(f.x, f.y, f.z); }
    size_t positionCount() const { return std::min(v.m_PositionValues.count, m.m_PositionValues.count); }
    size_t rotationCount() const { return std::min(v.m_QuaternionValues.count, m.m_QuaternionValues.count); }
    size_t scaleCount() const { return std::min(v.m_ScaleValues.count, m.m_ScaleValues.count); }
    size_t floatCount() const { return std::min(v.m_FloatValues.count, m.m_FloatValues.count); }
    bool hasPosition(size_t i) const { return m.m_PositionValues[uint32_t(i)]; }
    bool hasRotation(size_t i) const { return m.m_QuaternionValues[uint32_t(i)]; }
    bool hasScale(size_t i) const { return m.m_ScaleValues[uint32_t(i)]; }
    bool hasFloat(size_t i) const { return m.m_FloatValues[uint32_t(i)]; }
    // Built on the fly, since the record stores its own vector type; PoseLayer can return
    // references instead.
    Vector3f position(size_t i) const { return Vector(v.m_PositionValues[uint32_t(i)]); }
    Quaternionf rotation(size_t i) const
    {
        const float4& q = v.m_QuaternionValues[uint32_t(i)];
        return Quaternionf(q.x, q.y, q.z, q.w);
    }
    Vector3f scale(size_t i) const { return Vector(v.m_ScaleValues[uint32_t(i)]); }
    float value(size_t i) const { return v.m_FloatValues[uint32_t(i)]; }
};
} // namespace

// Call it from the lowest layer up: the marks in `out` tell each call what the layers beneath have
// written. `base` is used where they wrote nothing, and `mask` limits positions, rotations and
// scales but not floats.
void BlendLayerPose(AnimatorPose& out, const AnimatorPose& layer, const AnimatorPose* base,
                    const AnimatorValueMask* mask, bool additive, float w)
{
    BlendLayerKinds(out, PoseLayer{layer}, base, mask, additive, w);
}

// The same blend for a layer held as a value record, with `layerSet` in the role of the marks.
void BlendLayerPose(AnimatorPose& out, const ValueArray& layer, const ValueArrayMask& layerSet,
                    const AnimatorPose* base, const AnimatorValueMask* mask, bool additive, float w)
{
    BlendLayerKinds(out, ValueLayer{layer, layerSet}, base, mask, additive, w);
}

// Scans in order, so the first of several entries with the same path wins. `found` separates a
// path listed with weight 0 from one that is not listed, as both return 0.
float SkeletonMaskPathWeight(const SkeletonMask& mask, uint32_t path, bool& found)
{
    found = false;
    for (uint32_t e = 0; e < mask.m_Data.count; ++e)
        if (mask.m_Data[e].m_PathHash == path)
        {
            found = true;
            return mask.m_Data[e].m_Weight;
        }
    return 0.0f;
}

// Turns a mask by path into one by value slot. Slots are numbered per kind in binding order:
// position A, rotation A, position B give position slots 0 and 1 and rotation slot 0. Slots that
// no binding reaches keep `unreached`; out.floats is not touched.
void BuildTransformValueMask(const ClipBindingSet& set, const SkeletonMask& mask, uint8_t unreached,
                             AnimatorValueMask& out)
{
    // A negative count is treated as 0, since the cast to size_t would otherwise make it huge.
    out.positions.assign(size_t(std::max(set.positionCount, 0)), unreached);
    out.rotations.assign(size_t(std::max(set.rotationCount, 0)), unreached);
    out.scales.assign(size_t(std::max(set.scaleCount, 0)), unreached);
    size_t p = 0, r = 0, sc = 0;
    for (int64_t i = 0; i < set.transformBindingCount; ++i)
    {
        const TransformBindingEntry& b = set.transformBindings[i];
        std::vector<uint8_t>* kind = nullptr;
        size_t* at = nullptr;
        switch (b.attribute)
        {
        case kBindTransformPosition:
            kind = &out.positions, at = &p;
            break;
        // Quaternion and Euler bindings share one run of rotation slots, so both advance the same
        // counter.
        case kBindTransformRotation:
        case kBindTransformEuler:
            kind = &out.rotations, at = &r;
            break;
        case kBindTransformScale:
            kind = &out.scales, at = &sc;
            break;
        default:
            break;
        }
        // Other attributes own no transform slot and must not advance a counter.
        if (kind == nullptr)
            continue;
        bool found = false;
        // Path 0 passes regardless of the mask, while a path the mask does not list has weight 0
        // and is blocked. The result is on or off: a weight of 0.2 passes just as 1 does.
        const bool passes = b.path == 0 || SkeletonMaskPathWeight(mask, b.path, found) > 0;
        if (*at < kind->size())
            (*kind)[*at] = passes ? 1 : 0;
        // Advances for blocked bindings too; otherwise all later slots of this kind would shift by
        // one.
        ++*at;
    }
}

// Computes the stretch of clip time in which events fire for this step. The times are unrolled
// across loops, so currentTime may lie beyond the clip's stop time. `times` is a copy and may be
// changed freely.
void SetClipEventWindowTimes(const ClipMuscleConstant& muscle, ClipSampleTimes times, float length, bool entering,
                             const StateMachineMemory* leavingOwner, AnimationEventWindow& window)
{
    const float start = muscle.m_StartTime, span = muscle.m_StopTime - muscle.m_StartTime;
    const float speed = times.timeScale;
    float wholeCurrent = 0, wholePrevious = 0;
    window.currentTime = start + span * ClipCyclePosition(muscle, times, times.normalizedTime, wholeCurrent);
    window.previousTime = start + span * ClipCyclePosition(muscle, times, times.previousNormalizedTime, wholePrevious);
    const float cycles = wholeCurrent - wholePrevious;
    // Forward playback adds one length per cycle completed. With start 0 and length 2, a previous
    // position of 0.9 in cycle 0 and a current one of 0.1 in cycle 1 give 1.8 and 0.2 + 2 = 2.2,
    // so the window spans the loop point.
    if (cycles > 0 && speed > 0)
        window.currentTime += length * cycles;
    else if (cycles < 0 && speed < 0)
        window.currentTime -= length * cycles;
    // On entry the window's start is moved slightly against the playing direction, so an event
    // exactly at the entry time falls inside the window and not on its edge. A speed of 0 counts
    // as forward.
    if (entering)
    {
        window.previousTime += speed < 0 ? 0.000001f : -0.000001f;
        return;
    }
    // The cut at the transition's end applies to looping clips of a state that is being left;
    // other windows are finished here.
    if (leavingOwner == nullptr || !muscle.m_LoopTime)
        return;
    // From where the transition started in the cycle (a start on the loop
    // point counting as the cycle's end) on by the transition's length.
    const StateMachineMemory& owner = *leavingOwner;
    times.normalizedTime = owner.m_TransitionStartTime;
    float wholeEnd = 0;
    const float position = ClipCyclePosition(muscle, times, owner.m_TransitionStartTime, wholeEnd);
    float end = start + span * position;
    // For a clip from 0 to 2, a transition that starts on the loop point after a full cycle begins
    // at 2 and not at 0.
    if (position == 0 && wholeEnd != 0)
        end += length;
    // A fixed duration is added as it stands; otherwise it is a fraction of the clip, so 0.25 of a
    // length of 2 adds 0.5.
    end += owner.m_FixedTransition ? owner.m_TransitionDuration : owner.m_TransitionDuration * length;
    // Removes rounding noise near the stop time, which could otherwise make the whole-number test
    // below miss a loop boundary.
    if (std::fabs(end - muscle.m_StopTime) < 0.000001f)
        end = muscle.m_StopTime;
    if (window.currentTime >= end)
    {
        window.currentTime = end;
        // An end on a loop boundary leaves the boundary's events to the
        // state that follows.
        if (length > 0 && end / length == std::trunc(end / length))
            window.zeroTimeFiresInLastPass = false;
        // Keeps the window from running backwards: with an end of 2.5, a window from 2.6 to 2.7
        // collapses to 2.5 on both sides.
        window.previousTime = std::min(window.previousTime, window.currentTime);
    }
}

// Finds, for each node id, the value slots of its position, rotation and scale. The counting must
// match BuildTransformValueMask, since both number the same value arrays. `out` needs room for
// `count` entries.
void BuildBoneValueSlots(const ClipBindingSet& set, const uint32_t* nodeIds, uint32_t count, BoneValueSlots* out)
{
    // The reset comes first because the search below fills a field only while it still reads
    // kNoBoneValue.
    for (uint32_t n = 0; n < count; ++n)
        out[n] = BoneValueSlots();
    uint32_t p = 0, r = 0, sc = 0;
    for (int64_t i = 0; i < set.transformBindingCount; ++i)
    {
        const TransformBindingEntry& b = set.transformBindings[i];
        // A pointer to member lets one search loop serve all three kinds.
        uint32_t BoneValueSlots::*field = nullptr;
        uint32_t* at = nullptr;
        switch (b.attribute)
        {
        case kBindTransformPosition:
            field = &BoneValueSlots::position, at = &p;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            field = &BoneValueSlots::quaternion, at = &r;
            break;
        case kBindTransformScale:
            field = &BoneValueSlots::scale, at = &sc;
            break;
        default:
            break;
        }
        if (field == nullptr)
            continue;
        // The first binding of a node wins and later duplicates are ignored, though they still use
        // up a slot. The loop does not stop at a match, so an id listed twice is filled in both
        // places.
        for (uint32_t n = 0; n < count; ++n)
            if (nodeIds[n] == b.path && out[n].*field == kNoBoneValue)
                out[n].*field = *at;
        ++*at;
    }
}

// Climbs to the highest animation node above this one, and returns null when the climb does not
// leave this node.
AnimationPlayable* AnimationPlayable::TopOfAnimationTree()
{
    Playable* node = this;
    // The bound ends the climb even if the connections form a loop.
    for (int guard = 0; guard < 1024; ++guard)
    {
        // A node with no output, or with several, ends the climb, as there is no single parent to
        // follow.
        if (node->GetOutputCount() != 1)
            break;
        Playable* up = node->GetOutput(0);
        if (up == nullptr || up->GetKind() != kPlayableKindAnimation)
            break;
        node = up;
    }
    return node != this ? node->AsAnimationPlayable() : nullptr;
}

// Binds nothing by itself: the flags are picked up by BoundSource when the next pass runs. Marking
// the top is what makes a change deep in the tree visible there; if there is no node above, this
// node's own flag does that job.
void AnimationPlayable::MarkBindingsDirty()
{
    SetAnimationFlag(kNeedsRebinding, true);
    if (AnimationPlayable* top = TopOfAnimationTree())
        top->SetAnimationFlag(kChanged, true);
}

// Samples the clip at another time than the one being played and derives the target transform from
// those values. If the clip memory cannot be cloned, a default-constructed transform is returned.
xform SampleClipTargetX(const ClipMuscleConstant& muscle, const ClipMemory& memory, int32_t count,
                        const ClipSampleTimes& times, float targetTime, int32_t kind, bool human, const xform& motionX,
                        std::vector<float>& scratch)
{
    anivex::memory::AnivexAllocator temporary(kMemTempJobAlloc);
    // Sampling works on a clone, so the look at the target time does not disturb the memory of the
    // running playback.
    ClipMemory* copy = CloneClipMemory(memory, temporary);
    xform target;
    if (copy != nullptr)
    {
        // The buffer belongs to the caller, so repeated calls can reuse its storage. output.values
        // points into it and must not be used after another resize.
        scratch.resize(size_t(std::max(count, 0)));
        ClipOutput output;
        output.values = scratch.data();
        output.count = count;
        ClipSampleTimes at = times;
        // Both times are equal, so the sample describes one instant and not a step from the last
        // frame.
        at.normalizedTime = at.previousNormalizedTime = targetTime;
        float whole;
        const float f = ClipCyclePosition(muscle, at, targetTime, whole);
        // Maps the cycle fraction onto clip time: a start of 1, a stop of 3 and a fraction of 0.25
        // sample at 1.5.
        SampleClipCurves(*muscle.m_Clip, muscle.m_StartTime + (muscle.m_StopTime - muscle.m_StartTime) * f, *copy,
                         output);
        target = EvaluateClipTargetX(muscle, times, targetTime, output.values, output.count, kind, human, motionX);
    }
    // The clone goes back to the allocator it came from, after the target has been computed.
    DestroyClipMemory(copy, temporary);
    return target;
}
