/*
 * Builds planes from points or from a clip matrix, then tests boxes, spheres, points and rays
 * against plane sets. The inside of a plane is where its signed distance is not negative. Culling
 * exists in a plain form and a packed form; PreparePackedPlanes has to fill the groups first, with
 * the same count that the packed tests then receive. The culling tests reject only what lies
 * wholly behind a single plane, so a box beyond a frustum corner may still pass.
 */
#include "engine/core/math/Plane.h"

#include <cmath>
#include <limits>

#include "engine/core/math/Matrix4x4.h"

bool Plane::SetFromPoints(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float length;
    // Collinear points give a zero cross product, for which NormalizeRobust returns a zero normal
    // and length 0, hence the false result. Points (0,0,0), (1,0,0), (0,1,0) give normal (0,0,1).
    normal = NormalizeRobust(Cross(b - a, c - a), length);
    d = -Dot(normal, a);
    return length > 0.0f;
}

void Plane::Normalize()
{
    const float length = Magnitude(normal);
    if (length > 0.0f)
    {
        normal = normal / length;
        // d shrinks with the normal so the plane stays put: normal (0,0,2), d -4 becomes (0,0,1),
        // -2, still z = 2.
        d /= length;
    }
}

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane planes[kPlaneFrustumCount])
{
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A clip-space point is inside when -w <= x <= w, and likewise for y and z. Row 3 plus row 0
    // dotted with the point is w + x, so each sum or difference is one inequality written as a
    // plane.
    const Vector4f rows[kPlaneFrustumCount] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < kPlaneFrustumCount; ++i)
    {
        planes[i] = Plane({rows[i].x, rows[i].y, rows[i].z}, rows[i].w);
        planes[i].Normalize();
    }
}

bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        const float dist = p.GetDistanceToPoint(box.m_Center);
        // Reach of the box along the normal. With normal (1,0,0), d 0, centre x -2 and extent 3,
        // the sum is 1, so the box straddles the plane and passes.
        const float radius = Dot(Abs(p.normal), box.m_Extent);
        if (dist + radius < 0.0f)
            return false;
    }
    return true;
}

void PreparePackedPlanes(const Plane* planes, int count, PackedPlanes4* out)
{
    for (int g = 0; g < PackedPlaneGroupCount(count); ++g)
        for (int lane = 0; lane < 4; ++lane)
        {
            const int i = g * 4 + lane;
            // Padding lanes: a zero normal with a positive offset is never behind.
            const Plane p = i < count ? planes[i] : Plane({0.0f, 0.0f, 0.0f}, 1.0f);
            out[g].nx[lane] = p.normal.x;
            out[g].ny[lane] = p.normal.y;
            out[g].nz[lane] = p.normal.z;
            out[g].d[lane] = p.d;
        }
}

bool BoxInsidePackedPlanes(const AABB& box, const PackedPlanes4* planes, int count)
{
    const Vector3f c = box.m_Center, e = box.m_Extent;
    for (int g = 0; g < PackedPlaneGroupCount(count); ++g)
    {
        const PackedPlanes4& p = planes[g];
        bool outside = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float dist = p.nx[lane] * c.x + p.ny[lane] * c.y + p.nz[lane] * c.z + p.d[lane];
            const float radius =
                std::fabs(p.nx[lane]) * e.x + std::fabs(p.ny[lane]) * e.y + std::fabs(p.nz[lane]) * e.z;
            outside |= dist + radius < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}

bool SphereInsidePackedPlanes(const Sphere& s, const PackedPlanes4* planes, int count)
{
    for (int g = 0; g < PackedPlaneGroupCount(count); ++g)
    {
        const PackedPlanes4& p = planes[g];
        bool outside = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float dist = p.nx[lane] * s.center.x + p.ny[lane] * s.center.y + p.nz[lane] * s.center.z + p.d[lane];
            // The radius is added unscaled, so the normals must be unit length; in the box test
            // both terms scale with the normal.
            outside |= dist + s.radius < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    float result = 0.0f;
    bool violated = false;
    for (int i = 0; i < count; ++i)
    {
        const float dist = planes[i].GetDistanceToPoint(point);
        // The flag lets the first violation replace the initial 0. Distances -3, -1 and 2 give 1.
        if (dist < 0.0f && (!violated || -dist < result))
        {
            result = -dist;
            violated = true;
        }
    }
    return result;
}

float RayNearestPlaneExit(const Ray& ray, const Plane* planes, int count, int* planeIndex)
{
    float best = std::numeric_limits<float>::infinity();
    int bestIndex = -1;
    for (int i = 0; i < count; ++i)
    {
        const float nd = Dot(planes[i].normal, ray.direction);
        // Written as a negation so that a NaN is skipped too.
        if (!(nd < -0.000001f))
            continue;
        // t counts multiples of ray.direction, which equals distance for a unit direction. An
        // origin already behind the plane gives a negative t and is ignored.
        const float t = -planes[i].GetDistanceToPoint(ray.origin) / nd;
        if (t >= 0.0f && t < best)
        {
            best = t;
            bestIndex = i;
        }
    }
    if (planeIndex)
        *planeIndex = bestIndex;
    return bestIndex < 0 ? -1.0f : best;
}
