/*
 * Implements the 3x3 operations that work in place or return a new matrix. Inversion divides the
 * cofactors by the determinant, and the inverse transpose is built from Invert and Transpose in
 * turn.
 */
#include "engine/core/math/Matrix3x3.h"

#include "engine/core/math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // Visits only the pairs above the diagonal; covering the full square would swap each pair
    // twice and change nothing.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) -
           Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(1, 2) * Get(2, 0)) +
           Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0));
}

bool Matrix3x3f::Invert()
{
    const float det = GetDeterminant();
    // Only an exact zero is refused, so a nearly singular matrix still inverts, with very large
    // entries.
    if (det == 0.0f)
        return false;
    const float inv = 1.0f / det;
    // The result is gathered separately because later cofactors still read the original entries.
    Matrix3x3f r;
    r.Get(0, 0) = (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) * inv;
    r.Get(0, 1) = (Get(0, 2) * Get(2, 1) - Get(0, 1) * Get(2, 2)) * inv;
    r.Get(0, 2) = (Get(0, 1) * Get(1, 2) - Get(0, 2) * Get(1, 1)) * inv;
    r.Get(1, 0) = (Get(1, 2) * Get(2, 0) - Get(1, 0) * Get(2, 2)) * inv;
    r.Get(1, 1) = (Get(0, 0) * Get(2, 2) - Get(0, 2) * Get(2, 0)) * inv;
    r.Get(1, 2) = (Get(0, 2) * Get(1, 0) - Get(0, 0) * Get(1, 2)) * inv;
    r.Get(2, 0) = (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0)) * inv;
    r.Get(2, 1) = (Get(0, 1) * Get(2, 0) - Get(0, 0) * Get(2, 1)) * inv;
    r.Get(2, 2) = (Get(0, 0) * Get(1, 1) - Get(0, 1) * Get(1, 0)) * inv;
    *this = r;
    return true;
}

bool Matrix3x3f::InvertTranspose()
{
    if (!Invert())
        return false;
    Transpose();
    return true;
}

Matrix3x3f MultiplyMatrices3x3(const Matrix3x3f& a, const Matrix3x3f& b)
{
    // The product goes into a local, so a and b may be the same matrix.
    Matrix3x3f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}
