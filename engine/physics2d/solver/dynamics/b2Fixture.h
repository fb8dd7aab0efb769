/*
 * Declares the fixture, the definition it is built from, its collision filter and the proxy record
 * shared with the broad phase. Creation, teardown and proxy upkeep are private and reached through
 * the friend classes, so ordinary callers can read and tune a fixture but not break its lifetime
 * order.
 */
#pragma once
// A shape attached to a body, with material values, a collision filter, a
// sensor switch and one broad-phase proxy per shape child.

#include "engine/physics2d/solver/shapes/b2Shape.h"

class b2BlockAllocator;
class b2Body;
class b2BroadPhase;
class b2Fixture;

// With the defaults a fixture sits in category bit 0 and its mask accepts all 16 categories:
// 0x0001 & 0xFFFF is nonzero.
struct b2Filter
{
    uint16 categoryBits = 0x0001;
    uint16 maskBits = 0xFFFF;
    int16 groupIndex = 0;
};

// Can be a temporary, as b2Fixture::Create copies the values and clones the shape.
struct b2FixtureDef
{
    const b2Shape* shape = nullptr;
    void* userData = nullptr;
    float32 friction = 0.2f;
    float32 restitution = 0.0f;
    float32 density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

// Links a broad-phase entry back to the fixture and the shape child it stands for.
struct b2FixtureProxy
{
    b2AABB aabb;
    b2Fixture* fixture;
    int32 childIndex;
    // Holds e_nullProxy while the entry is not registered.
    int32 proxyId;
};

class b2Fixture
{
public:
    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    void SetSensor(bool sensor);
    bool IsSensor() const { return m_isSensor; }
    void SetFilterData(const b2Filter& filter);
    const b2Filter& GetFilterData() const { return m_filter; }
    // Flags this fixture's contacts for filtering and re-buffers its proxies.
    void Refilter();
    b2Body* GetBody() { return m_body; }
    const b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() { return m_next; }
    const b2Fixture* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool TestPoint(const b2Vec2& p) const;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32 childIndex) const;
    // Computes from the shape and current density on every call; it does not read or refresh
    // m_massData.
    void GetMassData(b2MassData* massData) const { m_shape->ComputeMass(massData, m_density); }
    // Stores the value alone. Mass already held by the body is not recomputed here.
    void SetDensity(float32 density) { m_density = density; }
    float32 GetDensity() const { return m_density; }
    float32 GetFriction() const { return m_friction; }
    void SetFriction(float32 friction) { m_friction = friction; }
    float32 GetRestitution() const { return m_restitution; }
    void SetRestitution(float32 restitution) { m_restitution = restitution; }
    // childIndex must be below GetProxyCount(); the box may be a swept one covering the last
    // motion.
    const b2AABB& GetAABB(int32 childIndex) const { return m_proxies[childIndex].aabb; }
    int32 GetProxyCount() const { return m_proxyCount; }
    const b2FixtureProxy* GetProxies() const { return m_proxies; }
    const b2MassData& GetCachedMassData() const { return m_massData; }
    float32 GetArea() const { return m_area; }

private:
    friend class b2Body;
    friend class b2World;
    friend class b2Contact;
    friend class b2ContactManager;

    b2Fixture();
    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    b2MassData m_massData;
    float32 m_area;
    float32 m_density;
    // Next fixture in the body's singly linked list.
    b2Fixture* m_next;
    b2Body* m_body;
    // Owned clone, released by Destroy.
    b2Shape* m_shape;
    float32 m_friction;
    float32 m_restitution;
    b2FixtureProxy* m_proxies;
    // Registered proxies, not array capacity: 0 before CreateProxies and after DestroyProxies.
    int32 m_proxyCount;
    b2Filter m_filter;
    bool m_isSensor;
    void* m_userData;
};
