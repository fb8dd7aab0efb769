/*
 * Decides whether a set of points can become a convex polygon. Close points are welded, a hull is
 * wrapped around the rest, and the hull's edges and area are tested. Only the hull is measured, so
 * the input need not be convex or ordered.
 */
#include "engine/physics2d/colliders/PolygonValidity2D.h"

#include <cmath>

namespace
{
constexpr int kMaxVertices = 8;

float Cross2(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

Vector2f Sub(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

float LengthSquared(const Vector2f& v)
{
    return v.x * v.x + v.y * v.y;
}
} // namespace

bool IsValidPolygon2D(const Vector2f* points, int count, float weldDistanceSquared)
{
    if (!points || count < 3 || count > kMaxVertices)
        return false;
    Vector2f kept[kMaxVertices];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int j = 0; j < keptCount; ++j)
        {
            // The first point wins and later ones too near it are dropped. Both sides are squared:
            // a limit of 0.01 means 0.1 units.
            if (LengthSquared(Sub(points[i], kept[j])) < weldDistanceSquared)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // Gift wrapping from the rightmost point (lowest on ties).
    int start = 0;
    for (int i = 1; i < keptCount; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    int hull[kMaxVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Rounding could keep the walk from returning to its start; this cap stops it before hull
        // overflows.
        if (hullCount >= kMaxVertices)
            return false;
        hull[hullCount++] = current;
        int next = current == 0 ? 1 : 0;
        for (int j = 0; j < keptCount; ++j)
        {
            if (j == current || j == next)
                continue;
            Vector2f r = Sub(kept[next], kept[current]);
            Vector2f v = Sub(kept[j], kept[current]);
            float c = Cross2(r, v);
            // A negative cross product puts j clockwise of the candidate edge, so j replaces it
            // and the hull runs counter-clockwise. Among collinear points the farthest wins.
            if (c < 0.0f || (c == 0.0f && LengthSquared(v) > LengthSquared(r)))
                next = j;
        }
        current = next;
        if (current == start)
            break;
    }
    if (hullCount < 3)
        return false;

    const float kMinEdgeSquared = 1.4210855e-14f;
    Vector2f centre(0.0f, 0.0f);
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        // Written as a negated test so that a NaN length fails too.
        if (!(LengthSquared(Sub(b, a)) > kMinEdgeSquared))
            return false;
        centre.x += a.x;
        centre.y += a.y;
    }
    centre.x /= static_cast<float>(hullCount);
    centre.y /= static_cast<float>(hullCount);
    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        // Triangles fan out from the centre: a unit square gives four of 0.25, in total 1.
        area += 0.5f * Cross2(Sub(a, centre), Sub(b, centre));
    }
    return std::isfinite(area) && area > 1.1920929e-7f;
}
