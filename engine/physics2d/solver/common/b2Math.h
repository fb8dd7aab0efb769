/*
 * Provides the value types and inline operators the solver computes with. Matrices are stored by
 * columns and rotations as a sine and cosine pair, so applying one needs no trigonometry. Names
 * with Mul apply a matrix, rotation or transform, and those with MulT apply its transpose, which
 * for rotations and transforms is the inverse. b2Sweep interpolates a motion and turns it into a
 * b2Transform, which then maps local points to world points.
 */
#pragma once
// Vector, matrix, rotation, transform and sweep types of the solver.

#include <cmath>

#include "engine/physics2d/solver/common/b2Settings.h"

// False for NaN and for both infinities.
inline bool b2IsValid(float32 x)
{
    return std::isfinite(x);
}

inline float32 b2Sqrt(float32 x)
{
    return std::sqrt(x);
}
inline float32 b2Atan2(float32 y, float32 x)
{
    return std::atan2(y, x);
}

// Default construction leaves x and y unset, so call SetZero or Set before reading them. The same
// holds for the other types here with a defaulted constructor.
struct b2Vec2
{
    b2Vec2() = default;
    constexpr b2Vec2(float32 xIn, float32 yIn) : x(xIn), y(yIn) {}
    void SetZero() { x = 0.0f, y = 0.0f; }
    void Set(float32 x_, float32 y_) { x = x_, y = y_; }
    b2Vec2 operator-() const { return b2Vec2(-x, -y); }
    float32 operator()(int32 i) const { return (&x)[i]; }
    float32& operator()(int32 i) { return (&x)[i]; }
    void operator+=(const b2Vec2& v) { x += v.x, y += v.y; }
    void operator-=(const b2Vec2& v) { x -= v.x, y -= v.y; }
    void operator*=(float32 a) { x *= a, y *= a; }
    float32 Length() const { return b2Sqrt(x * x + y * y); }
    float32 LengthSquared() const { return x * x + y * y; }
    // Normalises in place unless the vector is shorter than epsilon; returns the old length.
    float32 Normalize()
    {
        float32 length = Length();
        // A vector this short stays unchanged and the result is 0, not its real length, so callers
        // can test for 0 to detect a missing direction.
        if (length < b2_epsilon)
            return 0.0f;
        float32 inv = 1.0f / length;
        x *= inv;
        y *= inv;
        return length;
    }
    bool IsValid() const { return b2IsValid(x) && b2IsValid(y); }
    // Quarter turn counter-clockwise: (1, 0) becomes (0, 1).
    b2Vec2 Skew() const { return b2Vec2(-y, x); }

    float32 x, y;
};

struct b2Vec3
{
    b2Vec3() = default;
    constexpr b2Vec3(float32 xIn, float32 yIn, float32 zIn) : x(xIn), y(yIn), z(zIn) {}
    void SetZero() { x = 0.0f, y = 0.0f, z = 0.0f; }
    void Set(float32 x_, float32 y_, float32 z_) { x = x_, y = y_, z = z_; }
    b2Vec3 operator-() const { return b2Vec3(-x, -y, -z); }
    void operator+=(const b2Vec3& v) { x += v.x, y += v.y, z += v.z; }
    void operator-=(const b2Vec3& v) { x -= v.x, y -= v.y, z -= v.z; }
    void operator*=(float32 s) { x *= s, y *= s, z *= s; }
    float32 x, y, z;
};

// Columns ex and ey. The four-number constructor takes its arguments row by row, so (1, 2, 3, 4)
// gives ex = (1, 3) and ey = (2, 4).
struct b2Mat22
{
    b2Mat22() = default;
    b2Mat22(const b2Vec2& c1, const b2Vec2& c2) : ex(c1), ey(c2) {}
    b2Mat22(float32 a11, float32 a12, float32 a21, float32 a22) : ex(a11, a21), ey(a12, a22) {}
    void SetZero() { ex.SetZero(), ey.SetZero(); }
    b2Mat22 GetInverse() const
    {
        float32 a = ex.x, b = ey.x, c = ex.y, d = ey.y;
        float32 det = a * d - b * c;
        // A singular matrix keeps det at 0, which makes the whole result zero.
        if (det != 0.0f)
            det = 1.0f / det;
        b2Mat22 B;
        B.ex.x = det * d;
        B.ey.x = -det * b;
        B.ex.y = -det * c;
        B.ey.y = det * a;
        return B;
    }
    // Solves A x = b by Cramer's rule; a singular matrix gives zero.
    b2Vec2 Solve(const b2Vec2& b) const
    {
        float32 a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
        float32 det = a11 * a22 - a12 * a21;
        if (det != 0.0f)
            det = 1.0f / det;
        return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
    }
    b2Vec2 ex, ey;
};

