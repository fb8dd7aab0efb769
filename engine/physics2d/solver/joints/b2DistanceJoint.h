#pragma once
// Distance joint: the two anchors are held at a fixed length apart, rigidly or
// as a spring.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2DistanceJointDef : public b2JointDef
{
    b2DistanceJointDef() { type = e_distanceJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchorA, const b2Vec2& anchorB);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float32 length = 1.0f;
    float32 frequencyHz = 0.0f;
    float32 dampingRatio = 0.0f;
};

class b2DistanceJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2DistanceJoint, b2DistanceJointDef)
protected:
    float32 m_frequencyHz, m_dampingRatio, m_bias;
    b2Vec2 m_localAnchorA, m_localAnchorB;
    float32 m_gamma, m_impulse, m_length;
    b2Vec2 m_u, m_rA, m_rB;
    float32 m_mass;
};
