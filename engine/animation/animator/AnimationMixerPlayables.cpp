#include "engine/animation/animator/AnimationMixerPlayables.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/MotionRecord.h"

AnimationPlayable* AnimationInputOf(const Playable& playable, int port)
{
    if (port < 0 || port >= playable.GetInputCount())
        return nullptr;
    Playable* source = playable.GetInput(port);
    while (source != nullptr && source->GetKind() != kPlayableKindAnimation)
        source = port < source->GetInputCount() ? source->GetInput(port) : nullptr;
    return source ? source->AsAnimationPlayable() : nullptr;
}

namespace
{
// Which slots a pass touches: the animation pass every slot; the root-motion
// pass the root transform's slots when it has them and the floats when it
// evaluates all values.
struct PassSlots
{
    bool all = true;
    bool floats = true;
    int32_t position = -1, rotation = -1, scale = -1;

    PassSlots(EvaluationPassKind kind, const AnimatorEvaluationBlock& state, const EvaluationPassContext& context)
    {
        if (kind == kAnimationPass)
            return;
        all = false;
        floats = context.values;
        if (state.hasRootBindings)
        {
            position = state.rootPositionIndex;
            rotation = state.rootRotationIndex;
            scale = state.rootScaleIndex;
        }
    }
    bool Position(size_t i) const { return all || int32_t(i) == position; }
    bool Rotation(size_t i) const { return all || int32_t(i) == rotation; }
    bool Scale(size_t i) const { return all || int32_t(i) == scale; }
    bool Float(size_t) const { return all || floats; }
};

template <class T> void Grow(std::vector<T>& values, std::vector<uint8_t>& set, size_t n, const T& fill)
{
    if (values.size() < n)
        values.resize(n, fill);
    if (set.size() < values.size())
        set.resize(values.size(), 0);
}

template <class T, class Pick> void ClearMarks(const std::vector<T>& values, std::vector<uint8_t>& set, Pick&& pick)
{
    for (size_t i = 0; i < set.size() && i < std::max(values.size(), set.size()); ++i)
        if (pick(i))
            set[i] = 0;
}

void ClearPassMarks(AnimatorPose& pose, const PassSlots& slots)
{
    ClearMarks(pose.positions, pose.positionSet, [&](size_t i) { return slots.Position(i); });
    ClearMarks(pose.rotations, pose.rotationSet, [&](size_t i) { return slots.Rotation(i); });
    ClearMarks(pose.scales, pose.scaleSet, [&](size_t i) { return slots.Scale(i); });
    ClearMarks(pose.floats, pose.floatSet, [&](size_t i) { return slots.Float(i); });
}

// Per slot, the weight the sum holds so far.
struct SlotWeights
{
    std::vector<float> positions, rotations, scales, floats;
};

template <class T, class Add, class Pick>
void AddKind(std::vector<T>& sum, std::vector<uint8_t>& sumSet, std::vector<float>& weights, const std::vector<T>& from,
             const std::vector<uint8_t>& fromSet, const T& zero, const T& fill, float w, Pick&& pick, Add&& add)
{
    const size_t n = std::min(from.size(), fromSet.size());
    Grow(sum, sumSet, n, fill);
    if (weights.size() < sum.size())
        weights.resize(sum.size(), 0);
    for (size_t i = 0; i < n; ++i)
    {
        if (!fromSet[i] || !pick(i))
            continue;
        if (!sumSet[i])
        {
            sum[i] = zero;
            weights[i] = 0;
            sumSet[i] = 1;
        }
        sum[i] = add(sum[i], from[i], w);
        weights[i] += w;
    }
}

void AddPose(AnimatorPose& sum, SlotWeights& weights, const AnimatorPose& from, const PassSlots& slots, float w)
{
    auto linear = [](const Vector3f& s, const Vector3f& v, float k) { return s + v * k; };
    AddKind(
        sum.positions, sum.positionSet, weights.positions, from.positions, from.positionSet, Vector3f(0, 0, 0),
        Vector3f(0, 0, 0), w, [&](size_t i) { return slots.Position(i); }, linear);
    AddKind(
        sum.rotations, sum.rotationSet, weights.rotations, from.rotations, from.rotationSet, Quaternionf(0, 0, 0, 0),
        Quaternionf(0, 0, 0, 1), w, [&](size_t i) { return slots.Rotation(i); },
        [](const Quaternionf& s, const Quaternionf& q, float k)
        {
            // Onto the sum's hemisphere first.
            const float sign = Dot(s, q) < 0 ? -k : k;
            return Quaternionf(s.x + q.x * sign, s.y + q.y * sign, s.z + q.z * sign, s.w + q.w * sign);
        });
    AddKind(
        sum.scales, sum.scaleSet, weights.scales, from.scales, from.scaleSet, Vector3f(0, 0, 0), Vector3f(1, 1, 1), w,
        [&](size_t i) { return slots.Scale(i); }, linear);
    AddKind(
        sum.floats, sum.floatSet, weights.floats, from.floats, from.floatSet, 0.0f, 0.0f, w,
        [&](size_t i) { return slots.Float(i); }, [](float s, float v, float k) { return s + v * k; });
}

// Each summed slot becomes the average of what its inputs gave, by their
// weights: a slot no input gave stays unwritten for the defaults.
void FinishPose(AnimatorPose& sum, const SlotWeights& weights, const PassSlots& slots)
{
    for (size_t i = 0; i < sum.positions.size() && i < weights.positions.size(); ++i)
        if (sum.positionSet[i] && slots.Position(i) && weights.positions[i] > 0)
            sum.positions[i] = sum.positions[i] / weights.positions[i];
    for (size_t i = 0; i < sum.scales.size() && i < weights.scales.size(); ++i)
        if (sum.scaleSet[i] && slots.Scale(i) && weights.scales[i] > 0)
            sum.scales[i] = sum.scales[i] / weights.scales[i];
    for (size_t i = 0; i < sum.floats.size() && i < weights.floats.size(); ++i)
        if (sum.floatSet[i] && slots.Float(i) && weights.floats[i] > 0)
            sum.floats[i] /= weights.floats[i];
    for (size_t i = 0; i < sum.rotations.size() && i < weights.rotations.size(); ++i)
    {
        if (!sum.rotationSet[i] || !slots.Rotation(i))
            continue;
        Quaternionf& q = sum.rotations[i];
        const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = len > 0 ? Quaternionf(q.x / len, q.y / len, q.z / len, q.w / len) : Quaternionf(0, 0, 0, 1);
    }
}

void EvaluateChild(AnimationPlayable& child, EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                   const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    if (kind == kRootMotionPass)
    {
        if (child.HasAnimationFlag(AnimationPlayable::kPrePassPending))
            child.RunPrePass(state);
        child.EvaluateRootMotion(state, context, out);
    }
    else
        child.EvaluateAnimation(state, context, out);
}

struct Contribution
{
    AnimationPlayable* playable;
    float weight;
};
} // namespace

