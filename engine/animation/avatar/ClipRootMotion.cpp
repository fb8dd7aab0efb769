/*
 * Splits a clip's movement between two sampled times into a motion transform, which moves the
 * avatar, and a root transform relative to it. The motion comes from the clip's own motion curves
 * or, without them, is derived from the root's heading and position under the clip's flags. Loop
 * correction, the frame's delta, the counting of whole loops and mirroring follow in that order,
 * each relying on transforms the later ones change. Velocities and foot speeds are then computed
 * from the finished delta.
 */
#include "engine/animation/avatar/ClipRootMotion.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/avatar/AvatarSteps.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
constexpr float kPi = 3.14159265f;
constexpr int32_t kMotionSlot = 0;
constexpr int32_t kRootSlot = 7;
constexpr int32_t kLeftFootSlot = 14;
constexpr int32_t kRightFootSlot = 21;

V4 V3(const float3& v)
{
    return {v.x, v.y, v.z, 0};
}

// A transform from seven values, each given by its curve (-1: none).
template <class Value> xform ReadX(const ClipMuscleConstant& constant, int32_t first, Value value)
{
    auto at = [&](int32_t k, float missing)
    {
        const int32_t curve = constant.m_IndexArray[first + k];
        return curve < 0 ? missing : value(curve);
    };
    xform x = XformIdentity();
    x.t = float3{at(0, 0), at(1, 0), at(2, 0), 0};
    const V4 q{at(3, 0), at(4, 0), at(5, 0), at(6, 1)};
    const float d = Dot(q, q);
    x.q = d > 0 ? To4(Normalize(q)) : float4{0, 0, 0, 1};
    return x;
}

// Y^-1 X without dividing by X's scale: the scale is 1.
xform InverseMulNoScale(const xform& a, const xform& c)
{
    // The conjugate equals the inverse just for unit rotations, which ReadX and Heading return.
    const V4 back = Conjugate(Of(a.q));
    xform r = XformIdentity();
    r.t = To3(Rotate(back, Of(c.t) - Of(a.t)));
    r.t.w = 0;
    r.q = To4(QuatMul(back, Of(c.q)));
    return r;
}

// The turn about the vertical that q makes: the shortest arc that brings
// q's up back to the vertical, applied after q, keeps only q's heading.
float4 Heading(const float4& q)
{
    const V4 u = Rotate(Of(q), V4{0, 1, 0, 0});
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // (-u.z, 0, u.x) is the cross product of u and the vertical, and u.y + length completes the
    // unnormalised arc between them. All four parts vanish when u points straight down, hence the
    // fallback.
    V4 r{-u.z, 0, u.x, u.y + length};
    if (!(Dot(r, r) > 1e-30f))
        r = V4{1, 0, 0, 0}; // upside down: half a turn about x
    V4 h = QuatMul(r, Of(q));
    h.x = h.z = 0;
    if (!(Dot(h, h) > 1e-30f))
        return float4{0, 0, 0, 1};
    return To4(Normalize(h));
}

// The part w of a transform: translation times w, the rotation weighted.
xform Weighted(const xform& x, float w)
{
    xform r = XformIdentity();
    r.t = To3(V3(x.t) * w);
    r.q = To4(QuatWeight(Of(x.q), w));
    return r;
}

// p carried by x: x.t + rotate(x.q, x.s * p).
V4 Apply(const xform& x, const V4& p)
{
    return V3(x.t) + Rotate(Of(x.q), V3(x.s) * p);
}

xform Mirrored(const xform& x)
{
    // A reflection across the plane x = 0: a turn of 30 degrees about y becomes -30, while a turn
    // about x is unchanged.
    xform r = x;
    r.t.x = -r.t.x;
    r.q.y = -r.q.y;
    r.q.z = -r.q.z;
    return r;
}

// A mirrored foot turned half about y to face its new side.
xform MirroredFoot(const xform& x)
{
    xform r = Mirrored(x);
    r.q = To4(Normalize(QuatMul(Of(r.q), V4{0, 1, 0, 0})));
    return r;
}

// A count of cycles toward zero, within what an int32 holds (NaN: none).
int32_t WholeCycles(float cycles)
{
    const float c = std::trunc(cycles);
    // The bound is 2^30, which a float holds exactly, so the cast cannot overflow. c == c is false
    // for NaN, whose conversion would be undefined.
    return c == c ? int32_t(std::clamp(c, -1073741824.0f, 1073741824.0f)) : 0;
}

