/*
 * Plays one animation clip as a node of the animator's playable graph. BindToAnimator finds the
 * clip among the animator's clips and allocates the arrays that sampling needs; a node without a
 * binding hands on earlier values or writes nothing. The root motion pass comes first: it samples
 * the clip at the previous and the current time and leaves the motion between them in m_Motion,
 * which the animation pass reads for the motion bone and the human pose. SetTime and UpdateTime
 * keep the previous time, and event collection uses the same span.
 */
#include "engine/animation/animator/AnimationClipPlayable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/animator/StateMachineBehaviourMessages.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/avatar/ClipHumanPose.h"
#include "engine/animation/avatar/ClipRootMotion.h"
#include "engine/animation/avatar/ClipValueCorrections.h"
#include "engine/animation/avatar/MotionBoneRebase.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/controller/StateMachine.h"
#include "engine/animation/controller/ValueArrayBlend.h"
#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/skeleton/HumanPoseOps.h"

AnimationClipPlayable::~AnimationClipPlayable()
{
    ReleaseBindings();
}

// Setting the same clip again keeps its bindings. Another clip marks them dirty, because the slot
// map and the sampling memory were made for the old clip's curves.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    MarkBindingsDirty();
}

void AnimationClipPlayable::SetTime(double t)
{
    // The old time is saved before the base class overwrites it. At time 1.0, SetTime(3.0) gives a
    // span from 1.0 to 3.0 for root motion and events.
    m_PreviousLocalTime = float(GetTime());
    AnimationPlayable::SetTime(t);
}

void AnimationClipPlayable::UpdateTime(double delta)
{
    // While kTimeSet is on, the previous time is left alone, so the span begun by a set time is
    // not lost here.
    if (!HasFlag(kTimeSet))
    {
        m_PreviousLocalTime = float(GetTime());
        m_PendingMessages = kStateMessageNone;
        // m_FirstEvaluation goes from 0 to 1 on the first update that moves time, and to 2 on the
        // one after. With deltas 0, 0.1 and 0.1 it reads 0, 1, 2, and the enter message is pending
        // during the second update only.
        if (m_FirstEvaluation == 1)
            m_FirstEvaluation = 2;
        else if (delta != 0 && m_FirstEvaluation == 0)
        {
            m_PendingMessages = kStateMessageEnter;
            m_FirstEvaluation = 1;
        }
    }
    AnimationPlayable::UpdateTime(delta);
}

ScriptingClassPtr AnimationClipPlayable::GetPlayableClass() const
{
    if (ScriptingImagePtr image = GetCommonScriptingClasses().engineCoreImage)
        if (ScriptingClassPtr klass = ScriptingClassFromName(image, "OrvexEngine.Animations", "AnimationClipPlayable"))
            return klass;
    // Without the script image or the class, scripts see the base playable's class.
    return AnimationPlayable::GetPlayableClass();
}

// Frees what BindToAnimator allocated and nulls every pointer, since the other methods test these
// to learn whether the clip is bound. The binding, its set and the muscle constant are only
// borrowed from the animator and the clip, so they are dropped without being destroyed.
void AnimationClipPlayable::ReleaseBindings()
{
    DestroyClipMemory(m_ClipMemory, m_Allocator);
    DestroyClipOutput(m_ClipOutput, m_Allocator);
    DestroyValueArray(m_Values, m_Allocator);
    DestroyValueArrayMask(m_Mask, m_Allocator);
    DestroyValueArray(m_Defaults, m_Allocator);
    DestroyValueArrayConstant(m_Layout, m_Allocator);
    m_ClipMemory = nullptr;
    m_ClipOutput = nullptr;
    m_Values = nullptr;
    m_Mask = nullptr;
    m_Defaults = nullptr;
    m_Layout = nullptr;
    m_Binding = nullptr;
    m_BindingSet = nullptr;
    m_MuscleConstant = nullptr;
    SetAnimationFlag(kBound, false);
}

