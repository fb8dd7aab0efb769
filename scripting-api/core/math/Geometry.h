/*
 * These are small value types that do their arithmetic on copies and hold no shared state.
 * Rotations combine through Multiply and act on vectors through Rotate; the operators only forward
 * to those two. Building a Ray normalises its direction, so the distance that Plane::Raycast
 * reports can be handed to Ray::PointAt to get the hit point. Rect stores a corner and a size, and
 * derives its far edges from them on each read. RectOffset differs from the rest: it is an object
 * around a native pointer and has a finalizer.
 */
#pragma once
// OrvexEngine.Quaternion, Plane, Ray, Rect, IntSpan, the value-range
// attribute and RectOffset. Quaternion arithmetic, planes, rays and rectangles
// are computed here; the Euler conversions, AngleAxis and Inverse are engine
// calls, and RectOffset keeps its four insets in a native block.

#include <cstdint>

#include "System/Attributes.h"
#include "core/math/MathTypes.h"
#include "core/math/Vector.h"

namespace OrvexEngine
{
struct Quaternion
{
    ZALTRO_DECLARE(Quaternion)
    float x;
    float y;
    float z;
    float w;

    // Dot product above which two rotations count as equal. For unit quaternions the dot is the
    // cosine of half the angle between them, so this allows about 0.16 degrees.
    static constexpr float kEqualDot = 0.999999f;
    static constexpr float kRadToDeg = 57.2957802f;
    static constexpr float kDegToRad = 0.0174532924f;

