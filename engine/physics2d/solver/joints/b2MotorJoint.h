#pragma once
// Motor joint: drives body B toward a linear and angular offset from body A,
// up to a force and a torque limit.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2MotorJointDef : public b2JointDef
{
    b2MotorJointDef() { type = e_motorJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB);
    b2Vec2 linearOffset = b2Vec2(0.0f, 0.0f);
    float32 angularOffset = 0.0f;
    float32 maxForce = 1.0f;
    float32 maxTorque = 1.0f;
    float32 correctionFactor = 0.3f;
};

class b2MotorJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2MotorJoint, b2MotorJointDef)
protected:
    b2Vec2 m_linearOffset;
    float32 m_angularOffset;
    b2Vec2 m_linearImpulse;
    float32 m_angularImpulse, m_maxForce, m_maxTorque, m_correctionFactor;
    b2Vec2 m_rA, m_rB, m_linearError;
    float32 m_angularError;
    b2Mat22 m_linearMass;
    float32 m_angularMass;
};
