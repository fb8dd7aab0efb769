/*
 * Builds contact manifolds for a circle against another circle or a polygon. Both routines clear
 * pointCount first, so an early return reports no contact, and both produce at most one point.
 * Positions are stored in the local frames of the two shapes.
 */
#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    b2Vec2 pA = b2Mul(xfA, circleA->m_p);
    b2Vec2 pB = b2Mul(xfB, circleB->m_p);
    b2Vec2 d = pB - pA;
    float32 distSqr = b2Dot(d, d);
    float32 radius = circleA->m_radius + circleB->m_radius;
    // Touching counts as contact: radii 1 and 0.5 at distance 1.5 compare 2.25 with 2.25 and go
    // on.
    if (distSqr > radius * radius)
        return;
    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}

void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                               const b2CircleShape* circleB, const b2Transform& xfB, bool faceNormalMode)
{
    manifold->pointCount = 0;
    b2Vec2 c = b2Mul(xfB, circleB->m_p);
    b2Vec2 cLocal = b2MulT(xfA, c);
    int32 normalIndex = 0;
    float32 separation = -b2_maxFloat;
    float32 radius = polygonA->m_radius + circleB->m_radius;
    int32 vertexCount = polygonA->m_count;
    const b2Vec2* vertices = polygonA->m_vertices;
    const b2Vec2* normals = polygonA->m_normals;
    for (int32 i = 0; i < vertexCount; ++i)
    {
        float32 s = b2Dot(normals[i], cLocal - vertices[i]);
        // One face farther away than the radii separates the shapes; otherwise the face with the
        // largest separation is kept.
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }
    int32 vertIndex1 = normalIndex;
    int32 vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    b2Vec2 v1 = vertices[vertIndex1];
    b2Vec2 v2 = vertices[vertIndex2];
    // The centre is inside the polygon or on its border, where a direction from a vertex could be
    // zero, so the face normal is used.
    if (separation < b2_epsilon)
    {
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        manifold->localNormal = normals[normalIndex];
        manifold->localPoint = 0.5f * (v1 + v2);
        manifold->points[0].localPoint = circleB->m_p;
        manifold->points[0].id.key = 0;
        return;
    }
    // u1 or u2 at or below zero puts the centre past that end of the face. With v1 = (0,0), v2 =
    // (2,0) and a centre at (-1,-1), u1 is -2 and u2 is 6, so v1 is the nearest point and the
    // squared distance is 2.
    float32 u1 = b2Dot(cLocal - v1, v2 - v1);
    float32 u2 = b2Dot(cLocal - v2, v1 - v2);
    if (u1 <= 0.0f || u2 <= 0.0f)
    {
        b2Vec2 v = u1 <= 0.0f ? v1 : v2;
        if (b2DistanceSquared(cLocal, v) > radius * radius)
            return;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        // faceNormalMode keeps the face's normal at a corner instead of turning it towards the
        // circle's centre.
        if (faceNormalMode)
        {
            manifold->localNormal = normals[normalIndex];
        }
        else
        {
            manifold->localNormal = cLocal - v;
            manifold->localNormal.Normalize();
        }
        manifold->localPoint = v;
    }
    else
    {
        b2Vec2 faceCenter = 0.5f * (v1 + v2);
        float32 s = b2Dot(cLocal - faceCenter, normals[vertIndex1]);
        if (s > radius)
            return;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        manifold->localNormal = normals[vertIndex1];
        manifold->localPoint = faceCenter;
    }
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}
