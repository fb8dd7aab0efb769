#pragma once
// Weld joint: holds the two bodies together at an anchor and at their
// reference angle, rigidly or as a spring.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2WeldJointDef : public b2JointDef
{
    b2WeldJointDef() { type = e_weldJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float32 referenceAngle = 0.0f;
    float32 frequencyHz = 0.0f;
    float32 dampingRatio = 0.0f;
};

class b2WeldJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2WeldJoint, b2WeldJointDef)
protected:
    float32 m_frequencyHz, m_dampingRatio, m_bias;
    b2Vec2 m_localAnchorA, m_localAnchorB;
    float32 m_referenceAngle, m_gamma;
    b2Vec3 m_impulse;
    b2Vec2 m_rA, m_rB;
    b2Mat33 m_mass;
};
