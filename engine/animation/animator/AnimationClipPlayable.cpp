#include "engine/animation/animator/AnimationClipPlayable.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/controller/ValueArrayRecords.h"

AnimationClipPlayable::~AnimationClipPlayable()
{
    ReleaseBindings();
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    SetAnimationFlag(kNeedsRebinding, true);
}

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
        SetAnimationFlag(kBound, true);
        return;
    }
    // The animator's values below the clip's (else the values at rest).
    const AnimatorPose* base = state.defaults;
    auto kind = [](auto& to, const auto* from, const auto& rest, auto convert)
    {
        for (uint32_t i = 0; i < to.count; ++i)
            to[i] = from != nullptr && i < from->size() ? convert((*from)[i]) : rest;
    };
    auto vector = [](const Vector3f& v) { return float3{v.x, v.y, v.z, 0.0f}; };
    kind(m_Defaults->m_PositionValues, base ? &base->positions : nullptr, float3{0, 0, 0, 0}, vector);
    kind(m_Defaults->m_QuaternionValues, base ? &base->rotations : nullptr, float4{0, 0, 0, 1},
         [](const Quaternionf& q) {
             return float4{q.x, q.y, q.z, q.w};
         });
    kind(m_Defaults->m_ScaleValues, base ? &base->scales : nullptr, float3{1, 1, 1, 0}, vector);
    kind(m_Defaults->m_FloatValues, base ? &base->floats : nullptr, 0.0f, [](float f) { return f; });
    m_MuscleConstant = muscle;
    m_BindingSet = set;
    m_HasMotionCurves = set->maps->hasRootOrMotionCurves;
}

float AnimationClipPlayable::ClipTime(float length) const
{
    float t = float(GetTime());
    const float offset = m_CycleOffset + (m_MuscleConstant ? m_MuscleConstant->m_CycleOffset : 0.0f);
    const bool loop = m_Loop || (m_MuscleConstant && m_MuscleConstant->m_LoopTime);
    if (loop && offset != 0)
        t += offset * length;
    if (!(t >= 0 && t < length))
    {
        if (loop && length > 0)
        {
            t = std::fmod(t, length);
            if (t < 0)
                t += length;
        }
        else
            t = std::clamp(t, 0.0f, std::max(length, 0.0f));
    }
    if (std::signbit(m_TimeScale))
        t = length - t;
    return t;
}

void AnimationClipPlayable::Sample(const AnimatorEvaluationBlock& state, AnimatorPassOutput& out)
{
    if (m_Binding == nullptr || m_MuscleConstant == nullptr || m_ClipMemory == nullptr)
        return;
    const ClipMuscleConstant& muscle = *m_MuscleConstant;
    const float length = muscle.m_StopTime - muscle.m_StartTime;
    const float t = ClipTime(length);
    SampleClipCurves(*muscle.m_Clip, muscle.m_StartTime + t, *m_ClipMemory, *m_ClipOutput);
    m_ClipPosition = length > 0 ? t / length : 0.0f;
    m_PreviousLocalTime = float(GetTime());
    ClipValueSlots slots;
    slots.positions = m_Binding->positionMap;
    slots.quaternions = m_Binding->quaternionMap;
    slots.eulers = m_Binding->eulerMap;
    slots.rotationOrders = m_Binding->rotationOrderMap;
    slots.scales = m_Binding->scaleMap;
    slots.floats = m_Binding->floatMap;
    slots.ints = m_Binding->pptrMap;
    ClearValueArrayMask(*m_Mask);
    ReadClipValues(*m_Defaults, *m_ClipOutput, slots, *m_Values, *m_Mask, m_WriteDefaults, nullptr);
    BindingSetValuesToPose(*m_Values, *m_Mask, *m_BindingSet, out.pose);
    if (m_FirstEvaluation < 2)
        ++m_FirstEvaluation;
}

void AnimationClipPlayable::EvaluateRootMotion(const AnimatorEvaluationBlock& state,
                                               const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    Sample(state, out);
}

void AnimationClipPlayable::EvaluateAnimation(const AnimatorEvaluationBlock& state,
                                              const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    Sample(state, out);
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
