// Edge manifolds. The ghost vertices of an edge (its neighbours in a chain)
// decide which side the other shape lies on and limit the admissible contact
// normals, so that shapes slide over inner vertices without catching.
#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

// Works in the edge's frame and sorts the centre into one of three regions: before A, past B, or
// between them. At most one point results.
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    b2Vec2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
    b2Vec2 e = B - A;
    // u and v are unscaled weights of A and B for the centre's projection onto the line, and they
    // add up to the squared edge length. For A = (0,0), B = (2,0) and Q = (0.5,1), u is 3 and v is
    // 1.
    float32 u = b2Dot(e, B - Q);
    float32 v = b2Dot(e, Q - A);
    float32 radius = edgeA->m_radius + circleB->m_radius;
    b2ContactFeature cf;
    cf.indexB = 0;
    cf.typeB = b2ContactFeature::e_vertex;

    if (v <= 0.0f)
    {
        b2Vec2 d = Q - A;
        if (b2Dot(d, d) > radius * radius)
            return;
        // If the centre lies back along the previous edge, that edge owns the contact, and
        // reporting it here too would duplicate it. With A = (0,0), m_vertex0 = (-2,0) and Q =
        // (-0.1,0.5), the dot product is 0.2 and nothing is reported.
        if (edgeA->m_hasVertex0)
        {
            b2Vec2 e1 = A - edgeA->m_vertex0;
            if (b2Dot(e1, A - Q) > 0.0f)
                return;
        }
        cf.indexA = 0;
        cf.typeA = b2ContactFeature::e_vertex;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = A;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
        return;
    }
    if (u <= 0.0f)
    {
        b2Vec2 d = Q - B;
        if (b2Dot(d, d) > radius * radius)
            return;
        // The same rule at B, with the next edge of the chain.
        if (edgeA->m_hasVertex3)
        {
            b2Vec2 e2 = edgeA->m_vertex3 - B;
            if (b2Dot(e2, Q - B) > 0.0f)
                return;
        }
        // 1 stands for end B and 0 for end A, so contacts at the two ends have different ids.
        cf.indexA = 1;
        cf.typeA = b2ContactFeature::e_vertex;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = B;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
        return;
    }
    // den cannot be zero here: with A equal to B, v would be 0 and the first branch would have
    // returned.
    float32 den = b2Dot(e, e);
    b2Vec2 P = (1.0f / den) * (u * A + v * B);
    b2Vec2 d = Q - P;
    if (b2Dot(d, d) > radius * radius)
        return;
    b2Vec2 n(-e.y, e.x);
    // The edge collides from both sides, so the normal is turned towards the circle.
    if (b2Dot(n, Q - A) < 0.0f)
        n.Set(-n.x, -n.y);
    n.Normalize();
    cf.indexA = 0;
    cf.typeA = b2ContactFeature::e_face;
    manifold->pointCount = 1;
    manifold->type = b2Manifold::e_faceA;
    manifold->localNormal = n;
    manifold->localPoint = A;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
}

namespace
{

// A candidate separating direction: the edge's normal or one polygon face, with the gap measured
// along it. e_unknown means that no polygon face was admissible.
struct EPAxis
{
    enum Type
    {
        e_unknown,
        e_edgeA,
        e_edgeB
    };
    Type type;
    int32 index;
    float32 separation;
};

// The polygon moved into the edge's frame, so that the tests need no further transforms.
struct TempPolygon
{
    b2Vec2 vertices[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    int32 count;
};

// The face that the other shape's segment is clipped against, with a side plane through each end.
// i1 and i2 are the indices of v1 and v2 and go into the ids of clipped points.
struct ReferenceFace
{
    int32 i1, i2;
    b2Vec2 v1, v2;
    b2Vec2 normal;
    b2Vec2 sideNormal1;
    float32 sideOffset1;
    b2Vec2 sideNormal2;
    float32 sideOffset2;
};

// Holds the working state of one edge-polygon test. Collide must set the side, the normal limits,
// the polygon copy and m_radius before the two Compute methods run, since they read nothing else.
class EPCollider
{
public:
    void Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB,
                 const b2Transform& xfB);

private:
    EPAxis ComputeEdgeSeparation() const;
    EPAxis ComputePolygonSeparation() const;

