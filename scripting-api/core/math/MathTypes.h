/*
 * Scalar helpers and three plain value types, none of which keeps state outside its own fields or
 * the caller's variables. The angle functions build on each other: Repeat wraps a value,
 * DeltaAngle turns that into the shortest signed turn, and DampedApproachAngle feeds the turn to
 * the ordinary smoothing. Bounds stores a centre and half sizes, and its growing methods all end
 * in SetMinMax. Matrix4x4 reaches its named fields as one array through At, so their order
 * matters.
 */
#pragma once
// OrvexEngine.Mathf (scalar math with the engine's tolerances), the box value
// type Bounds, the column-major Matrix4x4 and LayerMask. All computed in
// managed code; Bounds and Matrix4x4 share the engine's AABB and matrix layouts.

#include <cmath>
#include <cstdint>

#include "core/math/Vector.h"

namespace OrvexEngine
{
class Mathf : public System::Object
{
    ZALTRO_DECLARE(Mathf)
    // Denormals are flushed to zero in the runtime, so the smallest normal float.
    static constexpr float Epsilon = 1.17549435e-38f;
    static constexpr float Infinity = INFINITY;

    static float Sin(float f) { return std::sin(f); }
    static float Cos(float f) { return std::cos(f); }
    static float Asin(float f) { return std::asin(f); }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Abs(float f) { return std::fabs(f); }
    static float Floor(float f) { return std::floor(f); }
    // Logarithm of f to base p, divided in double precision before narrowing. Log(8, 2) gives 3; a
    // base of 1 divides by zero.
    static float Log(float f, float p) { return static_cast<float>(std::log(double(f)) / std::log(double(p))); }
    // If either value is NaN the comparison fails and b is returned; Max behaves the same way.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // Expects min not to exceed max. NaN fails both tests and comes back unchanged.
    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        return value < min ? min : (value > max ? max : value);
    }
    static float Clamp01(float value) { return detail::Clamp01(value); }
    // Zero counts as positive and gives 1, so the result is never 0.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    // The rounded value must fit in 32 bits, because converting a float outside that range is
    // undefined in C++. The same holds for FloorToInt and RoundToInt.
    static int32_t CeilToInt(float f) { return static_cast<int32_t>(std::ceil(f)); }
    static int32_t FloorToInt(float f) { return static_cast<int32_t>(std::floor(f)); }
    // Halves go to the even neighbour, computed in double precision.
    static float Round(float f) { return static_cast<float>(std::nearbyint(double(f))); }
    // 2.5 gives 2 and 3.5 gives 4, as long as the floating-point rounding mode is the default one.
    static int32_t RoundToInt(float f) { return static_cast<int32_t>(std::nearbyint(double(f))); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float InverseLerp(float a, float b, float value)
    {
        // Equal ends would divide by zero. Reversed ends work: from 10 to 0, the value 4 gives -6
        // / -10 = 0.6.
        if (a == b)
            return 0.0f;
        return Clamp01((value - a) / (b - a));
    }
    // Floor, unlike truncation, also wraps negatives upwards: -30 with length 360 gives -30 + 360
    // = 330. The clamp catches rounding that lands just outside the range. The length must be
    // positive.
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    static float DeltaAngle(float current, float target)
    {
        // Wraps the difference into 0 to 360, then takes the shorter way round. From 350 to 10 it
        // is -340, wrapped to 20; from 10 to 350 it is 340, returned as -20. Exactly 180 stays
        // positive.
        float d = Repeat(target - current, 360.0f);
        return d > 180.0f ? d - 360.0f : d;
    }
    static bool Approximately(float a, float b)
    {
        // The tolerance grows with the larger value, about 0.001 at 1000. The tiny fixed floor
        // lets 0 match 0 under the strict comparison; against zero, just values below about
        // 9.4e-38 pass.
        return std::fabs(b - a) < Max(0.000001f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    static float DampedApproach(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                float deltaTime);
    // Infinite speed and the frame's delta time.
    static float DampedApproach(float current, float target, float& velocity, float smoothTime);
    static float DampedApproachAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                     float deltaTime)
    {
        // Replaces the target by the nearest equivalent angle, so the result can leave the 0 to
        // 360 range: going from 350 to 10 heads for 370.
        return DampedApproach(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed,
                              deltaTime);
    }
    static float DampedApproachAngle(float current, float target, float& velocity, float smoothTime);
};

struct Bounds
{
    ZALTRO_DECLARE(Bounds)
    Vector3 m_Center;
    Vector3 m_Extents;

    void ctor(Vector3 center, Vector3 size)
    {
        m_Center = center;
        // Takes a full size and stores half of it: size (2, 4, 6) becomes extents (1, 2, 3).
        m_Extents = size * 0.5f;
    }
    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 v) { m_Center = v; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 v) { m_Extents = v; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(Vector3 v) { m_Extents = v * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    void SetMinMax(Vector3 min, Vector3 max)
    {
        // The extents must be set first, since the centre is computed from them. Corners 0 and 4
        // on one axis give extent 2 and centre 2.
        m_Extents = (max - min) * 0.5f;
        m_Center = min + m_Extents;
    }
    // Both corners are read from the old box before SetMinMax changes it. An all-zero box already
    // holds the origin, so adding (5, 5, 5) to it gives a box from 0 to 5, not a single point.
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
    void Encapsulate(Bounds box)
    {
        // Two opposite corners are enough, because the boxes are aligned to the axes.
        Encapsulate(box.m_Center - box.m_Extents);
        Encapsulate(box.m_Center + box.m_Extents);
    }
    // Uses the tolerant == of Vector3, so boxes that Equals tells apart can still match here.
    static bool Equal(Bounds a, Bounds b) { return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents; }
    static bool NotEqual(Bounds a, Bounds b) { return !Equal(a, b); }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2); }
    Ref<System::String> ToString() const;
};

struct Matrix4x4
{
    ZALTRO_DECLARE(Matrix4x4)
    // Column by column: mRC is row R, column C.
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    void ctor(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3);
    // Relies on the fields being laid out column by column with no gaps: At(1, 3) is element 13,
    // which is m13. Neither index is checked.
    float At(int row, int column) const { return (&m00)[column * 4 + row]; }
    float& At(int row, int column) { return (&m00)[column * 4 + row]; }
    Vector4 GetColumn(int32_t index) const;
    static Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b);
    // Treats p as having a fourth component of 1, so the last column is added as a translation.
    // The bottom row is ignored and there is no perspective divide.
    Vector3 TransformPointAffine(Vector3 p) const
    {
        return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                m20 * p.x + m21 * p.y + m22 * p.z + m23};
    }
    static Matrix4x4 get_identity();
    static Matrix4x4 get_zero() { return Matrix4x4{}; }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;
    Ref<System::String> ToString() const;
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return Multiply(a, b); }
};

struct LayerMask
{
    ZALTRO_DECLARE(LayerMask)
    int32_t m_Mask;

    // The integer passes through unchanged in both directions.
    static int32_t ToInt(LayerMask mask) { return mask.m_Mask; }
    static LayerMask FromInt(int32_t value) { return LayerMask{value}; }
};
} // namespace OrvexEngine
