/*
 * Builds a body from its definition, attaches and removes fixtures, derives its mass, and moves,
 * pushes and wakes it. Changes to type or fixtures normally run through ResetMassData, which
 * rebuilds mass, inertia and centre of mass and then lets the owner of a dynamic body reapply its
 * constraints. Changes to pose or activity reach the broad phase through the fixtures' proxies.
 * SetType, SetTransform and the fixture calls return without effect while the world is locked.
 * Forces and impulses act on dynamic bodies only.
 */
#include "engine/physics2d/solver/dynamics/b2Body.h"

#include <new>

#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/physics2d/solver/joints/b2Joint.h"

b2Body::b2Body(const b2BodyDef* bd, b2World* world)
{
    m_flags = 0;
    if (bd->bullet)
        m_flags |= e_bulletFlag;
    if (bd->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (bd->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (bd->awake && bd->type != b2_staticBody)
        m_flags |= e_awakeFlag;
    if (bd->active)
        m_flags |= e_activeFlag;
    m_world = world;
    m_islandIndex = 0;
    m_xf.p = bd->position;
    m_xf.q.Set(bd->angle);
    // With no fixtures yet, the centre of mass coincides with the body origin, so both ends of the
    // sweep start at the definition's position.
    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = bd->angle;
    m_sweep.a = bd->angle;
    m_sweep.alpha0 = 0.0f;
    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;
    m_linearVelocity = bd->linearVelocity;
    m_angularVelocity = bd->angularVelocity;
    m_linearDamping = bd->linearDamping;
    m_angularDamping = bd->angularDamping;
    m_gravityScale = bd->gravityScale;
    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;
    m_type = bd->type;
    // A dynamic body needs a nonzero inverse mass to respond to impulses, so it starts at mass 1
    // until ResetMassData runs. Inverse mass 0 makes static and kinematic bodies immovable to the
    // solver.
    if (m_type == b2_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;
    m_owner = bd->owner;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

void b2Body::SetType(b2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;
    m_type = type;
    ResetMassData();
    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        // Collapses the sweep to its end pose, so the proxies are synchronized without any
        // leftover motion.
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }
    SetAwake(true);
    m_force.SetZero();
    m_torque = 0.0f;
    // Existing contacts were accepted under the old type, so they are dropped here. The next edge
    // is read first because Destroy releases the contact that holds the current one.
    b2ContactEdge* ce = m_contactList;
    while (ce)
    {
        b2ContactEdge* ce0 = ce;
        ce = ce->next;
        m_world->m_contactManager.Destroy(ce0->contact);
    }
    m_contactList = nullptr;
    // Touching the proxies makes the broad phase report their pairs again even if the body does
    // not move; otherwise the destroyed contacts would not come back.
    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
    {
        for (int32 i = 0; i < f->m_proxyCount; ++i)
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
    }
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    if (m_world->IsLocked() || !def || !def->shape)
        return nullptr;
    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(sizeof(b2Fixture));
    b2Fixture* fixture = new (memory) b2Fixture;
    fixture->Create(allocator, this, def);
    // An inactive body has no proxies; SetActive(true) creates them later for each fixture in the
    // list.
    if (m_flags & e_activeFlag)
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);
    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;
    fixture->m_body = this;
    // A fixture without density adds no mass, so the existing mass data stays valid.
    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();
    m_world->m_flags |= b2World::e_newFixture;
    return fixture;
}

b2Fixture* b2Body::CreateFixture(const b2Shape* shape, float32 density)
{
    b2FixtureDef def;
    def.shape = shape;
    def.density = density;
    return CreateFixture(&def);
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (!fixture || m_world->IsLocked())
        return;
    // Walks the links rather than the fixtures, so removing the head needs no special case: node
    // then points at m_fixtureList itself. A fixture that belongs to another body is not found and
    // is left untouched.
    b2Fixture** node = &m_fixtureList;
    bool found = false;
    while (*node)
    {
        if (*node == fixture)
        {
            *node = fixture->m_next;
            found = true;
            break;
        }
        node = &(*node)->m_next;
    }
    if (!found)
        return;
    // Contacts must go while the fixture still has its m_body, because the contact manager reads
    // both bodies through the fixtures to unlink the edges.
    b2ContactEdge* edge = m_contactList;
    while (edge)
    {
        b2Contact* c = edge->contact;
        edge = edge->next;
        if (fixture == c->GetFixtureA() || fixture == c->GetFixtureB())
            m_world->m_contactManager.Destroy(c);
    }
    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    if (m_flags & e_activeFlag)
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    fixture->m_next = nullptr;
    fixture->m_body = nullptr;
    fixture->Destroy(allocator);
    fixture->~b2Fixture();
    allocator->Free(fixture, sizeof(b2Fixture));
    --m_fixtureCount;
    if (resetMass)
        ResetMassData();
}

void b2Body::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();
    // These types keep zero mass and inverse mass, and their centre of mass is the body origin.
    // The owner is not consulted.
    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }
    b2Vec2 localCenter = b2Vec2_zero;
    float32 inertia = 0.0f;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
    {
        // Skipped fixtures influence neither the mass nor the centre.
        if (f->m_density <= 0.0f || f->m_isSensor)
            continue;
        b2MassData massData;
        f->GetMassData(&massData);
        m_mass += massData.mass;
        // Sums mass-weighted centres, divided by the total below. Masses 1 at (0,0) and 3 at (4,0)
        // give (12,0), then (3,0).
        localCenter += massData.mass * massData.center;
        inertia += massData.I;
        f->m_massData = massData;
        f->m_area = massData.area;
    }
    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // A dynamic body without massive fixtures falls back to mass 1, which avoids a zero
        // inverse mass.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    // With automatic mass the computed value is clamped and pushed to the owner; the next step
    // reads the mass back, so the owner has the last word in both modes.
    if (m_owner && m_owner->UsesAutoMass())
    {
        m_mass = b2Clamp(m_mass, 0.0001f, 1000000.0f);
        m_owner->SetOwnerMass(m_mass);
    }
    float32 ownerMass = m_owner ? m_owner->GetOwnerMass() : m_mass;
    float32 explicitInertia = 0.0f;
    bool hasExplicitInertia = m_owner && m_owner->HasExplicitInertia(&explicitInertia);
    if (m_flags & e_fixedRotationFlag)
    {
        m_mass = ownerMass;
        m_invMass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else if (inertia > 0.0f)
    {
        // Moves the inertia from the body origin to the centre of mass by the parallel axis
        // theorem. With mass 4, centre (3,0) and summed inertia 50 this gives 50 - 4 * 9 = 14. The
        // floor at b2_epsilon keeps rounding from producing zero or a negative value.
        float32 I = inertia - m_mass * b2Dot(localCenter, localCenter);
        I = b2Max(I, b2_epsilon);
        // Inertia grows in proportion to mass for a fixed shape: if the owner sets mass 8 where
        // the fixtures gave 4, the 14 above becomes 28. An explicit inertia is taken unscaled.
        float32 scale = m_mass > 0.0f ? ownerMass / m_mass : 1.0f;
        m_I = hasExplicitInertia ? explicitInertia : I * scale;
        m_mass = ownerMass;
        m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
        m_invMass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;
    }
    else
    {
        m_I = hasExplicitInertia ? explicitInertia : 1.0f;
        m_mass = ownerMass;
        m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
        m_invMass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;
    }
    b2Vec2 explicitCenter;
    if (m_owner && m_owner->HasExplicitCenterOfMass(&explicitCenter))
        localCenter = explicitCenter;
    b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    // Shifts the linear velocity to the new centre so that points of a spinning body keep their
    // velocity. At angular velocity 2, a centre moved by (1,0) adds (0,2).
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);
    if (m_owner)
        m_owner->ApplyMotionConstraints();
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    // One joint that forbids collision between the two bodies is enough to veto, even if another
    // joint between them allows it.
    for (b2JointEdge* jn = m_jointList; jn; jn = jn->next)
    {
        if (jn->other == other && !jn->joint->m_collideConnected)
            return false;
    }
    return true;
}

