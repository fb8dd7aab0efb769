/*
 * Converts between three muscle values and a node's local rotation. On the way out the values are
 * scaled to angles by the joint's limits, turned into half-angle tangents, composed into a joint
 * rotation and set between m_PreQ and the conjugate of m_PostQ; the way back takes the frame off
 * first and ends with the limits. The Euler type and nodes without a joint frame branch off with
 * formulas of their own. SetSkeletonAxes supplies the frames that the rest looks up through
 * m_AxesId.
 */
#include "engine/animation/skeleton/MuscleSpace.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
constexpr float kPi = 3.14159265358979f;
// Just under pi / 2, so that the tangent of a clamped half angle stays finite, at about a million.
constexpr float kHalfLimit = 1.5707954f;

const Axes* AxesOf(const Skeleton* skeleton, int32_t node)
{
    const int32_t a = skeleton->m_Node[uint32_t(node)].m_AxesId;
    return a < 0 || uint32_t(a) >= skeleton->m_AxesCount ? nullptr : &skeleton->m_AxesArray[uint32_t(a)];
}

// Each side has its own scale: with limits -0.5 and 1, m = -0.5 gives -0.25 and m = 0.5 gives 0.5.
// A zero limit locks its side, and a limit of the opposite sign passes the value through unscaled.
// Values beyond one are not clamped here.
float MuscleToAngle(float m, float low, float high)
{
    if (m < 0)
        return low < 0 ? -(low * m) : (low > 0 ? m : 0.0f);
    return high > 0 ? m * high : (high < 0 ? m : 0.0f);
}

float AngleToMuscle(float a, float low, float high)
{
    if (a < 0)
        return low < 0 ? -a / low : (low > 0 ? a : 0.0f);
    return high > 0 ? a / high : (high < 0 ? a : 0.0f);
}

// Brings an angle into the range -pi to pi, working on its magnitude so that both signs behave
// alike: 4 becomes 4 - 2 * pi, about -2.28.
float Wrap(float a)
{
    const float m = std::fabs(a) + kPi;
    const float w = (m - 2 * kPi * std::trunc(m / (2 * kPi))) - kPi;
    return a < 0 ? -w : (a > 0 ? w : 0.0f);
}

float SafeDivisor(float w)
{
    return std::fabs(w) < 1e-6f ? 1e-6f : w;
}

V4 XAxis(const V4& q)
{
    return {1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z), 2 * (q.x * q.z - q.w * q.y), 0};
}
} // namespace

void MusclesToBoneRotation(const Skeleton* skeleton, SkeletonPose* pose, const float4& muscles, int32_t node)
{
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Without a joint frame the muscles are the quaternion's vector part divided by its w, the
        // form BoneRotationToMuscles returns for such a node.
        pose->m_X[uint32_t(node)].q = To4(Normalize(V4{muscles.x, muscles.y, muscles.z, 1}));
        return;
    }
    const float m[3] = {muscles.x, muscles.y, muscles.z};
    const float low[3] = {axes->m_LimitMin.x, axes->m_LimitMin.y, axes->m_LimitMin.z};
    const float high[3] = {axes->m_LimitMax.x, axes->m_LimitMax.y, axes->m_LimitMax.z};
    const float sign[3] = {axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z};
    V4 joint;
    if (axes->m_Type == kAxesEuler)
    {
        const float hx = m[0] / 2, hy = m[1] / 2, hz = m[2] / 2;
        const float sx = std::sin(hx), sy = std::sin(hy), sz = std::sin(hz);
        const float cx = std::cos(hx), cy = std::cos(hy), cz = std::cos(hz);
        joint = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                 cx * cy * cz + sx * sy * sz};
    }
    else
    {
        float t[3];
        for (int k = 0; k < 3; ++k)
        {
            const float h = std::clamp(Wrap(MuscleToAngle(m[k], low[k], high[k])) / 2, -kHalfLimit, kHalfLimit);
            t[k] = std::signbit(sign[k]) ? -std::tan(h) : std::tan(h);
        }
        // Written-out product of a swing (0, t1, t2, 1) and a twist (t0, 0, 0, 1); which of them
        // stands first decides the signs of the cross terms.
        if (axes->m_Type == kAxesSwingAfterTwist)
            joint = Normalize(V4{t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1});
        else if (axes->m_Type == kAxesTwistAfterSwing)
            joint = Normalize(V4{t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1});
        else
            joint = Normalize(V4{t[0], t[1], t[2], 1});
    }
    const V4 pre = Of(axes->m_PreQ), post = Of(axes->m_PostQ);
    pose->m_X[uint32_t(node)].q = To4(Normalize(QuatMul(QuatMul(pre, joint), Conjugate(post))));
}

