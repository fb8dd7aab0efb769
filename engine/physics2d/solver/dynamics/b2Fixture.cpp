/*
 * Ties a shape to a body and registers it with the broad phase, one proxy per shape child. Create
 * clones the shape and reserves a proxy array, but the proxies stay unregistered until
 * CreateProxies runs. From then on Synchronize moves them as the body moves, and DestroyProxies
 * must take them out again before Destroy releases the array, because the broad phase holds
 * pointers into it. Point and ray tests run on the shape with the body's current transform, so
 * they need a body to be set.
 */
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

#include <new>

#include "engine/physics2d/solver/common/b2BlockAllocator.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2World.h"

b2Fixture::b2Fixture()
{
    m_massData.mass = 0.0f;
    m_massData.center.SetZero();
    m_massData.I = 0.0f;
    m_massData.area = 0.0f;
    m_area = 0.0f;
    m_density = 0.0f;
    m_next = nullptr;
    m_body = nullptr;
    m_shape = nullptr;
    m_friction = 0.0f;
    m_restitution = 0.0f;
    m_proxies = nullptr;
    m_proxyCount = 0;
    m_isSensor = false;
    m_userData = nullptr;
}

// The definition must carry a shape, since it is dereferenced without a test. The shape is cloned
// into the allocator, so the fixture keeps its own copy and Destroy must get the same allocator.
void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_body = body;
    m_next = nullptr;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_shape = def->shape->Clone(allocator);
    int32 childCount = m_shape->GetChildCount();
    m_proxies =
        childCount > 0
            ? static_cast<b2FixtureProxy*>(allocator->Allocate(childCount * static_cast<int32>(sizeof(b2FixtureProxy))))
            : nullptr;
    for (int32 i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = b2BroadPhase::e_nullProxy;
    }
    // The array has room for every child, yet the count stays 0 because nothing is registered.
    // Loops over m_proxyCount therefore do nothing until CreateProxies sets it.
    m_proxyCount = 0;
    m_density = def->density;
}

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    // Read the child count while the shape is still alive: it gives the byte size that Free needs,
    // and m_proxyCount may already be 0 here.
    int32 childCount = m_shape->GetChildCount();
    if (m_proxies)
        allocator->Free(m_proxies, childCount * static_cast<int32>(sizeof(b2FixtureProxy)));
    m_proxies = nullptr;
    // Memory came from a block allocator, so each case casts to the concrete type to run its
    // destructor and hand back the exact size.
    switch (m_shape->m_type)
    {
    case b2Shape::e_circle:
    {
        b2CircleShape* s = static_cast<b2CircleShape*>(m_shape);
        s->~b2CircleShape();
        allocator->Free(s, sizeof(b2CircleShape));
    }
    break;
    case b2Shape::e_edge:
    {
        b2EdgeShape* s = static_cast<b2EdgeShape*>(m_shape);
        s->~b2EdgeShape();
        allocator->Free(s, sizeof(b2EdgeShape));
    }
    break;
    case b2Shape::e_polygon:
    {
        b2PolygonShape* s = static_cast<b2PolygonShape*>(m_shape);
        s->~b2PolygonShape();
        allocator->Free(s, sizeof(b2PolygonShape));
    }
    break;
    case b2Shape::e_chain:
    {
        b2ChainShape* s = static_cast<b2ChainShape*>(m_shape);
        s->~b2ChainShape();
        allocator->Free(s, sizeof(b2ChainShape));
    }
    break;
    case b2Shape::e_capsule:
    {
        b2CapsuleShape* s = static_cast<b2CapsuleShape*>(m_shape);
        s->~b2CapsuleShape();
        allocator->Free(s, sizeof(b2CapsuleShape));
    }
    break;
    default:
        break;
    }
    m_shape = nullptr;
}

// Expects no live proxies, since a second call would overwrite the ids needed to remove the first
// set.
void b2Fixture::CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    m_proxyCount = m_shape->GetChildCount();
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i, true);
        // The proxy's own address becomes the broad-phase user data, which the world queries cast
        // back. The array must not move while its proxies are registered.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void b2Fixture::DestroyProxies(b2BroadPhase* broadPhase)
{
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2BroadPhase::e_nullProxy;
    }
    m_proxyCount = 0;
}

// Covers the whole motion between two transforms by joining the boxes at both ends. A circle of
// radius 1 moving from x = 0 to x = 5 gets a box from -1 to 6, so pairs along the way are found.
void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& transform1, const b2Transform& transform2)
{
    if (m_proxyCount == 0)
        return;
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        b2AABB aabb1, aabb2;
        m_shape->ComputeAABB(&aabb1, transform1, proxy->childIndex, true);
        m_shape->ComputeAABB(&aabb2, transform2, proxy->childIndex, true);
        proxy->aabb.Combine(aabb1, aabb2);
        b2Vec2 displacement = transform2.p - transform1.p;
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void b2Fixture::SetFilterData(const b2Filter& filter)
{
    m_filter = filter;
    Refilter();
}

void b2Fixture::Refilter()
{
    // A fixture without a body has no contacts or world to notify; the new filter is simply
    // stored.
    if (!m_body)
        return;
    b2ContactEdge* edge = m_body->GetContactList();
    while (edge)
    {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
        edge = edge->next;
    }
    b2World* world = m_body->GetWorld();
    if (!world)
        return;
    b2BroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    // Flagging reaches existing contacts alone. Touching the proxies makes the broad phase look
    // again at pairs that the old filter had kept from becoming contacts.
    for (int32 i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}

void b2Fixture::SetSensor(bool sensor)
{
    if (sensor != m_isSensor)
    {
        // Wake the body because the world skips contacts whose bodies are both asleep or static,
        // and the changed role would otherwise go unnoticed.
        m_body->SetAwake(true);
        m_isSensor = sensor;
    }
}

bool b2Fixture::TestPoint(const b2Vec2& p) const
{
    return m_shape->TestPoint(m_body->GetTransform(), p);
}

bool b2Fixture::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32 childIndex) const
{
    return m_shape->RayCast(output, input, m_body->GetTransform(), childIndex);
}
