/*
 * Finds the closest points of two convex point sets with GJK, working on the difference B minus A
 * and its distance from the origin. A proxy wraps each shape child, and the caller's cache seeds a
 * simplex of up to three vertices. The main loop then alternates between reducing the simplex to
 * the part nearest the origin and adding a support vertex in the direction of the origin. Witness
 * points and the refreshed cache come out of the final simplex, and radii are applied last.
 */
#include "engine/physics2d/solver/collision/b2Distance.h"

#include "engine/physics2d/solver/shapes/b2Shape.h"

// Apart from chains, the proxy points straight at the shape's vertices, so the shape must outlive
// it and keep them in place. index matters just for chains, and an unlisted type leaves the proxy
// as it was.
void b2DistanceProxy::Set(const b2Shape* shape, int32 index)
{
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        m_vertices = &circle->m_p;
        m_count = 1;
        m_radius = circle->m_radius;
    }
    break;
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        m_vertices = polygon->m_vertices;
        m_count = polygon->m_count;
        m_radius = polygon->m_radius;
    }
    break;
    case b2Shape::e_chain:
    {
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
        m_buffer[0] = chain->m_vertices[index];
        // Past the last vertex the segment wraps round: with 4 vertices, index 3 joins vertex 3 to
        // vertex 0.
        m_buffer[1] = index + 1 < chain->m_count ? chain->m_vertices[index + 1] : chain->m_vertices[0];
        m_vertices = m_buffer;
        m_count = 2;
        m_radius = chain->m_radius;
    }
    break;
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
        // Reading two vertices from here relies on the second end being stored directly after
        // m_vertex1; the capsule case does the same.
        m_vertices = &edge->m_vertex1;
        m_count = 2;
        m_radius = edge->m_radius;
    }
    break;
    case b2Shape::e_capsule:
    {
        const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
        m_vertices = &capsule->m_vertex1;
        m_count = 2;
        m_radius = capsule->m_radius;
    }
    break;
    default:
        break;
    }
}

void b2DistanceProxy::Set(const b2Vec2* vertices, int32 count, float32 radius)
{
    m_vertices = vertices;
    m_count = count;
    m_radius = radius;
}

int32 b2DistanceProxy::GetSupport(const b2Vec2& d) const
{
    // Needs at least one vertex. The strict comparison below keeps the lowest index on ties.
    int32 bestIndex = 0;
    float32 bestValue = b2Dot(m_vertices[0], d);
    for (int32 i = 1; i < m_count; ++i)
    {
        float32 value = b2Dot(m_vertices[i], d);
        if (value > bestValue)
        {
            bestIndex = i;
            bestValue = value;
        }
    }
    return bestIndex;
}

