/*
 * Tests rays against planes and triangles and measures triangle area, using dot and cross products
 * alone and keeping no state.
 */
#include "engine/core/math/Intersection.h"

#include <cmath>

bool IntersectRayPlane(const Vector3f& origin, const Vector3f& direction, const Vector3f& normal, float d, float& t)
{
    // A ray almost parallel to the plane leaves t unwritten, while a plane behind the origin still
    // stores its t before returning false.
    const float dn = Dot(direction, normal);
    if (std::fabs(dn) <= 0.000001f)
        return false;
    t = (-Dot(normal, origin) - d) / dn;
    return t > 0.0f;
}

bool IntersectRayTriangle(const Vector3f& origin, const Vector3f& direction, const Vector3f& a, const Vector3f& b,
                          const Vector3f& c, float* tOut)
{
    const Vector3f e1 = b - a, e2 = c - a;
    const Vector3f p = Cross(direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-12f)
        return false;
    const float invDet = 1.0f / det;
    const Vector3f s = origin - a;
    // u and v are the hit point's weights for b and c; points on an edge count as hits.
    const float u = Dot(s, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(direction, q) * invDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, q) * invDet;
    if (t < 0.0f)
        return false;
    if (tOut)
        *tOut = t;
    return true;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
