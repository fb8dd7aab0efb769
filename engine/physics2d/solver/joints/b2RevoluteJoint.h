/*
 * Declares the settings for a hinge between two bodies and the joint that copies them and keeps
 * its solver state between steps.
 */
#pragma once
// Revolute joint: the two bodies share an anchor point and turn about it, with an
// optional angle limit and a rotational motor.

#include "engine/physics2d/solver/joints/b2JointCommon.h"

struct b2RevoluteJointDef : public b2JointDef
{
    b2RevoluteJointDef() { type = e_revoluteJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    // Angle of B minus angle of A that counts as joint angle 0; the limits are measured from it.
    float32 referenceAngle = 0.0f;
    bool enableLimit = false;
    float32 lowerAngle = 0.0f;
    float32 upperAngle = 0.0f;
    bool enableMotor = false;
    float32 motorSpeed = 0.0f;
    float32 maxMotorTorque = 0.0f;
};

class b2RevoluteJoint : public b2Joint
{
    ORVEX_JOINT_COMMON(b2RevoluteJoint, b2RevoluteJointDef)
    friend class b2GearJoint;

public:
    float32 GetJointAngle() const;
    b2LimitState GetLimitState() const { return m_limitState; }
    float32 GetReferenceAngle() const { return m_referenceAngle; }
    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return m_localAnchorB; }
    float32 GetMotorImpulse() const { return m_motorImpulse; }

protected:
    b2Vec2 m_localAnchorA, m_localAnchorB;
    b2Vec3 m_impulse;
    float32 m_motorImpulse;
    bool m_enableMotor;
    float32 m_maxMotorTorque;
    float32 m_motorSpeed;
    bool m_enableLimit;
    float32 m_referenceAngle;
    float32 m_lowerAngle, m_upperAngle;
    b2Vec2 m_rA, m_rB;
    b2Mat33 m_mass;
    // Inverse of the summed inverse inertias, whereas m_mass is stored uninverted. The limit's
    // position correction uses it too.
    float32 m_motorMass;
    // Kept between steps, because InitVelocityConstraints compares it with the new state to decide
    // whether the z impulse is still usable.
    b2LimitState m_limitState;
};