namespace
{

struct SimplexVertex
{
    b2Vec2 wA;
    b2Vec2 wB;
    b2Vec2 w;
    float32 a;
    int32 indexA;
    int32 indexB;
};

struct Simplex
{
    // Rebuilds the cached vertices from their indices under the current transforms, so those
    // indices must still be valid for both proxies. Weights of zero are placeholders until a solve
    // sets them; a lone vertex is used without its weight.
    void ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA,
                   const b2DistanceProxy* proxyB, const b2Transform& transformB)
    {
        m_count = cache->count;
        SimplexVertex* vertices = &m_v1;
        for (int32 i = 0; i < m_count; ++i)
        {
            SimplexVertex* v = vertices + i;
            v->indexA = cache->indexA[i];
            v->indexB = cache->indexB[i];
            v->wA = b2Mul(transformA, proxyA->GetVertex(v->indexA));
            v->wB = b2Mul(transformB, proxyB->GetVertex(v->indexB));
            v->w = v->wB - v->wA;
            v->a = 0.0f;
        }
        if (m_count > 1)
        {
            float32 metric1 = cache->metric;
            float32 metric2 = GetMetric();
            // A length or area that has more than halved or doubled, or has vanished, means the
            // old simplex no longer fits. For a cached metric of 4, values below 2 or above 8
            // force a restart from vertex 0 of each proxy.
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < b2_epsilon)
                m_count = 0;
        }
        if (m_count == 0)
        {
            SimplexVertex* v = vertices + 0;
            v->indexA = 0;
            v->indexB = 0;
            v->wA = b2Mul(transformA, proxyA->GetVertex(0));
            v->wB = b2Mul(transformB, proxyB->GetVertex(0));
            v->w = v->wB - v->wA;
            v->a = 1.0f;
            m_count = 1;
        }
    }

    void WriteCache(b2SimplexCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = static_cast<uint16>(m_count);
        const SimplexVertex* vertices = &m_v1;
        for (int32 i = 0; i < m_count; ++i)
        {
            // Narrowing to uint8 means an index above 255 would not survive the cache.
            cache->indexA[i] = static_cast<uint8>(vertices[i].indexA);
            cache->indexB[i] = static_cast<uint8>(vertices[i].indexB);
        }
    }

    b2Vec2 GetSearchDirection() const
    {
        switch (m_count)
        {
        case 1:
            return -m_v1.w;
        case 2:
        {
            b2Vec2 e12 = m_v2.w - m_v1.w;
            // The sign tells on which side of the edge the origin lies. For w values (1,-1) and
            // (1,1), e12 is (0,2), sgn is 2 and the direction is (-2,0), toward the origin.
            float32 sgn = b2Cross(e12, -m_v1.w);
            if (sgn > 0.0f)
                return b2Cross(1.0f, e12);
            return b2Cross(e12, 1.0f);
        }
        default:
            return b2Vec2_zero;
        }
    }

    void GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const
    {
        switch (m_count)
        {
        case 1:
            *pA = m_v1.wA;
            *pB = m_v1.wB;
            break;
        case 2:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
            *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
            break;
        // Three vertices mean the origin is enclosed and the shapes overlap; using one point for
        // both makes the distance exactly zero.
        case 3:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
            *pB = *pA;
            break;
        default:
            pA->SetZero();
            pB->SetZero();
            break;
        }
    }

    // Edge length for two vertices, twice the signed area for three. ReadCache compares values
    // taken at the same count, so the units match.
    float32 GetMetric() const
    {
        switch (m_count)
        {
        case 1:
            return 0.0f;
        case 2:
            return b2Distance(m_v1.w, m_v2.w);
        case 3:
            return b2Cross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
        default:
            return 0.0f;
        }
    }

    // Closest feature of the segment to the origin, by barycentric regions.
    void Solve2()
    {
        b2Vec2 w1 = m_v1.w;
        b2Vec2 w2 = m_v2.w;
        b2Vec2 e12 = w2 - w1;
        // d12_1 and d12_2 place the origin's projection along the edge. For w1 (-1,1) and w2 (3,1)
        // they are 12 and 4, so the weights are 0.75 and 0.25 and the closest point is (0,1).
        float32 d12_2 = -b2Dot(w1, e12);
        if (d12_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }
        float32 d12_1 = b2Dot(w2, e12);
        if (d12_1 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            // The survivor must move to the first slot, because every reader starts at m_v1.
            m_v1 = m_v2;
            return;
        }
        float32 inv_d12 = 1.0f / (d12_1 + d12_2);
        m_v1.a = d12_1 * inv_d12;
        m_v2.a = d12_2 * inv_d12;
        m_count = 2;
    }

    // Tests the vertex and edge regions in turn and falls through to the interior, the one outcome
    // that keeps three vertices and so ends the search in b2Distance.
    void Solve3()
    {
        b2Vec2 w1 = m_v1.w;
        b2Vec2 w2 = m_v2.w;
        b2Vec2 w3 = m_v3.w;
        b2Vec2 e12 = w2 - w1;
        float32 d12_1 = b2Dot(w2, e12);
        float32 d12_2 = -b2Dot(w1, e12);
        b2Vec2 e13 = w3 - w1;
        float32 d13_1 = b2Dot(w3, e13);
        float32 d13_2 = -b2Dot(w1, e13);
        b2Vec2 e23 = w3 - w2;
        float32 d23_1 = b2Dot(w3, e23);
        float32 d23_2 = -b2Dot(w2, e23);
        // Multiplying by the triangle's signed area makes the d123 terms independent of winding;
        // one that is not positive puts the origin on or beyond the edge opposite that vertex.
        float32 n123 = b2Cross(e12, e13);
        float32 d123_1 = n123 * b2Cross(w2, w3);
        float32 d123_2 = n123 * b2Cross(w3, w1);
        float32 d123_3 = n123 * b2Cross(w1, w2);
        if (d12_2 <= 0.0f && d13_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }
        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
        {
            float32 inv_d12 = 1.0f / (d12_1 + d12_2);
            m_v1.a = d12_1 * inv_d12;
            m_v2.a = d12_2 * inv_d12;
            m_count = 2;
            return;
        }
        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
        {
            float32 inv_d13 = 1.0f / (d13_1 + d13_2);
            m_v1.a = d13_1 * inv_d13;
            m_v3.a = d13_2 * inv_d13;
            m_count = 2;
            m_v2 = m_v3;
            return;
        }
        if (d12_1 <= 0.0f && d23_2 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            m_v1 = m_v2;
            return;
        }
        if (d13_1 <= 0.0f && d23_1 <= 0.0f)
        {
            m_v3.a = 1.0f;
            m_count = 1;
            m_v1 = m_v3;
            return;
        }
        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
        {
            float32 inv_d23 = 1.0f / (d23_1 + d23_2);
            m_v2.a = d23_1 * inv_d23;
            m_v3.a = d23_2 * inv_d23;
            m_count = 2;
            m_v1 = m_v3;
            return;
        }
        float32 inv_d123 = 1.0f / (d123_1 + d123_2 + d123_3);
        m_v1.a = d123_1 * inv_d123;
        m_v2.a = d123_2 * inv_d123;
        m_v3.a = d123_3 * inv_d123;
        m_count = 3;
    }

    // These must stay adjacent and in this order, since the code walks them as an array from the
    // address of m_v1.
    SimplexVertex m_v1, m_v2, m_v3;
    int32 m_count;
};

} // namespace

