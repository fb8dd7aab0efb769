#pragma once
// Gear joint: couples two revolute or prismatic joints so that one's angle or
// translation follows the other's by a ratio.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2GearJointDef : public b2JointDef
{
    b2GearJointDef() { type = e_gearJoint; }
    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float32 ratio = 1.0f;
};

class b2GearJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2GearJoint, b2GearJointDef)
protected:
    b2Joint* m_joint1;
    b2Joint* m_joint2;
    b2JointType m_typeA, m_typeB;
    b2Body* m_bodyC;
    b2Body* m_bodyD;
    b2Vec2 m_localAnchorA, m_localAnchorB, m_localAnchorC, m_localAnchorD;
    b2Vec2 m_localAxisC, m_localAxisD;
    float32 m_referenceAngleA, m_referenceAngleB;
    float32 m_constant, m_ratio, m_impulse;
    int32 m_indexC, m_indexD;
    b2Vec2 m_lcC, m_lcD;
    float32 m_mC, m_mD, m_iC, m_iD;
    b2Vec2 m_JvAC, m_JvBD;
    float32 m_JwA, m_JwB, m_JwC, m_JwD;
    float32 m_mass;
};