struct b2Mat33
{
    b2Mat33() = default;
    b2Mat33(const b2Vec3& c1, const b2Vec3& c2, const b2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}
    void SetZero() { ex.SetZero(), ey.SetZero(), ez.SetZero(); }
    b2Vec3 Solve33(const b2Vec3& b) const;
    b2Vec2 Solve22(const b2Vec2& b) const;
    void GetInverse22(b2Mat33* M) const;
    void GetSymInverse33(b2Mat33* M) const;
    b2Vec3 ex, ey, ez;
};

// Holds the sine and cosine of an angle, not the angle itself, so full turns are lost: GetAngle
// returns a value between -pi and pi whatever was passed to Set.
struct b2Rot
{
    b2Rot() = default;
    explicit b2Rot(float32 angle) : s(std::sin(angle)), c(std::cos(angle)) {}
    void Set(float32 angle) { s = std::sin(angle), c = std::cos(angle); }
    void SetIdentity() { s = 0.0f, c = 1.0f; }
    float32 GetAngle() const { return b2Atan2(s, c); }
    b2Vec2 GetXAxis() const { return b2Vec2(c, s); }
    b2Vec2 GetYAxis() const { return b2Vec2(-s, c); }
    float32 s, c;
};

// Maps a local point to the world by rotating with q first and then adding p.
struct b2Transform
{
    b2Transform() = default;
    b2Transform(const b2Vec2& position, const b2Rot& rotation) : p(position), q(rotation) {}
    void SetIdentity() { p.SetZero(), q.SetIdentity(); }
    void Set(const b2Vec2& position, float32 angle) { p = position, q.Set(angle); }
    b2Vec2 p;
    b2Rot q;
};

// The motion of a body over one step, about its centre of mass.
struct b2Sweep
{
    // Here beta runs from 0 at (c0, a0) to 1 at (c, a); it is a fraction of the remaining motion,
    // not of the whole step once alpha0 is above 0.
    void GetTransform(b2Transform* xf, float32 beta) const;
    void Advance(float32 alpha);
    void Normalize();
    // Centre of mass in body coordinates; c0 and c are its world positions at the start and end of
    // the sweep, a0 and a the matching angles.
    b2Vec2 localCenter;
    b2Vec2 c0, c;
    float32 a0, a;
    // Fraction of the step at which c0 and a0 hold; Advance moves it forward.
    float32 alpha0;
};

inline constexpr b2Vec2 b2Vec2_zero(0.0f, 0.0f);

