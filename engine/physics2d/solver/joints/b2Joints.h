#pragma once
// The ten joint types besides the wheel joint: revolute, prismatic, distance,
// pulley, mouse, gear, weld, friction, rope and motor. The engine creates none
// of them itself; they are available through b2World::CreateJoint.

#include "engine/physics2d/solver/joints/b2Joint.h"

struct b2RevoluteJointDef : public b2JointDef
{
    b2RevoluteJointDef() { type = e_revoluteJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float32 referenceAngle = 0.0f;
    bool enableLimit = false;
    float32 lowerAngle = 0.0f;
    float32 upperAngle = 0.0f;
    bool enableMotor = false;
    float32 motorSpeed = 0.0f;
    float32 maxMotorTorque = 0.0f;
};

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

struct b2MouseJointDef : public b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }
    b2Vec2 target = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float32 maxForce = 0.0f;
    float32 frequencyHz = 5.0f;
    float32 dampingRatio = 0.7f;
};

struct b2GearJointDef : public b2JointDef
{
    b2GearJointDef() { type = e_gearJoint; }
    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float32 ratio = 1.0f;
};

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

struct b2FrictionJointDef : public b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float32 maxForce = 0.0f;
    float32 maxTorque = 0.0f;
};

struct b2RopeJointDef : public b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float32 maxLength = 0.0f;
};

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

// Per-step values every joint caches from its two bodies.
struct b2JointBodies
{
    int32 indexA, indexB;
    b2Vec2 localCenterA, localCenterB;
    float32 invMassA, invMassB;
    float32 invIA, invIB;
};

#define ORVEX_JOINT_COMMON(Name, Def)                                                                                  \
public:                                                                                                                \
    b2Vec2 GetAnchorA() const override;                                                                                \
    b2Vec2 GetAnchorB() const override;                                                                                \
    b2Vec2 GetReactionForce(float32 inv_dt) const override;                                                            \
    float32 GetReactionTorque(float32 inv_dt) const override;                                                          \
    void Dump() override;                                                                                              \
                                                                                                                       \
protected:                                                                                                             \
    friend struct b2JointFactory;                                                                                      \
    explicit Name(const Def* def);                                                                                     \
    void InitVelocityConstraints(const b2SolverData& data) override;                                                   \
    void SolveVelocityConstraints(const b2SolverData& data) override;                                                  \
    bool SolvePositionConstraints(const b2SolverData& data) override;                                                  \
    b2JointBodies m_b;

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
    float32 m_motorMass;
    b2LimitState m_limitState;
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

#undef ORVEX_JOINT_COMMON
