#pragma once
// 3x3 float matrix, column-major like Matrix4x4f.
#include "engine/core/math/Vector3f.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    Vector3f GetColumn(int c) const { return {m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]}; }

    Matrix3x3f& SetIdentity();
    // The upper-left 3x3 block, column by column.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& Transpose();
    // In place; false (matrix unchanged) when the determinant is 0.
    bool Invert();
    // In place: the inverse transposed (the normal matrix); false when no inverse exists.
    bool InvertTranspose();
    float GetDeterminant() const;

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z};
    }
};

// The product a b.
Matrix3x3f MultiplyMatrices3x3(const Matrix3x3f& a, const Matrix3x3f& b);