// Builds everything sampling needs for this animator. kBound is set even when nothing could be
// bound, so it tells that binding was tried, not that it worked. Success shows in
// m_MuscleConstant, which is set only after every allocation has succeeded; methods that find it
// non-null may use the arrays. The binding set must outlive the binding, because m_Binding points
// into its maps.
void AnimationClipPlayable::BindToAnimator(const AnimatorEvaluationBlock& state)
{
    ReleaseBindings();
    SetAnimationFlag(kBound, true);
    const ClipMuscleConstant* muscle = m_Clip ? m_Clip->GetMuscleClip() : nullptr;
    const ClipBindingSet* set = state.bindingSet;
    if (muscle == nullptr || muscle->m_Clip.IsNull() || set == nullptr || set->maps == nullptr)
        return;
    // The clip's entry in the animator's clips: a clip the animator does not
    // bind writes nothing.
    for (uint32_t i = 0; i < set->maps->clipCount; ++i)
        if (set->maps->maps[i].clip == m_Clip)
        {
            m_Binding = &set->maps->maps[i];
            break;
        }
    if (m_Binding == nullptr)
        return;
    const Clip& clip = *muscle->m_Clip;
    // The layout comes from the animator's whole binding set, not from this clip's curves, so
    // value and mask indices are the animator's slots.
    m_Layout = CreateBindingSetValueLayout(*set, m_Allocator);
    if (m_Layout == nullptr)
        return;
    m_ClipMemory = CreateClipMemory(clip, GetClipCurveCount(clip), m_Allocator);
    m_ClipOutput = CreateClipOutput(clip, m_Allocator);
    m_Values = CreateValueArray(*m_Layout, m_Allocator);
    m_Mask = CreateValueArrayMask(*m_Layout, m_Allocator);
    m_Defaults = CreateValueArray(*m_Layout, m_Allocator);
    if (!m_ClipMemory || !m_ClipOutput || !m_Values || !m_Mask || !m_Defaults)
    {
        ReleaseBindings();
        // ReleaseBindings has just cleared the flag; it is set again so that a failed allocation
        // still counts as a binding that was tried.
        SetAnimationFlag(kBound, true);
        return;
    }
    TakeDefaults(state.defaults);
    m_MuscleConstant = muscle;
    m_BindingSet = set;
    m_HasMotionCurves = ::HasMotionCurves(*muscle) || ::HasRootCurves(*muscle);
    m_HasHumanCurves = ::HasHumanCurves(*muscle);
}

// Fills m_Defaults by copying, and remembers the pose by its address, which Sample compares to
// decide whether to copy again.
void AnimationClipPlayable::TakeDefaults(const AnimatorPose* base)
{
    // The animator's values below the clip's (else the values at rest).
    m_DefaultsFrom = base;
    auto kind = [](auto& to, const auto* from, const auto& rest, auto convert)
    {
        // A source shorter than the layout leaves rest values in the remaining slots: with 3 base
        // positions and 5 slots, slots 0 to 2 are copied and 3 and 4 are zero.
        for (uint32_t i = 0; i < to.count; ++i)
            to[i] = from != nullptr && i < from->size() ? convert((*from)[i]) : rest;
    };
    auto vector = [](const Vector3f& v) { return float3{v.x, v.y, v.z, 0.0f}; };
    // At rest a position is zero, a rotation is the identity, a scale is one and a float is zero.
    kind(m_Defaults->m_PositionValues, base ? &base->positions : nullptr, float3{0, 0, 0, 0}, vector);
    kind(m_Defaults->m_QuaternionValues, base ? &base->rotations : nullptr, float4{0, 0, 0, 1},
         [](const Quaternionf& q) {
             return float4{q.x, q.y, q.z, q.w};
         });
    kind(m_Defaults->m_ScaleValues, base ? &base->scales : nullptr, float3{1, 1, 1, 0}, vector);
    kind(m_Defaults->m_FloatValues, base ? &base->floats : nullptr, 0.0f, [](float f) { return f; });
}

