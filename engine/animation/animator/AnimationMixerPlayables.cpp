/*
 * Blends the outputs of several animation inputs into one animator output, as a weighted sum, as
 * stacked layers, or from a stored pose. Evaluation runs as a root-motion pass and an animation
 * pass, which mostly share code and differ by the slots PassSlots admits. A pose holds value
 * arrays with a mark per slot, and a value counts only where its mark is set, so passes clear
 * marks and leave old values in place. The stored pose needs BindToAnimator before it can evaluate
 * or capture. The state machine mixer's rewiring swaps inputs between ports as transitions end or
 * are interrupted, and m_PoseInputIndex tracks where the frozen pose sits.
 */
#include "engine/animation/animator/AnimationMixerPlayables.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/controller/SkeletonMaskRecord.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/MotionRecord.h"

// Finds the animation playable behind an input, looking through playables of other kinds. The same
// port number is followed at each level: for port 2, a non-animation source is asked for its own
// input 2, and the search gives null when that source has too few inputs. A port outside the
// playable's range also gives null.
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
    // The defaults describe the animation pass, so the constructor can return early for it.
    bool all = true;
    bool floats = true;
    // An index of -1 matches no slot, so an animator without root bindings has no transform slot
    // touched in the root-motion pass.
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

// Makes room for n slots without ever shrinking. New slots hold the fill value but are unmarked,
// so they don't count as written; the marks are brought up to the number of values even when the
// values were already long enough.
template <class T> void Grow(std::vector<T>& values, std::vector<uint8_t>& set, size_t n, const T& fill)
{
    if (values.size() < n)
        values.resize(n, fill);
    if (set.size() < values.size())
        set.resize(values.size(), 0);
}

// Only the marks go; the values stay behind, so code that starts a sum in a slot must reset the
// value itself, as AddKind does.
template <class T, class Pick> void ClearMarks(const std::vector<T>& values, std::vector<uint8_t>& set, Pick&& pick)
{
    for (size_t i = 0; i < set.size() && i < std::max(values.size(), set.size()); ++i)
        if (pick(i))
            set[i] = 0;
}

// Marks outside the pass survive, which lets the root-motion pass work on an output without
// dropping the slots it does not evaluate.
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
    // Kept per slot because inputs may write different slots. With inputs weighted 0.6 and 0.4, a
    // slot written only by the first ends at 0.6, and FinishPose takes the other 0.4 from the
    // defaults.
    std::vector<float> positions, rotations, scales, floats;
};

// Adds one kind of value, scaled by w, into the running sum. Slots the input did not mark or the
// pass does not pick are skipped, and their weight does not grow. Two start values are needed:
// fill is the rest value for slots added by growing, while zero is where a sum starts, which for
// rotations is four zeros and not the identity.
template <class T, class Add, class Pick>
void AddKind(std::vector<T>& sum, std::vector<uint8_t>& sumSet, std::vector<float>& weights, const std::vector<T>& from,
             const std::vector<uint8_t>& fromSet, const T& zero, const T& fill, float w, Pick&& pick, Add&& add)
{
    // Slots are read only where both a value and a mark exist.
    const size_t n = std::min(from.size(), fromSet.size());
    Grow(sum, sumSet, n, fill);
    if (weights.size() < sum.size())
        weights.resize(sum.size(), 0);
    for (size_t i = 0; i < n; ++i)
    {
        if (!fromSet[i] || !pick(i))
            continue;
        // The first input to write a slot clears whatever value an earlier evaluation left there;
        // without this the old value would be added into the blend.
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
            // A quaternion and its negative are the same rotation, but adding them cancels. With a
            // sum of (0, 0, 0, 0.5), an input of (0, 0, 0, -1) at weight 0.5 is flipped and gives
            // w = 1 instead of 0. The result is not of unit length until FinishPose normalises it.
            return Quaternionf(s.x + q.x * sign, s.y + q.y * sign, s.z + q.z * sign, s.w + q.w * sign);
        });
    AddKind(
        sum.scales, sum.scaleSet, weights.scales, from.scales, from.scaleSet, Vector3f(0, 0, 0), Vector3f(1, 1, 1), w,
        [&](size_t i) { return slots.Scale(i); }, linear);
    AddKind(
        sum.floats, sum.floatSet, weights.floats, from.floats, from.floatSet, 0.0f, 0.0f, w,
        [&](size_t i) { return slots.Float(i); }, [](float s, float v, float k) { return s + v * k; });
}

