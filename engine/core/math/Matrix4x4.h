#pragma once
// 4x4 float matrix, 16 floats column-major: element (row r, column c) is
// m_Data[r + 4 c], the translation sits in m_Data[12..14].
#include <cstddef>

#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

struct Quaternionf;
struct Matrix3x3f;

struct Matrix4x4f
{
    float m_Data[16];

    Matrix4x4f() = default; // uninitialised: hot paths fill matrices themselves
    constexpr Matrix4x4f(float m00, float m10, float m20, float m30, float m01, float m11, float m21, float m31,
                         float m02, float m12, float m22, float m32, float m03, float m13, float m23, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }

    // The process-wide identity value.
    static const Matrix4x4f identity;

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }
    Vector3f GetAxisX() const { return {m_Data[0], m_Data[1], m_Data[2]}; }
    Vector3f GetAxisY() const { return {m_Data[4], m_Data[5], m_Data[6]}; }
    Vector3f GetAxisZ() const { return {m_Data[8], m_Data[9], m_Data[10]}; }
    Vector3f GetPosition() const { return {m_Data[12], m_Data[13], m_Data[14]}; }
    Vector4f GetColumn(int c) const { return {m_Data[c * 4], m_Data[c * 4 + 1], m_Data[c * 4 + 2], m_Data[c * 4 + 3]}; }
    Vector4f GetRow(int r) const { return {m_Data[r], m_Data[r + 4], m_Data[r + 8], m_Data[r + 12]}; }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }

    Matrix4x4f& MakeIdentity();
    Matrix4x4f& MakeZero();
    Matrix4x4f& MakeScale(const Vector3f& scale);
    Matrix4x4f& MakeTranslation(const Vector3f& translation);
    // Rotation matrix with the translation in the last column.
    Matrix4x4f& MakeTranslationRotation(const Vector3f& translation, const Quaternionf& rotation);
    // T * R * S: the rotation's columns scaled by s.x, s.y, s.z, translation in column 3.
    Matrix4x4f& MakeTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);
    // Right-handed, clip z in [-1, 1]; field of view in degrees.
    Matrix4x4f& MakePerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    // Same with the cotangent of half the vertical angle, aspect 1.
    Matrix4x4f& MakePerspectiveCotangent(float cotangent, float zNear, float zFar);
    Matrix4x4f& MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    // The rows of the 3x3 part are the three vectors (a world-to-view rotation).
    Matrix4x4f& MakeBasisRows(const Vector3f& right, const Vector3f& up, const Vector3f& back);
    // Rewrites the depth terms of a perspective projection for another near plane.
    Matrix4x4f& SetNearPlane(float oldNear, float newNear, float zFar);

    // this = this * b.
    Matrix4x4f& MultiplyInto(const Matrix4x4f& b);
    // Multiplies the first three columns by the components of s.
    Matrix4x4f& ScaleColumns(const Vector3f& s);
    Matrix4x4f& Transpose();

    // In place; false (matrix unchanged) when singular.
    bool InvertGeneral();
    static bool InvertGeneral(const Matrix4x4f& in, Matrix4x4f& out);

    static bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);
    // Rotation of the 3x3 part with the scale removed.
    Quaternionf ExtractRotation() const;
    Vector3f GetLossyScale() const;

    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return {m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]};
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z};
    }
    // Full projective transform with the divide by w; false when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;
    Vector4f MultiplyVector4(const Vector4f& v) const;
};
static_assert(sizeof(Matrix4x4f) == 64);

// out = a * b (out may alias neither).
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);
// Product of the affine parts; the last row of out is 0, 0, 0, 1.
void MultiplyAffine3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// Inverse of the 3x3 part and translation. When the squared determinant of the
// 3x3 part is below 1e-25 the output is the zero matrix and the result is false.
bool InvertAffine3x4(const Matrix4x4f& in, Matrix4x4f& out);
// Transforms positions by the affine part; strides in bytes, in place allowed.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* source, size_t sourceStride, Vector3f* destination,
                        size_t destinationStride, size_t count);

// How much a matrix scales, from the squared lengths of its three axes:
// 0 all within [1 - tolerance, 1 + tolerance]; 1 uniform (longest / shortest
// below 1 + tolerance, shortest not 0); 2 anything else.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};
int ComputeTransformType(const Matrix4x4f& m, float tolerance = 1e-5f);
inline int ClassifyMatrixScale(const Matrix4x4f& m, float tolerance = 1e-5f)
{
    return ComputeTransformType(m, tolerance);
}
