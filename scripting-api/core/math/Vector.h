/*
 * The named static functions do the arithmetic, while the operators and most instance getters
 * forward to them, so a change there reaches every way of calling it. There are two kinds of
 * equality: == and Equal accept vectors closer than a small distance, while Equals compares each
 * component exactly. Indexers accept the component positions and raise an exception for anything
 * else. Lengths, distances and normalising all go through SquaredMagnitude in Vector3.
 */
#pragma once
// OrvexEngine.Vector2, Vector3 and Vector4: the scripts' float vectors. They
// share their layout with the engine's vector records, so internal calls take
// them by address unchanged. Every operation is plain arithmetic in managed
// code; sums run left to right in the order written, like the engine's.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
namespace detail
{
// The tolerance of == on the squared distance (1e-5 squared in single precision).
inline constexpr float kVectorEqualTolerance = 9.99999944e-11f;
// Shorter vectors normalise to zero.
inline constexpr float kNormalizeThreshold = 9.99999975e-06f;

// The runtime's float hash: the bit pattern read as a signed integer.
inline int32_t FloatHash(float f)
{
    int32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules, as a pointer
    // cast would. 1.0 gives 1065353216.
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}
// The runtime's float equality: NaN equals NaN, +0 equals -0.
inline bool FloatEquals(float a, float b)
{
    // NaN fails a == b even against itself, so it needs the second test.
    return a == b || (std::isnan(a) && std::isnan(b));
}
inline float Clamp01(float t)
{
    // NaN fails both comparisons and comes out as 1.
    return t < 0.0f ? 0.0f : (t < 1.0f ? t : 1.0f);
}
// Marked noreturn so that the getters can end with this call and need no return value after it.
[[noreturn]] void RaiseVectorIndex(const char16_t* typeName);
} // namespace detail

// Vector2 declares conversions to and from Vector3 before that type is defined.
struct Vector3;

struct Vector2
{
    ZALTRO_DECLARE(Vector2)
    float x;
    float y;