// What the summed weights of a slot leave short of 1 comes from the
// defaults (the animator's values, else the values at rest; none for an
// additive tree, whose inputs give differences); a rotation is normalised
// in every case. A slot no input gave stays unwritten for the defaults.
void FinishPose(AnimatorPose& sum, const SlotWeights& weights, const PassSlots& slots, const AnimatorPose* defaults,
                bool withDefaults)
{
    // Example: a position gets 2 at weight 0.5 and 4 at weight 0.25, so the sum is 2 and the
    // weight 0.75. With a default of 8 the remainder adds 8 * 0.25, giving 4. At a weight of 1 or
    // more nothing is added, and an additive tree also adds nothing.
    auto remainder = [&](const std::vector<float>& w, size_t i) { return withDefaults && w[i] < 1 ? 1 - w[i] : 0.0f; };
    for (size_t i = 0; i < sum.positions.size() && i < weights.positions.size(); ++i)
        if (sum.positionSet[i] && slots.Position(i))
        {
            // Without a default for the slot, the value at rest stands in: zero for positions and
            // floats, one for scales, the identity for rotations.
            const Vector3f d =
                defaults != nullptr && i < defaults->positions.size() ? defaults->positions[i] : Vector3f(0, 0, 0);
            sum.positions[i] = sum.positions[i] + d * remainder(weights.positions, i);
        }
    for (size_t i = 0; i < sum.scales.size() && i < weights.scales.size(); ++i)
        if (sum.scaleSet[i] && slots.Scale(i))
        {
            const Vector3f d =
                defaults != nullptr && i < defaults->scales.size() ? defaults->scales[i] : Vector3f(1, 1, 1);
            sum.scales[i] = sum.scales[i] + d * remainder(weights.scales, i);
        }
    for (size_t i = 0; i < sum.floats.size() && i < weights.floats.size(); ++i)
        if (sum.floatSet[i] && slots.Float(i))
        {
            const float d = defaults != nullptr && i < defaults->floats.size() ? defaults->floats[i] : 0.0f;
            sum.floats[i] += d * remainder(weights.floats, i);
        }
    for (size_t i = 0; i < sum.rotations.size() && i < weights.rotations.size(); ++i)
    {
        if (!sum.rotationSet[i] || !slots.Rotation(i))
            continue;
        Quaternionf& q = sum.rotations[i];
        const float k = remainder(weights.rotations, i);
        if (k > 0)
        {
            const Quaternionf d = defaults != nullptr && i < defaults->rotations.size() ? defaults->rotations[i]
                                                                                        : Quaternionf(0, 0, 0, 1);
            // Onto the sum's hemisphere first.
            const float sign = Dot(q, d) < 0 ? -k : k;
            q = Quaternionf(q.x + d.x * sign, q.y + d.y * sign, q.z + d.z * sign, q.w + d.w * sign);
        }
        // A weighted sum of unit quaternions is generally shorter than 1, so it is normalised even
        // when no default was added. A sum that cancelled to zero length has no direction and
        // becomes the identity, which avoids dividing by zero.
        const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = len > 0 ? Quaternionf(q.x / len, q.y / len, q.z / len, q.w / len) : Quaternionf(0, 0, 0, 1);
    }
}

// Runs one input for the given pass. A pending pre-pass must run before the input's root motion is
// evaluated; the animation pass does not check for it.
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

