#pragma once
// Rope joint: the two anchors may come closer but never farther apart than the
// maximum length.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2RopeJointDef : public b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float32 maxLength = 0.0f;
};

class b2RopeJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2RopeJoint, b2RopeJointDef)
public:
    float32 GetImpulse() const { return m_impulse; }
    b2LimitState GetLimitState() const { return m_state; }

protected:
    b2Vec2 m_localAnchorA, m_localAnchorB;
    float32 m_maxLength, m_length, m_impulse;
    b2Vec2 m_u, m_rA, m_rB;
    float32 m_mass;
    b2LimitState m_state;
};
