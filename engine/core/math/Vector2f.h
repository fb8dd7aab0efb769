/*
 * Supplies two-float value arithmetic, with products and lengths as free functions built on Dot.
 */
#pragma once
// Two-float vector. Crosses to managed code by address: x, y and nothing else.
#include <cmath>

struct Vector2f
{
    float x = 0.0f, y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2f operator+(const Vector2f& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2f operator-(const Vector2f& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2f operator-() const { return {-x, -y}; }
    constexpr Vector2f operator*(float s) const { return {x * s, y * s}; }
    // Dividing by zero yields infinities or NaN, so callers with a possibly zero divisor must test
    // it first.
    constexpr Vector2f operator/(float s) const { return {x / s, y / s}; }
    Vector2f& operator+=(const Vector2f& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison: 0 equals -0, and a vector holding NaN is unequal even to itself.
    constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
};
// Stops the build if an added member or virtual function changes the size that managed code relies
// on.
static_assert(sizeof(Vector2f) == 8);

constexpr float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
// z of the 3D cross product: positive when b lies counter-clockwise of a.
constexpr float Cross(const Vector2f& a, const Vector2f& b)
{
    // (1,0) with (0,1) gives 1, swapped gives -1, and parallel vectors give 0.
    return a.x * b.y - a.y * b.x;
}
constexpr float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
// Component by component, giving a vector: (2,3) and (4,5) give (8,15), where Dot gives 23.
constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return {a.x * b.x, a.y * b.y};
}