// Turns the node's time into seconds from the clip's start, between 0 and its length for a
// positive length. The cycle offset is a fraction of the length and counts only for a looping
// clip: time 5, length 2 and offset 0.25 give 5.5, which wraps to 1.5.
float AnimationClipPlayable::ClipTime(float length) const
{
    float t = float(GetTime());
    const float offset = m_CycleOffset + (m_MuscleConstant ? m_MuscleConstant->m_CycleOffset : 0.0f);
    const bool loop = m_MuscleConstant && m_MuscleConstant->m_LoopTime;
    if (loop && offset != 0)
        t += offset * length;
    if (!(t >= 0 && t < length))
    {
        if (loop && length > 0)
        {
            // fmod keeps the sign of the time, so -0.5 in a clip of length 2 stays -0.5 and needs
            // one length added to become 1.5. A time equal to the length wraps to 0 here, while a
            // clip that does not loop is clamped and holds its end.
            t = std::fmod(t, length);
            if (t < 0)
                t += length;
        }
        else
            t = std::clamp(t, 0.0f, std::max(length, 0.0f));
    }
    // Backward play mirrors the time: 0.5 of 2 becomes 1.5. The sign bit is read instead of
    // comparing with zero, so a speed of -0 still counts as backward.
    if (std::signbit(m_TimeScale))
        t = length - t;
    return t;
}

// Samples the clip at the current time and writes its values to out.pose. The raw curves stay in
// m_ClipOutput, where EvaluateHumanPose reads them afterwards. With rebaseMotionBone the
// corrections also read m_Motion, so the root motion must have been computed before; floatValues
// matters only without it.
void AnimationClipPlayable::Sample(const AnimatorEvaluationBlock& state, AnimatorPassOutput& out, bool additive,
                                   const AnimatorValueMask* select, bool rebaseMotionBone, bool floatValues)
{
    if (m_Binding == nullptr || m_MuscleConstant == nullptr || m_ClipMemory == nullptr)
        return;
    const ClipMuscleConstant& muscle = *m_MuscleConstant;
    const float length = muscle.m_StopTime - muscle.m_StartTime;
    const float t = ClipTime(length);
    SampleClipCurves(*muscle.m_Clip, muscle.m_StartTime + t, *m_ClipMemory, *m_ClipOutput);
    m_ClipPosition = length > 0 ? t / length : 0.0f;
    const ClipValueSlots slots = ClipValueSlotsOf(*m_Binding);
    if (state.defaults != m_DefaultsFrom)
        TakeDefaults(state.defaults);
    // The mask is reused from call to call; marks left from the last sample would pass stale
    // values off as animated.
    ClearValueArrayMask(*m_Mask);
    ReadClipValues(*m_Defaults, *m_ClipOutput, slots, *m_Values, *m_Mask, m_WriteDefaults, nullptr);
    // The selection limits floats only, and a slot past its end counts as not selected: a
    // selection of {1, 0} over three floats keeps slot 0 and clears 1 and 2. This must follow
    // ReadClipValues, which fills the mask.
    if (select != nullptr)
        for (uint32_t i = 0; i < m_Mask->m_FloatValues.count; ++i)
            if (i >= select->floats.size() || select->floats[i] == 0)
                m_Mask->m_FloatValues[i] = false;
    // A float reads as a sum from +0 gives it: a clip's -0 is +0.
    for (uint32_t i = 0; i < m_Values->m_FloatValues.count; ++i)
        m_Values->m_FloatValues[i] += 0.0f;
    const bool loopBlend = muscle.m_LoopTime && muscle.m_LoopBlend;
    if (rebaseMotionBone)
        // The animation pass: every value; a generic avatar's motion bone
        // keeps its world place under the motion of the root motion pass.
        CorrectClipValues(muscle, *m_Layout, slots, state.avatar, state.boneSlots, state.boneSlotCount, m_Motion,
                          *m_Values, *m_Mask, state.genericRootMotion, additive, loopBlend, m_ClipPosition, m_Defaults);
    else
    {
        // The root motion pass hands on the root transform, and the floats
        // when it evaluates every value.
        CorrectClipTransformValues(state.rootPositionIndex, state.rootRotationIndex, state.rootScaleIndex, muscle,
                                   slots, *m_Values, *m_Mask, m_ClipPosition, additive, loopBlend);
        if (floatValues)
            CorrectClipFloatValues(muscle, *m_Layout, slots, *m_Values, *m_Mask, additive, loopBlend, m_ClipPosition,
                                   m_Defaults);
    }
    BindingSetValuesToPose(*m_Values, *m_Mask, *m_BindingSet, out.pose);
}

