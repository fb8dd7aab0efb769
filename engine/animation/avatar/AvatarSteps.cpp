/*
 * Turns one evaluated frame into an avatar's new place and skeleton pose. RunAvatarSteps fixes the
 * order: the pivot step corrects the motion record's velocity, integration moves memory's
 * m_AvatarX by it, retargeting builds the human pose around that place, and the IK and skeleton
 * steps, when asked for, finish the pose and write it to the avatar's nodes. Memory carries the
 * avatar, the feet and the pivot from frame to frame, while scratch hands poses between steps. The
 * functions ahead of the steps convert between velocities and deltas and handle looping clips.
 */
#include "engine/animation/avatar/AvatarSteps.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/skeleton/HumanIK.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/HumanRetarget.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
constexpr float kPi = 3.14159265f;

V4 V3(const float3& v)
{
    return {v.x, v.y, v.z, 0};
}
V4 V3(const float4& v)
{
    return {v.x, v.y, v.z, 0};
}
float Length3(const V4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
V4 Lerp(const V4& a, const V4& b, float w)
{
    return a + (b - a) * w;
}
xform Inverse(const xform& x)
{
    return XformInverseMul(x, XformIdentity());
}

// 2 atan(v / w) per axis of a turn: its angles about x, y and z.
V4 TurnAngles(V4 q)
{
    // A half turn has w of 0, and a zero component divided by it would be NaN.
    if (std::fabs(q.w) < 1e-6f)
        q.w = std::copysign(1e-6f, q.w);
    return {2 * std::atan(q.x / q.w), 2 * std::atan(q.y / q.w), 2 * std::atan(q.z / q.w), 0};
}

// Into [-pi, pi), the sign kept for a whole turn.
float WrapAngle(float a)
{
    if (a >= -kPi && a < kPi)
        return a;
    // fmod keeps the sign of its input, hence the extra turn for negative results: 4 becomes about
    // -2.283 and -4 about 2.283.
    const float r = std::fmod(a + kPi, 2 * kPi);
    return (r < 0 ? r + 2 * kPi : r) - kPi;
}

const Human& HumanOf(const AvatarConstant& constant)
{
    return *constant.m_AvatarHuman.Get();
}

// The steps marked human run only for a human avatar with a pose to work on.
bool HumanStepRuns(const AvatarConstant& constant, const AvatarFrameOutput& output)
{
    return IsHumanAvatar(constant) && output.humanPose != nullptr && output.secondHumanPose != nullptr;
}

// Weights last for one use: retargeting clears them before the feet set theirs, and the IK step
// clears them when it is done.
void ClearIKWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0;
    pose.m_LookAtWeight = float4{0, 0, 0, 0};
}
} // namespace

float4 MotionTranslationFromVelocity(const MotionRecord& record)
{
    return To4(V3(record.velocity) * record.deltaTime);
}

// Treats the vector as an axis times a speed in radians. A speed of pi about y for 0.5 s gives an
// angle of 1.571 and the rotation (0, 0.707, 0, 0.707).
float4 RotationFromAngularVelocity(const MotionRecord& record)
{
    const V4 v = V3(record.angularVelocity) * record.deltaTime;
    const float a = Length3(v);
    if (!(a > 0))
        return float4{0, 0, 0, 1};
    const V4 axis = v * (std::sin(a / 2) / a);
    return float4{axis.x, axis.y, axis.z, std::cos(a / 2)};
}

xform MotionDeltaFromVelocity(const MotionRecord& record)
{
    xform x = XformIdentity();
    x.t = To3(Of(MotionTranslationFromVelocity(record)));
    x.q = RotationFromAngularVelocity(record);
    return x;
}

// Undoes MotionDeltaFromVelocity for the record's own deltaTime, which must be set beforehand. A
// frame without time gets zero velocities instead of a division by zero.
void SetVelocitiesFromDelta(MotionRecord& record, const xform& delta)
{
    record.velocity = record.deltaTime != 0 ? To4(V3(delta.t) * (1 / record.deltaTime)) : float4{0, 0, 0, 0};
    SetAngularVelocityFromRotation(record, delta.q);
}

