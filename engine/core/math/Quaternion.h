#pragma once
// Rotation quaternion x, y, z, w (crosses to managed code by address) and the
// rotation helpers built on it.
#include "engine/core/math/Vector3f.h"

struct Matrix3x3f;
struct Matrix4x4f;

struct Quaternionf
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternionf Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Component-wise sums and scaling (curve interpolation works on these).
    constexpr Quaternionf operator+(const Quaternionf& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Quaternionf operator-(const Quaternionf& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Quaternionf operator-() const { return {-x, -y, -z, -w}; }
    constexpr Quaternionf operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
static_assert(sizeof(Quaternionf) == 16);

// Hamilton product: (a * b) rotates by b first, then by a.
constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
constexpr float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
constexpr Quaternionf Conjugate(const Quaternionf& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
Quaternionf Normalize(const Quaternionf& q);
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
Quaternionf AxisAngleToQuaternion(const Vector3f& unitAxis, float radians);

// Rotation orders name the axes in the order they act on a vector:
//   0 XYZ (q = qz*qy*qx)   1 XZY (qy*qz*qx)   2 YZX (qx*qz*qy)
//   3 YXZ (qz*qx*qy)       4 ZXY (qy*qx*qz)   5 ZYX (qx*qy*qz)
// Order 4 is the engine default (curves, particle shapes).
enum RotationOrder
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
    kOrderDefault = kOrderZXY,
};

// Angles in radians; an order above 5 gives the identity.
Quaternionf EulerToQuaternion(const Vector3f& radians, int order = kOrderDefault);
// Angles in radians of a unit quaternion. Near gimbal lock (the middle axis at
// +-90 degrees, half its sine beyond 0.499999) the last axis' angle is folded into the first.
Vector3f QuaternionToEuler(const Quaternionf& q, int order = kOrderDefault);

// Shorter-arc spherical interpolation; normalised linear interpolation once the
// cosine between the two reaches 0.95 (slerp is ill-conditioned there).
Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t);
// Shortest rotation turning direction `from` onto direction `to`.
Quaternionf QuaternionFromToRotation(const Vector3f& from, const Vector3f& to);

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
// The rotation's matrix with its columns scaled by s (R S).
Matrix3x3f RotationScaleMatrix(const Quaternionf& q, const Vector3f& s);
// Rotation quaternion of an orthonormal 3x3 matrix.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);

// 3x3 rotation whose third column points along `direction` with its second
// column as close to `up` as possible. False (and the identity) when the
// direction is shorter than 0.00001 or parallel to up.
bool LookRotationToMatrix(const Vector3f& direction, const Vector3f& up, Matrix3x3f& out);
bool LookRotationToQuaternion(const Vector3f& direction, const Vector3f& up, Quaternionf& out);
