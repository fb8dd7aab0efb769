// Polygon-polygon manifolds: the plain routine for shapes within the skin and
// the rounded routine, which does not extend the reference face by the radii
// and falls back to the nearest vertex pair like two circles.
#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

namespace
{

// The largest, over poly1's edges, of the smallest vertex distance of poly2.
float32 FindMaxSeparation(int32* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                          const b2PolygonShape* poly2, const b2Transform& xf2)
{
    int32 count1 = poly1->m_count;
    int32 count2 = poly2->m_count;
    const b2Vec2* n1s = poly1->m_normals;
    const b2Vec2* v1s = poly1->m_vertices;
    const b2Vec2* v2s = poly2->m_vertices;
    // Takes poly1 straight into poly2's frame, so poly2's vertices are used as they are.
    b2Transform xf = b2MulT(xf2, xf1);
    int32 bestIndex = 0;
    float32 maxSeparation = -b2_maxFloat;
    for (int32 i = 0; i < count1; ++i)
    {
        b2Vec2 n = b2Mul(xf.q, n1s[i]);
        b2Vec2 v1 = b2Mul(xf, v1s[i]);
        float32 si = b2_maxFloat;
        for (int32 j = 0; j < count2; ++j)
        {
            float32 sij = b2Dot(n, v2s[j] - v1);
            if (sij < si)
                si = sij;
        }
        // A positive maximum is a gap; a negative one is the shallowest overlap. For two boxes of
        // side 2 with centres 1.9 apart along x, the facing side gives -0.1 and the others less,
        // so that side is chosen.
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

// Finds the edge of poly2 that faces edge1 most directly and returns its ends in world space,
// labelled with the indices that make up the contact ids.
void FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32 edge1,
                      const b2PolygonShape* poly2, const b2Transform& xf2)
{
    const b2Vec2* normals1 = poly1->m_normals;
    int32 count2 = poly2->m_count;
    const b2Vec2* vertices2 = poly2->m_vertices;
    const b2Vec2* normals2 = poly2->m_normals;
    // Rotates the reference normal into poly2's frame, so normals2 can be compared without
    // transforming each one.
    b2Vec2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, normals1[edge1]));
    int32 index = 0;
    float32 minDot = b2_maxFloat;
    for (int32 i = 0; i < count2; ++i)
    {
        float32 dot = b2Dot(normal1, normals2[i]);
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    int32 i1 = index;
    int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;
    c[0].v = b2Mul(xf2, vertices2[i1]);
    c[0].id.cf.indexA = static_cast<uint8>(edge1);
    c[0].id.cf.indexB = static_cast<uint8>(i1);
    c[0].id.cf.typeA = b2ContactFeature::e_face;
    c[0].id.cf.typeB = b2ContactFeature::e_vertex;
    c[1].v = b2Mul(xf2, vertices2[i2]);
    c[1].id.cf.indexA = static_cast<uint8>(edge1);
    c[1].id.cf.indexB = static_cast<uint8>(i2);
    c[1].id.cf.typeA = b2ContactFeature::e_face;
    c[1].id.cf.typeB = b2ContactFeature::e_vertex;
}

// Picks the face with the largest separation as reference, clips the other polygon's facing edge
// to its sides, and keeps the points within the radii. Only the rounded mode goes on to a vertex
// pair when this yields nothing.
void CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                     const b2PolygonShape* polyB, const b2Transform& xfB, bool rounded)
{
    manifold->pointCount = 0;
    float32 totalRadius = polyA->m_radius + polyB->m_radius;
    int32 edgeA = 0;
    float32 separationA = FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > totalRadius)
        return;
    int32 edgeB = 0;
    float32 separationB = FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return;

    const b2PolygonShape* poly1;
    const b2PolygonShape* poly2;
    b2Transform xf1, xf2;
    int32 edge1;
    uint8 flip;
    const float32 k_tol = 0.1f * b2_linearSlop;
    // B must win by a margin, so nearly equal separations keep A as the reference and the contact
    // ids stay stable from step to step.
    if (separationB > separationA + k_tol)
    {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        manifold->type = b2Manifold::e_faceB;
        flip = 1;
    }
    else
    {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        manifold->type = b2Manifold::e_faceA;
        flip = 0;
    }

    b2ClipVertex incidentEdge[2];
    FindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    int32 count1 = poly1->m_count;
    const b2Vec2* vertices1 = poly1->m_vertices;
    int32 iv1 = edge1;
    int32 iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;
    b2Vec2 v11 = vertices1[iv1];
    b2Vec2 v12 = vertices1[iv2];
    b2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();
    b2Vec2 localNormal = b2Cross(localTangent, 1.0f);
    b2Vec2 planePoint = 0.5f * (v11 + v12);
    b2Vec2 tangent = b2Mul(xf1.q, localTangent);
    b2Vec2 normal = b2Cross(tangent, 1.0f);
    // From here on v11 and v12 are in world space; the local normal and the midpoint had to be
    // taken before this.
    v11 = b2Mul(xf1, v11);
    v12 = b2Mul(xf1, v12);
    float32 frontOffset = b2Dot(normal, v11);
    // For a face from x = 0 to x = 2 and a combined radius of 0.1, the plain mode keeps points
    // from -0.1 to 2.1 and the rounded mode from 0 to 2.
    float32 extension = rounded ? 0.0f : totalRadius;
    float32 sideOffset1 = -b2Dot(tangent, v11) + extension;
    float32 sideOffset2 = b2Dot(tangent, v12) + extension;

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    int32 np = b2ClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
    bool clipped = np >= 2;
    if (clipped)
    {
        np = b2ClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2);
        clipped = np >= 2;
    }
    // For plain shapes an incident edge clipped away means no contact; rounded ones may still
    // touch at their corners.
    if (!clipped && !rounded)
        return;

    int32 pointCount = 0;
    if (clipped)
    {
        manifold->localNormal = localNormal;
        manifold->localPoint = planePoint;
        for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
        {
            float32 separation = b2Dot(normal, clipPoints2[i].v) - frontOffset;
            if (separation <= totalRadius)
            {
                b2ManifoldPoint* cp = manifold->points + pointCount;
                // The point lies on poly2, so it is stored in that polygon's frame.
                cp->localPoint = b2MulT(xf2, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
                // The labels were written with the reference polygon as A. When B is the
                // reference, the halves are swapped so that A in the id means polyA again.
                if (flip)
                {
                    b2ContactFeature cf = cp->id.cf;
                    cp->id.cf.indexA = cf.indexB;
                    cp->id.cf.indexB = cf.indexA;
                    cp->id.cf.typeA = cf.typeB;
                    cp->id.cf.typeB = cf.typeA;
                }
                ++pointCount;
            }
        }
    }
    // The plain mode ends here even with no points.
    if (pointCount > 0 || !rounded)
    {
        manifold->pointCount = pointCount;
        return;
    }

    // Rounded shapes whose faces do not overlap meet vertex to vertex.
    const b2Vec2& i1 = incidentEdge[0].v;
    const b2Vec2& i2 = incidentEdge[1].v;
    // Squared distance from each reference end to the nearer incident end. The smaller one selects
    // the reference vertex, and the incident end closest to that vertex completes the pair.
    float32 dF1 = b2Min(b2DistanceSquared(i1, v11), b2DistanceSquared(i2, v11));
    float32 dF2 = b2Min(b2DistanceSquared(i1, v12), b2DistanceSquared(i2, v12));
    b2Vec2 reference = dF1 < dF2 ? v11 : v12;
    b2Vec2 incident = b2DistanceSquared(i1, reference) < b2DistanceSquared(i2, reference) ? i1 : i2;
    float32 best = b2Min(dF1, dF2);
    // Both sides are squared: with a combined radius of 1, corners whose squared distance is 0.64
    // touch.
    if (best > totalRadius * totalRadius)
    {
        manifold->pointCount = 0;
        return;
    }
    // Replaces the face type set earlier, since the normal now follows from the two points.
    manifold->type = b2Manifold::e_circles;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].id.key = 0;
    // localPoint must lie on polyA and the contact point on polyB. With flip set, the reference
    // vertex is B's, so the two trade places.
    if (!flip)
    {
        manifold->localPoint = b2MulT(xfA, reference);
        manifold->points[0].localPoint = b2MulT(xfB, incident);
    }
    else
    {
        manifold->localPoint = b2MulT(xfA, incident);
        manifold->points[0].localPoint = b2MulT(xfB, reference);
    }
}

} // namespace

// The side planes move out by the combined radii, and without a face overlap there is no contact.
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                       const b2PolygonShape* polyB, const b2Transform& xfB)
{
    CollidePolygons(manifold, polyA, xfA, polyB, xfB, false);
}

// The side planes stay at the ends of the face, which leaves corner contacts to the vertex pair.
void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                              const b2PolygonShape* polyB, const b2Transform& xfB)
{
    CollidePolygons(manifold, polyA, xfA, polyB, xfB, true);
}