    void ctor(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    static Quaternion get_identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Hamilton product, in which the order of operands matters: rotating by a * b applies b first
    // and then a. The result is not renormalised, so rounding error can build up over a long chain
    // of products.
    static Quaternion Multiply(Quaternion a, Quaternion b)
    {
        return {(a.w * b.x + a.x * b.w) + a.y * b.z - a.z * b.y, (a.w * b.y + a.y * b.w) + a.z * b.x - a.x * b.z,
                (a.w * b.z + a.z * b.w) + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Expands the quaternion into its rotation matrix and multiplies v by it. This expects a unit
    // quaternion, as nothing is divided by the length. For example (0, 0.7071, 0, 0.7071), a
    // quarter turn about y, takes (0, 0, 1) to (1, 0, 0).
    static Vector3 Rotate(Quaternion q, Vector3 v)
    {
        const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
        return {(1.0f - (q.y * y2 + q.z * z2)) * v.x + (q.x * y2 - q.w * z2) * v.y + (q.x * z2 + q.w * y2) * v.z,
                (q.x * y2 + q.w * z2) * v.x + (1.0f - (q.x * x2 + q.z * z2)) * v.y + (q.y * z2 - q.w * x2) * v.z,
                (q.x * z2 - q.w * y2) * v.x + (q.y * z2 + q.w * x2) * v.y + (1.0f - (q.x * x2 + q.y * y2)) * v.z};
    }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Compares with a tolerance, and is meant for unit quaternions. q and -q describe the same
    // rotation but have a dot of -1, so they compare as different.
    static bool Equal(Quaternion a, Quaternion b) { return Dot(a, b) > kEqualDot; }
    static bool NotEqual(Quaternion a, Quaternion b) { return !Equal(a, b); }
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion Inverse(Quaternion q);
    Vector3 get_eulerDegrees() const;
    static Quaternion FromEulerDegrees(float x, float y, float z);
    static Quaternion FromEulerDegrees(Vector3 angles);
    static Vector3 ToEulerRadians(Quaternion q);
    static Quaternion FromEulerRadians(Vector3 angles);
    static Vector3 WrapEulerDegrees(Vector3 angles);
    bool Equals(Ref<System::Object> other) const;
    // The shifts make a component's position count; a plain XOR would give the same hash to values
    // that merely swap components.
    int32_t GetHashCode() const
    {
        return detail::FloatHash(x) ^ (detail::FloatHash(y) << 2) ^ (detail::FloatHash(z) >> 2) ^
               (detail::FloatHash(w) >> 1);
    }
    // Reads four floats starting at x, so x, y, z and w must stay adjacent and in this order.
    Ref<System::String> ToString() const { return detail::FormatFloats(&x, 4); }

    friend Quaternion operator*(Quaternion a, Quaternion b) { return Multiply(a, b); }
    friend Vector3 operator*(Quaternion q, Vector3 v) { return Rotate(q, v); }
};

struct Ray
{
    ZALTRO_DECLARE(Ray)
    Vector3 m_Origin;
    Vector3 m_Direction;

    void ctor(Vector3 origin, Vector3 direction)
    {
        m_Origin = origin;
        // A direction too short to normalise becomes zero, and PointAt then returns the origin for
        // any finite distance.
        m_Direction = direction.get_normalized();
    }
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 PointAt(float distance) const { return m_Origin + m_Direction * distance; }
    Ref<System::String> ToString() const;
};

// Holds the points p for which Dot(m_Normal, p) + m_Distance is 0.
struct Plane
{
    ZALTRO_DECLARE(Plane)
    Vector3 m_Normal;
    float m_Distance;

    void ctor(Vector3 normal, Vector3 point)
    {
        m_Normal = Vector3::Normalize(normal);
        // Uses the normalised m_Normal, so it must follow the line above. Normal (0, 2, 0) through
        // point (5, 3, 0) gives (0, 1, 0) and -3; the raw normal would have given -6.
        m_Distance = -Vector3::Dot(m_Normal, point);
    }
    // Solves for the distance along the ray at which it meets the plane, from either side. With
    // the plane y = 3, a ray from (0, 5, 0) pointing down has d = -1 and n = -2, so enter is 2.
    bool Raycast(Ray ray, float& enter) const
    {
        const float d = Vector3::Dot(ray.m_Direction, m_Normal);
        const float n = -Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance;
        if (Mathf::Approximately(d, 0.0f))
        {
            // A parallel ray has no single crossing point, and this return also keeps d = 0 out of
            // the division below.
            enter = 0.0f;
            return false;
        }
        enter = n / d;
        // A plane behind the origin returns false but still leaves its negative distance in enter.
        // A ray that starts on the plane gives 0 and also returns false.
        return enter > 0.0f;
    }
    Ref<System::String> ToString() const;
};

struct Rect
{
    ZALTRO_DECLARE(Rect)
    float m_XMin;
    float m_YMin;
    float m_Width;
    float m_Height;

    void ctor(float x, float y, float width, float height)
    {
        m_XMin = x;
        m_YMin = y;
        m_Width = width;
        m_Height = height;
    }
    float get_x() const { return m_XMin; }
    // Moves the whole rectangle, since the width stays as it is; set_minX moves just the one edge.
    void set_x(float v) { m_XMin = v; }
    float get_y() const { return m_YMin; }
    void set_y(float v) { m_YMin = v; }
    float get_width() const { return m_Width; }
    void set_width(float v) { m_Width = v; }
    float get_height() const { return m_Height; }
    void set_height(float v) { m_Height = v; }
    float get_minX() const { return m_XMin; }
    float get_minY() const { return m_YMin; }
    void set_minX(float v)
    {
        // Keeps the far edge in place, so the width must be worked out before m_XMin is
        // overwritten. With x = 2 and width = 10, setting 5 gives width 12 - 5 = 7, and the far
        // edge stays at 12.
        m_Width = (m_XMin + m_Width) - v;
        m_XMin = v;
    }
    void set_minY(float v)
    {
        m_Height = (m_YMin + m_Height) - v;
        m_YMin = v;
    }
    float get_maxX() const { return m_Width + m_XMin; }
    float get_maxY() const { return m_Height + m_YMin; }
    // Moves the far edge by changing the width. A value below m_XMin makes the width negative;
    // nothing clamps it.
    void set_maxX(float v) { m_Width = v - m_XMin; }
    void set_maxY(float v) { m_Height = v - m_YMin; }
    Vector2 get_position() const { return {m_XMin, m_YMin}; }
    Vector2 get_minCorner() const { return {m_XMin, m_YMin}; }
    Vector2 get_maxCorner() const { return {m_XMin + m_Width, m_YMin + m_Height}; }
    Vector2 get_center() const { return {m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f}; }
    Vector2 get_size() const { return {m_Width, m_Height}; }
    bool Contains(Vector2 p) const
    {
        // The near edges are inside and the far edges outside, so a point on the border between
        // two adjoining rectangles belongs to one of them. A zero or negative size contains no
        // point.
        return p.x >= get_minX() && p.x < get_maxX() && p.y >= get_minY() && p.y < get_maxY();
    }
    bool Contains(Vector3 p) const { return Contains(Vector2{p.x, p.y}); }
    bool Overlaps(Rect other) const
    {
        // The comparisons are strict, so rectangles that merely share an edge do not overlap.
        return other.get_maxX() > get_minX() && other.get_minX() < get_maxX() && other.get_maxY() > get_minY() &&
               other.get_minY() < get_maxY();
    }
    bool Overlaps(Rect other, bool allowInverse) const
    {
        // Works on copies: other came in by value and self is local, so the caller's rectangles
        // keep their values.
        Rect self = *this;
        if (allowInverse)
        {
            self = SortMinMax(self);
            other = SortMinMax(other);
        }
        return self.Overlaps(other);
    }
    static Rect SortMinMax(Rect r);
    static bool Equal(Rect a, Rect b)
    {
        // Exact comparison with no tolerance, unlike the == of the vectors. A rectangle with a NaN
        // in it is not equal even to itself.
        return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
    }
    static bool NotEqual(Rect a, Rect b) { return !Equal(a, b); }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const
    {
        // The width is mixed in ahead of m_YMin, which is not the order of the fields.
        return detail::FloatHash(m_XMin) ^ (detail::FloatHash(m_Width) << 2) ^ (detail::FloatHash(m_YMin) >> 2) ^
               (detail::FloatHash(m_Height) >> 1);
    }
    Ref<System::String> ToString() const;
};

struct IntSpan
{
    ZALTRO_DECLARE(IntSpan)
    int32_t start;
    int32_t length;
    // One past the last index: start 3 and length 4 cover 3 to 6 and give 7. The sum must fit in
    // 32 bits.
    int32_t get_end() const { return start + length; }
};

class ValueRangeAttribute : public System::Attribute
{
    ZALTRO_DECLARE(ValueRangeAttribute)
    float min;
    float max;
    // Stores the limits as given, without checking that min_ is below max_.
    void ctor(float min_, float max_)
    {
        min = min_;
        max = max_;
    }
};

// The native copy of an offset crossing by value: its block, and its source
// style as a strong handle the copy owns until its clean-up.
struct RectOffsetNativeCopy
{
    intptr_t pointer;
    uint64_t sourceStyle;
};

class RectOffset : public System::Object
{
    ZALTRO_DECLARE(RectOffset)
    intptr_t m_Ptr;
    Ref<System::Object> m_SourceStyle;

    void ctor();
    // Wraps an existing block: the address is stored as given, with no allocation and no null
    // check, next to the style it came with.
    void ctor(Ref<System::Object> sourceStyle, intptr_t source)
    {
        m_SourceStyle = sourceStyle;
        m_Ptr = source;
    }
    void Finalize() override;
    int32_t get_left();
    void set_left(int32_t v);
    int32_t get_right();
    void set_right(int32_t v);
    int32_t get_top();
    void set_top(int32_t v);
    int32_t get_bottom();
    void set_bottom(int32_t v);
    int32_t get_horizontal();
    int32_t get_vertical();
    Ref<System::String> ToString() override;
};
} // namespace OrvexEngine
