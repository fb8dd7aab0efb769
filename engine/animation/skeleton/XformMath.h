#pragma once
// Transform arithmetic on the pose records: quaternion products, rotation of
// vectors, normalising by a refined reciprocal square root, guarded
// reciprocals of scales, and the composition of transforms.
#include "engine/animation/skeleton/PoseRecords.h"

namespace xmath
{
// Four floats, whatever record holds them.
struct V4
{
    float x = 0, y = 0, z = 0, w = 0;
};
inline V4 Of(const float3& v)
{
    return {v.x, v.y, v.z, v.w};
}
inline V4 Of(const float4& v)
{
    return {v.x, v.y, v.z, v.w};
}
inline float3 To3(const V4& v)
{
    return float3{v.x, v.y, v.z, v.w};
}
inline float4 To4(const V4& v)
{
    return float4{v.x, v.y, v.z, v.w};
}
inline V4 operator+(const V4& a, const V4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline V4 operator-(const V4& a, const V4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline V4 operator*(const V4& a, const V4& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline V4 operator*(const V4& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline float Dot(const V4& a, const V4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Hamilton product: (a * b) turns by b first, then by a.
V4 QuatMul(const V4& a, const V4& b);
inline V4 Conjugate(const V4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
// R(q) v for a unit q (q is not normalised first); v's fourth value is kept.
V4 Rotate(const V4& q, const V4& v);
// 1 / sqrt(x), the estimate refined by two Newton steps.
float RSqrt(float x);
// q / |q|; a zero quaternion is not guarded.
V4 Normalize(const V4& q);
// Per component: 0 where |s| < 1e-9, else 1 / s.
V4 ReciprocalScale(const V4& s);
// (w x, w y, w z, q.w), normalised: the part w of the turn q.
V4 QuatWeight(const V4& q, float w);
// s negated when its dot product with r is negative.
V4 SameHemisphere(const V4& r, const V4& s);
} // namespace xmath

xform XformIdentity();
// b given in a's space, expressed in a's parent space.
xform XformMul(const xform& a, const xform& b);
// c relative to a.
xform XformInverseMul(const xform& a, const xform& c);
