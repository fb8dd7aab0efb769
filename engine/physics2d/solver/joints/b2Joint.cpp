/*
 * Creates and frees joints and sets up the part of their state that does not depend on the joint
 * kind. b2Joint::Create passes the definition to b2JointFactory, which switches on def->type,
 * takes a block of the concrete class's size from the allocator and constructs the joint in it.
 * Destroy finds the same size again from the stored type, so the two switches must stay in step
 * with each other. The base constructor copies the definition's common fields and leaves the list
 * links and edges empty.
 */
#include "engine/physics2d/solver/joints/b2Joint.h"

#include <new>

#include "engine/physics2d/solver/common/b2BlockAllocator.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/joints/b2Joints.h"
#include "engine/physics2d/solver/joints/b2WheelJoint.h"

// The concrete joints' constructors are protected; the factory is their friend.
struct b2JointFactory
{
    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    static int32 SizeOf(b2JointType type);
    // Placement new builds the joint in the allocator's memory, so it has to be released through
    // Destroy and not with delete. D must be the definition type that belongs to J, because the
    // static_cast is unchecked.
    template <typename J, typename D> static b2Joint* Make(const b2JointDef* def, b2BlockAllocator* allocator)
    {
        void* mem = allocator->Allocate(sizeof(J));
        return new (mem) J(static_cast<const D*>(def));
    }
};

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    return b2JointFactory::Create(def, allocator);
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    // The size is looked up before the destructor ends the joint's lifetime, as m_type can't be
    // read afterwards. It has to equal the byte count that Make requested for this type.
    int32 size = b2JointFactory::SizeOf(joint->m_type);
    joint->~b2Joint();
    allocator->Free(joint, size);
}

b2Joint::b2Joint(const b2JointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;
    m_edgeA.joint = nullptr;
    m_edgeA.other = nullptr;
    m_edgeA.prev = nullptr;
    m_edgeA.next = nullptr;
    m_edgeB.joint = nullptr;
    m_edgeB.other = nullptr;
    m_edgeB.prev = nullptr;
    m_edgeB.next = nullptr;
}

bool b2Joint::IsActive() const
{
    return m_bodyA->IsActive() && m_bodyB->IsActive();
}

b2Joint* b2JointFactory::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    switch (def->type)
    {
    case e_revoluteJoint:
        return Make<b2RevoluteJoint, b2RevoluteJointDef>(def, allocator);
    case e_prismaticJoint:
        return Make<b2PrismaticJoint, b2PrismaticJointDef>(def, allocator);
    case e_distanceJoint:
        return Make<b2DistanceJoint, b2DistanceJointDef>(def, allocator);
    case e_pulleyJoint:
        return Make<b2PulleyJoint, b2PulleyJointDef>(def, allocator);
    case e_mouseJoint:
        return Make<b2MouseJoint, b2MouseJointDef>(def, allocator);
    case e_gearJoint:
        return Make<b2GearJoint, b2GearJointDef>(def, allocator);
    case e_wheelJoint:
        return Make<b2WheelJoint, b2WheelJointDef>(def, allocator);
    case e_weldJoint:
        return Make<b2WeldJoint, b2WeldJointDef>(def, allocator);
    case e_frictionJoint:
        return Make<b2FrictionJoint, b2FrictionJointDef>(def, allocator);
    case e_ropeJoint:
        return Make<b2RopeJoint, b2RopeJointDef>(def, allocator);
    case e_motorJoint:
        return Make<b2MotorJoint, b2MotorJointDef>(def, allocator);
    // An unlisted type, such as the definition's default e_unknownJoint, gives null and allocates
    // nothing.
    default:
        return nullptr;
    }
}

int32 b2JointFactory::SizeOf(b2JointType type)
{
    switch (type)
    {
    case e_revoluteJoint:
        return sizeof(b2RevoluteJoint);
    case e_prismaticJoint:
        return sizeof(b2PrismaticJoint);
    case e_distanceJoint:
        return sizeof(b2DistanceJoint);
    case e_pulleyJoint:
        return sizeof(b2PulleyJoint);
    case e_mouseJoint:
        return sizeof(b2MouseJoint);
    case e_gearJoint:
        return sizeof(b2GearJoint);
    case e_wheelJoint:
        return sizeof(b2WheelJoint);
    case e_weldJoint:
        return sizeof(b2WeldJoint);
    case e_frictionJoint:
        return sizeof(b2FrictionJoint);
    case e_ropeJoint:
        return sizeof(b2RopeJoint);
    case e_motorJoint:
        return sizeof(b2MotorJoint);
    // Create builds no joint of an unlisted type, so there is no block size to report.
    default:
        return 0;
    }
}