// The wrapped angle's half, just inside a quarter turn either way.
float4 OrientationOffset(float degrees)
{
    const float a = degrees * 0.0174532924f;
    const float wrapped = std::copysign(std::fmod(std::fabs(a) + kPi, 2 * kPi) - kPi, a);
    // y = tan(half) with w = 1 normalises to the sine and cosine of the half angle: 90 degrees
    // gives (0, 1, 0, 1), then (0, 0.707, 0, 0.707). The clamp stops short of a quarter turn,
    // where the tangent has no finite value.
    const float half = std::clamp(wrapped / 2, -1.5707954f, 1.5707954f);
    return To4(Normalize(V4{0, std::tan(half), 0, 1}));
}
} // namespace

xform ReadDeltaStartX(const ClipMuscleConstant& constant, int32_t firstSlot)
{
    const ValueDelta* d = constant.m_ValueArrayDelta.begin();
    const uint32_t n = constant.m_ValueArrayDelta.count;
    return ReadX(constant, firstSlot, [&](int32_t c) { return uint32_t(c) < n ? d[c].m_Start : 0.0f; });
}

xform ReadDeltaStopX(const ClipMuscleConstant& constant, int32_t firstSlot)
{
    const ValueDelta* d = constant.m_ValueArrayDelta.begin();
    const uint32_t n = constant.m_ValueArrayDelta.count;
    return ReadX(constant, firstSlot, [&](int32_t c) { return uint32_t(c) < n ? d[c].m_Stop : 0.0f; });
}

// Unlike the two delta readers, this one checks no upper bound: the caller must ensure that the
// slots' curves lie within `values`, as EvaluateClipTargetX does.
xform ReadValuesX(const ClipMuscleConstant& constant, const float* values, int32_t firstSlot)
{
    return ReadX(constant, firstSlot, [&](int32_t c) { return values[c]; });
}

float ClipCyclePosition(const ClipMuscleConstant& constant, const ClipSampleTimes& times, float x, float& whole)
{
    float f;
    if (constant.m_LoopTime)
    {
        // With x = 2.25 and offsets that add up to 0.5, whole is 2 and f is 0.75.
        f = std::modf(x + constant.m_CycleOffset + times.cycleOffset, &whole);
        if (times.normalizedTime < 0)
            f += 1;
    }
    else
    {
        f = std::clamp(x, 0.0f, 1.0f);
        whole = 0;
    }
    // A negative speed reads the cycle from its end, so 0.75 becomes 0.25; signbit also takes -0.0
    // as negative. The whole cycles are not changed.
    return std::signbit(times.timeScale) ? 1 - f : f;
}