// An input that takes part in the blend, paired with its weight so that the port is not looked up
// again.
struct Contribution
{
    AnimationPlayable* playable;
    float weight;
};
} // namespace

// Blends the inputs in up to three parallel sums: pose slots, motion record and human poses. Each
// input is evaluated into a temporary output and added by weight, and the shortfall is settled at
// the end. No usable input gives a cleared output, and a lone input at full weight skips the
// summing.
void AnimationMixerPlayable::EvaluatePass(EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                                          const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    std::vector<Contribution> inputs;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(i);
        // Written as a negated test so that a weight that is not a number is dropped along with
        // zero and negative ones.
        if (GetInput(i) == nullptr || !(w > 0))
            continue;
        if (AnimationPlayable* input = AnimationInputOf(*this, i))
            inputs.push_back(Contribution{input, w});
    }
    const PassSlots slots(kind, state, context);
    // Motion is summed only in the root-motion pass and human poses only in the animation pass, so
    // at most one of these two flags is set.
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
    // A lone input at exactly 1 writes straight into the caller's output, which saves the
    // temporary copy. At any other weight, say 0.5, it must go through the sum so that the
    // defaults can supply the remaining half.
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
        out.ikOnFeet = false;
    }
    SlotWeights weights;
    float sum = 0;
    for (const Contribution& input : inputs)
    {
        AnimatorPassOutput temp;
        // The copy gives the input arrays already sized like the output. They also carry the
        // partial sum's values, so the pass's marks are cleared next; otherwise slots the input
        // leaves alone would be added as if it had written them.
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
            out.ikOnFeet = out.ikOnFeet || temp.ikOnFeet;
            for (int32_t p = 0; p < out.humanPoseCount; ++p)
                HumanPoseWeightedAdd(out.humanPoses[p], temp.humanPoses[p], input.weight);
        }
        sum += input.weight;
    }
    // This must follow the last input, since only then is each slot's weight complete. An additive
    // tree gets no defaults because its values are differences.
    FinishPose(out.pose, weights, slots, state.defaults, !context.additive);
    if (motion)
        NormalizeMotionRecord(out.motion, state.genericRootMotion, state.human, all, sum);
    // The human poses use the total input weight rather than a weight per slot.
    if (human)
        for (int32_t p = 0; p < out.humanPoseCount; ++p)
            HumanPoseAddIdentityRemainder(out.humanPoses[p], sum);
}

// ---- the pose playable

void AnimationPosePlayable::BindToAnimator(const AnimatorEvaluationBlock& state)
{
    // The store is made once and survives repeated binding, so a captured pose is kept until
    // ReleaseBindings drops it.
    if (m_Stored == nullptr)
    {
        m_Stored = std::make_unique<AnimatorPassOutput>();
        if (state.defaults != nullptr)
            m_Stored->pose = *state.defaults;
        // The defaults supply array sizes and values, but with every mark cleared an evaluation
        // before the first capture writes no slot.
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
    // Takes only slots marked in the source and picked by the pass. Other slots in the output keep
    // both value and mark, so this lays the stored pose over what is there instead of replacing
    // it.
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
    // The whole stored motion is copied under the full mask, while the pose below is limited to
    // the slots of this pass.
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
        // An index of -1 or one past the array is ignored, so an animator that binds only some of
        // position, rotation and scale needs no separate check.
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
        out.ikOnFeet = out.ikOnFeet || m_IKOnFeet;
    }
}

// Stores the animator's output as the pose to hold. A request is served once: the flag falls after
// the copy, so later captures leave the stored pose alone until another request. Before binding
// there is no store, and the request stays pending. The base class's capture runs in either case.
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

// ---- the layer mixer

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    DestroySkeletonMasks();
}