void b2Body::SetTransform(const b2Vec2& position, float32 angle)
{
    if (m_world->IsLocked())
        return;
    m_xf.q.Set(angle);
    m_xf.p = position;
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    // Both sweep ends take the new pose, so the jump is not treated as motion to be swept through.
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;
    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

// Rebuilds the pose at the start of the sweep and passes it with the current one, so the proxies
// cover the whole movement of the step.
void b2Body::SynchronizeFixtures()
{
    b2Transform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);
    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

void b2Body::SetAwake(bool flag)
{
    if (flag && m_type != b2_staticBody)
    {
        // The sleep timer restarts only on a real wake-up; calling this on an awake body leaves
        // its accumulated time alone.
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
    }
    else
    {
        PutToSleep();
    }
}

void b2Body::SetActive(bool flag)
{
    if (flag == IsActive())
        return;
    if (flag)
    {
        m_flags |= e_activeFlag;
        b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
        for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
            f->CreateProxies(broadPhase, m_xf);
    }
    else
    {
        m_flags &= ~e_activeFlag;
        b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
        for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
            f->DestroyProxies(broadPhase);
        // Without proxies no overlap can be tested, so the contacts go together with them.
        b2ContactEdge* ce = m_contactList;
        while (ce)
        {
            b2ContactEdge* ce0 = ce;
            ce = ce->next;
            m_world->m_contactManager.Destroy(ce0->contact);
        }
        m_contactList = nullptr;
    }
}

void b2Body::SetFixedRotation(bool flag)
{
    bool status = (m_flags & e_fixedRotationFlag) == e_fixedRotationFlag;
    if (status == flag)
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= ~e_fixedRotationFlag;
    // Cleared before the mass reset, so a shift of the centre adds no linear velocity from the old
    // spin.
    m_angularVelocity = 0.0f;
    ResetMassData();
}

void b2Body::SetBullet(bool flag)
{
    if (flag)
        m_flags |= e_bulletFlag;
    else
        m_flags &= ~e_bulletFlag;
}

void b2Body::SetSleepingAllowed(bool flag)
{
    if (flag)
    {
        m_flags |= e_autoSleepFlag;
    }
    else
    {
        m_flags &= ~e_autoSleepFlag;
        // A body that may no longer sleep must not stay asleep.
        SetAwake(true);
    }
}

void b2Body::SetLinearVelocity(const b2Vec2& v)
{
    if (m_type == b2_staticBody)
        return;
    // Only a nonzero velocity wakes the body; setting zero on a sleeping one leaves it asleep.
    if (b2Dot(v, v) > 0.0f)
        SetAwake(true);
    m_linearVelocity = v;
}

void b2Body::SetAngularVelocity(float32 w)
{
    if (m_type == b2_staticBody)
        return;
    if (w * w > 0.0f)
        SetAwake(true);
    m_angularVelocity = w;
}

void b2Body::ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    // A force on a body that is still asleep is dropped, not saved for later.
    if (IsAwake())
    {
        m_force += force;
        // Torque is the lever arm from the centre of mass crossed with the force: an arm of (1,0)
        // and a force of (0,10) add 10.
        m_torque += b2Cross(point - m_sweep.c, force);
    }
}

void b2Body::ApplyForceToCenter(const b2Vec2& force, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_force += force;
}

void b2Body::ApplyTorque(float32 torque, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_torque += torque;
}

void b2Body::ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
    {
        // An impulse changes velocity at once, whereas forces accumulate. With fixed rotation
        // m_invI is 0, so the spin stays unchanged.
        m_linearVelocity += m_invMass * impulse;
        m_angularVelocity += m_invI * b2Cross(point - m_sweep.c, impulse);
    }
}

void b2Body::ApplyAngularImpulse(float32 impulse, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_angularVelocity += m_invI * impulse;
}