void EvaluateClipRootMotion(const ClipMuscleConstant& c, const ClipSampleTimes& times, const float* previousValues,
                            const float* currentValues, MotionRecord& motion, bool humanoid)
{
    // Resetting first gives the early return a defined record, and keeps defaults in fields that
    // just some branches write, such as rootXZWeight and the foot speeds.
    ResetMotionRecord(motion);
    const bool hasMotion = HasMotionCurves(c), hasRoot = HasRootCurves(c);
    if (!hasMotion && !hasRoot && !humanoid)
        return;
    const float T = times.normalizedTime, P = times.previousNormalizedTime;
    float nT, nP;
    const float fT = ClipCyclePosition(c, times, T, nT);
    const float fP = ClipCyclePosition(c, times, P, nP);
    const bool mirrored = c.m_Mirror != (times.mirror != 0);

    const xform rootCur = ReadValuesX(c, currentValues, kRootSlot);
    const xform rootPrev = ReadValuesX(c, previousValues, kRootSlot);
    xform leftCur = XformIdentity(), rightCur = XformIdentity(), leftPrev = XformIdentity(),
          rightPrev = XformIdentity();
    if (humanoid)
    {
        leftCur = ReadValuesX(c, currentValues, kLeftFootSlot);
        rightCur = ReadValuesX(c, currentValues, kRightFootSlot);
        leftPrev = ReadValuesX(c, previousValues, kLeftFootSlot);
        rightPrev = ReadValuesX(c, previousValues, kRightFootSlot);
    }

    // The motion transforms at the clip's start and stop and at both times.
    xform start, stop, cur, prev;
    if (hasMotion)
    {
        start = ReadDeltaStartX(c, kMotionSlot);
        stop = ReadDeltaStopX(c, kMotionSlot);
        cur = ReadValuesX(c, currentValues, kMotionSlot);
        prev = ReadValuesX(c, previousValues, kMotionSlot);
    }
    else
    {
        start = ReadDeltaStartX(c, kRootSlot);
        stop = ReadDeltaStopX(c, kRootSlot);
        cur = rootCur;
        prev = rootPrev;
        // Pitch and roll dropped here are not lost: rootX is measured against cur later and picks
        // them up.
        for (xform* x : {&start, &stop, &cur, &prev})
            x->q = Heading(x->q);
        if (humanoid && c.m_HeightFromFeet)
        {
            const HumanGoal* goals = c.m_DeltaPose.m_GoalArray;
            // The motion's height becomes the lowest of the root and both feet: a root at 1.0 with
            // feet at 0.05 and 0.12 gives 0.05.
            auto lowest = [](xform& x, const V4& left, const V4& right) { x.t.y = std::min({x.t.y, left.y, right.y}); };
            lowest(start, Apply(c.m_StartX, V3(c.m_LeftFootStartX.t)), Apply(c.m_StartX, V3(c.m_RightFootStartX.t)));
            auto stopFoot = [&](const xform& footStart, const xform& goal)
            {
                // The goal difference leads from the foot's stop to its start, so the stop is the
                // start times the goal's inverse. `back` is the translation of that inverse.
                const V4 back = Rotate(Conjugate(Of(goal.q)), V3(goal.t) * -1.0f);
                return Apply(c.m_StopX, V3(footStart.t) + Rotate(Of(footStart.q), back));
            };
            lowest(stop, stopFoot(c.m_LeftFootStartX, goals[0].m_X), stopFoot(c.m_RightFootStartX, goals[1].m_X));
            lowest(cur, Apply(rootCur, V3(leftCur.t)), Apply(rootCur, V3(rightCur.t)));
            lowest(prev, Apply(rootPrev, V3(leftPrev.t)), Apply(rootPrev, V3(rightPrev.t)));
        }
        float4 offsetT{0, c.m_Level, 0, 0};
        // Subtracting the start's height measures the motion from where the clip begins: a level
        // of 0.1 and a start at 1.2 give an offset of -1.1.
        if (c.m_KeepOriginalPositionY)
            offsetT.y = c.m_Level - start.t.y;
        if (c.m_KeepOriginalPositionXZ)
        {
            offsetT.x = -start.t.x;
            offsetT.z = -start.t.z;
        }
        float4 offsetQ = OrientationOffset(c.m_OrientationOffsetY);
        if (c.m_KeepOriginalOrientation)
            offsetQ = To4(Normalize(QuatMul(Of(offsetQ), Conjugate(Of(start.q)))));
        // A copy, because ApplyRootMotionFlags changes start in place and would otherwise read its
        // reference half changed.
        const xform reference = start;
        ApplyRootMotionFlags(start, offsetT, offsetQ, reference, false, false, c.m_LoopBlendPositionXZ);
        // These three use the adjusted start as reference, so start has to be finished first.
        for (xform* x : {&stop, &cur, &prev})
            ApplyRootMotionFlags(*x, offsetT, offsetQ, start, c.m_LoopBlendOrientation, c.m_LoopBlendPositionY,
                                 c.m_LoopBlendPositionXZ);
        motion.rootXZWeight = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // The root in the motion's frame.
    xform rootX = InverseMulNoScale(cur, rootCur);
    xform rootXPrev = InverseMulNoScale(prev, rootPrev);
    if (c.m_LoopTime && c.m_LoopBlend)
    {
        const xform stopLocal = InverseMulNoScale(stop, c.m_StopX);
        const xform startLocal = InverseMulNoScale(start, c.m_StartX);
        // stopLocal times the correction equals startLocal. Weighted by the cycle position, it
        // closes the gap gradually and the loop's end meets its beginning.
        const xform correction = InverseMulNoScale(stopLocal, startLocal);
        rootX = XformMul(rootX, Weighted(correction, fT));
        if (humanoid)
        {
            rootXPrev = XformMul(rootXPrev, Weighted(correction, fP));
            const HumanGoal* goals = c.m_DeltaPose.m_GoalArray;
            // The feet are corrected while still relative to the root; only afterwards does rootX
            // carry them into the motion's frame.
            leftCur = XformMul(leftCur, Weighted(goals[0].m_X, fT));
            rightCur = XformMul(rightCur, Weighted(goals[1].m_X, fT));
            leftPrev = XformMul(leftPrev, Weighted(goals[0].m_X, fP));
            rightPrev = XformMul(rightPrev, Weighted(goals[1].m_X, fP));
        }
    }
    if (humanoid)
    {
        leftCur = XformMul(rootX, leftCur);
        rightCur = XformMul(rootX, rightCur);
        leftPrev = XformMul(rootXPrev, leftPrev);
        rightPrev = XformMul(rootXPrev, rightPrev);
    }

    // The delta from the previous sample to the current one.
    xform dX = XformIdentity();
    if (c.m_LoopTime)
    {
        // Going from 0.9 to 1.1 without an offset crosses one loop, so cur is carried over one
        // whole cycle before the comparison. Without that the delta would jump back to the clip's
        // start.
        const int32_t loops = WholeCycles(nT - nP);
        dX = XformInverseMul(prev, LoopedDeltaX(cur, start, stop, loops, times.timeScale));
    }
    else if (P != T)
        dX = InverseMulNoScale(prev, cur);
    {
        // Dividing by w gives the tangent of the half angle along each axis, so zeroing a
        // component removes that axis's share of the turn. The floor on w avoids a division by
        // zero near a half turn.
        V4 v{dX.q.x, dX.q.y, dX.q.z, 0};
        const float w = std::fabs(dX.q.w) < 1e-6f ? 1e-6f : dX.q.w;
        v = v * (1 / w);
        if (!hasMotion)
        {
            v.x = v.z = 0;
            if (c.m_LoopBlendOrientation)
                v.y = 0;
            if (c.m_LoopBlendPositionY)
                dX.t.y = 0;
            if (c.m_LoopBlendPositionXZ)
                dX.t.x = dX.t.z = 0;
        }
        dX.q = To4(Normalize(V4{v.x, v.y, v.z, 1}));
    }
    // Must come after rootX and dX, which need cur within its own cycle; dX has already counted
    // the loops it crosses.
    if (c.m_LoopTime && times.loopCount)
        cur = LoopedDeltaX(cur, start, stop, WholeCycles(nT), 0);

    // Everything above works on the clip's own sides, so the finished results are mirrored
    // together. prev is left alone because it already served its purpose in dX. The feet also
    // change sides, which needs the saved copies.
    if (humanoid && mirrored)
    {
        start = Mirrored(start);
        stop = Mirrored(stop);
        cur = Mirrored(cur);
        rootX = Mirrored(rootX);
        dX = Mirrored(dX);
        const xform l = leftCur, lp = leftPrev;
        leftCur = MirroredFoot(rightCur);
        rightCur = MirroredFoot(l);
        leftPrev = MirroredFoot(rightPrev);
        rightPrev = MirroredFoot(lp);
    }

    // A normalised step of 0.1 in a clip of length 2 at speed 2 spans 0.1. The sign comes from T -
    // P, as the speed enters without its own.
    motion.deltaTime =
        times.timeScale == 0 ? 0.0f : (T - P) * (c.m_StopTime - c.m_StartTime) / std::fabs(times.timeScale);
    motion.velocity = motion.deltaTime != 0 ? To4(V3(dX.t) * (1 / motion.deltaTime)) : float4{0, 0, 0, 0};
    // Needs deltaTime in the record already, since the turn is expressed per unit of that span.
    SetAngularVelocityFromRotation(motion, dX.q);

    motion.rootX = rootX;
    motion.leftFootX = leftCur;
    motion.rightFootX = rightCur;
    if (times.relativeMotion)
    {
        // Measured from the clip's start, the start itself becomes the identity.
        motion.motionX = XformInverseMul(start, cur);
        motion.motionStartX = XformIdentity();
        motion.motionStopX = XformInverseMul(start, stop);
    }
    else
    {
        motion.motionX = cur;
        motion.motionStartX = start;
        motion.motionStopX = stop;
    }

    if (motion.deltaTime != 0 && humanoid)
    {
        const float dt = motion.deltaTime;
        auto footDelta = [&](const xform& previous, const xform& current, xform& delta, float& speed, float& turn)
        {
            // Each foot is relative to its own sample's motion frame, so dX first brings the
            // current one into the previous frame. A planted foot then gives a delta near identity
            // and a speed near 0, even while the avatar travels.
            delta = XformInverseMul(previous, XformMul(dX, current));
            speed = std::sqrt(delta.t.x * delta.t.x + delta.t.y * delta.t.y + delta.t.z * delta.t.z) / dt;
            const float w = std::fabs(delta.q.w) < 1e-6f ? 1e-6f : delta.q.w;
            const float ax = 2 * std::atan(delta.q.x / w), ay = 2 * std::atan(delta.q.y / w),
                        az = 2 * std::atan(delta.q.z / w);
            turn = std::sqrt(ax * ax + ay * ay + az * az) / dt;
        };
        footDelta(leftPrev, leftCur, motion.leftFootDeltaX, motion.leftFootSpeed, motion.leftFootAngularSpeed);
        footDelta(rightPrev, rightCur, motion.rightFootDeltaX, motion.rightFootSpeed, motion.rightFootAngularSpeed);
    }
}