void SetAngularVelocityFromRotation(MotionRecord& record, const float4& rotation)
{
    const V4 n = Normalize(Of(rotation));
    const float s = Length3(n);
    if (record.deltaTime == 0 || !(s > 0))
    {
        record.angularVelocity = float4{0, 0, 0, 0};
        return;
    }
    // This is asin(s), half the angle; max keeps an s rounded above 1 from giving a negative root.
    // For (0, 0.707, 0, 0.707) over 0.5 s, h is 0.785 and the result is pi about y.
    const float h = std::atan(s / std::sqrt(std::max(0.0f, 1 - s * s)));
    record.angularVelocity = To4(V4{n.x, n.y, n.z, 0} * (2 * h / s / record.deltaTime));
}

// Time 2.3 with offset 0.5 in a looping clip from 1 to 3 gives position 0.8, 2 cycles and clip
// time 2.6; played backwards, position 0.2 and clip time 1.4. Without looping, time is clamped and
// cycleOffset has no effect.
float ComputeClipCycleTime(bool loop, bool atEnd, float time, float start, float stop, float cycleOffset, float speed,
                           float& position, int32_t& cycles)
{
    const bool backwards = std::signbit(speed);
    const float t = time + cycleOffset;
    const float whole = std::floor(t);
    float p = loop ? t - whole : std::clamp(time, 0.0f, 1.0f);
    cycles = loop ? int32_t(whole) : 0;
    // On a whole cycle played forwards this reads the clip at stop instead of start. The cycle
    // count is not changed.
    if (loop && atEnd)
        p += 1;
    if (backwards)
        p = 1 - p;
    position = p;
    return start + (stop - start) * p;
}

xform RepeatDeltaX(const xform& delta, int32_t count)
{
    // The powers of one delta commute, so it is composed by squaring: a time
    // set far ahead costs a few dozen steps, not one per cycle.
    auto then = [](const xform& a, const xform& b)
    {
        xform r = XformIdentity();
        r.t = To3(V3(a.t) + Rotate(Of(a.q), V3(b.t)));
        r.q = To4(QuatMul(Of(a.q), Of(b.q)));
        return r;
    };
    xform x = XformIdentity(), power = XformIdentity();
    power.t = delta.t;
    power.q = delta.q;
    // For a count of 5, x takes one delta, power is squared twice to four deltas, and x takes
    // those to make five. Counts of zero or less give identity.
    for (uint32_t n = count > 0 ? uint32_t(count) : 0u; n != 0; n >>= 1)
    {
        if (n & 1u)
            x = then(x, power);
        if (n > 1)
            power = then(power, power);
    }
    return x;
}

xform LoopedDeltaX(const xform& x, const xform& start, const xform& stop, int32_t cycles, float speed)
{
    if (cycles == 0)
        return x;
    // Cycles and speed of opposite signs go from stop to start. When both are negative the delta
    // runs forward, so only the size of cycles is used below.
    const bool opposite = (cycles < 0) != std::signbit(speed);
    const xform d = opposite ? XformInverseMul(stop, start) : XformInverseMul(start, stop);
    const xform repeated = RepeatDeltaX(d, cycles < 0 ? -cycles : cycles);
    return XformMul(repeated, x);
}

