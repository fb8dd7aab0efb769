/*
 * Declares the interface through which a joint is built and solved, with the records that describe
 * and link it. A b2JointDef becomes a joint in Create; InitVelocityConstraints then prepares a
 * step, and the two Solve methods correct velocities and positions. Those steps are protected, so
 * they are reached through derived classes and the listed friends.
 */
#pragma once
// Joint base and factory. Joints are solved with the contacts by sequential
// impulses; the factory knows eleven types.

#include "engine/physics2d/solver/common/b2TimeStep.h"

class b2Body;
class b2Joint;
class b2BlockAllocator;

// The value selects the concrete class and its block size in the factory, so a new kind needs a
// case in both switches.
enum b2JointType
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11,
};

enum b2LimitState
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3
};

// Node of a doubly linked list that leads to a joint and the body at its far end. Both nodes are
// embedded in the joint, so they live exactly as long as it does.
struct b2JointEdge
{
    b2Body* other;
    b2Joint* joint;
    b2JointEdge* prev;
    b2JointEdge* next;
};

struct b2JointDef
{
    b2JointType type = e_unknownJoint;
    void* userData = nullptr;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    bool collideConnected = false;
};

class b2Joint
{
public:
    b2JointType GetType() const { return m_type; }
    b2Body* GetBodyA() { return m_bodyA; }
    b2Body* GetBodyB() { return m_bodyB; }
    virtual b2Vec2 GetAnchorA() const = 0;
    virtual b2Vec2 GetAnchorB() const = 0;
    virtual b2Vec2 GetReactionForce(float32 inv_dt) const = 0;
    virtual float32 GetReactionTorque(float32 inv_dt) const = 0;
    virtual void Dump() { b2Log("// Dump is not supported for this joint type.\n"); }
    virtual void ShiftOrigin(const b2Vec2&) {}
    b2Joint* GetNext() { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool GetCollideConnected() const { return m_collideConnected; }
    bool IsActive() const;

protected:
    friend class b2World;
    friend class b2Body;
    friend class b2Island;
    // Needed because the gear's Dump reads m_index of its two source joints through b2Joint
    // pointers, which protected access from a derived class does not permit.
    friend class b2GearJoint;

    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    static void Destroy(b2Joint* joint, b2BlockAllocator* allocator);

    explicit b2Joint(const b2JointDef* def);
    virtual ~b2Joint() = default;

    virtual void InitVelocityConstraints(const b2SolverData& data) = 0;
    virtual void SolveVelocityConstraints(const b2SolverData& data) = 0;
    virtual bool SolvePositionConstraints(const b2SolverData& data) = 0;

    b2JointType m_type;
    b2Joint* m_prev;
    b2Joint* m_next;
    b2JointEdge m_edgeA;
    b2JointEdge m_edgeB;
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    int32 m_index;
    bool m_islandFlag;
    bool m_collideConnected;
    void* m_userData;
};
