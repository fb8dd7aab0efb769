/*
 * Pairs a plain definition struct, which the caller fills in, with the joint that copies it at
 * construction and then carries the solver's state. The solver entry points and the constructor
 * are protected, so joints are made and stepped through the friends and the base class.
 */
#pragma once
// Wheel joint: body B's anchor slides on a line fixed in body A, with an
// optional spring along the line and a rotational motor. The engine's frozen
// position axes are wheel joints to the ground body.

#include "engine/physics2d/solver/joints/b2Joint.h"

struct b2WheelJointDef : public b2JointDef
{
    b2WheelJointDef() { type = e_wheelJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    // Given in body A's frame, so the line turns with A. Expected to have length 1.
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    bool enableMotor = false;
    // Limits the motor in both directions; at 0 an enabled motor has no effect.
    float32 maxMotorTorque = 0.0f;
    float32 motorSpeed = 0.0f;
    // A spring is on by default. Set 0 to let the anchor slide freely along the line.
    float32 frequencyHz = 2.0f;
    float32 dampingRatio = 0.7f;
};

class b2WheelJoint : public b2Joint
{
public:
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float32 inv_dt) const override;
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    float32 GetImpulse() const { return m_impulse; }
    float32 GetMotorImpulse() const { return m_motorImpulse; }
    float32 GetSpringImpulse() const { return m_springImpulse; }
    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAxisA() const { return m_localXAxisA; }

protected:
    friend class b2Joint;
    friend struct b2JointFactory;
    explicit b2WheelJoint(const b2WheelJointDef* def);
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float32 m_frequencyHz;
    float32 m_dampingRatio;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    // These three totals persist from step to step and are in impulse units; multiply by 1/dt for
    // a force or torque.
    float32 m_impulse;
    float32 m_motorImpulse;
    float32 m_springImpulse;
    float32 m_maxMotorTorque;
    float32 m_motorSpeed;
    bool m_enableMotor;
    // From here down, values are caches refilled by InitVelocityConstraints and valid for that
    // step only.
    int32 m_indexA;
    int32 m_indexB;
    b2Vec2 m_localCenterA;
    b2Vec2 m_localCenterB;
    float32 m_invMassA;
    float32 m_invMassB;
    float32 m_invIA;
    float32 m_invIB;
    b2Vec2 m_ax, m_ay;
    float32 m_sAx, m_sBx;
    float32 m_sAy, m_sBy;
    float32 m_mass;
    float32 m_motorMass;
    float32 m_springMass;
    float32 m_bias;
    float32 m_gamma;
};
