/*
 * Poses a two-bone limb from global positions and writes the result back as local transforms.
 * SolveLimb bends the middle joint by the law of cosines, aims the top at the goal and rebuilds
 * the chain's globals; OrientLimbToHint spins the limb about its top-to-end line, so the end keeps
 * its place. StretchLimb reads globals but changes local translations alone, so the chain's
 * globals lag until they are rebuilt, as SolveLimb does. MoveEndTwistToMiddle stands apart and
 * works on rotations in a scratch pose.
 */
#include "engine/animation/skeleton/LimbIK.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/skeleton/MuscleSpace.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
V4 Cross(const V4& a, const V4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
float Length(const V4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
V4 P(const SkeletonPose* pose, int32_t n)
{
    const float3& t = pose->m_X[uint32_t(n)].t;
    return {t.x, t.y, t.z, 0};
}
// The shortest rotation turning direction u onto v (weighted by w on its axis).
V4 FromTo(const V4& u, const V4& v, float w = 1)
{
    // Scaling the axis part scales the tangent of the half angle, not the angle: for a 90 degree
    // turn w = 0.5 gives 2 * atan(0.5), about 53 degrees.
    const V4 c = Cross(u, v) * w;
    return Normalize(V4{c.x, c.y, c.z, Dot(V4{u.x, u.y, u.z, 0}, V4{v.x, v.y, v.z, 0}) + Length(u) * Length(v)});
}
V4 AxisAngle(const V4& axis, float radians)
{
    const float s = std::sin(radians / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2)};
}
// Applies r in global space and derives the local rotation from it, so the parent's global
// rotation must be current. Globals below the node stay stale until the caller rebuilds the chain.
void TurnGlobal(const Skeleton* skeleton, SkeletonPose* local, SkeletonPose* global, int32_t node, const V4& r)
{
    global->m_X[uint32_t(node)].q = To4(Normalize(QuatMul(r, Of(global->m_X[uint32_t(node)].q))));
    SkeletonChainLocalRotation(skeleton, global, local, node, node);
}
V4 Toward(const V4& from, const V4& to, float w)
{
    const V4 t = SameHemisphere(from, to);
    return Normalize(from + (t - from) * w);
}
} // namespace

void StretchLimb(const Skeleton*, int32_t top, int32_t middle, int32_t end, const float3& target, float s,
                 SkeletonPose* local, SkeletonPose* global)
{
    const V4 pt = P(global, top), pm = P(global, middle), pe = P(global, end);
    const float reach = Length(pm - pt) + Length(pe - pm);
    if (!(reach > 0) || !(s > 0))
        return;
    const float ratio = Length(Of(target) - pt) / reach;
    if (!(ratio > 1 - s))
        return;
    // k runs from 0 at 1 - s of the reach to 1 at 1 + s, and squaring it lets the stretch set in
    // gradually. With s = 0.1 a target at exactly the reach gives k = 0.5 and m = 1.025.
    const float k = std::clamp((ratio - (1 - s)) / (2 * s), 0.0f, 1.0f);
    const float m = 1 + s * k * k;
    for (int32_t n : {middle, end})
    {
        float3& t = local->m_X[uint32_t(n)].t;
        t = float3{t.x * m, t.y * m, t.z * m, t.w};
    }
}

void SolveLimb(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float3& goal,
               SkeletonPose* local, SkeletonPose* global, float w)
{
    const V4 middleOnEntry = Of(local->m_X[uint32_t(middle)].q);
    const V4 topOnEntry = Of(local->m_X[uint32_t(top)].q);
    const V4 g = Of(goal);
    // Pre-bend in muscle space: the first swing cleared, the second kept at
    // 0.9, so that a limb held straight still has a plane to bend in.
    float4 muscles = BoneRotationToMuscles(skeleton, local, middle);
    muscles = float4{muscles.x, 0, 0.9f * muscles.z, 0};
    MusclesToBoneRotation(skeleton, local, muscles, middle);
    // The pre-bend changed the local pose only; the distances measured next need fresh globals for
    // middle and end.
    SkeletonChainLocalToGlobal(skeleton, local, global, end, middle);
    {
        const V4 pt = P(global, top), pm = P(global, middle), pe = P(global, end);
        const float a = Length(pm - pt), b = Length(pe - pm), e = Length(pe - pt), d = Length(g - pt);
        const V4 bend = Cross(pm - pt, pe - pm);
        if (a > 0 && b > 0 && Length(bend) > 0)
        {
            // Interior angles at the middle joint: with a = b = 1, an end distance of 1.414 means
            // 90 degrees and a goal distance of 1 means 60, so the joint bends 30 further. The
            // clamp turns a goal beyond a + b into a straight limb.
            const float current = std::acos(std::clamp((a * a + b * b - e * e) / (2 * a * b), -1.0f, 1.0f));
            const float wanted = std::acos(std::clamp((a * a + b * b - d * d) / (2 * a * b), -1.0f, 1.0f));
            TurnGlobal(skeleton, local, global, middle, AxisAngle(bend * (1 / Length(bend)), current - wanted));
        }
    }
    local->m_X[uint32_t(middle)].q = To4(Toward(middleOnEntry, Of(local->m_X[uint32_t(middle)].q), w));
    SkeletonChainLocalToGlobal(skeleton, local, global, end, middle);
    const V4 pt = P(global, top), pe = P(global, end);
    if (Length(pe - pt) > 0 && Length(g - pt) > 0)
        TurnGlobal(skeleton, local, global, top, FromTo(pe - pt, g - pt));
    // Share of its entry rotation that the top keeps: at w = 0.5 only 0.0625, so the top is almost
    // fully turned while the middle is halfway.
    const float follow = std::pow(1 - w, 4.0f);
    const V4 solved = Of(local->m_X[uint32_t(top)].q);
    local->m_X[uint32_t(top)].q = To4(Toward(solved, topOnEntry, follow));
    SkeletonChainLocalToGlobal(skeleton, local, global, end, top);
}

