/*
 * Turns a locally stored manifold into a world normal, contact points and separations, clips a
 * segment against a line, and tests two shape children for overlap through the distance routine.
 * World values are rebuilt from the transforms passed in, so the same manifold gives fresh points
 * after its bodies move. The routines keep no state between calls.
 */
#include "engine/physics2d/solver/collision/b2Collision.h"

#include "engine/physics2d/solver/collision/b2Distance.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

void b2WorldManifold::Initialize(const b2Manifold* manifold, const b2Transform& xfA, float32 radiusA,
                                 const b2Transform& xfB, float32 radiusB)
{
    // With no points the outputs keep their former values, so the caller must not read them.
    if (manifold->pointCount == 0)
        return;
    switch (manifold->type)
    {
    case b2Manifold::e_circles:
    {
        // Fallback for centres that nearly coincide, where the difference has no usable direction.
        normal.Set(1.0f, 0.0f);
        b2Vec2 pointA = b2Mul(xfA, manifold->localPoint);
        b2Vec2 pointB = b2Mul(xfB, manifold->points[0].localPoint);
        if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon)
        {
            normal = pointB - pointA;
            normal.Normalize();
        }
        b2Vec2 cA = pointA + radiusA * normal;
        b2Vec2 cB = pointB - radiusB * normal;
        // With centres 1.5 apart and both radii 1, the surfaces lie at 1 and 0.5 along the normal,
        // giving a point at 0.75 and a separation of -0.5.
        points[0] = 0.5f * (cA + cB);
        separations[0] = b2Dot(cB - cA, normal);
    }
    break;
    case b2Manifold::e_faceA:
    {
        normal = b2Mul(xfA.q, manifold->localNormal);
        b2Vec2 planePoint = b2Mul(xfA, manifold->localPoint);
        for (int32 i = 0; i < manifold->pointCount; ++i)
        {
            b2Vec2 clipPoint = b2Mul(xfB, manifold->points[i].localPoint);
            // Slides the clip point along the normal until it is radiusA above A's face plane. A
            // height of 0.1 with radii of 0.01 gives a separation of 0.08.
            b2Vec2 cA = clipPoint + (radiusA - b2Dot(clipPoint - planePoint, normal)) * normal;
            b2Vec2 cB = clipPoint - radiusB * normal;
            points[i] = 0.5f * (cA + cB);
            separations[i] = b2Dot(cB - cA, normal);
        }
    }
    break;
    case b2Manifold::e_faceB:
    {
        normal = b2Mul(xfB.q, manifold->localNormal);
        b2Vec2 planePoint = b2Mul(xfB, manifold->localPoint);
        for (int32 i = 0; i < manifold->pointCount; ++i)
        {
            b2Vec2 clipPoint = b2Mul(xfA, manifold->points[i].localPoint);
            b2Vec2 cB = clipPoint + (radiusB - b2Dot(clipPoint - planePoint, normal)) * normal;
            b2Vec2 cA = clipPoint - radiusA * normal;
            points[i] = 0.5f * (cA + cB);
            separations[i] = b2Dot(cA - cB, normal);
        }
        // The loop needs B's own face normal, so the flip comes last; callers then get a normal
        // from A to B in each case.
        normal = -normal;
    }
    break;
    default:
        break;
    }
}

int32 b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float32 offset,
                          int32 vertexIndexA)
{
    int32 numOut = 0;
    float32 distance0 = b2Dot(normal, vIn[0].v) - offset;
    float32 distance1 = b2Dot(normal, vIn[1].v) - offset;
    if (distance0 <= 0.0f)
        vOut[numOut++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[numOut++] = vIn[1];
    // Strictly opposite signs mean just one end was kept, so this write stays within vOut.
    // Distances -1 and 3 give interp 0.25.
    if (distance0 * distance1 < 0.0f)
    {
        float32 interp = distance0 / (distance0 - distance1);
        vOut[numOut].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[numOut].id.cf.indexA = static_cast<uint8>(vertexIndexA);
        vOut[numOut].id.cf.indexB = vIn[0].id.cf.indexB;
        vOut[numOut].id.cf.typeA = b2ContactFeature::e_vertex;
        vOut[numOut].id.cf.typeB = b2ContactFeature::e_face;
        ++numOut;
    }
    return numOut;
}

bool b2TestOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
                   const b2Transform& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;
    b2SimplexCache cache;
    // An empty cache makes b2Distance start afresh without reading the unset metric.
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}