    TempPolygon m_polygonB;
    b2Transform m_xf;
    b2Vec2 m_centroidB;
    b2Vec2 m_v0, m_v1, m_v2, m_v3;
    b2Vec2 m_normal0, m_normal1, m_normal2;
    b2Vec2 m_normal;
    b2Vec2 m_lowerLimit, m_upperLimit;
    float32 m_radius;
    bool m_front;
};

void EPCollider::Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                         const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    m_xf = b2MulT(xfA, xfB);
    m_centroidB = b2Mul(m_xf, polygonB->m_centroid);
    m_v0 = edgeA->m_vertex0;
    m_v1 = edgeA->m_vertex1;
    m_v2 = edgeA->m_vertex2;
    m_v3 = edgeA->m_vertex3;
    m_normal0.SetZero();
    m_normal2.SetZero();
    bool hasVertex0 = edgeA->m_hasVertex0;
    bool hasVertex3 = edgeA->m_hasVertex3;

    b2Vec2 edge1 = m_v2 - m_v1;
    edge1.Normalize();
    // The normal points to the right of the direction from m_v1 to m_v2; for an edge along +x it
    // is (0,-1). The neighbours' normals follow the same rule, so the three offsets can be
    // compared by sign.
    m_normal1.Set(edge1.y, -edge1.x);
    float32 offset1 = b2Dot(m_normal1, m_centroidB - m_v1);
    float32 offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    if (hasVertex0)
    {
        b2Vec2 edge0 = m_v1 - m_v0;
        edge0.Normalize();
        m_normal0.Set(edge0.y, -edge0.x);
        // A left turn at the joint counts as convex, seen from the side m_normal1 points to. A
        // straight joint counts as convex here but not at the other end.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(m_normal0, m_centroidB - m_v0);
    }
    if (hasVertex3)
    {
        b2Vec2 edge2 = m_v3 - m_v2;
        edge2.Normalize();
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(m_normal2, m_centroidB - m_v2);
    }

