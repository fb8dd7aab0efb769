/*
 * Converts rotations between quaternions, axis and angle, Euler angles and matrices, and blends or
 * derives them from directions. Matrices act on column vectors, matching the product order of
 * quaternions, where the right factor acts first. QuaternionToEuler and LookRotationToQuaternion
 * both go through a 3x3 matrix, while kOrderAxes serves both Euler directions and keeps them
 * consistent. Rotating a vector and building a matrix assume a unit quaternion and do not
 * normalise it.
 */
#include "engine/core/math/Quaternion.h"

#include <cmath>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"

Quaternionf Normalize(const Quaternionf& q)
{
    const float len = std::sqrt(Dot(q, q));
    if (len == 0.0f)
        return Quaternionf::Identity();
    return q * (1.0f / len);
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    // Expands q * v * conjugate(q) into two cross products, valid for unit q. For q (0, 0, 0.7071,
    // 0.7071) and v (1,0,0), t is (0, 1.4142, 0) and the result is (0,1,0).
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians)
{
    // Half the angle, because the quaternion enters a rotation twice. The axis must be unit length
    // or the result is not a unit quaternion.
    const float s = std::sin(radians * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f)};
}

namespace
{
// Axes in the order they act, per rotation order.
constexpr int kOrderAxes[kRotationOrderCount][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0},
};

Quaternionf AxisQuaternion(int axis, float halfAngle)
{
    Quaternionf q(0.0f, 0.0f, 0.0f, std::cos(halfAngle));
    q[axis] = std::sin(halfAngle);
    return q;
}
} // namespace

Quaternionf EulerToQuaternion(const Vector3f& radians, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Quaternionf::Identity();
    const int* axes = kOrderAxes[order];
    const Quaternionf first = AxisQuaternion(axes[0], radians[axes[0]] * 0.5f);
    const Quaternionf second = AxisQuaternion(axes[1], radians[axes[1]] * 0.5f);
    const Quaternionf third = AxisQuaternion(axes[2], radians[axes[2]] * 0.5f);
    // The rightmost factor acts first. Order 4 has axes 2, 0, 1, so this is qy * qx * qz.
    return third * second * first;
}

Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    // A bad order falls back to the default here, whereas EulerToQuaternion answers it with the
    // identity.
    if (order < 0 || order >= kRotationOrderCount)
        order = kOrderDefault;
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    // R = R_k(c) R_j(b) R_i(a) for the acting order (i, j, k); s is +1 when that
    // order is a cyclic permutation of x, y, z.
    const int i = kOrderAxes[order][0], j = kOrderAxes[order][1], k = kOrderAxes[order][2];
    // Order 4 has i 2, j 0, so (0 - 2 + 3) % 3 is 1 and s is +1; order 1 has i 0, j 2, giving 2
    // and s -1.
    const float s = ((j - i + 3) % 3 == 1) ? 1.0f : -1.0f;
    const float sinB = -s * m.Get(k, i);
    Vector3f out;
    // True for a sine beyond 0.999998, about 0.11 degrees from the pole. There the cosine of the
    // middle angle nears 0 and so do the atan2 arguments of the other branch.
    if (std::fabs(sinB) * 0.5f > 0.499999f)
    {
        // Gimbal lock: only a + c (or a - c) is defined; keep it all in the first angle.
        out[j] = std::copysign(1.5707963267948966f, sinB);
        out[k] = 0.0f;
        out[i] = std::atan2(-s * m.Get(j, k), m.Get(j, j));
    }
    else
    {
        out[j] = std::asin(std::fmax(-1.0f, std::fmin(1.0f, sinB)));
        // Both arguments carry the cosine of the middle angle, which is positive in this branch
        // and cancels in atan2.
        out[i] = std::atan2(s * m.Get(k, j), m.Get(k, k));
        out[k] = std::atan2(s * m.Get(j, i), m.Get(i, i));
    }
    return out;
}

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& bIn, float t)
{
    Quaternionf b = bIn;
    float cosom = Dot(a, b);
    // q and -q are the same rotation; flipping b picks the shorter arc. At t = 1 the result can
    // therefore be -bIn, which operator== treats as different.
    if (cosom < 0.0f)
    {
        cosom = -cosom;
        b = -b;
    }
    // Also catches a cosine rounded slightly above 1, for which acos would return NaN.
    if (cosom >= 0.95f)
        return Normalize(a + (b - a) * t);
    const float omega = std::acos(cosom);
    const float sinom = std::sin(omega);
    // The weights keep unit inputs at unit length, so no normalising follows. With cosom 0 and t
    // 0.5 both weights are 0.7071.
    const float s0 = std::sin((1.0f - t) * omega) / sinom;
    const float s1 = std::sin(t * omega) / sinom;
    return a * s0 + b * s1;
}