    static Vector2 Make(float x, float y) { return Vector2{x, y}; }
    void ctor(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    float get_Item(int32_t index) const
    {
        if (index == 0)
            return x;
        if (index == 1)
            return y;
        detail::RaiseVectorIndex(u"Vector2");
    }
    // A bad index raises the exception before anything is written.
    void set_Item(int32_t index, float value)
    {
        if (index == 0)
            x = value;
        else if (index == 1)
            y = value;
        else
            detail::RaiseVectorIndex(u"Vector2");
    }
    void Set(float x_, float y_) { ctor(x_, y_); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t)
    {
        // Clamping stops the result from running past either end. From (0, 0) to (10, 20), t =
        // 0.25 gives (2.5, 5), and t = 1.5 gives the same as t = 1.
        t = detail::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 MultiplyComponents(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_squaredMagnitude() const { return x * x + y * y; }
    static Vector2 Add(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    static Vector2 Subtract(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    static Vector2 Scale(Vector2 v, float d) { return {v.x * d, v.y * d}; }
    // There is no check for zero: dividing by 0 gives infinities, or NaN for a component that is
    // 0.
    static Vector2 Divide(Vector2 v, float d) { return {v.x / d, v.y / d}; }
    static bool Equal(Vector2 a, Vector2 b)
    {
        const float dx = a.x - b.x, dy = a.y - b.y;
        // Compares squared lengths and so avoids a square root; vectors less than about 0.00001
        // apart are equal. A NaN makes the test false, so NotEqual then returns true.
        return dx * dx + dy * dy < detail::kVectorEqualTolerance;
    }
    static bool NotEqual(Vector2 a, Vector2 b) { return !Equal(a, b); }
    // Declared here but defined further down, where the fields of Vector3 are known.
    static Vector2 FromVector3(Vector3 v);
    static Vector3 ToVector3(Vector2 v);
    static Vector2 get_zero() { return {0.0f, 0.0f}; }
    static Vector2 get_one() { return {1.0f, 1.0f}; }
    static Vector2 get_up() { return {0.0f, 1.0f}; }
    static Vector2 get_right() { return {1.0f, 0.0f}; }
    bool Equals(Ref<System::Object> other) const;
    // The shift keeps the positions apart: without it (1, 2) and (2, 1) would share a hash, and
    // any vector with equal components would hash to 0.
    int32_t GetHashCode() const { return detail::FloatHash(x) ^ (detail::FloatHash(y) << 2); }
    Ref<System::String> ToString() const;

    friend Vector2 operator+(Vector2 a, Vector2 b) { return Add(a, b); }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return Subtract(a, b); }
    friend Vector2 operator*(Vector2 v, float d) { return Scale(v, d); }
    friend Vector2 operator/(Vector2 v, float d) { return Divide(v, d); }
    friend bool operator==(Vector2 a, Vector2 b) { return Equal(a, b); }
};

struct Vector3
{
    ZALTRO_DECLARE(Vector3)
    float x;
    float y;
    float z;

    void ctor(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    // Leaves z at 0, the same as converting from a Vector2.
    void ctor(float x_, float y_) { ctor(x_, y_, 0.0f); }
    float get_Item(int32_t index) const
    {
        switch (index)
        {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        // Negative indexes end here too, as no case matches them.
        default:
            detail::RaiseVectorIndex(u"Vector3");
        }
    }
    void set_Item(int32_t index, float value)
    {
        switch (index)
        {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        case 2:
            z = value;
            break;
        default:
            detail::RaiseVectorIndex(u"Vector3");
        }
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        // Limited to the range 0 to 1, as in Vector2; t is a copy, so the caller's value stays.
        t = detail::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 MultiplyComponents(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float SquaredMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    // The squares can overflow to infinity once a component passes about 1.8e19, even though the
    // length itself would fit in a float.
    static float Magnitude(Vector3 v) { return std::sqrt(SquaredMagnitude(v)); }
    float get_magnitude() const { return Magnitude(*this); }
    // Cheaper than the length, and enough for comparing two distances.
    float get_squaredMagnitude() const { return SquaredMagnitude(*this); }
    static float Distance(Vector3 a, Vector3 b) { return Magnitude(Subtract(a, b)); }
    static Vector3 Normalize(Vector3 v)
    {
        const float m = Magnitude(v);
        // Dividing by a tiny length would magnify rounding error or divide by zero, so such
        // vectors become zero, and callers must expect that result. A NaN length fails the test
        // too. (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
        if (m > detail::kNormalizeThreshold)
            return Divide(v, m);
        return get_zero();
    }
    // Changes this vector, whereas get_normalized leaves it alone and returns a new one.
    void NormalizeInPlace() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static Vector3 Min(Vector3 a, Vector3 b)
    {
        // Works on each axis separately, so the result may be neither input: (1, 5, 2) and (3, 4,
        // 2) give (1, 4, 2). This is how Bounds finds its corners.
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static Vector3 Max(Vector3 a, Vector3 b)
    {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    static Vector3 Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 Subtract(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 Negate(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    static Vector3 Scale(Vector3 v, float d) { return {v.x * d, v.y * d, v.z * d}; }
    static Vector3 ScaleLeft(float d, Vector3 v) { return {v.x * d, v.y * d, v.z * d}; }
    static Vector3 Divide(Vector3 v, float d) { return {v.x / d, v.y / d, v.z / d}; }
    // The same distance tolerance as Vector2. It is not transitive: a may equal b and b equal c
    // while a and c differ.
    static bool Equal(Vector3 a, Vector3 b) { return SquaredMagnitude(Subtract(a, b)) < detail::kVectorEqualTolerance; }
    static bool NotEqual(Vector3 a, Vector3 b) { return !Equal(a, b); }
    static Vector3 get_zero() { return {0.0f, 0.0f, 0.0f}; }
    static Vector3 get_one() { return {1.0f, 1.0f, 1.0f}; }
    // Forward is +z, up is +y and right is +x; the opposite names negate these.
    static Vector3 get_forward() { return {0.0f, 0.0f, 1.0f}; }
    static Vector3 get_back() { return {0.0f, 0.0f, -1.0f}; }
    static Vector3 get_up() { return {0.0f, 1.0f, 0.0f}; }
    static Vector3 get_down() { return {0.0f, -1.0f, 0.0f}; }
    static Vector3 get_left() { return {-1.0f, 0.0f, 0.0f}; }
    static Vector3 get_right() { return {1.0f, 0.0f, 0.0f}; }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const
    {
        // The third component is shifted the other way, so that it does not line up with either of
        // the first two.
        return detail::FloatHash(x) ^ (detail::FloatHash(y) << 2) ^ (detail::FloatHash(z) >> 2);
    }
    Ref<System::String> ToString() const;

    friend Vector3 operator+(Vector3 a, Vector3 b) { return Add(a, b); }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return Subtract(a, b); }
    friend Vector3 operator-(Vector3 a) { return Negate(a); }
    friend Vector3 operator*(Vector3 v, float d) { return Scale(v, d); }
    // Lets the number stand on the left as well; both orders give the same result.
    friend Vector3 operator*(float d, Vector3 v) { return ScaleLeft(d, v); }
    friend Vector3 operator/(Vector3 v, float d) { return Divide(v, d); }
    friend bool operator==(Vector3 a, Vector3 b) { return Equal(a, b); }
};

struct Vector4
{
    ZALTRO_DECLARE(Vector4)
    float x;
    float y;
    float z;
    float w;

    void ctor(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    float get_Item(int32_t index) const
    {
        switch (index)
        {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            return w;
        // Only 0 to 3 are valid, with w last. Matrix4x4 reads its columns through this getter.
        default:
            detail::RaiseVectorIndex(u"Vector4");
        }
    }
    void set_Item(int32_t index, float value)
    {
        switch (index)
        {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        case 2:
            z = value;
            break;
        case 3:
            w = value;
            break;
        default:
            detail::RaiseVectorIndex(u"Vector4");
        }
    }
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Counts w like the other components, so two vectors that differ just in w are unequal under
    // Equal.
    static float SquaredMagnitude(Vector4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
    float get_squaredMagnitude() const { return SquaredMagnitude(*this); }
    static Vector4 Subtract(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    // Divides w as well, and like the shorter vectors does not check for zero.
    static Vector4 Divide(Vector4 v, float d) { return {v.x / d, v.y / d, v.z / d, v.w / d}; }
    static bool Equal(Vector4 a, Vector4 b) { return SquaredMagnitude(Subtract(a, b)) < detail::kVectorEqualTolerance; }
    static bool NotEqual(Vector4 a, Vector4 b) { return !Equal(a, b); }
    static Vector4 get_zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const
    {
        // Each component has its own shift, the same pattern as in Quaternion.
        return detail::FloatHash(x) ^ (detail::FloatHash(y) << 2) ^ (detail::FloatHash(z) >> 2) ^
               (detail::FloatHash(w) >> 1);
    }
    Ref<System::String> ToString() const;
};

inline Vector2 Vector2::FromVector3(Vector3 v)
{
    // Drops z, so going to Vector2 and back returns the vector with z set to 0.
    return {v.x, v.y};
}
inline Vector3 Vector2::ToVector3(Vector2 v)
{
    return {v.x, v.y, 0.0f};
}

namespace detail
{
// The composite formats the value types share; the four-value one serves the
// quaternion too.
Ref<System::String> FormatFloats(const float* values, int count);
} // namespace detail
} // namespace OrvexEngine
