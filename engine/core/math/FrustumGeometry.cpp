/*
 * Builds and measures frustum shapes: corners, depth slices, enclosing spheres, spot light
 * pyramids and clipped regions. Much of it relies on one corner order: 0 to 3 run round the
 * rectangle at clip z -1, 4 to 7 round the one at +1, and corner i + 4 lies behind corner i. The
 * diagonal, face and edge tables index by that order, so changing it means changing them all. The
 * sphere code tries cheap candidates first and falls back on a recursive exact search.
 */
#include "engine/core/math/FrustumGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/Matrix4x4.h"

void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[kFrustumCornerCount])
{
    static const float kXY[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < kFrustumCornerCount; ++i)
    {
        // The low two bits choose the position in the ring and i < 4 the end, so corner 5 is (1,
        // -1, 1).
        const Vector3f clip(kXY[i & 3][0], kXY[i & 3][1], i < 4 ? -1.0f : 1.0f);
        // A corner that cannot be projected becomes the origin, so the output is filled in any
        // case.
        if (!clipToWorld.PerspectiveMultiplyPoint3(clip, corners[i]))
            corners[i] = Vector3f();
    }
}

void SliceFrustumCorners(const Vector3f corners[kFrustumCornerCount], float f0, float f1,
                         Vector3f out[kFrustumCornerCount])
{
    for (int i = 0; i < 4; ++i)
    {
        // Both ends are copied before anything is written, so out may be the same array as
        // corners. With f0 = 0.25 and f1 = 0.5, an edge from z 10 to z 110 becomes one from 35 to
        // 60.
        const Vector3f a = corners[i], b = corners[i + 4];
        out[i] = Lerp(a, b, f0);
        out[i + 4] = Lerp(a, b, f1);
    }
}

namespace
{
constexpr float kCoverSlack = 1e-5f;

bool Covers(const Sphere& s, const Vector3f& p)
{
    // The relative slack absorbs rounding on large spheres, and the absolute part lets a sphere of
    // radius 0 cover its own point. Radius 2 accepts squared distances up to 4.00005.
    return SqrMagnitude(p - s.center) <= s.radius * s.radius * (1.0f + kCoverSlack) + kCoverSlack;
}

Sphere FromTwo(const Vector3f& a, const Vector3f& b)
{
    return {(a + b) * 0.5f, Magnitude(b - a) * 0.5f};
}

Sphere LargestPair(const Vector3f* p, int n)
{
    // Needs at least one point. If all points coincide, the result stays at p[0] with radius 0.
    Sphere best{p[0], 0.0f};
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
        {
            const Sphere s = FromTwo(p[i], p[j]);
            if (s.radius > best.radius)
                best = s;
        }
    return best;
}

// Finds the centre in the triangle's plane at equal distance from all three points. For (0,0,0),
// (2,0,0) and (0,2,0), n is (0,0,4) and d is 32, so the offset is (1,1,0) and the radius about
// 1.414. Points nearly on one line have no such centre, and their farthest pair is used.
Sphere FromThree(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f ab = b - a, ac = c - a;
    const Vector3f n = Cross(ab, ac);
    const float d = 2.0f * SqrMagnitude(n);
    if (d < 1e-12f)
    {
        const Vector3f pts[3] = {a, b, c};
        return LargestPair(pts, 3);
    }
    const Vector3f offset = (Cross(n, ab) * SqrMagnitude(ac) + Cross(ac, n) * SqrMagnitude(ab)) / d;
    return {a + offset, Magnitude(offset)};
}

Sphere FromFour(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d)
{
    const Vector3f u = b - a, v = c - a, w = d - a;
    // Twice the triple product of the edges. It nears zero when the four points share a plane,
    // where the division below would break down.
    const float det = 2.0f * Dot(u, Cross(v, w));
    if (std::fabs(det) < 1e-12f)
    {
        // Coplanar: the smallest circle-sphere through three that covers the fourth.
        const Vector3f pts[4] = {a, b, c, d};
        Sphere best{a, INFINITY};
        for (int skip = 0; skip < 4; ++skip)
        {
            Vector3f t[3];
            for (int i = 0, k = 0; i < 4; ++i)
                if (i != skip)
                    t[k++] = pts[i];
            const Sphere s = FromThree(t[0], t[1], t[2]);
            if (Covers(s, pts[skip]) && s.radius < best.radius)
                best = s;
        }
        return best;
    }
    const Vector3f offset =
        (Cross(v, w) * SqrMagnitude(u) + Cross(w, u) * SqrMagnitude(v) + Cross(u, v) * SqrMagnitude(w)) / det;
    return {a + offset, Magnitude(offset)};
}

Sphere Trivial(const Vector3f* r, int nr)
{
    switch (nr)
    {
    case 0:
        // Radius -1 marks a sphere holding nothing, which differs from the radius 0 of a single
        // point. Welzl tests the sign before Covers, because squaring would hide it.
        return {Vector3f(), -1.0f};
    case 1:
        return {r[0], 0.0f};
    case 2:
        return FromTwo(r[0], r[1]);
    case 3:
        return FromThree(r[0], r[1], r[2]);
    default:
        return FromFour(r[0], r[1], r[2], r[3]);
    }
}

// Welzl's recursion; depth is bounded by the point count (small here).
Sphere Welzl(const Vector3f* p, int n, Vector3f* r, int nr)
{
    // r holds the points that must lie on the surface. Four of them fix a sphere, so the search
    // stops there, and r needs no fifth slot.
    if (n == 0 || nr == 4)
        return Trivial(r, nr);
    const Sphere s = Welzl(p, n - 1, r, nr);
    if (s.radius >= 0.0f && Covers(s, p[n - 1]))
        return s;
    // A point outside the sphere of the others must lie on the surface of the larger one. Slot nr
    // is free to overwrite, as the call above has returned and deeper calls write only to slots nr
    // and up. For x = 0 and x = 2 this ends in FromTwo with centre 1 and radius 1.
    r[nr] = p[n - 1];
    return Welzl(p, n - 1, r, nr + 1);
}
} // namespace

