/*
 * Keeps the whole simulation state in one object: a flag word, heads and counts for bodies and
 * joints, and a contact manager that holds the contact side. Callers set options through small
 * inline setters that merely store a value, then drive everything with Step. Contact callbacks and
 * contact counts are forwarded to the contact manager, so the world has no second copy to keep in
 * step.
 */
#pragma once
// The solver world: owns bodies, fixtures, shapes, joints and contacts with
// their allocators, and advances the simulation one fixed step at a time.
// While a step runs the world is locked: creators return null and topology
// changes are refused.

#include "engine/physics2d/solver/common/b2BlockAllocator.h"
#include "engine/physics2d/solver/common/b2StackAllocator.h"
#include "engine/physics2d/solver/common/b2TimeStep.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2ContactManager.h"
#include "engine/physics2d/solver/dynamics/b2WorldCallbacks.h"
#include "engine/physics2d/solver/joints/b2Joint.h"

class b2World
{
public:
    explicit b2World(const b2Vec2& gravity);
    ~b2World();
    // Copying is deleted because the members include raw list heads and allocators held by value;
    // a memberwise copy would leave two worlds pointing at the same bodies and joints.
    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    // Just the pointer is stored, so the listener must stay alive for as long as the world may
    // call it.
    void SetDestructionListener(b2DestructionListener* listener) { m_destructionListener = listener; }
    void SetContactFilter(b2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { m_contactManager.m_contactListener = listener; }

    b2Body* CreateBody(const b2BodyDef* def);
    void DestroyBody(b2Body* body);
    b2Joint* CreateJoint(const b2JointDef* def);
    void DestroyJoint(b2Joint* joint);

    void Step(float32 timeStep, int32 velocityIterations, int32 positionIterations);
    void ClearForces();

    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    void QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const;
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;

    b2Body* GetBodyList() { return m_bodyList; }
    const b2Body* GetBodyList() const { return m_bodyList; }
    b2Joint* GetJointList() { return m_jointList; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    int32 GetBodyCount() const { return m_bodyCount; }
    int32 GetJointCount() const { return m_jointCount; }
    int32 GetContactCount() const { return m_contactManager.m_contactCount; }
    int32 GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }

    void SetAllowSleeping(bool flag);
    bool GetAllowSleeping() const { return m_allowSleep; }
    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    bool GetWarmStarting() const { return m_warmStarting; }
    void SetContinuousPhysics(bool flag) { m_continuousPhysics = flag; }
    bool GetContinuousPhysics() const { return m_continuousPhysics; }
    void SetSubStepping(bool flag) { m_subStepping = flag; }
    bool GetSubStepping() const { return m_subStepping; }
    // Assigns the value and touches no body, so this call by itself does not wake a sleeping one.
    void SetGravity(const b2Vec2& gravity) { m_gravity = gravity; }
    b2Vec2 GetGravity() const { return m_gravity; }
    bool IsLocked() const { return (m_flags & e_locked) == e_locked; }
    // Changes its own bit and leaves the others alone: with m_flags at 0x0003, enabling gives
    // 0x0007 and disabling returns it to 0x0003.
    void SetAutoClearForces(bool flag)
    {
        if (flag)
            m_flags |= e_clearForces;
        else
            m_flags &= ~e_clearForces;
    }
    bool GetAutoClearForces() const { return (m_flags & e_clearForces) == e_clearForces; }
    const b2ContactManager& GetContactManager() const { return m_contactManager; }
    const b2Profile& GetProfile() const { return m_profile; }
    b2BlockAllocator* GetBlockAllocator() { return &m_blockAllocator; }
    b2StackAllocator* GetStackAllocator() { return &m_stackAllocator; }

private:
    friend class b2Body;
    friend class b2Fixture;
    friend class b2ContactManager;

    // Each value is a separate bit so that they can be combined in m_flags; a new one needs an
    // unused bit, such as 0x0008.
    enum
    {
        e_newFixture = 0x0001,
        e_locked = 0x0002,
        e_clearForces = 0x0004
    };

    void Solve(const b2TimeStep& step);
    void SolveTOI(const b2TimeStep& step);

    // Members are destroyed in reverse order of declaration, so both allocators outlive
    // m_contactManager. Keep them declared ahead of it.
    b2BlockAllocator m_blockAllocator;
    b2StackAllocator m_stackAllocator;
    int32 m_flags;
    b2ContactManager m_contactManager;
    // List heads; m_bodyCount and m_jointCount are stored separately, so code that links or
    // unlinks an entry must also adjust the matching count.
    b2Body* m_bodyList;
    b2Joint* m_jointList;
    int32 m_bodyCount;
    int32 m_jointCount;
    b2Vec2 m_gravity;
    bool m_allowSleep;
    b2DestructionListener* m_destructionListener;
    float32 m_inv_dt0;
    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;
    bool m_stepComplete;
    b2Profile m_profile;
};
