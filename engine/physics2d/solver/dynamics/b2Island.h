/*
 * Holds fixed-capacity lists of bodies, contacts and joints plus the solver's scratch arrays. The
 * world fills it with Add, calls a solve method, then calls Clear to reuse the same memory for the
 * next group.
 */
#pragma once
// An island: bodies connected by touching contacts and joints, integrated,
// solved and put to sleep together.

#include "engine/physics2d/solver/common/b2TimeStep.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"

class b2Contact;
class b2Joint;
class b2StackAllocator;
class b2ContactListener;
struct b2ContactVelocityConstraint;

class b2Island
{
public:
    b2Island(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, b2StackAllocator* allocator,
             b2ContactListener* listener);
    ~b2Island();
    b2Island(const b2Island&) = delete;
    b2Island& operator=(const b2Island&) = delete;

    // Resets the counts and keeps the arrays, so one allocation serves many islands.
    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }
    void Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    void SolveTOI(const b2TimeStep& subStep, int32 toiIndexA, int32 toiIndexB);
    // No capacity check is made, so callers must size the island for the worst case. The recorded
    // index finds the body's slot in m_positions and m_velocities, and is overwritten when the
    // body joins another island.
    void Add(b2Body* body)
    {
        body->m_islandIndex = m_bodyCount;
        m_bodies[m_bodyCount] = body;
        ++m_bodyCount;
    }
    void Add(b2Contact* contact) { m_contacts[m_contactCount++] = contact; }
    void Add(b2Joint* joint) { m_joints[m_jointCount++] = joint; }
    void Report(const b2ContactVelocityConstraint* constraints);

    b2StackAllocator* m_allocator;
    b2ContactListener* m_listener;
    b2Body** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    int32 m_bodyCount;
    int32 m_jointCount;
    int32 m_contactCount;
    int32 m_bodyCapacity;
    int32 m_contactCapacity;
    int32 m_jointCapacity;
};