void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input)
{
    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    b2Transform transformA = input->transformA;
    b2Transform transformB = input->transformB;

    Simplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);
    SimplexVertex* vertices = &simplex.m_v1;
    const int32 k_maxIters = 20;
    int32 saveA[3], saveB[3];
    int32 iter = 0;
    while (iter < k_maxIters)
    {
        // Indices are saved before the solve because it can drop vertices. If the next support
        // vertex is among them, no further progress is possible.
        int32 saveCount = simplex.m_count;
        for (int32 i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }
        switch (simplex.m_count)
        {
        case 1:
            break;
        case 2:
            simplex.Solve2();
            break;
        case 3:
            simplex.Solve3();
            break;
        default:
            break;
        }
        if (simplex.m_count == 3)
            break;
        b2Vec2 d = simplex.GetSearchDirection();
        // For one vertex this means it sits at the origin, for two that the edge has almost no
        // length; neither gives a direction to search.
        if (d.LengthSquared() < b2_epsilon * b2_epsilon)
            break;
        SimplexVertex* vertex = vertices + simplex.m_count;
        // Going farthest along d in B minus A takes A's extreme point against d and B's along d.
        // The inverse rotation brings d into each proxy's own frame.
        vertex->indexA = proxyA->GetSupport(b2MulT(transformA.q, -d));
        vertex->wA = b2Mul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(b2MulT(transformB.q, d));
        vertex->wB = b2Mul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;
        ++iter;
        bool duplicate = false;
        for (int32 i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            break;
        ++simplex.m_count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = b2Distance(output->pointA, output->pointB);
    output->iterations = iter;
    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        float32 rA = proxyA->m_radius;
        float32 rB = proxyB->m_radius;
        // With radii 0.5 and 0.25, a core distance of 1 becomes 0.25 and each point moves onto its
        // own surface. At 0.75 or less the surfaces meet, so both points become the midpoint and
        // the distance is zero.
        if (output->distance > rA + rB && output->distance > b2_epsilon)
        {
            output->distance -= rA + rB;
            b2Vec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            b2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}
