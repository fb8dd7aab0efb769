/*
 * A plain four-float value type whose arithmetic works component by component and returns new
 * values, with a free four-way dot product beside it.
 */
#pragma once
// Four-float vector. Crosses to managed code by address: x, y, z, w and nothing else.

struct Vector4f
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    constexpr Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    constexpr Vector4f operator+(const Vector4f& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4f operator-(const Vector4f& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4f operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    // Exact comparison: 0.0f equals -0.0f, and a vector holding NaN differs even from itself.
    constexpr bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
// Padding or a fifth field would stop the build here.
static_assert(sizeof(Vector4f) == 16);

constexpr float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
