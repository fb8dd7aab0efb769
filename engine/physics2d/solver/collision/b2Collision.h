/*
 * Manifolds hold contact geometry in body-local frames, with impulses and a feature id per point;
 * b2WorldManifold converts them to world space from given transforms and radii. Clip vertices
 * carry the same kind of id, so a point's origin survives clipping. The box type stands apart from
 * that path and works by comparing bounds on both axes.
 */
#pragma once
// Collision records shared by the shapes, the narrow phase and the solver:
// feature ids, manifolds and their world form, ray-cast input and output,
// axis-aligned boxes, segment clipping and the manifold routines.

#include <climits>

#include "engine/physics2d/solver/common/b2Math.h"

class b2Shape;
class b2CircleShape;
class b2EdgeShape;
class b2PolygonShape;

constexpr uint8 b2_nullFeature = UCHAR_MAX;

// The features that intersect to form a contact point; four bytes viewed as one key.
struct b2ContactFeature
{
    enum Type
    {
        e_vertex = 0,
        e_face = 1
    };
    uint8 indexA;
    uint8 indexB;
    uint8 typeA;
    uint8 typeB;
};

// Comparing key compares all four feature bytes at once; its numeric value depends on byte order,
// so use it for equality.
union b2ContactID
{
    b2ContactFeature cf;
    uint32 key;
};

struct b2ManifoldPoint
{
    // In B's frame for e_circles and e_faceA, but in A's frame for e_faceB, where A supplies the
    // clipped points.
    b2Vec2 localPoint;
    float32 normalImpulse;
    float32 tangentImpulse;
    b2ContactID id;
};

struct b2Manifold
{
    enum Type
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };
    b2ManifoldPoint points[b2_maxManifoldPoints];
    // In the frame of the body that owns the reference face. World conversion ignores it for
    // e_circles and takes the normal from the two centres.
    b2Vec2 localNormal;
    // Circle A's centre for e_circles, otherwise a point on the reference face, in its owner's
    // frame.
    b2Vec2 localPoint;
    int32 type;
    int32 pointCount;
};

struct b2WorldManifold
{
    void Initialize(const b2Manifold* manifold, const b2Transform& xfA, float32 radiusA, const b2Transform& xfB,
                    float32 radiusB);
    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
    // Gap between the two surfaces along the normal, radii included; negative when they overlap.
    float32 separations[b2_maxManifoldPoints];
};

struct b2ClipVertex
{
    b2Vec2 v;
    b2ContactID id;
};

struct b2RayCastInput
{
    b2Vec2 p1, p2;
    float32 maxFraction;
};

struct b2RayCastOutput
{
    b2Vec2 normal;
    float32 fraction;
};

struct b2AABB
{
    bool IsValid() const
    {
        b2Vec2 d = upperBound - lowerBound;
        return d.x >= 0.0f && d.y >= 0.0f && lowerBound.IsValid() && upperBound.IsValid();
    }
    b2Vec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
    b2Vec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }
    float32 GetPerimeter() const { return 2.0f * ((upperBound.x - lowerBound.x) + (upperBound.y - lowerBound.y)); }
    // Grows this box in place, so its bounds must already be set: the old values take part in the
    // result.
    void Combine(const b2AABB& aabb)
    {
        lowerBound = b2Min(lowerBound, aabb.lowerBound);
        upperBound = b2Max(upperBound, aabb.upperBound);
    }
    // Does not read this box's former bounds, so it also suits one not yet set.
    void Combine(const b2AABB& a, const b2AABB& b)
    {
        lowerBound = b2Min(a.lowerBound, b.lowerBound);
        upperBound = b2Max(a.upperBound, b.upperBound);
    }
    // Not larger on any side.
    bool Contains(const b2AABB& aabb) const
    {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
               aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
    }
    b2Vec2 lowerBound;
    b2Vec2 upperBound;
};

// Touching boxes overlap.
inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    // A positive component is a gap on that axis, and a single gap is enough to prove the boxes
    // apart.
    b2Vec2 d1 = b.lowerBound - a.upperBound;
    b2Vec2 d2 = a.lowerBound - b.upperBound;
    if (d1.x > 0.0f || d1.y > 0.0f)
        return false;
    if (d2.x > 0.0f || d2.y > 0.0f)
        return false;
    return true;
}

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                               const b2CircleShape* circleB, const b2Transform& xfB, bool faceNormalMode = false);
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                       const b2PolygonShape* polygonB, const b2Transform& xfB);
void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                              const b2PolygonShape* polygonB, const b2Transform& xfB);
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB);

// Keeps the side where the dot product with normal is at most offset and returns the number of
// vertices written, 0 to 2. vOut must not be the same array as vIn, which is still read after the
// first write.
int32 b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float32 offset,
                          int32 vertexIndexA);

// Whether two shape children overlap (touching counts).
bool b2TestOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
                   const b2Transform& xfB);