float4 BoneRotationToMuscles(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node)
{
    const V4 q = Of(pose->m_X[uint32_t(node)].q);
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return To4(q * (1 / SafeDivisor(q.w)));
    const V4 joint = Normalize(QuatMul(QuatMul(Conjugate(Of(axes->m_PreQ)), q), Of(axes->m_PostQ)));
    float angle[3];
    if (axes->m_Type == kAxesEuler)
    {
        const float x = joint.x, y = joint.y, z = joint.z, w = joint.w;
        const float e = 2 * (x * z - w * y);
        // Near a quarter turn about y, the x and z turns share one line and cannot be told apart;
        // the other branch then gives the whole turn to x.
        if (e * e < 0.99999595f)
        {
            angle[0] = std::atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z);
            angle[1] = -std::asin(e);
            angle[2] = std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z);
        }
        else
        {
            angle[1] = -std::asin(std::clamp(e, -1.0f, 1.0f));
            angle[2] = 0;
            angle[0] = std::atan2(8 * x * w * (y * y + z * z), 4 * (w * w - x * x) * (y * y + z * z));
        }
    }
    else
    {
        V4 v = joint * (1 / SafeDivisor(joint.w));
        // Undoes the cross terms of the forward product: with swing after twist, y - z * x equals
        // t1 * (1 + x * x), hence the division by d.
        const float d = 1 + v.x * v.x;
        if (axes->m_Type == kAxesSwingAfterTwist)
            v = V4{v.x, (v.y - v.z * v.x) / d, (v.z + v.y * v.x) / d, 0};
        else if (axes->m_Type == kAxesTwistAfterSwing)
            v = V4{v.x, (v.y + v.z * v.x) / d, (v.z - v.y * v.x) / d, 0};
        const float t[3] = {v.x, v.y, v.z};
        const float sign[3] = {axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z};
        for (int k = 0; k < 3; ++k)
            angle[k] = 2 * std::atan(std::signbit(sign[k]) ? -t[k] : t[k]);
    }
    return float4{AngleToMuscle(angle[0], axes->m_LimitMin.x, axes->m_LimitMax.x),
                  AngleToMuscle(angle[1], axes->m_LimitMin.y, axes->m_LimitMax.y),
                  AngleToMuscle(angle[2], axes->m_LimitMin.z, axes->m_LimitMax.z), 0};
}

float4 KeepBoneAxis(const Skeleton* skeleton, const float4& reference, float4& edited, int32_t node)
{
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return edited;
    const V4 post = Of(axes->m_PostQ);
    // Multiplying by post cancels its conjugate in the local rotation, which leaves the joint
    // frame's x axis as the bone direction; twist does not move that axis.
    const V4 a = XAxis(Normalize(QuatMul(Of(reference), post)));
    const V4 b = XAxis(Normalize(QuatMul(Of(edited), post)));
    const V4 c{b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x, 0};
    const V4 r{c.x, c.y, c.z, Dot(a, b) + std::sqrt(Dot(a, a) * Dot(b, b))};
    edited = To4(Normalize(QuatMul(r, Of(edited))));
    return edited;
}

void SetSkeletonAxes(Skeleton* skeleton, const Axes* axes, uint32_t count, anivex::memory::Allocator& allocator)
{
    if (count == 0)
        return;
    // The skeleton keeps this copy and DestroySkeleton releases it, so both calls need the same
    // allocator. Nodes past count keep their m_AxesId.
    Axes* array = static_cast<Axes*>(allocator.Allocate(sizeof(Axes) * count, 16));
    for (uint32_t i = 0; i < count; ++i)
        new (&array[i]) Axes(axes[i]);
    skeleton->m_AxesArray.Set(array);
    skeleton->m_AxesCount = count;
    for (uint32_t i = 0; i < skeleton->m_Count && i < count; ++i)
        skeleton->m_Node[i].m_AxesId = int32_t(i);
}