// The pointers are set to null because both Cleanup and the destructor come through here; without
// that a second run would destroy the same masks again.
void AnimationLayerMixerPlayable::DestroySkeletonMasks()
{
    for (Layer& layer : m_Layers)
    {
        DestroySkeletonMask(layer.skeletonMask, m_Allocator);
        layer.skeletonMask = nullptr;
    }
}

// Besides the base class's marking, this makes the next EvaluatePass rebuild the value masks, even
// if BindToAnimator has not run again.
void AnimationLayerMixerPlayable::MarkBindingsDirty()
{
    m_MasksBuilt = false;
    AnimationPlayable::MarkBindingsDirty();
}

// Keeps one layer per input. The entry points that change inputs or layers call it, as does
// EvaluatePass, so layer indices and input ports stay the same numbers. When the count already
// matches it does nothing and the built masks remain valid.
void AnimationLayerMixerPlayable::ResizeLayers()
{
    const size_t n = size_t(std::max(GetInputCount(), 0));
    if (m_Layers.size() == n)
        return;
    // A layer owns its skeleton mask through a raw pointer, so the masks of dropped layers must be
    // destroyed before the resize discards those pointers.
    for (size_t i = n; i < m_Layers.size(); ++i)
        DestroySkeletonMask(m_Layers[i].skeletonMask, m_Allocator);
    m_Layers.resize(n);
    MarkBindingsDirty();
}

void AnimationLayerMixerPlayable::SetInputCount(int count)
{
    AnimationPlayable::SetInputCount(count);
    ResizeLayers();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int port)
{
    const bool made = AnimationPlayable::SetInputConnection(source, port);
    if (made)
        ResizeLayers();
    return made;
}

// Sets both the input weight, which EvaluatePass blends with, and the layer's own weight, which
// CollectClipEvents tests. The second resize covers a layer count changed by the base call.
void AnimationLayerMixerPlayable::SetInputWeight(int port, float weight)
{
    ResizeLayers();
    AnimationPlayable::SetInputWeight(port, weight);
    ResizeLayers();
    if (port >= 0 && size_t(port) < m_Layers.size())
        m_Layers[size_t(port)].weight = weight;
}

void AnimationLayerMixerPlayable::Cleanup()
{
    DestroySkeletonMasks();
    ReleaseBindings();
    AnimationPlayable::Cleanup();
}

void AnimationLayerMixerPlayable::SetLayerWeight(int layer, float weight)
{
    ResizeLayers();
    if (layer >= 0 && size_t(layer) < m_Layers.size())
        m_Layers[size_t(layer)].weight = weight;
}

// A layer out of range reads as weight 0; unlike the setters, this const getter does not resize
// the layers first.
float AnimationLayerMixerPlayable::GetLayerWeight(int layer) const
{
    return layer >= 0 && size_t(layer) < m_Layers.size() ? m_Layers[size_t(layer)].weight : 0.0f;
}

void AnimationLayerMixerPlayable::SetLayerAdditive(int layer, bool additive)
{
    ResizeLayers();
    if (layer >= 0 && size_t(layer) < m_Layers.size())
        m_Layers[size_t(layer)].additive = additive;
}

// Replaces both masks of a layer. The layer builds its own skeleton mask from the given one and
// destroys the one it had; passing null leaves it without one, which lets every transform through.
// Marking the bindings dirty is needed because the value masks are derived from the skeleton mask.
void AnimationLayerMixerPlayable::SetLayerMasks(int layer, const HumanPoseMask& bodyMask,
                                                const SkeletonMask* skeletonMask)
{
    ResizeLayers();
    if (layer < 0 || size_t(layer) >= m_Layers.size())
        return;
    Layer& l = m_Layers[size_t(layer)];
    l.bodyMask = bodyMask;
    DestroySkeletonMask(l.skeletonMask, m_Allocator);
    // An empty mask passes null instead of the address of an element that does not exist.
    l.skeletonMask =
        skeletonMask ? CreateSkeletonMask(skeletonMask->m_Data.count,
                                          skeletonMask->m_Data.count ? &skeletonMask->m_Data[0] : nullptr, m_Allocator)
                     : nullptr;
    MarkBindingsDirty();
}