inline float32 b2Dot(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float32 b2Cross(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}
// The two mixed cross products turn in opposite directions: for a = (1, 0) and s = 1 this one
// gives (0, -1), and the one taking the scalar first gives (0, 1).
inline b2Vec2 b2Cross(const b2Vec2& a, float32 s)
{
    return b2Vec2(s * a.y, -s * a.x);
}
inline b2Vec2 b2Cross(float32 s, const b2Vec2& a)
{
    return b2Vec2(-s * a.y, s * a.x);
}
inline b2Vec2 b2Mul(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}
// Multiplies by the transpose by taking dot products with the columns.
inline b2Vec2 b2MulT(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(b2Dot(v, A.ex), b2Dot(v, A.ey));
}
inline b2Vec2 operator+(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(a.x + b.x, a.y + b.y);
}
inline b2Vec2 operator-(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(a.x - b.x, a.y - b.y);
}
inline b2Vec2 operator*(float32 s, const b2Vec2& a)
{
    return b2Vec2(s * a.x, s * a.y);
}
// Exact comparison without tolerance, so values that differ by rounding count as different.
inline bool operator==(const b2Vec2& a, const b2Vec2& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const b2Vec2& a, const b2Vec2& b)
{
    return a.x != b.x || a.y != b.y;
}
inline float32 b2Distance(const b2Vec2& a, const b2Vec2& b)
{
    return (a - b).Length();
}
inline float32 b2DistanceSquared(const b2Vec2& a, const b2Vec2& b)
{
    b2Vec2 c = a - b;
    return b2Dot(c, c);
}
inline b2Vec3 operator*(float32 s, const b2Vec3& a)
{
    return b2Vec3(s * a.x, s * a.y, s * a.z);
}
inline b2Vec3 operator+(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline b2Vec3 operator-(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline float32 b2Dot(const b2Vec3& a, const b2Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline b2Vec3 b2Cross(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline b2Mat22 operator+(const b2Mat22& A, const b2Mat22& B)
{
    return b2Mat22(A.ex + B.ex, A.ey + B.ey);
}
inline b2Vec3 b2Mul(const b2Mat33& A, const b2Vec3& v)
{
    return v.x * A.ex + v.y * A.ey + v.z * A.ez;
}
inline b2Vec2 b2Mul22(const b2Mat33& A, const b2Vec2& v)
{
    return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}
// Adds the two angles through the sum formulas for sine and cosine.
inline b2Rot b2Mul(const b2Rot& q, const b2Rot& r)
{
    b2Rot qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}
// Inverse of q times r, which is the angle of r minus the angle of q.
inline b2Rot b2MulT(const b2Rot& q, const b2Rot& r)
{
    b2Rot qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}
inline b2Vec2 b2Mul(const b2Rot& q, const b2Vec2& v)
{
    return b2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}
inline b2Vec2 b2MulT(const b2Rot& q, const b2Vec2& v)
{
    return b2Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}
inline b2Vec2 b2Mul(const b2Transform& T, const b2Vec2& v)
{
    return b2Vec2((T.q.c * v.x - T.q.s * v.y) + T.p.x, (T.q.s * v.x + T.q.c * v.y) + T.p.y);
}
// Undoes b2Mul for transforms: the translation has to be removed before the inverse rotation.
inline b2Vec2 b2MulT(const b2Transform& T, const b2Vec2& v)
{
    float32 px = v.x - T.p.x;
    float32 py = v.y - T.p.y;
    return b2Vec2(T.q.c * px + T.q.s * py, -T.q.s * px + T.q.c * py);
}
inline b2Transform b2Mul(const b2Transform& A, const b2Transform& B)
{
    return b2Transform(b2Mul(A.q, B.p) + A.p, b2Mul(A.q, B.q));
}
// Expresses B in the frame of A, so that b2Mul(A, result) gives B again up to rounding.
inline b2Transform b2MulT(const b2Transform& A, const b2Transform& B)
{
    return b2Transform(b2MulT(A.q, B.p - A.p), b2MulT(A.q, B.q));
}
inline b2Vec2 b2Abs(const b2Vec2& a)
{
    return b2Vec2(std::fabs(a.x), std::fabs(a.y));
}
inline float32 b2Abs(float32 a)
{
    return a > 0.0f ? a : -a;
}
template <typename T> inline T b2Min(T a, T b)
{
    return a < b ? a : b;
}
template <typename T> inline T b2Max(T a, T b)
{
    return a > b ? a : b;
}
inline b2Vec2 b2Min(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(b2Min(a.x, b.x), b2Min(a.y, b.y));
}
inline b2Vec2 b2Max(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(b2Max(a.x, b.x), b2Max(a.y, b.y));
}
// Low is applied last, so it wins if low is greater than high.
template <typename T> inline T b2Clamp(T a, T low, T high)
{
    return b2Max(low, b2Min(a, high));
}
template <typename T> inline void b2Swap(T& a, T& b)
{
    T tmp = a;
    a = b;
    b = tmp;
}

inline void b2Sweep::GetTransform(b2Transform* xf, float32 beta) const
{
    // Interpolates the centre of mass first; p holds that centre until the last line converts it
    // to the body origin.
    xf->p = (1.0f - beta) * c0 + beta * c;
    float32 angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    // Needs the rotation set just above, since localCenter is in body coordinates.
    xf->p -= b2Mul(xf->q, localCenter);
}

// Moves the start of the sweep to alpha and leaves the end in place. Requires alpha0 below 1, as
// the division is by the remaining time. With alpha0 = 0.5 and alpha = 0.75, beta is 0.5, so c0
// and a0 go half of the way to c and a.
inline void b2Sweep::Advance(float32 alpha)
{
    float32 beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

// Brings a0 into one turn from 0 and shifts a by the same amount, so the rotation a - a0 is kept.
// For a0 = 7 and a = 7.5, d is about 6.283, giving about 0.717 and 1.217.
inline void b2Sweep::Normalize()
{
    float32 twoPi = 2.0f * b2_pi;
    float32 d = twoPi * std::floor(a0 / twoPi);
    a0 -= d;
    a -= d;
}

// Closest point of the segment a-b to p (a itself for a degenerate segment).
inline b2Vec2 b2ClosestPointOnSegment(const b2Vec2& a, const b2Vec2& b, const b2Vec2& p)
{
    b2Vec2 ab = b - a;
    float32 lengthSquared = b2Dot(ab, ab);
    if (lengthSquared < b2_epsilon * b2_epsilon)
        return a;
    // Projection of p as a fraction of the segment, then clamped to its ends: for a = (0, 0), b =
    // (4, 0), p = (6, 3), t is 24 / 16 = 1.5, becomes 1 and yields b.
    float32 t = b2Dot(ab, p - a) / lengthSquared;
    t = b2Max(0.0f, b2Min(t, 1.0f));
    return a + t * ab;
}