// Answers false when the clip does not animate the slot. True with out at 0 means that the clip
// has a curve for the slot but the last sample left its mask off.
bool AnimationClipPlayable::ReadObjectReference(uint32_t slot, int32_t& out) const
{
    out = 0;
    // The slot is checked against the binding count before it indexes the map, so the order of
    // these tests matters. A set m_Binding is not enough: it stays set when the layout could not
    // be created, while the value arrays are null.
    if (m_Binding == nullptr || m_BindingSet == nullptr || m_Binding->pptrMap == nullptr || m_Values == nullptr ||
        m_Mask == nullptr || int64_t(slot) >= m_BindingSet->pptrBindingCount || m_Binding->pptrMap[slot] < 0 ||
        slot >= m_Values->m_IntValues.count)
        return false;
    out = m_Mask->m_IntValues[slot] ? m_Values->m_IntValues[slot] : 0;
    return true;
}

// Needs a bound clip and a finished Sample, as it reads the values and mask which that leaves. A
// gravity float that the pass's selection has removed is ignored, and the rule by kind of avatar
// applies.
float AnimationClipPlayable::GravityWeight(const AnimatorEvaluationBlock& state,
                                           const EvaluationPassContext& context) const
{
    // The clip's own "GravityWeight" value where the pass evaluates every
    // value and the clip animates it.
    const int32_t slot = m_BindingSet->maps->gravityWeightIndex;
    if (context.values && slot >= 0 && slot < m_BindingSet->floatBindingCount && m_Binding->floatMap != nullptr &&
        m_Binding->floatMap[slot] >= 0 && m_Mask->m_FloatValues[uint32_t(slot)])
        return m_Values->m_FloatValues[uint32_t(slot)];
    // A body's motion falls only where the clip keeps its height.
    if (state.human || state.hasRootMotionNode)
        return m_MuscleConstant->m_LoopBlendPositionY ? 1.0f : 0.0f;
    return 1.0f;
}