Sphere MinimalEnclosingSphere(const Vector3f* points, int count)
{
    if (count <= 0)
        return {Vector3f(), 0.0f};
    Vector3f support[4];
    Sphere s = Welzl(points, count, support, 0);
    if (s.radius < 0.0f)
        s.radius = 0.0f;
    return s;
}

Sphere BoundingSphereOfPoints(const Vector3f corners[kFrustumCornerCount])
{
    // Two of the four space diagonals in the shared corner order. A sphere on a diagonal that
    // covers every corner is already minimal, since no enclosing sphere can be narrower than the
    // distance between two of its points.
    static const int kDiagonals[2][2] = {{0, 6}, {2, 4}};
    for (const auto& d : kDiagonals)
    {
        const Sphere s = FromTwo(corners[d[0]], corners[d[1]]);
        bool all = true;
        for (int i = 0; i < kFrustumCornerCount && all; ++i)
            all = Covers(s, corners[i]);
        if (all)
            return s;
    }
    return MinimalEnclosingSphere(corners, kFrustumCornerCount);
}

void MakeSpotLightPyramid(const Matrix4x4f& lightToWorld, float range, float cotangent, Vector3f out[5])
{
    // Half the side of the square base: range 10 and cotangent 2 give 5. The cotangent must not be
    // 0. The apex goes to out[0] and the base corners to out[1] to out[4].
    const float half = range / cotangent;
    out[0] = lightToWorld.GetPosition();
    const Vector3f local[4] = {{-half, -half, range}, {half, -half, range}, {half, half, range}, {-half, half, range}};
    for (int i = 0; i < 4; ++i)
        out[i + 1] = lightToWorld.MultiplyPoint3(local[i]);
}

void ClipAndProjectFaceBounds(const Vector3f* faceVertices, const int* vertexCounts, int faceCount,
                              const Plane& clipPlane, const Matrix4x4f& vp, float bounds[4])
{
    // Bounds are min x, min y, max x, max y and only ever grow, so the caller sets their starting
    // values. Points with w at or below 0 are skipped, because dividing by such a w would mirror
    // them or fail.
    const auto widen = [&](const Vector3f& p)
    {
        const Vector4f c = vp.MultiplyVector4({p.x, p.y, p.z, 1.0f});
        if (!(c.w > 0.0f))
            return;
        const float x = c.x / c.w, y = c.y / c.w;
        bounds[0] = std::fmin(bounds[0], x);
        bounds[1] = std::fmin(bounds[1], y);
        bounds[2] = std::fmax(bounds[2], x);
        bounds[3] = std::fmax(bounds[3], y);
    };
    const Vector3f* face = faceVertices;
    for (int f = 0; f < faceCount; ++f)
    {
        const int n = vertexCounts[f];
        // One pass of polygon clipping; kept points go straight into the bounds.
        for (int i = 0; i < n; ++i)
        {
            const Vector3f& a = face[i];
            const Vector3f& b = face[(i + 1) % n];
            const float da = clipPlane.GetDistanceToPoint(a), db = clipPlane.GetDistanceToPoint(b);
            if (da >= 0.0f)
                widen(a);
            // Opposite signs mean the edge crosses the plane and da - db is not zero. With da = 3
            // and db = -1, the crossing lies at 0.75 of the way from a to b.
            if ((da >= 0.0f) != (db >= 0.0f))
                widen(Lerp(a, b, da / (da - db)));
        }
        // Faces are packed one after another. A negative count, like 0, adds no points and must
        // not move the pointer back.
        face += std::max(n, 0);
    }
}

