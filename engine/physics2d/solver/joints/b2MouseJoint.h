#pragma once
// Mouse joint: a soft spring that pulls a point of one body toward a target in
// the world, up to a force limit.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2MouseJointDef : public b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }
    b2Vec2 target = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float32 maxForce = 0.0f;
    float32 frequencyHz = 5.0f;
    float32 dampingRatio = 0.7f;
};

class b2MouseJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2MouseJoint, b2MouseJointDef)
public:
    void ShiftOrigin(const b2Vec2& newOrigin) override;
    void SetTarget(const b2Vec2& target);
    const b2Vec2& GetTarget() const { return m_targetA; }

protected:
    b2Vec2 m_localAnchorB, m_targetA;
    float32 m_frequencyHz, m_dampingRatio, m_beta;
    b2Vec2 m_impulse;
    float32 m_maxForce, m_gamma;
    b2Vec2 m_rB;
    b2Mat22 m_mass;
    b2Vec2 m_C;
};