const AnimationLayerMixerPlayable::Layer* AnimationLayerMixerPlayable::GetLayer(int layer) const
{
    return layer >= 0 && size_t(layer) < m_Layers.size() ? &m_Layers[size_t(layer)] : nullptr;
}

void AnimationLayerMixerPlayable::BindToAnimator(const AnimatorEvaluationBlock& state)
{
    // The layers must match the inputs before the masks are built, because BuildValueMasks sizes
    // its arrays by the number of layers.
    ResizeLayers();
    BuildValueMasks(state);
    SetAnimationFlag(kBound, true);
    SetAnimationFlag(kNeedsRebinding, false);
}

void AnimationLayerMixerPlayable::ReleaseBindings()
{
    m_ValueMasks.clear();
    m_RootFlags.clear();
    m_LayerOutputs.clear();
    m_MasksBuilt = false;
    SetAnimationFlag(kBound, false);
}

// Turns each layer's skeleton mask into per-slot marks and decides whether the layer may move the
// root. Layers without a skeleton mask keep an empty value mask, which AndMask treats as letting
// everything through. The layers' kept poses are also set back to the defaults when there are any.
void AnimationLayerMixerPlayable::BuildValueMasks(const AnimatorEvaluationBlock& state)
{
    const size_t n = m_Layers.size();
    if (m_LayerOutputs.size() != n)
        m_LayerOutputs.assign(n, AnimatorPassOutput());
    m_ValueMasks.assign(n, AnimatorValueMask());
    // Every layer starts out allowed to move the root; only a layer above the first with a
    // non-empty skeleton mask can lose this.
    m_RootFlags.assign(n, 1);
    for (size_t l = 0; l < n; ++l)
    {
        if (state.defaults != nullptr)
            m_LayerOutputs[l].pose = *state.defaults;
        const SkeletonMask* mask = m_Layers[l].skeletonMask;
        if (mask == nullptr || mask->m_Data.count == 0)
            continue;
        if (l > 0)
        {
            bool found = false;
            // The root flag needs a root motion node whose path is found in the mask with a weight
            // above 0. A path missing from the mask counts as masked out.
            m_RootFlags[l] =
                state.hasRootMotionNode && SkeletonMaskPathWeight(*mask, state.rootMotionPathHash, found) > 0 && found
                    ? 1
                    : 0;
        }
        const ClipBindingSet* set = state.bindingSet;
        if (set == nullptr)
            continue;
        // A transform's values pass when it is the animator's own (path 0)
        // or weighs above 0 in the mask; floats always pass.
        BuildTransformValueMask(*set, *mask, 1, m_ValueMasks[l]);
    }
    m_MasksBuilt = true;
}

namespace
{
// Clears the marks of `pose` that `mask` does not let through (empty kinds
// let everything through).
void AndMask(AnimatorPose& pose, const AnimatorValueMask& mask)
{
    auto apply = [](std::vector<uint8_t>& set, const std::vector<uint8_t>& m)
    {
        if (m.empty())
            return;
        // Slots past the end of a non-empty mask are cleared too: a mask of {1, 0} over three
        // marked slots leaves only the first.
        for (size_t i = 0; i < set.size(); ++i)
            if (i >= m.size() || !m[i])
                set[i] = 0;
    };
    apply(pose.positionSet, mask.positions);
    apply(pose.rotationSet, mask.rotations);
    apply(pose.scaleSet, mask.scales);
    apply(pose.floatSet, mask.floats);
}
} // namespace