// Collects the vertices shared by the frustum and the box swept without end both ways along the
// direction. The result is an unordered point set that may hold repeats, and it is empty for a
// zero direction or an invalid box.
void ClipPointsAgainstExtrudedBounds(const Vector3f corners[kFrustumCornerCount], const Vector3f& directionIn,
                                     const MinMaxBounds& box, dynamic_array<Vector3f>& out)
{
    out.clear();
    float length;
    const Vector3f dir = NormalizeRobust(directionIn, length);
    if (length == 0.0f || !box.IsValid())
        return;
    const Vector3f boxCenter = (box.m_Min + box.m_Max) * 0.5f;
    const float scale = std::fmax(Magnitude(box.m_Max - box.m_Min), Magnitude(corners[6] - corners[0]));
    // The tolerance grows with the larger of the two diagonals: 500 units give 0.005, and it does
    // not fall below 1e-5.
    const float eps = 1e-5f * std::fmax(scale, 1.0f);

    // Side planes of the infinite prism: one per silhouette edge of the box seen
    // along the direction (an edge whose two faces face opposite ways).
    Plane prism[12];
    Vector3f lineOrigins[24];
    int planeCount = 0, lineCount = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int b = (axis + 1) % 3, c = (axis + 2) % 3;
        for (int sb = 0; sb < 2; ++sb)
            for (int sc = 0; sc < 2; ++sc)
            {
                // A zero component makes both opposite faces count as facing away. With dir =
                // (0,0,1), this leaves just the four edges around the box's top z face as
                // silhouette.
                const bool faceB = (sb ? dir[b] : -dir[b]) > 0.0f;
                const bool faceC = (sc ? dir[c] : -dir[c]) > 0.0f;
                if (faceB == faceC)
                    continue;
                Vector3f p0 = box.m_Min, p1;
                p0[b] = sb ? box.m_Max[b] : box.m_Min[b];
                p0[c] = sc ? box.m_Max[c] : box.m_Min[c];
                p1 = p0;
                p0[axis] = box.m_Min[axis];
                p1[axis] = box.m_Max[axis];
                lineOrigins[lineCount++] = p0;
                lineOrigins[lineCount++] = p1;
                Vector3f edge(0, 0, 0);
                edge[axis] = 1.0f;
                float nl;
                Vector3f n = NormalizeRobust(Cross(edge, dir), nl);
                if (nl == 0.0f)
                    continue;
                // The box centre lies inside the prism, so it tells which way the normal must
                // point for inside distances to be positive.
                if (Dot(n, boxCenter - p0) < 0.0f)
                    n = -n;
                prism[planeCount++] = Plane(n, -Dot(n, p0));
            }
    }

    // Faces of the slice hull, oriented inwards.
    static const int kFaces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 1, 5}, {1, 2, 6}, {2, 3, 7}, {3, 0, 4}};
    Vector3f hullCenter;
    for (int i = 0; i < kFrustumCornerCount; ++i)
        hullCenter += corners[i] * (1.0f / kFrustumCornerCount);
    Plane hull[6];
    int hullCount = 0;
    for (const auto& f : kFaces)
    {
        Plane p;
        // A face whose three points span no plane, as when one end shrinks to a point, adds no
        // constraint.
        if (!p.SetFromPoints(corners[f[0]], corners[f[1]], corners[f[2]]))
            continue;
        if (p.GetDistanceToPoint(hullCenter) < 0.0f)
            p = Plane(-p.normal, -p.d);
        hull[hullCount++] = p;
    }

    // The tolerance matters because the tested crossings lie on one of these planes themselves,
    // and rounding may put them slightly outside.
    const auto insidePrism = [&](const Vector3f& p)
    {
        for (int i = 0; i < planeCount; ++i)
            if (prism[i].GetDistanceToPoint(p) < -eps)
                return false;
        return true;
    };
    const auto insideHull = [&](const Vector3f& p)
    {
        for (int i = 0; i < hullCount; ++i)
            if (hull[i].GetDistanceToPoint(p) < -eps)
                return false;
        return true;
    };

    // Vertices of the intersection: hull corners inside the prism, hull edges
    // crossing prism planes, and prism edges (lines along the direction) crossing
    // hull faces.
    for (int i = 0; i < kFrustumCornerCount; ++i)
        if (insidePrism(corners[i]))
            out.push_back(corners[i]);
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
    {
        const Vector3f a = corners[e[0]], b = corners[e[1]];
        for (int i = 0; i < planeCount; ++i)
        {
            const float da = prism[i].GetDistanceToPoint(a), db = prism[i].GetDistanceToPoint(b);
            if ((da < 0.0f) == (db < 0.0f))
                continue;
            const Vector3f p = Lerp(a, b, da / (da - db));
            if (insidePrism(p))
                out.push_back(p);
        }
    }
    for (int l = 0; l < lineCount; ++l)
        for (int i = 0; i < hullCount; ++i)
        {
            const float nd = Dot(hull[i].normal, dir);
            if (std::fabs(nd) < 1e-6f)
                continue;
            // Solves for where the line meets the face: distance 6 and nd -0.5 give t = 12. A
            // negative t is kept, as the prism runs both ways. Lines almost parallel to the face
            // were skipped to avoid dividing by nearly zero.
            const float t = -hull[i].GetDistanceToPoint(lineOrigins[l]) / nd;
            const Vector3f p = lineOrigins[l] + dir * t;
            if (insideHull(p))
                out.push_back(p);
        }
}
