#include "engine/core/math/AABB.h"

#include <cmath>

#include "engine/core/math/Matrix4x4.h"

bool AABB::IsInside(const Vector3f& p) const
{
    const Vector3f d = Abs(p - m_Center);
    return d.x <= m_Extent.x && d.y <= m_Extent.y && d.z <= m_Extent.z;
}

void AABB::GetCorners(Vector3f out[8]) const
{
    for (int i = 0; i < 8; ++i)
        out[i] = {m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x), m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                  m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z)};
}

namespace
{
// fmin and fmax as comparisons the compiler keeps inline (the library calls
// dominated bounds of many small boxes): a NaN on either side yields the other.
float MinOf(float a, float b)
{
    return b < a || a != a ? b : a;
}
float MaxOf(float a, float b)
{
    return b > a || a != a ? b : a;
}
} // namespace

void MinMaxBounds::Encapsulate(const Vector3f& p)
{
    m_Min = {MinOf(m_Min.x, p.x), MinOf(m_Min.y, p.y), MinOf(m_Min.z, p.z)};
    m_Max = {MaxOf(m_Max.x, p.x), MaxOf(m_Max.y, p.y), MaxOf(m_Max.z, p.z)};
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    AABB out;
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    for (int r = 0; r < 3; ++r)
        out.m_Extent[r] = std::fabs(m.Get(r, 0)) * box.m_Extent.x + std::fabs(m.Get(r, 1)) * box.m_Extent.y +
                          std::fabs(m.Get(r, 2)) * box.m_Extent.z;
    return out;
}

void TransformMinMaxBounds(const MinMaxBounds& box, const Matrix4x4f& m, MinMaxBounds& out)
{
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                              (i & 4) ? box.m_Max.z : box.m_Min.z);
        out.Encapsulate(m.MultiplyPoint3(corner));
    }
}

float SqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = std::fabs(p[i] - box.m_Center[i]) - box.m_Extent[i];
        if (d > 0.0f)
            sum += d * d;
    }
    return sum;
}

bool SphereIntersectsAABB(const AABB& box, const Sphere& sphere)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool SphereIntersectsOrientedBox(const AABB& localBox, const Matrix4x4f& m, int transformType, const Sphere& sphere)
{
    if (transformType != kNonUniformScaleTransform)
    {
        // Rotation with at most a uniform scale: the sphere stays a sphere in local space.
        Matrix4x4f inverse;
        if (!InvertAffine3x4(m, inverse))
            return false;
        const float scale = Magnitude(inverse.GetAxisX());
        return SphereIntersectsAABB(localBox, {inverse.MultiplyPoint3(sphere.center), sphere.radius * scale});
    }
    // Non-uniform scale: measure the distance along the box's world axes, each
    // axis carrying its own half-length.
    const Vector3f worldCenter = m.MultiplyPoint3(localBox.m_Center);
    const Vector3f d = sphere.center - worldCenter;
    float sqr = 0.0f;
    const Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    for (int i = 0; i < 3; ++i)
    {
        float length;
        const Vector3f axis = NormalizeRobust(axes[i], length);
        const float halfLength = localBox.m_Extent[i] * length;
        const float excess = std::fabs(Dot(d, axis)) - halfLength;
        if (excess > 0.0f)
            sqr += excess * excess;
    }
    // Sheared matrices make the axes non-orthogonal; the sum is then a close
    // estimate, which is what culling needs.
    return sqr < sphere.radius * sphere.radius;
}

bool AABBOverlap(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f s = a.m_Extent + b.m_Extent;
    return d.x < s.x && d.y < s.y && d.z < s.z;
}