void ApplyRootMotionFlags(xform& x, const float4& deltaTranslation, const float4& deltaRotation, const xform& reference,
                          bool keepOrientation, bool keepY, bool keepXZ)
{
    // Offsets come first so that the kept parts overwrite them: height 2 with offset 0.5, keepY
    // and a reference of 0 ends at 0.
    x.t = To3(V3(x.t) + V3(deltaTranslation));
    x.q = keepOrientation ? reference.q : To4(Normalize(QuatMul(Of(deltaRotation), Of(x.q))));
    if (keepY)
        x.t.y = reference.t.y;
    if (keepXZ)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

void UpdateFeetPivot(const AvatarConstant& constant, const AvatarFrameInput& input, AvatarMemory& memory,
                     AvatarScratch& scratch, AvatarFrameOutput& output)
{
    if (!HumanStepRuns(constant, output) || output.motion == nullptr)
        return;
    MotionRecord& r = *output.motion;
    const float dt = r.deltaTime;
    V4 t = V3(r.velocity) * dt;
    const V4 q = Of(RotationFromAngularVelocity(r));
    const float left = dt != 0 ? Length3(V3(r.leftFootDeltaX.t)) / dt : 0;
    const float right = dt != 0 ? Length3(V3(r.rightFootDeltaX.t)) / dt : 0;
    if (!memory.m_FirstEval)
    {
        xform step = XformIdentity();
        step.t = To3(t);
        step.q = To4(q);
        // Each foot is placed in the previous root's space and its own movement undone, which
        // estimates where it stood last frame if the root moved by the plain step.
        const V4 previousLeft = V3(XformMul(XformMul(step, r.leftFootX), Inverse(r.leftFootDeltaX)).t);
        const V4 previousRight = V3(XformMul(XformMul(step, r.rightFootX), Inverse(r.rightFootDeltaX)).t);
        const V4 predicted = Lerp(previousLeft, previousRight, memory.m_PivotWeight);
        // How far the stored pivot lies from that estimate. Only x and z are corrected: a drift of
        // 0.02 in x at full weights adds 0.02, turned by q, and a drift in height is ignored.
        const V4 drift = V3(memory.m_Pivot) - predicted;
        const float k = input.feetPivotWeight * r.rootXZWeight;
        t = t + Rotate(q, V4{k * drift.x, 0, k * drift.z, 0});
        // Written back because IntegrateRootMotion moves the avatar by this velocity.
        r.velocity = dt != 0 ? To4(t * (1 / dt)) : float4{0, 0, 0, 0};
    }
    // Leans towards the slower foot: speeds of 3 left and 1 right at rootXZWeight 1 give 0.75,
    // three quarters of the way to the right foot. Two still feet give the middle.
    const float w =
        left + right <= 0 ? 0.5f : 0.5f + (std::clamp(left / (left + right), 0.0f, 1.0f) - 0.5f) * r.rootXZWeight;
    // Replaced only now, as the correction above needs last frame's weight and pivot.
    memory.m_PivotWeight = w;
    memory.m_Pivot = To4(Lerp(V3(r.leftFootX.t), V3(r.rightFootX.t), w));
    const xform& avatar = memory.m_AvatarX;
    scratch.predictedAvatarX.t = To3(V3(avatar.t) + Rotate(Of(avatar.q), t * HumanOf(constant).scale * V3(avatar.s)));
    scratch.predictedAvatarX.q = To4(QuatMul(Of(avatar.q), q));
    scratch.predictedAvatarX.s = avatar.s;
}

void IntegrateRootMotion(const AvatarConstant& constant, const AvatarFrameInput&, AvatarFrameOutput& output,
                         AvatarMemory& memory, AvatarScratch&)
{
    if (output.motion == nullptr)
        return;
    const MotionRecord& r = *output.motion;
    const float scale = IsHumanAvatar(constant) ? HumanOf(constant).scale : 1.0f;
    const V4 t = Of(MotionTranslationFromVelocity(r)) * scale;
    xform& avatar = memory.m_AvatarX;
    // The step is turned by the rotation from before this frame, so the position has to be updated
    // ahead of avatar.q.
    avatar.t = To3(V3(avatar.t) + Rotate(Of(avatar.q), t * V3(avatar.s)));
    avatar.q = To4(QuatMul(Of(avatar.q), Of(RotationFromAngularVelocity(r))));
}

void RetargetHumanPose(const AvatarConstant& constant, const AvatarFrameInput& input, AvatarFrameOutput& output,
                       AvatarMemory& memory, AvatarScratch& scratch, bool copy)
{
    if (!HumanStepRuns(constant, output) || scratch.poses[0] == nullptr)
        return;
    const xform x = memory.m_AvatarX;
    HumanPose& first = *output.humanPose;
    HumanPose& second = *output.secondHumanPose;
    HumanPose extra;
    const HumanPose* b = nullptr;
    if (copy)
        HumanPoseCopy(first, second, false);
    else
    {
        // The second pose is an input here and also receives the result, so the input is copied
        // out first.
        extra = second;
        b = &extra;
    }
    HumanPoseToSkeleton(HumanOf(constant), first, b, x, second, scratch.poses[0], scratch.poses[1]);
    ClearIKWeights(second);
    if (input.ikOnFeet)
    {
        StabilizeFoot(1, constant, input, memory, scratch, output);
        StabilizeFoot(0, constant, input, memory, scratch, output);
    }
}

void StabilizeFoot(int32_t foot, const AvatarConstant& constant, const AvatarFrameInput& input, AvatarMemory& memory,
                   AvatarScratch& scratch, AvatarFrameOutput& output)
{
    if (!HumanStepRuns(constant, output))
        return;
    const bool left = foot == 1;
    HumanGoal& goal = output.secondHumanPose->m_GoalArray[left ? 0 : 1];
    xform& stored = left ? memory.m_LeftFootX : memory.m_RightFootX;
    goal.m_WeightT = goal.m_WeightR = 1;
    const float dt = input.deltaTime;
    if (input.stabilizeFeet && !memory.m_FirstEval)
    {
        const MotionRecord* r = output.motion;
        const float footSpeed = r ? (left ? r->leftFootSpeed : r->rightFootSpeed) : 0;
        const float footTurn = r ? (left ? r->leftFootAngularSpeed : r->rightFootAngularSpeed) : 0;
        // A frame that takes no time keeps the foot where it was.
        V4 t = V3(stored.t);
        V4 q = Of(stored.q);
        if (dt > 0)
        {
            V4 drift = V3(goal.m_X.t) - V3(stored.t);
            const float v = Length3(drift) / dt;
            // Caps how fast the foot may follow its goal. A limit up to 0.1 pins it and one above
            // 1 is doubled; a drift of 0.06 in 0.02 s is speed 3, and a limit of 0.5 cuts that
            // drift to 0.01.
            float limit = Length3(V3(scratch.predictedAvatarX.t) - V3(memory.m_AvatarX.t)) / dt + footSpeed;
            if (limit <= 0.1f)
                limit = 0;
            else if (limit > 1)
                limit *= 2;
            if (v > 0)
                drift = drift * (std::min(v, limit) / v);
            t = V3(stored.t) + drift;

            V4 a = TurnAngles(QuatMul(Conjugate(Of(stored.q)), Of(goal.m_X.q)));
            const float turn = Length3(a) / dt;
            float turnLimit =
                Length3(TurnAngles(QuatMul(Conjugate(Of(memory.m_AvatarX.q)), Of(scratch.predictedAvatarX.q)))) / dt +
                footTurn;
            // The same for turning, in radians: up to 10 degrees a second pins the foot's
            // rotation, above 100 the limit doubles.
            if (turnLimit <= 0.17453292f)
                turnLimit = 0;
            else if (turnLimit > 1.7453293f)
                turnLimit *= 2;
            if (turn > 0)
            {
                const float f = std::min(turn, turnLimit) / turn;
                a = V4{WrapAngle(a.x * f), WrapAngle(a.y * f), WrapAngle(a.z * f), 0};
            }
            // Reverses TurnAngles: the tangents are x / w, y / w and z / w, and normalising makes
            // them a rotation again.
            const V4 step = Normalize(V4{std::tan(a.x / 2), std::tan(a.y / 2), std::tan(a.z / 2), 1});
            q = QuatMul(Of(stored.q), step);
        }
        stored.t = To3(t);
        stored.q = To4(q);
        goal.m_X.t = stored.t;
        goal.m_X.q = stored.q;
        goal.m_X.s = stored.s;
    }
    const Human& human = HumanOf(constant);
    // Shifts the goals along each foot's own z, left by minus and right by plus the scaled
    // spacing. The offset's y is dropped, so height stays.
    const float k = (left ? -1.0f : 1.0f) * human.scale * human.feetSpacing;
    const V4 o = Rotate(Of(goal.m_X.q), V4{0, 0, k, 0}) * V3(memory.m_AvatarX.s);
    goal.m_X.t.x += o.x;
    goal.m_X.t.z += o.z;
}

void SolveAvatarIK(const AvatarConstant& constant, AvatarFrameOutput& output, AvatarMemory& memory,
                   AvatarScratch& scratch, bool computeHints)
{
    if (!HumanStepRuns(constant, output) || scratch.poses[0] == nullptr)
        return;
    const Human& human = HumanOf(constant);
    HumanPose& o = *output.secondHumanPose;
    bool needed = o.m_LookAtWeight.x > 0 || o.m_LookAtWeight.y > 0 || o.m_LookAtWeight.z > 0 || o.m_LookAtWeight.w > 0;
    for (const HumanGoal& goal : o.m_GoalArray)
        needed = needed || goal.m_WeightT > 0 || goal.m_WeightR > 0 || goal.m_HintWeightT > 0;
    // Set even when nothing is solved, because the skeleton step starts from poses[0].
    scratch.poses[0]->m_X[0] = o.m_RootX;
    if (needed || computeHints)
    {
        SkeletonPoseLocalToGlobal(human.skeleton.Get(), scratch.poses[0], scratch.poses[1]);
        if (computeHints)
            for (int32_t i = 0; i < kHumanGoalCount; ++i)
                o.m_GoalArray[i].m_HintT = To3(Of(ComputeHintPosition(human, scratch.poses[1], i)));
        if (needed)
            SolveHumanIK(human, o, scratch.poses[0], scratch.poses[1], scratch.poses[2]);
    }
    memory.m_LeftFootX = o.m_GoalArray[0].m_X;
    memory.m_RightFootX = o.m_GoalArray[1].m_X;
    ClearIKWeights(o);
}

void WriteAvatarSkeletonPose(const AvatarConstant& constant, AvatarFrameOutput& output, AvatarMemory& memory,
                             AvatarScratch& scratch)
{
    if (!HumanStepRuns(constant, output) || scratch.poses[0] == nullptr || output.avatarLocalPose == nullptr ||
        constant.m_AvatarSkeletonPose.IsNull() || constant.m_HumanToAvatarIndices.IsNull())
        return;
    const Human& human = HumanOf(constant);
    const Skeleton* humanSkeleton = human.skeleton.Get();
    const Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    SkeletonPose* p = output.avatarLocalPose;
    SkeletonPose* h = scratch.poses[1];
    const int32_t d = constant.m_HumanToAvatarIndices[0];
    CopySkeletonPose(scratch.poses[0], h);
    DistributeLimbTwist(human, h, scratch.poses[2]);
    // Starts from the avatar's stored pose so that nodes without a human counterpart keep its
    // values.
    CopySkeletonPose(constant.m_AvatarSkeletonPose.Get(), p);
    p->m_X[0] = memory.m_AvatarX;
    if (d >= 0 && humanSkeleton->m_Count > 1)
    {
        // The hips are placed under the avatar's own nodes above the human
        // root: up to it in globals, then back.
        SkeletonChainLocalToGlobal(humanSkeleton, h, h, 1, 1);
        SkeletonChainLocalToGlobal(avatarSkeleton, p, p, d, 0);
        // With the avatar's node d as parent, the hips keep their global place: hips at height 1
        // over an unturned, unscaled node at 0.2 get a local height of 0.8.
        h->m_X[0] = p->m_X[uint32_t(d)];
        SkeletonChainGlobalToLocal(avatarSkeleton, p, p, d, 0);
        SkeletonChainGlobalToLocal(humanSkeleton, h, h, 1, 1);
        // Now the local value, since the index copy below writes this entry to node d again.
        h->m_X[0] = p->m_X[uint32_t(d)];
    }
    CopySkeletonPoseByIndex(h, p, int32_t(constant.m_HumanToAvatarCount), constant.m_HumanToAvatarIndices.Get());
    memory.m_SkeletonPoseOutputReady = true;
}

void RunAvatarSteps(const AvatarConstant& constant, const AvatarFrameInput& input, AvatarFrameOutput& output,
                    AvatarMemory& memory, AvatarScratch& scratch, bool copyHumanPose)
{
    ClearFirstEval(memory, input.deltaTime);
    UpdateFeetPivot(constant, input, memory, scratch, output);
    IntegrateRootMotion(constant, input, output, memory, scratch);
    RetargetHumanPose(constant, input, output, memory, scratch, copyHumanPose || input.singleHumanPose);
    // Without this the root still advances, but no skeleton pose is written.
    if (scratch.runIKAndSkeleton)
    {
        SolveAvatarIK(constant, output, memory, scratch, scratch.computeHints);
        WriteAvatarSkeletonPose(constant, output, memory, scratch);
    }
}