// Computes the motion between the previous and the current time into m_Motion. The record is reset
// first, so each early return leaves a motion of nothing.
void AnimationClipPlayable::ComputeMotion(const AnimatorEvaluationBlock& state)
{
    ResetMotionRecord(m_Motion);
    if (m_MuscleConstant == nullptr || m_ClipMemory == nullptr || m_ClipOutput == nullptr)
        return;
    const ClipMuscleConstant& muscle = *m_MuscleConstant;
    ClipOutput& output = *m_ClipOutput;
    // A stored clip whose motion and root slots point past its curves has no
    // motion.
    for (int32_t k = 0; k <= 13; ++k)
        if (muscle.m_IndexArray[k] >= output.count)
            return;
    const float length = muscle.m_StopTime - muscle.m_StartTime;
    ClipSampleTimes times;
    // These times are not wrapped, so whole cycles stay in them: length 2 with times 3.8 and 4.2
    // gives 1.9 and 2.1, a span across the loop point. A clip of no length uses 0 for both and
    // avoids the division.
    times.normalizedTime = length > 0 ? float(GetTime()) / length : 0.0f;
    times.previousNormalizedTime = length > 0 ? m_PreviousLocalTime / length : 0.0f;
    // Only the direction of play is passed on here; the human pose gets the full time scale.
    times.timeScale = std::signbit(m_TimeScale) ? -1.0f : 1.0f;
    times.cycleOffset = m_CycleOffset;
    times.relativeMotion = m_RelativeMotion;
    auto sampleAt = [&](float normalized)
    {
        float whole;
        const float f = ClipCyclePosition(muscle, times, normalized, whole);
        SampleClipCurves(*muscle.m_Clip, muscle.m_StartTime + length * f, *m_ClipMemory, output);
    };
    sampleAt(times.previousNormalizedTime);
    // Both samples write to the same output, so the earlier one is copied out before the later one
    // overwrites it. The current time is sampled last and is what output holds for the root motion
    // call.
    std::vector<float> previous(output.values, output.values + output.count);
    sampleAt(times.normalizedTime);
    EvaluateClipRootMotion(muscle, times, previous.data(), output.values, m_Motion, state.human);
    // The animator's matching target: the clip's motion (or, with a human,
    // body part) at the target's time, relative to its motion now.
    if (state.targetKind != -1)
        m_Motion.targetX = SampleClipTargetX(muscle, *m_ClipMemory, output.count, times, state.targetTime,
                                             state.targetKind, state.human, m_Motion.motionX, previous);
    // Holds until EvaluateRootMotion replaces it with GravityWeight, which has to wait for the
    // sampled values.
    m_Motion.gravityWeight = 1;
    if (state.linearVelocityBlending)
        return;
    // The graph carries the motion as the span's delta.
    const float dt = m_Motion.deltaTime;
    // A velocity of 2 per second over 0.02 seconds becomes a step of 0.04. With linear velocity
    // blending the method has returned above and the rates stay as they are.
    m_Motion.velocity = float4{m_Motion.velocity.x * dt, m_Motion.velocity.y * dt, m_Motion.velocity.z * dt, 0};
    m_Motion.angularVelocity =
        float4{m_Motion.angularVelocity.x * dt, m_Motion.angularVelocity.y * dt, m_Motion.angularVelocity.z * dt, 0};
}

// Hands the values of earlier inputs on when this node has no clip to sample. The marks are
// cleared first, so with m_WriteDefaults, or without earlier values, the output claims nothing.
void AnimationClipPlayable::PassValuesSoFar(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                                            AnimatorPassOutput& out, bool rootOnly) const
{
    AnimatorPose& pose = out.pose;
    std::fill(pose.positionSet.begin(), pose.positionSet.end(), uint8_t(0));
    std::fill(pose.rotationSet.begin(), pose.rotationSet.end(), uint8_t(0));
    std::fill(pose.scaleSet.begin(), pose.scaleSet.end(), uint8_t(0));
    std::fill(pose.floatSet.begin(), pose.floatSet.end(), uint8_t(0));
    const AnimatorPose* from = context.valuesSoFar;
    if (m_WriteDefaults || from == nullptr)
        return;
    // The output grows to the values it is handed (they may be the output
    // itself: then only the marks change).
    auto take = [](auto& values, std::vector<uint8_t>& marks, const auto& source, auto select)
    {
        const size_t n = source.size();
        if (values.size() < n)
            values.resize(n);
        if (marks.size() < values.size())
            marks.resize(values.size(), 0);
        // The source's own marks are not asked: when source and output are the same pose they have
        // just been cleared.
        for (size_t i = 0; i < n; ++i)
        {
            if (!select(i))
                continue;
            if (&values != &source)
                values[i] = source[i];
            marks[i] = 1;
        }
    };
    // With root slot 0 and three positions, the root pass hands on slot 0 and the animation pass
    // slots 1 and 2. A root index of -1 matches no slot, so the root pass hands on none and the
    // animation pass all three.
    auto isRoot = [](int32_t root) { return [root](size_t i) { return int32_t(i) == root; }; };
    auto notRoot = [](int32_t root) { return [root](size_t i) { return int32_t(i) != root; }; };
    // The floats of the pass's selection (all without one).
    const std::vector<uint8_t>* floatMask = context.mask != nullptr ? &context.mask->floats : nullptr;
    auto passFloat = [floatMask](size_t i)
    { return floatMask == nullptr || (i < floatMask->size() && (*floatMask)[i] != 0); };
    if (rootOnly)
    {
        take(pose.positions, pose.positionSet, from->positions, isRoot(state.rootPositionIndex));
        take(pose.rotations, pose.rotationSet, from->rotations, isRoot(state.rootRotationIndex));
        take(pose.scales, pose.scaleSet, from->scales, isRoot(state.rootScaleIndex));
        if (context.values)
            take(pose.floats, pose.floatSet, from->floats, passFloat);
        return;
    }
    // Every value but the root's, whose curves go with the root motion;
    // the floats the pass asks for.
    take(pose.positions, pose.positionSet, from->positions, notRoot(state.rootPositionIndex));
    take(pose.rotations, pose.rotationSet, from->rotations, notRoot(state.rootRotationIndex));
    take(pose.scales, pose.scaleSet, from->scales, notRoot(state.rootScaleIndex));
    take(pose.floats, pose.floatSet, from->floats, passFloat);
}

