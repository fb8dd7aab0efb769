#pragma once
// Planes (points p with Dot(normal, p) + d = 0; positive side = inside), rays,
// and the plane culling tests.
#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector3f.h"

struct Matrix4x4f;

struct Plane
{
    Vector3f normal;
    float d = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& n, float d_) : normal(n), d(d_) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + d; }
    // Plane through three points, normal from the right-handed winding a, b, c; false when degenerate.
    bool SetFromPoints(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    void Normalize();
};

struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

enum FrustumPlane
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumCount,
};

// The six frustum planes of a combined (projection x view) matrix, normals
// pointing inwards and normalised, in FrustumPlane order.
void ExtractFrustumPlanes(const Matrix4x4f& clip, Plane planes[kPlaneFrustumCount]);

// False when the box lies entirely behind one plane (centre distance plus the
// extent projected on the normal below 0); true for zero planes.
bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count);

// Planes rearranged four at a time (x of four normals, then y, z, d) so one test
// serves four planes. Unused lanes of the last group always pass.
struct PackedPlanes4
{
    float nx[4], ny[4], nz[4], d[4];
};
constexpr int PackedPlaneGroupCount(int planeCount)
{
    return (planeCount + 3) / 4;
}
// `out` must hold PackedPlaneGroupCount(count) groups.
void PreparePackedPlanes(const Plane* planes, int count, PackedPlanes4* out);
bool BoxInsidePackedPlanes(const AABB& box, const PackedPlanes4* planes, int count);
bool SphereInsidePackedPlanes(const Sphere& sphere, const PackedPlanes4* planes, int count);

// 0 when the point is on the inner side of every plane, else the smallest
// distance by which it lies behind one of the planes it violates.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);
// Distance along the ray to the nearest plane it crosses against the normal
// (Dot(normal, direction) below -0.000001), and that plane's index; -1 and index
// -1 when the ray crosses none ahead of its origin.
float RayNearestPlaneExit(const Ray& ray, const Plane* planes, int count, int* planeIndex);