void AnimationMixerPlayable::EvaluateRootMotion(const AnimatorEvaluationBlock& state,
                                                const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    Mix(kRootMotionPass, state, context, out);
}

void AnimationMixerPlayable::EvaluateAnimation(const AnimatorEvaluationBlock& state,
                                               const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    Mix(kAnimationPass, state, context, out);
}

void AnimationMixerPlayable::Mix(EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                                 const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    std::vector<Contribution> inputs;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(i);
        if (GetInput(i) == nullptr || !(w > 0))
            continue;
        if (AnimationPlayable* input = AnimationInputOf(*this, i))
            inputs.push_back(Contribution{input, w});
    }
    const PassSlots slots(kind, state, context);
    const bool motion = kind == kRootMotionPass && (state.genericRootMotion || state.human);
    const bool human = kind == kAnimationPass && state.human;
    if (inputs.empty())
    {
        ClearPassMarks(out.pose, slots);
        if (kind == kRootMotionPass)
        {
            ResetMotionRecord(out.motion);
            out.hasMotion = false;
        }
        else if (human)
            ResetHumanPoses(out, state);
        return;
    }
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        EvaluateChild(*inputs[0].playable, kind, state, context, out);
        return;
    }

    const HumanPoseMask all = FullHumanPoseMask();
    ClearPassMarks(out.pose, slots);
    if (motion)
        ClearMotionRecordForSum(out.motion);
    if (kind == kRootMotionPass)
        out.hasMotion = false;
    if (human)
    {
        out.humanPoseCount = state.singleHumanPose ? 1 : 2;
        for (HumanPose& pose : out.humanPoses)
            HumanPoseClearForSum(pose);
        out.hasHumanPose = false;
    }
    SlotWeights weights;
    float sum = 0;
    for (const Contribution& input : inputs)
    {
        AnimatorPassOutput temp;
        temp.pose = out.pose;
        ClearPassMarks(temp.pose, slots);
        if (human)
            ResetHumanPoses(temp, state);
        EvaluateChild(*input.playable, kind, state, context, temp);
        AddPose(out.pose, weights, temp.pose, slots, input.weight);
        if (motion)
        {
            out.hasMotion = out.hasMotion || temp.hasMotion;
            AddWeightedMotionRecord(out.motion, temp.motion, state.genericRootMotion, state.human, all, input.weight);
        }
        if (human)
        {
            out.hasHumanPose = out.hasHumanPose || temp.hasHumanPose;
            for (int32_t p = 0; p < out.humanPoseCount; ++p)
                HumanPoseWeightedAdd(out.humanPoses[p], temp.humanPoses[p], input.weight);
        }
        sum += input.weight;
    }
    FinishPose(out.pose, weights, slots);
    if (motion)
        NormalizeMotionRecord(out.motion, state.genericRootMotion, state.human, all, sum);
    if (human)
        for (int32_t p = 0; p < out.humanPoseCount; ++p)
            HumanPoseAddIdentityRemainder(out.humanPoses[p], sum);
}

