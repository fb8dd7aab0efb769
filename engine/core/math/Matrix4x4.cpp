/*
 * Builds, combines, inverts and takes apart 4x4 float matrices stored column by column. Points are
 * column vectors, so in a product a b the right-hand matrix acts first. The Make functions start a
 * matrix afresh, while ScaleColumns, Transpose and SetNearPlane alter what is already there. The
 * affine helpers assume a bottom row of (0, 0, 0, 1) and do not read it, so projections need the
 * general versions.
 */
#include "engine/core/math/Matrix4x4.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Quaternion.h"

// Constant-initialised: usable from other statics' constructors.
constinit const Matrix4x4f Matrix4x4f::identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

namespace
{
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

Matrix4x4f& Matrix4x4f::MakeIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeScale(const Vector3f& s)
{
    // Starting from identity leaves only the diagonal entries 0, 5 and 10 to set.
    MakeIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslation(const Vector3f& t)
{
    MakeIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslationRotation(const Vector3f& t, const Quaternionf& r)
{
    QuaternionToMatrix(r, *this);
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTRS(const Vector3f& t, const Quaternionf& r, const Vector3f& s)
{
    // Gives translation x rotation x scale: a point is scaled first, then rotated, then moved. The
    // rotation has to be written before its columns can be scaled.
    QuaternionToMatrix(r, *this);
    ScaleColumns(s);
    SetPosition(t);
    return *this;
}

// The camera looks down negative z, and depth comes out as -1 at the near plane and 1 at the far
// plane. With near 1 and far 3 the depth terms are -2 and -3: z = -1 gives -1 with w = 1, and z =
// -3 gives 3 with w = 3, which is 1 after the divide. Near and far must differ.
Matrix4x4f& Matrix4x4f::MakePerspectiveCotangent(float cotangent, float zNear, float zFar)
{
    MakeZero();
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / depth;
    Get(2, 3) = 2.0f * zFar * zNear / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // The angle spans the full height, hence the half. At 90 degrees the cotangent is 1, and an
    // aspect of 2 then gives an x term of 0.5.
    const float cotangent = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
    MakePerspectiveCotangent(cotangent, zNear, zFar);
    // Has to follow the call above, which writes the same cotangent to both axes.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar)
{
    MakeIdentity();
    // These differences are divisors, so no pair of limits may coincide. For left 0 and right 10
    // the x terms are 0.2 and -1, taking 0 to -1 and 10 to 1.
    const float dx = right - left, dy = top - bottom, dz = zFar - zNear;
    Get(0, 0) = 2.0f / dx;
    Get(0, 3) = -(right + left) / dx;
    Get(1, 1) = 2.0f / dy;
    Get(1, 3) = -(top + bottom) / dy;
    Get(2, 2) = -2.0f / dz;
    Get(2, 3) = -(zFar + zNear) / dz;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeBasisRows(const Vector3f& right, const Vector3f& up, const Vector3f& back)
{
    MakeIdentity();
    // With the axes as rows, multiplying a vector yields its dot product with each axis, so unit,
    // perpendicular axes give the rotation into their space.
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = right[c];
        Get(1, c) = up[c];
        Get(2, c) = back[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetNearPlane(float /*oldNear*/, float newNear, float zFar)
{
    // The x and y terms of a symmetric perspective depend on the angle only; the
    // near plane lives entirely in the two depth terms.
    const float depth = newNear - zFar;
    // These are the depth terms of MakePerspectiveCotangent and must stay in step with them.
    // Passing a different zFar than the matrix was built with moves the far plane as well.
    Get(2, 2) = (zFar + newNear) / depth;
    Get(2, 3) = 2.0f * zFar * newNear / depth;
    return *this;
}

// Writes straight into out while still reading a and b, so out must be a different matrix from
// both.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c) +
                            a.Get(r, 3) * b.Get(3, c);
}

Matrix4x4f& Matrix4x4f::MultiplyInto(const Matrix4x4f& b)
{
    // The temporary is needed because the product may not be written over one of its operands.
    Matrix4x4f result;
    MultiplyMatrices4x4(*this, b, result);
    *this = result;
    return *this;
}

Matrix4x4f& Matrix4x4f::ScaleColumns(const Vector3f& s)
{
    // Multiplies by a scale on the right; the fourth column, and with it the translation, is
    // untouched.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

bool Matrix4x4f::InvertGeneral(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Cofactor expansion in double precision: projection matrices with distant far
    // planes lose too much in single precision.
    double m[16], inv[16];
    // Working from a copy lets in and out be the same matrix, which the in-place overload relies
    // on.
    for (int i = 0; i < 16; ++i)
        m[i] = in.m_Data[i];

    // The entries below are cofactors already in transposed position, so dividing them by the
    // determinant is all that remains. The same formulas hold for row or column storage, since
    // transposing a matrix transposes its inverse.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];

    // Reuses four finished cofactors to expand the determinant along one line of the matrix.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Infinite or NaN entries that spoil the determinant are refused along with singular matrices;
    // out is then left as it was.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i)
        out.m_Data[i] = static_cast<float>(inv[i] * invDet);
    return true;
}

bool Matrix4x4f::InvertGeneral()
{
    return InvertGeneral(*this, *this);
}

bool Matrix4x4f::NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    return true;
}

Vector3f Matrix4x4f::GetLossyScale() const
{
    // Lengths carry no sign, so a mirrored axis reads as a positive scale.
    return {Magnitude(GetAxisX()), Magnitude(GetAxisY()), Magnitude(GetAxisZ())};
}

Quaternionf Matrix4x4f::ExtractRotation() const
{
    Matrix3x3f r(*this);
    float length;
    const Vector3f x = NormalizeRobust(r.GetColumn(0), length);
    Vector3f y = r.GetColumn(1);
    // Gram-Schmidt so that shear does not leak into the rotation.
    y = NormalizeRobust(y - x * Dot(x, y), length);
    // The matrix's own third column is not used: the cross product makes z perpendicular to x and
    // y and the frame right-handed, as a quaternion needs.
    Vector3f z = Cross(x, y);
    // A mirrored matrix keeps its handedness in the scale, not in the rotation.
    for (int i = 0; i < 3; ++i)
    {
        r.Get(i, 0) = x[i];
        r.Get(i, 1) = y[i];
        r.Get(i, 2) = z[i];
    }
    return MatrixToQuaternion(r);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    const Vector4f r = MultiplyVector4({p.x, p.y, p.z, 1.0f});
    // Only w = 0 is refused, leaving out unwritten. A negative w is still divided by, so a point
    // behind the eye of a perspective matrix returns with x and y flipped.
    if (r.w == 0.0f)
        return false;
    const float invW = 1.0f / r.w;
    out = {r.x * invW, r.y * invW, r.z * invW};
    return true;
}

Vector4f Matrix4x4f::MultiplyVector4(const Vector4f& v) const
{
    Vector4f r;
    // Row i of a column-major matrix lies at i, i + 4, i + 8 and i + 12.
    for (int i = 0; i < 4; ++i)
        r[i] = m_Data[i] * v.x + m_Data[i + 4] * v.y + m_Data[i + 8] * v.z + m_Data[i + 12] * v.w;
    return r;
}

void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    std::memcpy(destination.m_Data, source.m_Data, sizeof(source.m_Data));
}

void MultiplyAffine3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Collected in a local so that out may be a or b.
    Matrix4x4f r;
    for (int c = 0; c < 4; ++c)
    {
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
        r.Get(3, c) = 0.0f;
    }
    // The loop has already turned and scaled b's translation by a; a's own translation comes on
    // top. For two pure moves of 2 (b) and 1 (a) along x, the loop leaves 2 and this makes it 3.
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) += a.Get(row, 3);
    r.Get(3, 3) = 1.0f;
    out = r;
}

bool InvertAffine3x4(const Matrix4x4f& in, Matrix4x4f& out)
{
    const Matrix3x3f m(in);
    const float det = m.GetDeterminant();
    // Squaring drops the sign, so mirrored matrices are judged alike. A uniform scale of 1e-4 has
    // determinant 1e-12 and passes; 5e-5 gives about 1.25e-13 and fails. Unlike InvertGeneral,
    // failure overwrites out with zeros.
    if (det * det < 1e-25f)
    {
        out.MakeZero();
        return false;
    }
    Matrix3x3f inv = m;
    inv.Invert();
    Matrix4x4f r;
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = inv.Get(row, c);
        r.Get(3, c) = 0.0f;
    }
    // Undoing x' = M x + t gives x = inv x' - inv t, so the translation must pass through the
    // inverted block. A scale of 2 with a move of 6 becomes a scale of 0.5 with a move of -3.
    const Vector3f t = inv.MultiplyVector3(in.GetPosition());
    r.Get(0, 3) = -t.x;
    r.Get(1, 3) = -t.y;
    r.Get(2, 3) = -t.z;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* source, size_t sourceStride, Vector3f* destination,
                        size_t destinationStride, size_t count)
{
    // Strides are in bytes, so points can be picked out of larger interleaved vertices, and the
    // copies through p put no alignment demand on either buffer. As a point is read whole before
    // it is written, transforming in place with equal strides works.
    const char* s = reinterpret_cast<const char*>(source);
    char* d = reinterpret_cast<char*>(destination);
    for (size_t i = 0; i < count; ++i, s += sourceStride, d += destinationStride)
    {
        Vector3f p;
        std::memcpy(&p, s, sizeof(p));
        p = m.MultiplyPoint3(p);
        std::memcpy(d, &p, sizeof(p));
    }
}

int ComputeTransformType(const Matrix4x4f& m, float tolerance)
{
    // Squared lengths avoid the square roots, so the tolerance applies to the square of the scale:
    // 0.001 admits scales up to about 1.0005. Mirroring and shear do not show up in these values.
    const float sx = SqrMagnitude(m.GetAxisX());
    const float sy = SqrMagnitude(m.GetAxisY());
    const float sz = SqrMagnitude(m.GetAxisZ());
    const auto unit = [tolerance](float s) { return s >= 1.0f - tolerance && s <= 1.0f + tolerance; };
    if (unit(sx) && unit(sy) && unit(sz))
        return kNoScaleTransform;
    const float largest = std::fmax(sx, std::fmax(sy, sz));
    const float smallest = std::fmin(sx, std::fmin(sy, sz));
    // The zero test guards the division and sends a matrix with a collapsed axis to the
    // non-uniform case. Axis lengths 2, 2, 2 give a ratio of 1 and count as uniform; 1, 1, 2 give
    // 4 and, at a small tolerance, do not.
    if (smallest != 0.0f && largest / smallest < 1.0f + tolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}
