/*
 * The caller fills two proxies and their transforms and sets the cache's count to zero before a
 * first call; later calls can pass the cache back to start near the previous answer.
 */
#pragma once
// Distance between convex shapes (GJK with a reusable simplex cache).

#include "engine/physics2d/solver/common/b2Math.h"

class b2Shape;

// A convex point set with a radius, built from any shape child.
struct b2DistanceProxy
{
    b2DistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}
    void Set(const b2Shape* shape, int32 index);
    void Set(const b2Vec2* vertices, int32 count, float32 radius);
    int32 GetSupport(const b2Vec2& d) const;
    const b2Vec2& GetSupportVertex(const b2Vec2& d) const { return m_vertices[GetSupport(d)]; }
    int32 GetVertexCount() const { return m_count; }
    const b2Vec2& GetVertex(int32 index) const { return m_vertices[index]; }

    // Holds the two ends of a chain segment. A copied proxy still points into its source's buffer,
    // so the source must outlive the copy.
    b2Vec2 m_buffer[2];
    const b2Vec2* m_vertices;
    int32 m_count;
    float32 m_radius;
};

struct b2SimplexCache
{
    float32 metric;
    uint16 count;
    uint8 indexA[3];
    uint8 indexB[3];
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii;
};

struct b2DistanceOutput
{
    b2Vec2 pointA;
    b2Vec2 pointB;
    float32 distance;
    int32 iterations;
};

void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);
