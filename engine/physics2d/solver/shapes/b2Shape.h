/*
 * Defines the abstract shape interface and the five concrete shapes the solver collides and
 * queries. Callers work through b2Shape: they ask GetChildCount and then pass a child index to
 * RayCast and ComputeAABB, while TestPoint and ComputeMass take the shape as a whole. A chain has
 * one child per segment and can hand it out as a b2EdgeShape through GetChildEdge; the other
 * shapes are a single child. Geometry is kept in the shape's own space, and the b2Transform given
 * to a query places it. Only the chain keeps its vertices behind a pointer; the others hold their
 * geometry inside the object.
 */
#pragma once
// Collision shapes: circle, edge, polygon, chain and capsule. Every shape
// carries a radius; polygons and edges carry the skin b2_polygonRadius, and a
// radius above the skin makes a rounded shape whose queries treat each edge as
// a capsule of (radius - skin).

#include "engine/physics2d/solver/collision/b2Collision.h"

class b2BlockAllocator;

struct b2MassData
{
    float32 mass;
    b2Vec2 center;
    float32 I;
    float32 area;
};

class b2Shape
{
public:
    // The values run from 0 without gaps, so e_typeCount can size a table indexed by type. A new
    // shape takes the value 5 and moves e_typeCount to 6.
    enum Type
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_capsule = 4,
        e_typeCount = 5
    };

    // Virtual so that destroying a shape through a b2Shape pointer reaches the chain's own
    // destructor.
    virtual ~b2Shape() = default;
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    virtual int32 GetChildCount() const = 0;
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    // childIndex runs from 0 to GetChildCount() - 1, so it is 0 for everything but a chain.
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                         int32 childIndex) const = 0;
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const = 0;
    virtual void ComputeMass(b2MassData* massData, float32 density) const = 0;
    // Circle and capsule answer with the whole m_radius, as they carry no skin; the other shapes
    // have definitions of their own.
    virtual float32 GetQueryRadius() const = 0;

    Type GetType() const { return m_type; }

    // This tag must match the real class, since code that switches on GetType casts on the
    // strength of it. The base has no constructor that sets the tag or the radius, so each derived
    // constructor has to.
    Type m_type;
    float32 m_radius;
};

class b2CircleShape : public b2Shape
{
public:
    b2CircleShape();
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float32 density) const override;
    float32 GetQueryRadius() const override { return m_radius; }

    b2Vec2 m_p;
};

class b2EdgeShape : public b2Shape
{
public:
    b2EdgeShape();
    void Set(const b2Vec2& v1, const b2Vec2& v2);
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float32 density) const override;
    float32 GetQueryRadius() const override;

    b2Vec2 m_vertex1, m_vertex2;
    // Ghost vertices: m_vertex0 lies before m_vertex1 and m_vertex3 after m_vertex2. Each counts
    // only while its flag below is true.
    b2Vec2 m_vertex0, m_vertex3;
    bool m_hasVertex0, m_hasVertex3;
};

class b2PolygonShape : public b2Shape
{
public:
    b2PolygonShape();
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    // Convex hull of the points; fewer than 3 usable points give the 2 x 2 box.
    void Set(const b2Vec2* points, int32 count);
    // Takes half extents: hx = 1 and hy = 1 give the 2 x 2 box.
    void SetAsBox(float32 hx, float32 hy);
    // The centre and the angle, in radians, are relative to the shape's own space, not to the
    // world.
    void SetAsBox(float32 hx, float32 hy, const b2Vec2& center, float32 angle);
    // The two-vertex form the capsule contacts collide with.
    void SetAsSegment(const b2Vec2& a, const b2Vec2& b);
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float32 density) const override;
    float32 GetQueryRadius() const override;

    b2Vec2 m_centroid;
    // Only the first m_count entries of both arrays are in use. m_normals[i] belongs to the edge
    // from vertex i to vertex i + 1, and the last edge wraps to vertex 0: in a box, normal 3 is
    // that of the edge from vertex 3 to vertex 0. Code that changes vertices directly must keep
    // normals and centroid in step.
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int32 m_count;

private:
    void SetDefaultBox();
};

// A segment swept by a disc.
class b2CapsuleShape : public b2Shape
{
public:
    b2CapsuleShape();
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float32 density) const override;
    float32 GetQueryRadius() const override { return m_radius; }

    // Centres of the two end caps, so the full length is their distance plus twice m_radius: ends
    // 2 apart with radius 0.5 make a capsule 3 long.
    b2Vec2 m_vertex1, m_vertex2;
};

// A chain of edges with optional ghost vertices at both ends; its children are
// the edges between consecutive vertices.
class b2ChainShape : public b2Shape
{
public:
    b2ChainShape();
    ~b2ChainShape() override;
    void CreateChain(const b2Vec2* vertices, int32 count);
    void SetPrevVertex(const b2Vec2& v);
    void SetNextVertex(const b2Vec2& v);
    // Fills the caller's edge with segment `index`, which joins vertices index and index + 1; the
    // index must be below GetChildCount().
    void GetChildEdge(b2EdgeShape* edge, int32 index) const;
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    // Four vertices make three edges. The test keeps an empty chain at 0 children instead of -1.
    int32 GetChildCount() const override { return m_count > 1 ? m_count - 1 : 0; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float32 density) const override;
    float32 GetQueryRadius() const override;

    // Copying the object with = duplicates only this pointer, not the vertices behind it.
    b2Vec2* m_vertices;
    int32 m_count;
    b2Vec2 m_prevVertex, m_nextVertex;
    bool m_hasPrevVertex, m_hasNextVertex;
};

// Shared capsule routines, used by the rounded edge and polygon queries.
bool b2CapsuleTestPoint(const b2Vec2& v1, const b2Vec2& v2, float32 radius, const b2Vec2& localPoint);
// No transform is passed, so the segment ends and the ray must already be in the same space.
bool b2CapsuleRayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& w1, const b2Vec2& w2,
                      float32 radius);
