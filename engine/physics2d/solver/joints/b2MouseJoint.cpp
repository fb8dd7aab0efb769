#include "engine/physics2d/solver/joints/b2MouseJoint.h"

#include "engine/physics2d/solver/joints/b2JointSteps.h"

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_targetA = def->target;
    m_localAnchorB = def->localAnchorB;
    m_maxForce = def->maxForce;
    m_impulse.SetZero();
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_beta = 0.0f;
    m_gamma = 0.0f;
    m_rB.SetZero();
    m_mass.SetZero();
    m_C.SetZero();
}

void b2MouseJoint::SetTarget(const b2Vec2& target)
{
    if (!m_bodyB->IsAwake())
        m_bodyB->SetAwake(true);
    m_targetA = target;
}

void b2MouseJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState B = Load(data, m_b.indexB);
    b2Rot qB(B.a);
    float32 mass = m_bodyB->GetMass();
    float32 omega = 2.0f * b2_pi * b2Max(m_frequencyHz, 0.0001f);
    float32 d = 2.0f * mass * m_dampingRatio * omega;
    float32 k = mass * (omega * omega);
    float32 h = data.step.dt;
    if (d + h * k <= b2_epsilon)
        k = b2_epsilon;
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f)
        m_gamma = 1.0f / m_gamma;
    m_beta = h * k * m_gamma;
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    b2Mat22 K;
    float32 mB = m_b.invMassB, iB = m_b.invIB;
    K.ex.x = mB + iB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mB + iB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();
    m_C = B.c + m_rB - m_targetA;
    m_C *= m_beta;
    B.w *= 0.98f;
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        B.v += mB * m_impulse;
        B.w += iB * b2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

void b2MouseJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState B = Load(data, m_b.indexB);
    b2Vec2 Cdot = B.v + b2Cross(B.w, m_rB);
    b2Vec2 impulse = b2Mul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));
    b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    float32 maxImpulse = data.step.dt * m_maxForce;
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;
    B.v += m_b.invMassB * impulse;
    B.w += m_b.invIB * b2Cross(m_rB, impulse);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2MouseJoint::SolvePositionConstraints(const b2SolverData&)
{
    return true;
}

b2Vec2 b2MouseJoint::GetAnchorA() const
{
    return m_targetA;
}
b2Vec2 b2MouseJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2MouseJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * m_impulse;
}
float32 b2MouseJoint::GetReactionTorque(float32) const
{
    return 0.0f;
}
void b2MouseJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    m_targetA -= newOrigin;
}
void b2MouseJoint::Dump()
{
    b2Log("Mouse joint dumping is not supported.\n");
}