Quaternionf QuaternionFromToRotation(const Vector3f& fromIn, const Vector3f& toIn)
{
    float lf, lt;
    const Vector3f from = NormalizeRobust(fromIn, lf);
    const Vector3f to = NormalizeRobust(toIn, lt);
    if (lf == 0.0f || lt == 0.0f)
        return Quaternionf::Identity();
    const float d = Dot(from, to);
    // Near opposite directions the cross product and 1 + d both approach 0, leaving no usable
    // axis.
    if (d < -0.999999f)
    {
        // Opposite: half a turn about any axis perpendicular to from.
        Vector3f axis = Cross(Vector3f(1, 0, 0), from);
        // from lies almost along x, so the y axis supplies the perpendicular instead.
        if (SqrMagnitude(axis) < 1e-6f)
            axis = Cross(Vector3f(0, 1, 0), from);
        float l;
        axis = NormalizeRobust(axis, l);
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vector3f c = Cross(from, to);
    // The vector part has length sin(angle) and w is 1 + cos(angle), which is the half-angle
    // quaternion times a common factor that Normalize removes. Turning x onto y gives (0,0,1,1),
    // then (0, 0, 0.7071, 0.7071).
    return Normalize(Quaternionf(c.x, c.y, c.z, 1.0f + d));
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

Matrix3x3f RotationScaleMatrix(const Quaternionf& q, const Vector3f& s)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) *= s.x;
        m.Get(r, 1) *= s.y;
        m.Get(r, 2) *= s.z;
    }
    return m;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(q, r);
    // Sets the last row and column; the loop then overwrites just the 3x3 part.
    m.MakeIdentity();
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m.Get(row, c) = r.Get(row, c);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    // Branch on the largest diagonal term so the square root never sees a
    // near-zero argument.
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    Quaternionf q;
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 is 4w^2, so s is 4w; the identity has trace 3, s 4 and w
        // 1. In the other branches s is four times the component taken from the largest diagonal
        // term, and w may come out negative.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) / s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) / s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) / s;
    }
    else if (m.Get(0, 0) > m.Get(1, 1) && m.Get(0, 0) > m.Get(2, 2))
    {
        const float s = std::sqrt(1.0f + m.Get(0, 0) - m.Get(1, 1) - m.Get(2, 2)) * 2.0f;
        q.w = (m.Get(2, 1) - m.Get(1, 2)) / s;
        q.x = 0.25f * s;
        q.y = (m.Get(0, 1) + m.Get(1, 0)) / s;
        q.z = (m.Get(0, 2) + m.Get(2, 0)) / s;
    }
    else if (m.Get(1, 1) > m.Get(2, 2))
    {
        const float s = std::sqrt(1.0f + m.Get(1, 1) - m.Get(0, 0) - m.Get(2, 2)) * 2.0f;
        q.w = (m.Get(0, 2) - m.Get(2, 0)) / s;
        q.x = (m.Get(0, 1) + m.Get(1, 0)) / s;
        q.y = 0.25f * s;
        q.z = (m.Get(1, 2) + m.Get(2, 1)) / s;
    }
    else
    {
        const float s = std::sqrt(1.0f + m.Get(2, 2) - m.Get(0, 0) - m.Get(1, 1)) * 2.0f;
        q.w = (m.Get(1, 0) - m.Get(0, 1)) / s;
        q.x = (m.Get(0, 2) + m.Get(2, 0)) / s;
        q.y = (m.Get(1, 2) + m.Get(2, 1)) / s;
        q.z = 0.25f * s;
    }
    return Normalize(q);
}

bool LookRotationToMatrix(const Vector3f& direction, const Vector3f& up, Matrix3x3f& out)
{
    float length;
    const Vector3f z = NormalizeRobust(direction, length);
    if (length < 0.00001f)
    {
        out.SetIdentity();
        return false;
    }
    float xLength;
    // The length is that of up times the sine of its angle to z, so a zero up fails as a parallel
    // one does.
    const Vector3f x = NormalizeRobust(Cross(up, z), xLength);
    if (xLength < 0.00001f)
    {
        out.SetIdentity();
        return false;
    }
    // Already unit length, since z and x are perpendicular unit vectors. This operand order makes
    // the matrix a proper rotation, which MatrixToQuaternion relies on.
    const Vector3f y = Cross(z, x);
    for (int i = 0; i < 3; ++i)
    {
        out.Get(i, 0) = x[i];
        out.Get(i, 1) = y[i];
        out.Get(i, 2) = z[i];
    }
    return true;
}

bool LookRotationToQuaternion(const Vector3f& direction, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(direction, up, m))
    {
        out = Quaternionf::Identity();
        return false;
    }
    out = MatrixToQuaternion(m);
    return true;
}
