/*
 * Rebuilds a whole human pose from flat curve values, finding the place of every pose field
 * through the clip's slot table. One shared reader walks the slots, and its callers differ just in
 * where a curve's number comes from. The evaluation corrects the loop, then mirrors, then takes
 * root and goal placement from a motion record, which EvaluateClipRootMotion must have filled for
 * the same times. The target query runs both evaluations itself at another time; the output step
 * relies on the caller's motion and can subtract a reference pose.
 */
#include "engine/animation/avatar/ClipHumanPose.h"

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
// A transform takes seven slots: translation x, y, z, then rotation x, y, z, w. Goal 3 therefore
// covers slots 35 to 41, and the muscles follow at 42. The starts leave room for 55 muscles and 20
// values per hand, so the pose's array counts must not outgrow those gaps.
constexpr int32_t kRootSlot = 7;
constexpr int32_t kFirstGoalSlot = 14;
constexpr int32_t kFirstMuscleSlot = 42;
constexpr int32_t kFirstLeftHandSlot = 97;
constexpr int32_t kFirstRightHandSlot = 117;
constexpr int32_t kFirstTranslationSlot = 137;

// The value of a slot's curve through `value`, or `missing` without one.
template <class Value> float At(const ClipMuscleConstant& c, int32_t slot, float missing, Value& value)
{
    // A negative entry means no curve. An entry that is too large is left to `value`, which is why
    // it receives `missing` as well.
    const int32_t curve = c.m_IndexArray[slot];
    return curve < 0 ? missing : value(curve, missing);
}

// The translation and normalised rotation of the seven slots from `first`.
template <class Value> void ReadX(const ClipMuscleConstant& c, int32_t first, Value& value, xform& x)
{
    x.t = float3{At(c, first, 0, value), At(c, first + 1, 0, value), At(c, first + 2, 0, value), 0};
    const V4 q{At(c, first + 3, 0, value), At(c, first + 4, 0, value), At(c, first + 5, 0, value),
               At(c, first + 6, 1, value)};
    x.q = Dot(q, q) > 0 ? To4(Normalize(q)) : float4{0, 0, 0, 1};
}

template <class Value> void ReadPose(const ClipMuscleConstant& c, Value&& value, HumanPose& pose)
{
    ReadX(c, kRootSlot, value, pose.m_RootX);
    pose.m_RootX.s = float3{1, 1, 1, 1};
    for (int g = 0; g < kHumanGoalCount; ++g)
        ReadX(c, kFirstGoalSlot + 7 * g, value, pose.m_GoalArray[g].m_X);
    for (int i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = At(c, kFirstMuscleSlot + i, 0, value);
    for (int i = 0; i < kHandValueCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = At(c, kFirstLeftHandSlot + i, 0, value);
        pose.m_RightHandPose.m_DoFArray[i] = At(c, kFirstRightHandSlot + i, 0, value);
    }
    for (int k = 0; k < kHumanTranslationCount; ++k)
    {
        const int32_t s = kFirstTranslationSlot + 3 * k;
        pose.m_TDoFArray[k] = float3{At(c, s, 0, value), At(c, s + 1, 0, value), At(c, s + 2, 0, value), 0};
    }
}
} // namespace

void ReadHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, int32_t count, HumanPose& pose)
{
    // Stored slots are not trusted: one past the sampled values has no curve.
    ReadPose(
        constant, [&](int32_t curve, float missing) { return curve < count ? values[curve] : missing; }, pose);
}

void ReadHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, HumanPose& pose)
{
    const ValueDelta* d = constant.m_ValueArrayDelta.begin();
    const uint32_t n = constant.m_ValueArrayDelta.count;
    ReadPose(
        constant, [&](int32_t curve, float missing) { return uint32_t(curve) < n ? d[curve].m_Start : missing; }, pose);
}

void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipSampleTimes& times, const float* values,
                           int32_t count, const MotionRecord& motion, HumanPose& pose)
{
    float whole;
    const float f = ClipCyclePosition(constant, times, times.normalizedTime, whole);
    const bool mirrored = constant.m_Mirror != (times.mirror != 0);
    ReadHumanPoseFromValues(constant, values, count, pose);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        HumanPose part;
        HumanPoseInit(part);
        // The weight follows the cycle: none of the difference at f = 0, a quarter of it at f =
        // 0.25.
        HumanPoseWeight(part, constant.m_DeltaPose, f);
        HumanPoseAdd(pose, pose, part);
    }
    // Mirroring follows the loop part, because that is added to values still on the clip's own
    // sides. It precedes the root, because motion.rootX was already mirrored by
    // EvaluateClipRootMotion and would otherwise be flipped twice.
    if (mirrored)
        HumanPoseMirror(pose);
    pose.m_RootX = motion.rootX;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformMul(motion.rootX, goal.m_X);
}

xform EvaluateClipTargetX(const ClipMuscleConstant& constant, const ClipSampleTimes& times, float targetTime,
                          const float* values, int32_t count, int32_t kind, bool humanoid, const xform& motionX)
{
    // The root motion reads its motion, root and (human) foot slots
    // unchecked: a stored clip whose slots point past its values has no
    // target.
    for (int32_t slot = 0; slot < (humanoid ? 28 : 14); ++slot)
        if (constant.m_IndexArray[slot] >= count)
            return XformIdentity();
    // The copy keeps the mirror and relative-motion settings, so the target lands in the same
    // frame as motionX. Equal previous and current times make the time span 0, which leaves out
    // the foot speeds.
    ClipSampleTimes at = times;
    at.normalizedTime = at.previousNormalizedTime = targetTime;
    at.loopCount = true;
    MotionRecord motion;
    EvaluateClipRootMotion(constant, at, values, values, motion, humanoid);
    xform target = motion.motionX;
    if (humanoid && kind >= 1 && kind <= 5)
    {
        HumanPose pose;
        HumanPoseInit(pose);
        EvaluateClipHumanPose(constant, at, values, count, motion, pose);
        // The body and goals stand in the motion's frame, so the motion transform goes on the
        // left. Kind 2 reads goal 0, kind 5 goal 3.
        target = XformMul(target, kind == 1 ? pose.m_RootX : pose.m_GoalArray[kind - 2].m_X);
    }
    return XformInverseMul(motionX, target);
}

void EvaluateClipPoseForOutput(const ClipMuscleConstant& constant, const ClipSampleTimes& times, const float* values,
                               int32_t count, AnimationEvaluationOutput& output, bool additive)
{
    if (output.motion == nullptr || output.humanPose == nullptr)
        return;
    HumanPose& pose = *output.humanPose;
    EvaluateClipHumanPose(constant, times, values, count, *output.motion, pose);
    if (additive)
    {
        HumanPose reference;
        HumanPoseInit(reference);
        if (constant.m_ValueArrayReferencePose.count != 0)
            ReadHumanPoseFromValues(constant, constant.m_ValueArrayReferencePose.begin(),
                                    int32_t(constant.m_ValueArrayReferencePose.count), reference);
        else
            ReadHumanPoseFromDeltaStart(constant, reference);
        if (constant.m_Mirror)
            HumanPoseMirror(reference);
        // The reference's root comes straight from its slots with no motion taken out, while the
        // pose's root is relative to the motion. This product brings both into one frame before
        // the subtraction.
        pose.m_RootX = XformMul(output.motion->motionX, pose.m_RootX);
        HumanPoseSub(pose, pose, reference);
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = XformIdentity();
    }
    // Copied last, so that the second pose also holds the additive result.
    if (output.secondHumanPose != nullptr)
        HumanPoseCopy(*output.secondHumanPose, pose, false);
}
