#pragma once
// Prismatic joint: body B slides along an axis fixed in body A without turning
// against it, with an optional translation limit and a linear motor.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2PrismaticJointDef : public b2JointDef
{
    b2PrismaticJointDef() { type = e_prismaticJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    float32 referenceAngle = 0.0f;
    bool enableLimit = false;
    float32 lowerTranslation = 0.0f;
    float32 upperTranslation = 0.0f;
    bool enableMotor = false;
    float32 maxMotorForce = 0.0f;
    float32 motorSpeed = 0.0f;
};

class b2PrismaticJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2PrismaticJoint, b2PrismaticJointDef)
    friend class b2GearJoint;

public:
    float32 GetJointTranslation() const;
    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return m_localAnchorB; }
    const b2Vec2& GetLocalAxisA() const { return m_localXAxisA; }
    float32 GetReferenceAngle() const { return m_referenceAngle; }

protected:
    b2Vec2 m_localAnchorA, m_localAnchorB;
    b2Vec2 m_localXAxisA, m_localYAxisA;
    float32 m_referenceAngle;
    b2Vec3 m_impulse;
    float32 m_motorImpulse;
    float32 m_lowerTranslation, m_upperTranslation;
    float32 m_maxMotorForce;
    float32 m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState;
    b2Vec2 m_axis, m_perp;
    float32 m_s1, m_s2;
    float32 m_a1, m_a2;
    b2Mat33 m_K;
    float32 m_motorMass;
};
