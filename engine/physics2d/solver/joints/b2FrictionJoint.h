#pragma once
// Friction joint: resists the relative motion and turning of the two bodies up to
// a force and a torque limit (top-down friction).

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2FrictionJointDef : public b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float32 maxForce = 0.0f;
    float32 maxTorque = 0.0f;
};

class b2FrictionJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2FrictionJoint, b2FrictionJointDef)
protected:
    b2Vec2 m_localAnchorA, m_localAnchorB;
    b2Vec2 m_linearImpulse;
    float32 m_angularImpulse, m_maxForce, m_maxTorque;
    b2Vec2 m_rA, m_rB;
    b2Mat22 m_linearMass;
    float32 m_angularMass;
};