void OrientLimbToHint(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float3& hint,
                      SkeletonPose* local, SkeletonPose* global, float w, float k)
{
    const V4 pt = P(global, top), pm = P(global, middle), pe = P(global, end);
    const float d = Length(pe - pt);
    if (!(d > 0))
        return;
    const V4 u = (pe - pt) * (1 / d);
    // The part of v perpendicular to the top-to-end line. Both directions compared below lie in
    // that plane, so the turn between them has u as its axis.
    auto across = [&](const V4& v) { return v - u * Dot(V4{v.x, v.y, v.z, 0}, u); };
    const V4 p = across(pm - pt), h = across(Of(hint) - pt);
    const float pl = Length(p), hl = Length(h);
    if (!(pl > 0) || !(hl > 0))
        return;
    const float limit = (Length(pm - pt) + Length(pe - pm)) * k;
    if (!(pl > limit))
        return;
    // Ramps from zero at the limit to w at twice the limit, so the limb does not snap round as it
    // starts to bend: limit 0.1 and pl = 0.15 give half of w.
    const float weight = pl > 2 * limit ? w : w * (1 - (2 * limit - pl) / limit);
    TurnGlobal(skeleton, local, global, top, FromTo(p, h, weight));
    SkeletonChainLocalToGlobal(skeleton, local, global, end, top);
}

void MoveEndTwistToMiddle(const Skeleton* skeleton, SkeletonPose* local, SkeletonPose* scratch, int32_t middle,
                          int32_t end, float thresholdDegrees)
{
    auto axesOf = [&](int32_t node) -> const Axes*
    {
        const int32_t a = skeleton->m_Node[uint32_t(node)].m_AxesId;
        return a < 0 || uint32_t(a) >= skeleton->m_AxesCount ? nullptr : &skeleton->m_AxesArray[uint32_t(a)];
    };
    const Axes* axesM = axesOf(middle);
    const Axes* axesN = axesOf(end);
    const V4 identity{0, 0, 0, 1};
    const V4 preM = axesM ? Of(axesM->m_PreQ) : identity, postM = axesM ? Of(axesM->m_PostQ) : identity;
    const V4 preN = axesN ? Of(axesN->m_PreQ) : identity, postN = axesN ? Of(axesN->m_PostQ) : identity;
    const int32_t parentM = skeleton->m_Node[uint32_t(middle)].m_ParentId;
    // With the parent at identity, the rotations in scratch come out relative to the middle's
    // parent.
    if (parentM >= 0)
        scratch->m_X[uint32_t(parentM)].q = To4(identity);
    SkeletonChainGlobalRotation(skeleton, local, scratch, end, middle);
    const float4 q0 = local->m_X[uint32_t(middle)].q;
    const V4 t = Of(scratch->m_X[uint32_t(end)].q);
    // The end's twist, in degrees.
    const V4 j = Normalize(QuatMul(QuatMul(Conjugate(preN), Of(local->m_X[uint32_t(end)].q)), postN));
    const float w = std::fabs(j.w) < 1e-6f ? 1e-6f : j.w;
    const float twist = std::fabs(2 * std::atan(j.x / w)) * 57.29578f;
    if (twist < thresholdDegrees)
        return;
    // Both joints go to zero joint rotation, to measure where the end would then point.
    local->m_X[uint32_t(middle)].q = To4(Normalize(QuatMul(preM, Conjugate(postM))));
    local->m_X[uint32_t(end)].q = To4(Normalize(QuatMul(preN, Conjugate(postN))));
    SkeletonChainGlobalRotation(skeleton, local, scratch, end, middle);
    const V4 z = Of(scratch->m_X[uint32_t(end)].q);
    // Turns the neutral middle so that a neutral end would land on t. That includes swing as well
    // as twist; KeepBoneAxis then takes the swing out by restoring the bone direction of q0.
    local->m_X[uint32_t(middle)].q =
        To4(Normalize(QuatMul(QuatMul(t, Conjugate(z)), Of(local->m_X[uint32_t(middle)].q))));
    KeepBoneAxis(skeleton, q0, local->m_X[uint32_t(middle)].q, middle);
    SkeletonChainGlobalRotation(skeleton, local, scratch, end, middle);
    // The end's local rotation is derived from t against the twisted middle, which must already be
    // in scratch.
    scratch->m_X[uint32_t(end)].q = To4(t);
    SkeletonChainLocalRotation(skeleton, scratch, local, end, end);
}
