/*
 * Pulls two anchors together once they pass the maximum distance and leaves them free below it.
 * InitVelocityConstraints caches direction, length and effective mass, SolveVelocityConstraints
 * limits the separating speed, and SolvePositionConstraints removes remaining overstretch with a
 * fresh direction but the cached mass. The stored impulse is held at or below 0, the sign that
 * means pulling, and it warm starts the next step.
 */
#include "engine/physics2d/solver/joints/b2RopeJoint.h"

#include "engine/physics2d/solver/joints/b2JointSteps.h"

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_maxLength = def->maxLength;
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = e_inactiveLimit;
    m_length = 0.0f;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
}

void b2RopeJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    m_u = B.c + m_rB - A.c - m_rA;
    m_length = m_u.Length();
    float32 C = m_length - m_maxLength;
    m_state = C > 0.0f ? e_atUpperLimit : e_inactiveLimit;
    // Coinciding anchors give no usable direction. Zero mass and direction make the later solves
    // of this step apply nothing, and the early return needs no store because no velocity has
    // changed.
    if (m_length > b2_linearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }
    float32 crA = b2Cross(m_rA, m_u);
    float32 crB = b2Cross(m_rB, m_u);
    float32 invMass = m_b.invMassA + m_b.invIA * crA * crA + m_b.invMassB + m_b.invIB * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vec2 P = m_impulse * m_u;
        A.v -= m_b.invMassA * P;
        A.w -= m_b.invIA * b2Cross(m_rA, P);
        B.v += m_b.invMassB * P;
        B.w += m_b.invIB * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

void b2RopeJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Vec2 vpA = A.v + b2Cross(A.w, m_rA);
    b2Vec2 vpB = B.v + b2Cross(B.w, m_rB);
    float32 C = m_length - m_maxLength;
    float32 Cdot = b2Dot(m_u, vpB - vpA);
    // Slack may be used up within the step. With slack 0.5, inv_dt 60 and no stored impulse this
    // adds -30: a separating speed of 20 gives -10 and no pull, while 40 gives 10 and is braked to
    // 30, which covers exactly 0.5 in 1/60.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;
    float32 impulse = -m_mass * Cdot;
    float32 oldImpulse = m_impulse;
    // Clamping the total lets an iteration take back an earlier pull but not push the anchors
    // apart. From -2, an increment of 5 ends at 0 and applies only 2.
    m_impulse = b2Min(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;
    b2Vec2 P = impulse * m_u;
    A.v -= m_b.invMassA * P;
    A.w -= m_b.invIA * b2Cross(m_rA, P);
    B.v += m_b.invMassB * P;
    B.w += m_b.invIB * b2Cross(m_rB, P);
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2RopeJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_b.indexA].c;
    float32 aA = data.positions[m_b.indexA].a;
    b2Vec2 cB = data.positions[m_b.indexB].c;
    float32 aB = data.positions[m_b.indexB].a;
    b2Rot qA(aA), qB(aB);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    b2Vec2 u = cB + rB - cA - rA;
    float32 length = u.Normalize();
    float32 C = length - m_maxLength;
    // Slack gives 0, so nothing moves below the maximum, and the upper cap keeps one pass from
    // moving the bodies too far.
    C = b2Clamp(C, 0.0f, b2_maxLinearCorrection);
    float32 impulse = -m_mass * C;
    b2Vec2 P = impulse * u;
    cA -= m_b.invMassA * P;
    aA -= m_b.invIA * b2Cross(rA, P);
    cB += m_b.invMassB * P;
    aB += m_b.invIB * b2Cross(rB, P);
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    // Uses the unclamped stretch measured before the correction; a slack rope is negative here and
    // passes.
    return length - m_maxLength < b2_linearSlop;
}

b2Vec2 b2RopeJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2RopeJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2RopeJoint::GetReactionForce(float32 inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}
float32 b2RopeJoint::GetReactionTorque(float32) const
{
    // The pull acts along the line between the anchors and the relative angle is not constrained,
    // so there is no torque to report.
    return 0.0f;
}

void b2RopeJoint::Dump()
{
    b2Log("  b2RopeJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.maxLength = %.15lef;\n", double(m_maxLength));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
