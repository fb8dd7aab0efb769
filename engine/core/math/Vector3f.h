#pragma once
// Three-float vector. Crosses to managed code by address: x, y, z and nothing else.
#include <cmath>

struct Vector3f
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector3f operator+(const Vector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3f operator-(const Vector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3f operator-() const { return {-x, -y, -z}; }
    constexpr Vector3f operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3f operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3f& operator+=(const Vector3f& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
};
static_assert(sizeof(Vector3f) == 12);

constexpr Vector3f operator*(float s, const Vector3f& v)
{
    return v * s;
}
constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline Vector3f Abs(const Vector3f& v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
constexpr Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

// Unit vector of v with its length returned through `length`. Components whose
// magnitude is at or below eps count as 0, so a vector that is only noise gives
// the zero vector and length 0 instead of an amplified direction.
Vector3f NormalizeRobust(const Vector3f& v, float& length, float eps = 1e-7f);
