#include "engine/animation/animator/TransformWorldPose.h"

#include "engine/core/math/Matrix3x3.h"
#include "engine/objects/transform/TransformHierarchy.h"

namespace
{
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
    Matrix3x3f rs = RotationScaleMatrix(q, h.localScales[size_t(index)].xyz());
    for (int32_t j = h.parentIndices[size_t(index)]; j >= 0; j = h.parentIndices[size_t(j)])
    {
        const Vector3f& ps = h.localScales[size_t(j)].xyz();
        const Quaternionf& pq = h.localRotations[size_t(j)];
        p = h.localPositions[size_t(j)].xyz() + RotateVectorByQuat(pq, Vector3f(ps.x * p.x, ps.y * p.y, ps.z * p.z));
        // Mirroring by diag(a, b, c) turns a rotation about (x, y, z) into
        // one about (b c x, a c y, a b z) by the same angle.
        const float a = Sign(ps.x), b = Sign(ps.y), c = Sign(ps.z);
        q = pq * Quaternionf(q.x * b * c, q.y * a * c, q.z * a * b, q.w);
        rs = MultiplyMatrices3x3(RotationScaleMatrix(pq, ps), rs);
    }
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(q), inverseRotation);
    const Matrix3x3f s = MultiplyMatrices3x3(inverseRotation, rs);
    pose.position = p;
    pose.rotation = q;
    pose.scale = Vector3f(s.Get(0, 0), s.Get(1, 1), s.Get(2, 2));
    return pose;
}