// ---- the pose playable

void AnimationPosePlayable::BindToAnimator(const AnimatorEvaluationBlock& state)
{
    if (m_Stored == nullptr)
    {
        m_Stored = std::make_unique<AnimatorPassOutput>();
        if (state.defaults != nullptr)
            m_Stored->pose = *state.defaults;
        ClearPassMarks(m_Stored->pose, PassSlots(kAnimationPass, state, EvaluationPassContext{}));
        ResetHumanPoses(*m_Stored, state);
    }
    SetAnimationFlag(kBound, true);
}

void AnimationPosePlayable::ReleaseBindings()
{
    m_Stored.reset();
    SetAnimationFlag(kBound, false);
}

namespace
{
// The stored slots the pass asks for into `out`, marks OR-ed in.
template <class T, class Pick>
void CopyKind(std::vector<T>& values, std::vector<uint8_t>& set, const std::vector<T>& from,
              const std::vector<uint8_t>& fromSet, const T& fill, Pick&& pick)
{
    const size_t n = std::min(from.size(), fromSet.size());
    Grow(values, set, n, fill);
    for (size_t i = 0; i < n; ++i)
        if (fromSet[i] && pick(i))
        {
            values[i] = from[i];
            set[i] = 1;
        }
}

void CopyPose(AnimatorPose& out, const AnimatorPose& from, const PassSlots& slots)
{
    CopyKind(out.positions, out.positionSet, from.positions, from.positionSet, Vector3f(0, 0, 0),
             [&](size_t i) { return slots.Position(i); });
    CopyKind(out.rotations, out.rotationSet, from.rotations, from.rotationSet, Quaternionf(0, 0, 0, 1),
             [&](size_t i) { return slots.Rotation(i); });
    CopyKind(out.scales, out.scaleSet, from.scales, from.scaleSet, Vector3f(1, 1, 1),
             [&](size_t i) { return slots.Scale(i); });
    CopyKind(out.floats, out.floatSet, from.floats, from.floatSet, 0.0f, [&](size_t i) { return slots.Float(i); });
}
} // namespace

void AnimationPosePlayable::EvaluateRootMotion(const AnimatorEvaluationBlock& state,
                                               const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    if (m_Stored == nullptr)
        return;
    CopyMotionRecord(out.motion, m_Stored->motion, state.genericRootMotion, state.human, FullHumanPoseMask());
    CopyPose(out.pose, m_Stored->pose, PassSlots(kRootMotionPass, state, context));
    out.hasMotion = state.genericRootMotion;
}

void AnimationPosePlayable::EvaluateAnimation(const AnimatorEvaluationBlock& state,
                                              const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    if (m_Stored == nullptr)
        return;
    CopyPose(out.pose, m_Stored->pose, PassSlots(kAnimationPass, state, context));
    // The root transform's values belong to the root-motion pass.
    if (state.hasRootBindings)
    {
        auto clear = [](std::vector<uint8_t>& set, int32_t i)
        {
            if (i >= 0 && size_t(i) < set.size())
                set[size_t(i)] = 0;
        };
        clear(out.pose.positionSet, state.rootPositionIndex);
        clear(out.pose.rotationSet, state.rootRotationIndex);
        clear(out.pose.scaleSet, state.rootScaleIndex);
    }
    if (state.human)
    {
        out.humanPoseCount = m_Stored->humanPoseCount;
        for (int32_t p = 0; p < 2; ++p)
            HumanPoseCopy(out.humanPoses[p], m_Stored->humanPoses[p], false);
        out.hasHumanPose = true;
    }
}

void AnimationPosePlayable::CapturePoses(const AnimatorEvaluationBlock& state, const AnimatorPassOutput& output)
{
    if (m_CaptureRequested && m_Stored != nullptr)
    {
        m_Stored->pose = output.pose;
        CopyMotionRecord(m_Stored->motion, output.motion, state.genericRootMotion, state.human, FullHumanPoseMask());
        m_Stored->hasMotion = output.hasMotion;
        if (state.human)
        {
            m_Stored->humanPoseCount = output.humanPoseCount;
            for (int32_t p = 0; p < 2; ++p)
                HumanPoseCopy(m_Stored->humanPoses[p], output.humanPoses[p], false);
            m_Stored->hasHumanPose = output.hasHumanPose;
        }
        m_CaptureRequested = false;
    }
    AnimationPlayable::CapturePoses(state, output);
}
