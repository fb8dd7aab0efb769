#pragma once
// Pulley joint: each body hangs from its own ground anchor and the two rope
// lengths, one scaled by the ratio, add up to a constant.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2PulleyJointDef : public b2JointDef
{
    b2PulleyJointDef()
    {
        type = e_pulleyJoint;
        collideConnected = true;
    }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& groundAnchorA, const b2Vec2& groundAnchorB,
                    const b2Vec2& anchorA, const b2Vec2& anchorB, float32 ratio);
    b2Vec2 groundAnchorA = b2Vec2(-1.0f, 1.0f);
    b2Vec2 groundAnchorB = b2Vec2(1.0f, 1.0f);
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float32 lengthA = 0.0f;
    float32 lengthB = 0.0f;
    float32 ratio = 1.0f;
};

class b2PulleyJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2PulleyJoint, b2PulleyJointDef)
public:
    void ShiftOrigin(const b2Vec2& newOrigin) override;
    float32 GetCurrentLengthA() const;
    float32 GetCurrentLengthB() const;
    float32 GetRatio() const { return m_ratio; }

protected:
    b2Vec2 m_groundAnchorA, m_groundAnchorB;
    float32 m_lengthA, m_lengthB;
    b2Vec2 m_localAnchorA, m_localAnchorB;
    float32 m_constant, m_ratio, m_impulse;
    b2Vec2 m_uA, m_uB, m_rA, m_rB;
    float32 m_mass;
};