// Runs the root motion pass. Without root motion or a human body, the clip is just sampled and
// neither m_Motion nor out.motion is written.
void AnimationClipPlayable::EvaluateRootMotion(const AnimatorEvaluationBlock& state,
                                               const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    if (m_MuscleConstant == nullptr)
    {
        ResetMotionRecord(out.motion);
        if (state.hasRootBindings || context.values)
            PassValuesSoFar(state, context, out, true);
        return;
    }
    if (!state.genericRootMotion && !state.human)
    {
        Sample(state, out, context.additive, context.mask, false, context.values);
        return;
    }
    // The motion comes before Sample because both use the same clip memory and output, and Sample
    // must leave the current curves there. The gravity weight follows, since it reads the sampled
    // values.
    ComputeMotion(state);
    Sample(state, out, context.additive, context.mask, false, context.values);
    if (m_MuscleConstant != nullptr && m_Values != nullptr)
        m_Motion.gravityWeight = GravityWeight(state, context);
    // An additive input moves nothing: only the root and the weights stay.
    if (context.additive)
        ResetMotionRecordKeepingRoot(m_Motion);
    out.motion = m_Motion;
    // Only a clip with motion or root curves gives a motion.
    out.hasMotion = out.hasMotion || (m_MuscleConstant != nullptr && m_HasMotionCurves);
}

void AnimationClipPlayable::EvaluateAnimation(const AnimatorEvaluationBlock& state,
                                              const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    // There is no return here: Sample does nothing without a binding, but a human's poses must
    // still be reset below.
    if (m_MuscleConstant == nullptr)
        PassValuesSoFar(state, context, out, false);
    Sample(state, out, context.additive, context.mask, true);
    if (state.human)
        EvaluateHumanPose(state, out, context.additive);
}