void AnimationLayerMixerPlayable::CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        // Layers whose own weight is not above 0 raise no events. For the others the weights
        // multiply down the tree: 0.5 from above and an input weight of 0.4 reach the input as
        // 0.2.
        if (GetInput(i) == nullptr || size_t(i) >= m_Layers.size() || !(m_Layers[size_t(i)].weight > 0))
            continue;
        if (AnimationPlayable* input = AnimationInputOf(*this, i))
            input->CollectClipEvents(windows, weight * GetInputWeight(i));
    }
}

// Lays the layers in index order, each over the result of those below, so the order decides what
// wins. Every layer is evaluated into its own kept output, cut down by its masks, and then blended
// or added at its input weight. A single override layer takes a shorter path that does not read
// its weight.
void AnimationLayerMixerPlayable::EvaluatePass(EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                                               const EvaluationPassContext& context, AnimatorPassOutput& out)
{
    ResizeLayers();
    // Masks are rebuilt here when a mask or the layer count changed after binding, since
    // ResizeLayers and SetLayerMasks mark them as not built.
    if (!m_MasksBuilt || m_LayerOutputs.size() != m_Layers.size())
        BuildValueMasks(state);
    const PassSlots slots(kind, state, context);
    const bool human = kind == kAnimationPass && state.human;
    const bool motion = kind == kRootMotionPass && (state.genericRootMotion || state.human);
    // A root-motion pass with neither root bindings nor value evaluation has no slot to write, so
    // the pose work is skipped.
    const bool values = kind == kAnimationPass || state.hasRootBindings || context.values;

    // One override layer: straight into the caller's output, then what the
    // layer's mask keeps out is unmarked and the result kept as the layer's.
    if (m_Layers.size() == 1 && !m_Layers[0].additive)
    {
        AnimationPlayable* child = AnimationInputOf(*this, 0);
        if (child == nullptr)
            return;
        // The layer's last output is what it holds so far.
        EvaluationPassContext layerContext = context;
        layerContext.valuesSoFar = &m_LayerOutputs[0].pose;
        EvaluateChild(*child, kind, state, layerContext, out);
        if (values)
            AndMask(out.pose, m_ValueMasks[0]);
        if (human && out.hasHumanPose)
            for (int32_t p = 0; p < out.humanPoseCount; ++p)
                HumanPoseResetUnmasked(out.humanPoses[p], m_Layers[0].bodyMask);
        // The copy is what the next evaluation passes on as valuesSoFar.
        m_LayerOutputs[0] = out;
        return;
    }

    ClearPassMarks(out.pose, slots);
    if (kind == kRootMotionPass)
    {
        ResetMotionRecord(out.motion);
        out.hasMotion = false;
    }
    else if (human)
        ResetHumanPoses(out, state);
    if (m_Layers.empty())
        return;
    for (size_t l = 0; l < m_Layers.size(); ++l)
    {
        const float w = GetInputWeight(int(l));
        if (!(w > 0))
            continue;
        AnimationPlayable* child = AnimationInputOf(*this, int(l));
        if (child == nullptr)
            continue;
        const Layer& layer = m_Layers[l];
        AnimatorPassOutput& lo = m_LayerOutputs[l];
        // The layer's output is kept between passes, so all its marks are cleared here, not just
        // those of the current pass. Marks from an earlier evaluation would otherwise be laid
        // again as if the input had just written them.
        ClearPassMarks(lo.pose, PassSlots(kAnimationPass, state, context));
        if (human)
            ResetHumanPoses(lo, state);
        if (kind == kRootMotionPass)
        {
            ResetMotionRecord(lo.motion);
            lo.hasMotion = false;
        }
        EvaluationPassContext layerContext = context;
        // Additive spreads downwards: everything under an additive layer or within an additive
        // tree is evaluated as a difference.
        layerContext.additive = context.additive || layer.additive;
        // The layers below have laid their values into the output.
        layerContext.valuesSoFar = &out.pose;
        EvaluateChild(*child, kind, state, layerContext, lo);
        if (values)
        {
            AndMask(lo.pose, m_ValueMasks[l]);
            // The root-motion pass lays only the slots it evaluates.
            AnimatorValueMask pass;
            const AnimatorValueMask* select = nullptr;
            if (kind == kRootMotionPass)
            {
                pass.positions.assign(lo.pose.positions.size(), 0);
                pass.rotations.assign(lo.pose.rotations.size(), 0);
                pass.scales.assign(lo.pose.scales.size(), 0);
                // Floats take part in the root-motion pass only when it evaluates every value.
                pass.floats.assign(lo.pose.floats.size(), context.values ? 1 : 0);
                for (size_t i = 0; i < pass.positions.size(); ++i)
                    pass.positions[i] = slots.Position(i);
                for (size_t i = 0; i < pass.rotations.size(); ++i)
                    pass.rotations[i] = slots.Rotation(i);
                for (size_t i = 0; i < pass.scales.size(); ++i)
                    pass.scales[i] = slots.Scale(i);
                select = &pass;
            }
            // The output grows to the layer's slots before the layer is laid.
            Grow(out.pose.positions, out.pose.positionSet, lo.pose.positions.size(), Vector3f(0, 0, 0));
            Grow(out.pose.rotations, out.pose.rotationSet, lo.pose.rotations.size(), Quaternionf(0, 0, 0, 1));
            Grow(out.pose.scales, out.pose.scaleSet, lo.pose.scales.size(), Vector3f(1, 1, 1));
            Grow(out.pose.floats, out.pose.floatSet, lo.pose.floats.size(), 0.0f);
            BlendLayerPose(out.pose, lo.pose, state.defaults, select, layer.additive, w);
        }
        if (motion)
        {
            // An additive layer's motion is not blended in. For a generic animator the layer's
            // root flag decides whether its root motion counts, while human motion is limited by
            // the body mask.
            if (lo.hasMotion && !layer.additive)
                BlendMotionRecord(out.motion, lo.motion, state.genericRootMotion && m_RootFlags[l] != 0, state.human,
                                  layer.bodyMask, w);
            out.hasMotion = out.hasMotion || lo.hasMotion;
        }
        if (human)
            out.ikOnFeet = out.ikOnFeet || lo.ikOnFeet;
        if (human && lo.hasHumanPose)
        {
            // A hand the avatar's human lacks keeps its values.
            HumanPoseMask mask = layer.bodyMask;
            const Human* body = state.avatar != nullptr ? state.avatar->m_AvatarHuman.Get() : nullptr;
            if (body == nullptr || !body->hasLeftHand)
                SetHumanPoseMaskBit(mask, kMaskLeftHandBit, false);
            if (body == nullptr || !body->hasRightHand)
                SetHumanPoseMaskBit(mask, kMaskRightHandBit, false);
            for (int32_t p = 0; p < out.humanPoseCount; ++p)
            {
                // The second pose follows only a layer that moves the root.
                if (p == 1 && !HumanPoseMaskBit(mask, kMaskRootBit))
                    continue;
                if (layer.additive)
                    HumanPoseAdditiveMasked(out.humanPoses[p], lo.humanPoses[p], mask, w);
                else
                    HumanPoseBlendMasked(out.humanPoses[p], lo.humanPoses[p], mask, w);
            }
            out.hasHumanPose = true;
        }
    }
}