    // Takes the normal, lower limit and upper limit for the front side, then the same three for
    // the back, and stores the set that applies.
    auto set = [this](bool front, const b2Vec2& fn, const b2Vec2& fl, const b2Vec2& fu, const b2Vec2& bn,
                      const b2Vec2& bl, const b2Vec2& bu)
    {
        m_front = front;
        if (front)
        {
            m_normal = fn;
            m_lowerLimit = fl;
            m_upperLimit = fu;
        }
        else
        {
            m_normal = bn;
            m_lowerLimit = bl;
            m_upperLimit = bu;
        }
    };
    const b2Vec2 N0 = m_normal0, N1 = m_normal1, N2 = m_normal2;
    // The centroid decides the side. At a convex joint, being in front of either edge is enough;
    // at a concave one it must be in front of both. A limit equal to a neighbour's normal lets
    // contact normals lean that far, while a limit equal to the chosen normal allows almost no
    // lean.
    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
        {
            set(offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f, N1, N0, N2, -N1, -N1, -N1);
        }
        else if (convex1)
        {
            set(offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f), N1, N0, N1, -N1, -N2, -N1);
        }
        else if (convex2)
        {
            set(offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f), N1, N1, N2, -N1, -N1, -N0);
        }
        else
        {
            set(offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f, N1, N1, N1, -N1, -N2, -N0);
        }
    }
    else if (hasVertex0)
    {
        // Without a next edge, the limit on that end is the opposite of the chosen normal, which
        // no direction can fail, so the end is unrestricted.
        if (convex1)
            set(offset0 >= 0.0f || offset1 >= 0.0f, N1, N0, -N1, -N1, N1, -N1);
        else
            set(offset0 >= 0.0f && offset1 >= 0.0f, N1, N1, -N1, -N1, N1, -N0);
    }
    else if (hasVertex3)
    {
        if (convex2)
            set(offset1 >= 0.0f || offset2 >= 0.0f, N1, -N1, N2, -N1, -N1, N1);
        else
            set(offset1 >= 0.0f && offset2 >= 0.0f, N1, -N1, N1, -N1, -N2, N1);
    }
    else
    {
        set(offset1 >= 0.0f, N1, -N1, -N1, -N1, N1, N1);
    }

    m_polygonB.count = polygonB->m_count;
    for (int32 i = 0; i < polygonB->m_count; ++i)
    {
        m_polygonB.vertices[i] = b2Mul(m_xf, polygonB->m_vertices[i]);
        m_polygonB.normals[i] = b2Mul(m_xf.q, polygonB->m_normals[i]);
    }
    m_radius = edgeA->m_radius + polygonB->m_radius;
    manifold->pointCount = 0;

    // The edge's own normal is the cheaper test, and a gap above the combined radii on either axis
    // ends the work with no points.
    EPAxis edgeAxis = ComputeEdgeSeparation();
    if (edgeAxis.separation > m_radius)
        return;
    EPAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != EPAxis::e_unknown && polygonAxis.separation > m_radius)
        return;

    // Favours the edge axis so that the reference face does not flip between nearly equal values.
    // With an edge separation of -0.1, a polygon face needs more than -0.097 to win.
    const float32 k_relativeTol = 0.98f;
    const float32 k_absoluteTol = 0.001f;
    EPAxis primaryAxis;
    if (polygonAxis.type == EPAxis::e_unknown)
        primaryAxis = edgeAxis;
    else if (polygonAxis.separation > k_relativeTol * edgeAxis.separation + k_absoluteTol)
        primaryAxis = polygonAxis;
    else
        primaryAxis = edgeAxis;

    b2ClipVertex ie[2];
    ReferenceFace rf;
    if (primaryAxis.type == EPAxis::e_edgeA)
    {
        manifold->type = b2Manifold::e_faceA;
        // The incident edge is the polygon face whose normal points most against the chosen
        // normal.
        int32 bestIndex = 0;
        float32 bestValue = b2Dot(m_normal, m_polygonB.normals[0]);
        for (int32 i = 1; i < m_polygonB.count; ++i)
        {
            float32 value = b2Dot(m_normal, m_polygonB.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }
        int32 i1 = bestIndex;
        int32 i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;
        ie[0].v = m_polygonB.vertices[i1];
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8>(i1);
        ie[0].id.cf.typeA = b2ContactFeature::e_face;
        ie[0].id.cf.typeB = b2ContactFeature::e_vertex;
        ie[1].v = m_polygonB.vertices[i2];
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = static_cast<uint8>(i2);
        ie[1].id.cf.typeA = b2ContactFeature::e_face;
        ie[1].id.cf.typeB = b2ContactFeature::e_vertex;
        // On the back side the ends are swapped along with the normal, so the normal still lies to
        // the right of v1 to v2, as the side planes below require.
        if (m_front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.v1 = m_v1;
            rf.v2 = m_v2;
            rf.normal = m_normal1;
        }
        else
        {
            rf.i1 = 1;
            rf.i2 = 0;
            rf.v1 = m_v2;
            rf.v2 = m_v1;
            rf.normal = -m_normal1;
        }
    }
    else
    {
        manifold->type = b2Manifold::e_faceB;
        ie[0].v = m_v1;
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8>(primaryAxis.index);
        ie[0].id.cf.typeA = b2ContactFeature::e_vertex;
        ie[0].id.cf.typeB = b2ContactFeature::e_face;
        ie[1].v = m_v2;
        ie[1].id.cf.indexA = 1; // the edge's second end: an id of its own
        ie[1].id.cf.indexB = static_cast<uint8>(primaryAxis.index);
        ie[1].id.cf.typeA = b2ContactFeature::e_vertex;
        ie[1].id.cf.typeB = b2ContactFeature::e_face;
        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_polygonB.count ? rf.i1 + 1 : 0;
        rf.v1 = m_polygonB.vertices[rf.i1];
        rf.v2 = m_polygonB.vertices[rf.i2];
        rf.normal = m_polygonB.normals[rf.i1];
    }
    // sideNormal1 points outwards past v1 and sideNormal2 past v2. For v1 = (0,0), v2 = (2,0) and
    // normal (0,-1), they are (-1,0) with offset 0 and (1,0) with offset 2, which keeps x from 0
    // to 2.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = b2Dot(rf.sideNormal1, rf.v1);
    rf.sideOffset2 = b2Dot(rf.sideNormal2, rf.v2);

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Fewer than two points means the segment lies wholly outside a side plane, and pointCount is
    // still 0.
    if (b2ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1) < b2_maxManifoldPoints)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2) < b2_maxManifoldPoints)
        return;

    if (primaryAxis.type == EPAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.v1;
    }
    else
    {
        // Read from the original polygon, because the manifold needs B's own frame and m_polygonB
        // is in the edge's.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }
    int32 pointCount = 0;
    for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
    {
        // Clipping limits points only sideways, so each one must still be within the radii of the
        // reference face.
        float32 separation = b2Dot(rf.normal, clipPoints2[i].v - rf.v1);
        if (separation <= m_radius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            if (primaryAxis.type == EPAxis::e_edgeA)
            {
                // The point belongs to the polygon and goes back to its frame. In the other case
                // it lies on the edge and is already in the right one.
                cp->localPoint = b2MulT(m_xf, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
            }
            else
            {
                cp->localPoint = clipPoints2[i].v;
                cp->id.cf.typeA = clipPoints2[i].id.cf.typeB;
                cp->id.cf.typeB = clipPoints2[i].id.cf.typeA;
                cp->id.cf.indexA = clipPoints2[i].id.cf.indexB;
                cp->id.cf.indexB = clipPoints2[i].id.cf.indexA;
            }
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}

EPAxis EPCollider::ComputeEdgeSeparation() const
{
    EPAxis axis;
    axis.type = EPAxis::e_edgeA;
    axis.index = m_front ? 0 : 1;
    axis.separation = b2_maxFloat;
    // The deepest vertex sets the separation, so a positive result means the whole polygon is in
    // front of the edge.
    for (int32 i = 0; i < m_polygonB.count; ++i)
    {
        float32 s = b2Dot(m_normal, m_polygonB.vertices[i] - m_v1);
        if (s < axis.separation)
            axis.separation = s;
    }
    return axis;
}

EPAxis EPCollider::ComputePolygonSeparation() const
{
    EPAxis axis;
    axis.type = EPAxis::e_unknown;
    axis.index = -1;
    axis.separation = -b2_maxFloat;
    b2Vec2 perp(-m_normal.y, m_normal.x);
    for (int32 i = 0; i < m_polygonB.count; ++i)
    {
        // With the normal negated, s1 and s2 are the distances of the edge's ends outside face i,
        // and the nearer end counts.
        b2Vec2 n = -m_polygonB.normals[i];
        float32 s1 = b2Dot(n, m_polygonB.vertices[i] - m_v1);
        float32 s2 = b2Dot(n, m_polygonB.vertices[i] - m_v2);
        float32 s = b2Min(s1, s2);
        // This comes before the limit check because a separating face rules out contact even if
        // its normal would not be admissible.
        if (s > m_radius)
        {
            axis.type = EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }
        // perp tells which way the normal leans, and so which limit applies. On the front side it
        // runs from m_v1 to m_v2, so the upper limit guards the m_v2 end. Faces leaning beyond
        // their limit are skipped, which can leave the type e_unknown.
        if (b2Dot(n, perp) >= 0.0f)
        {
            if (b2Dot(n - m_upperLimit, m_normal) < -b2_angularSlop)
                continue;
        }
        else
        {
            if (b2Dot(n - m_lowerLimit, m_normal) < -b2_angularSlop)
                continue;
        }
        if (s > axis.separation)
        {
            axis.type = EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }
    return axis;
}

} // namespace

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    EPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