void AnimationClipPlayable::EvaluateHumanPose(const AnimatorEvaluationBlock& state, AnimatorPassOutput& out,
                                              bool additive)
{
    ResetHumanPoses(out, state);
    // The flag adds up over inputs: one clip that asks for IK on the feet is enough.
    out.ikOnFeet = out.ikOnFeet || m_IKOnFeet;
    if (m_MuscleConstant == nullptr || m_ClipOutput == nullptr)
    {
        ResetMotionRecord(out.motion);
        return;
    }
    out.hasHumanPose = m_HasHumanCurves;
    // The feet of the clip's motion go with the pose; the pose's root is the
    // motion's root of the root-motion pass.
    const HumanPoseMask feet = FullHumanPoseMask();
    CopyMotionRecord(out.motion, m_Motion, false, true, feet);
    const ClipMuscleConstant& muscle = *m_MuscleConstant;
    const float length = muscle.m_StopTime - muscle.m_StartTime;
    ClipSampleTimes times;
    times.normalizedTime = length > 0 ? float(GetTime()) / length : 0.0f;
    times.previousNormalizedTime = length > 0 ? m_PreviousLocalTime / length : 0.0f;
    times.timeScale = m_TimeScale;
    times.mirror = m_Mirror ? 1 : 0;
    times.cycleOffset = m_CycleOffset;
    times.relativeMotion = m_RelativeMotion;
    AnimationEvaluationOutput evaluation;
    evaluation.motion = &m_Motion;
    evaluation.humanPose = &out.humanPoses[0];
    // The second pose is passed only when the output has one; null tells the evaluation to go
    // without it.
    evaluation.secondHumanPose = out.humanPoseCount > 1 ? &out.humanPoses[1] : nullptr;
    EvaluateClipPoseForOutput(muscle, times, m_ClipOutput->values, int32_t(m_ClipOutput->count), evaluation, additive);
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
}

Object* AnimationClipPlayable::GetAnimationAsset() const
{
    return m_Clip;
}

// Adds the time window in which this clip's events fire. A clip of weight 0 still gets one in the
// update where its state is entered or left, but none before time has first moved.
void AnimationClipPlayable::CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight)
{
    // Only a clip bound to the animator's clips has a window.
    const ClipMuscleConstant* muscle = m_Clip != nullptr ? m_MuscleConstant : nullptr;
    const bool entering = (m_PendingMessages & kStateMessageEnter) != 0;
    const bool leaving = (m_PendingMessages & kStateMessageExit) != 0;
    if (muscle != nullptr && !m_Clip->m_Events.empty() && m_FirstEvaluation != 0 && (weight > 0 || entering || leaving))
    {
        const float length = muscle->m_StopTime - muscle->m_StartTime;
        // A clip of no length is divided by 1, so its times stay in seconds instead of becoming
        // infinite.
        const float unit = length == 0 ? 1.0f : length;
        float previous = m_PreviousLocalTime / unit, current = float(GetTime()) / unit;
        // A previous time parameter of 0 or more replaces both ends of the span; a negative one
        // means that none is set.
        if (m_PreviousTimeParameter >= 0)
            previous = m_PreviousTimeParameter, current = m_CurrentTimeParameter;
        const float speed = m_TimeScale;
        ClipSampleTimes times;
        times.normalizedTime = current;
        times.previousNormalizedTime = previous;
        times.timeScale = speed;
        times.cycleOffset = m_CycleOffset;
        AnimationEventWindow window;
        window.clip = m_Clip;
        SetClipEventWindowTimes(*muscle, times, length, entering, leaving ? m_StateInfo.memory : nullptr, window);
        window.clipInfo = AnimatorClipInfo{m_Clip->GetInstanceID(), weight};
        // The state's multiplier applies only when the node belongs to a state: speed 1.5 with
        // multiplier 2 gives 3, and 1.5 without a state.
        window.speed = speed * (m_StateInfo.memory != nullptr ? m_StateInfo.speedModifier : 1.0f);
        AnimatorStateInfoData info;
        info.nameHash = m_StateInfo.nameId;
        info.pathHash = m_StateInfo.pathId;
        info.fullPathHash = m_StateInfo.fullPathId;
        info.normalizedTime = m_StateInfo.normalizedTime;
        info.length = m_StateInfo.duration;
        info.speed = m_StateInfo.speed;
        info.speedMultiplier = m_StateInfo.speedModifier;
        info.tagHash = m_StateInfo.tagId;
        info.loop = m_Loop ? 1 : 0;
        // Copied as raw bytes, so window.stateInfo must have room for the whole structure.
        std::memcpy(window.stateInfo, &info, sizeof info);
        windows.push_back(window);
    }
    AnimationPlayable::CollectClipEvents(windows, weight);
}
