#include "engine/animation/animator/TransformWorldPose.h"

#include "engine/core/math/Matrix3x3.h"
#include "engine/objects/transform/TransformHierarchy.h"

namespace
{
Matrix3x3f RotationTimesScale(const Quaternionf& q, const Vector3f& s)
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

Matrix3x3f Product(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return m;
}

float Sign(float v)
{
    return v < 0 ? -1.0f : 1.0f;
}
} // namespace

TransformWorldPose ComputeTransformWorldPose(const TransformHierarchy& h, int32_t index)
{
    TransformWorldPose pose;
    Vector3f p = h.localPositions[size_t(index)].xyz();
    Quaternionf q = h.localRotations[size_t(index)];
    Matrix3x3f rs = RotationTimesScale(q, h.localScales[size_t(index)].xyz());
    for (int32_t j = h.parentIndices[size_t(index)]; j >= 0; j = h.parentIndices[size_t(j)])
    {
        const Vector3f& ps = h.localScales[size_t(j)].xyz();
        const Quaternionf& pq = h.localRotations[size_t(j)];
        p = h.localPositions[size_t(j)].xyz() + RotateVectorByQuat(pq, Vector3f(ps.x * p.x, ps.y * p.y, ps.z * p.z));
        // Mirroring by diag(a, b, c) turns a rotation about (x, y, z) into
        // one about (b c x, a c y, a b z) by the same angle.
        const float a = Sign(ps.x), b = Sign(ps.y), c = Sign(ps.z);
        q = pq * Quaternionf(q.x * b * c, q.y * a * c, q.z * a * b, q.w);
        rs = Product(RotationTimesScale(pq, ps), rs);
    }
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(q), inverseRotation);
    const Matrix3x3f s = Product(inverseRotation, rs);
    pose.position = p;
    pose.rotation = q;
    pose.scale = Vector3f(s.Get(0, 0), s.Get(1, 1), s.Get(2, 2));
    return pose;
}
