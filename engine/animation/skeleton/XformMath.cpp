/*
 * Composes and inverts transforms by lifting the records into V4, computing there and converting
 * back. XformInverseMul undoes XformMul: given a and their product it returns b, as long as a's
 * quaternion is unit and none of its scales is near 0.
 */
#include "engine/animation/skeleton/XformMath.h"

#include <cmath>

namespace xmath
{
V4 QuatMul(const V4& a, const V4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

V4 Rotate(const V4& q, const V4& v)
{
    // v + 2 w (u x v) + 2 u x (u x v), with u the vector part.
    const float cx = q.y * v.z - q.z * v.y, cy = q.z * v.x - q.x * v.z, cz = q.x * v.y - q.y * v.x;
    const float dx = q.y * cz - q.z * cy, dy = q.z * cx - q.x * cz, dz = q.x * cy - q.y * cx;
    return {v.x + 2 * (q.w * cx + dx), v.y + 2 * (q.w * cy + dy), v.z + 2 * (q.w * cz + dz), v.w};
}

float RSqrt(float x)
{
    // The estimate a reciprocal square-root instruction gives, refined twice.
    float y = 1.0f / std::sqrt(x);
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

V4 Normalize(const V4& q)
{
    return q * RSqrt(Dot(q, q));
}

V4 ReciprocalScale(const V4& s)
{
    // A flattened axis gives 0 instead of infinity: scales (2, 0, 1) become (0.5, 0, 1).
    auto r = [](float v) { return std::fabs(v) < 1e-9f ? 0.0f : 1.0f / v; };
    return {r(s.x), r(s.y), r(s.z), r(s.w)};
}

V4 QuatWeight(const V4& q, float w)
{
    return Normalize(V4{w * q.x, w * q.y, w * q.z, q.w});
}

V4 SameHemisphere(const V4& r, const V4& s)
{
    // q and -q are the same rotation, so flipping s only picks the shorter way for blending.
    return std::signbit(Dot(r, s)) ? s * -1.0f : s;
}
} // namespace xmath

using namespace xmath;

xform XformIdentity()
{
    xform x;
    x.t = float3{0, 0, 0, 0};
    x.q = float4{0, 0, 0, 1};
    x.s = float3{1, 1, 1, 1};
    return x;
}

xform XformMul(const xform& a, const xform& b)
{
    xform r;
    // Scale, then rotate, then shift: b.t (1, 0, 0), scale 2, a quarter turn about z and a.t (5,
    // 0, 0) give (5, 2, 0).
    r.t = To3(Of(a.t) + Rotate(Of(a.q), Of(a.s) * Of(b.t)));
    r.q = To4(QuatMul(Of(a.q), Of(b.q)));
    r.s = To3(Of(a.s) * Of(b.s));
    return r;
}

xform XformInverseMul(const xform& a, const xform& c)
{
    const V4 inverseScale = ReciprocalScale(Of(a.s));
    const V4 back = Conjugate(Of(a.q));
    xform r;
    r.t = To3(Rotate(back, Of(c.t) - Of(a.t)) * inverseScale);
    r.q = To4(QuatMul(back, Of(c.q)));
    r.s = To3(Of(c.s) * inverseScale);
    return r;
}