// ---- the state machine mixer

void ConnectInternally(Playable* source, Playable* destination, int sourcePort, int destinationPort)
{
    // Connect takes its ports in another order than this function does. Clearing the flag on both
    // ends afterwards keeps the mixer's own rewiring from showing as a connection change.
    Connect(source, sourcePort, destination, destinationPort);
    if (source != nullptr)
        source->SetFlag(Playable::kConnectionsChanged, false);
    if (destination != nullptr)
        destination->SetFlag(Playable::kConnectionsChanged, false);
}

void DisconnectInternally(Playable* playable, int inputPort)
{
    if (playable == nullptr || inputPort < 0 || inputPort >= playable->GetInputCount())
        return;
    // Fetched before disconnecting, since afterwards the port no longer leads to the source whose
    // flag must be cleared as well.
    Playable* former = playable->GetInput(inputPort);
    Disconnect(playable, inputPort);
    playable->SetFlag(Playable::kConnectionsChanged, false);
    if (former != nullptr)
        former->SetFlag(Playable::kConnectionsChanged, false);
}

// Makes the next state, at input 1, the current one at input 0 when a transition ends. With the
// frozen pose at input 2, [A, B, P] becomes [B, A, P]. With it at input 0 after an interruption,
// [P, B, A] becomes [B, A, P] and the pose index returns to 2. Fewer than three inputs leave
// everything as it is.
void AnimationStateMachineMixerPlayable::EndTransitionRewiring()
{
    if (GetInputCount() < 3)
        return;
    // The sources are read before any port is disconnected, because the ports are about to be
    // emptied and reused.
    Playable* old0 = GetInput(0);
    Playable* old1 = GetInput(1);
    if (m_PoseInputIndex != 0)
    {
        DisconnectInternally(this, 0);
        DisconnectInternally(this, 1);
        ConnectInternally(old1, this, -1, 0);
        ConnectInternally(old0, this, -1, 1);
        // The old current state keeps only its hold pose, its last input,
        // and its clip playables play no clip.
        if (old0 != nullptr)
            for (int i = 0; i + 1 < old0->GetInputCount(); ++i)
                old0->SetInputWeight(i, 0.0f);
        // Only clip playables lose their clip; anything else the state's tree collects is left
        // alone by the cast.
        if (AnimationPlayable* left = old0 ? old0->AsAnimationPlayable() : nullptr)
        {
            std::vector<AnimationPlayable*> clips;
            left->CollectClipPlayables(clips);
            for (AnimationPlayable* clip : clips)
                if (AnimationClipPlayable* playing = dynamic_cast<AnimationClipPlayable*>(clip))
                    playing->SetClip(nullptr);
        }
    }
    else
    {
        Playable* old2 = GetInput(2);
        DisconnectInternally(this, 0);
        DisconnectInternally(this, 1);
        DisconnectInternally(this, 2);
        ConnectInternally(old1, this, -1, 0);
        ConnectInternally(old2, this, -1, 1);
        ConnectInternally(old0, this, -1, 2);
        m_PoseInputIndex = 2;
        if (AnimationPlayable* frozen = old0 ? old0->AsAnimationPlayable() : nullptr)
            if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(frozen))
                pose->SetIKOnFeet(false);
    }
    // Both the former state and the frozen pose stop contributing, which leaves the new current
    // state at input 0 as the only one of the three that can.
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
}

// Puts the frozen pose in the place of the current state so that an interrupting transition blends
// from it. With the pose at input 2, [A, B, P] becomes [P, B, A] and the pose index becomes 0,
// which EndTransitionRewiring later uses to choose how to swap back.
void AnimationStateMachineMixerPlayable::BeginInterruptionRewiring(bool ikOnFeet)
{
    if (GetInputCount() < 3)
        return;
    Playable* frozen = GetInput(m_PoseInputIndex);
    if (AnimationPlayable* animation = frozen ? frozen->AsAnimationPlayable() : nullptr)
        if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(animation))
            pose->SetIKOnFeet(ikOnFeet);
    Playable* old0 = GetInput(0);
    DisconnectInternally(this, 0);
    DisconnectInternally(this, m_PoseInputIndex);
    ConnectInternally(frozen, this, -1, 0);
    ConnectInternally(old0, this, -1, 2);
    // The state moved to input 2 is only parked there, so it must not add to the blend of inputs 0
    // and 1.
    SetInputWeight(2, 0.0f);
    m_PoseInputIndex = 0;
}
