/*
 * Holds lengthA + ratio * lengthB at a value fixed on construction, each length running from a
 * ground anchor to a body anchor. InitVelocityConstraints must come first in a step, since it
 * caches the directions, offsets and effective mass that SolveVelocityConstraints reads.
 * SolvePositionConstraints rebuilds those from the current positions. Impulses are not clamped, so
 * the joint resists change in both directions, and their total in m_impulse warm starts the next
 * step.
 */
#include "engine/physics2d/solver/joints/b2PulleyJoint.h"

#include "engine/physics2d/solver/joints/b2JointSteps.h"

// Anchors are world points and the lengths are measured between them as given, so the pose at this
// call sets the total rope. Both bodies must be non-null.
void b2PulleyJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& groundA, const b2Vec2& groundB,
                                  const b2Vec2& anchorA, const b2Vec2& anchorB, float32 r)
{
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    lengthA = (anchorA - groundA).Length();
    lengthB = (anchorB - groundB).Length();
    ratio = r;
}

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;
    m_ratio = def->ratio;
    // Worked out once here, so a later change of m_ratio would need it computed again. Lengths 3
    // and 4 with ratio 2 give 3 + 2 * 4 = 11; if lengthA grows to 5, lengthB must shrink to 3.
    m_constant = def->lengthA + m_ratio * def->lengthB;
    m_impulse = 0.0f;
    m_uA.SetZero();
    m_uB.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass = 0.0f;
}

void b2PulleyJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    m_uA = A.c + m_rA - m_groundAnchorA;
    m_uB = B.c + m_rB - m_groundAnchorB;
    float32 lengthA = m_uA.Length();
    float32 lengthB = m_uB.Length();
    // Near zero length the direction is unreliable and the division could blow up, so this side
    // gets no impulse while the other is still solved.
    if (lengthA > 10.0f * b2_linearSlop)
        m_uA *= 1.0f / lengthA;
    else
        m_uA.SetZero();
    if (lengthB > 10.0f * b2_linearSlop)
        m_uB *= 1.0f / lengthB;
    else
        m_uB.SetZero();
    float32 ruA = b2Cross(m_rA, m_uA);
    float32 ruB = b2Cross(m_rB, m_uB);
    float32 mA = m_b.invMassA + m_b.invIA * ruA * ruA;
    float32 mB = m_b.invMassB + m_b.invIB * ruB * ruB;
    // The ratio enters squared because it scales both the speed measured at B and the impulse
    // applied there. If neither body can move, the sum is 0 and stays 0, which makes the impulses
    // 0.
    m_mass = mA + m_ratio * m_ratio * mB;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vec2 PA = -(m_impulse)*m_uA;
        b2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        A.v += m_b.invMassA * PA;
        A.w += m_b.invIA * b2Cross(m_rA, PA);
        B.v += m_b.invMassB * PB;
        B.w += m_b.invIB * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

void b2PulleyJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Vec2 vpA = A.v + b2Cross(A.w, m_rA);
    b2Vec2 vpB = B.v + b2Cross(B.w, m_rB);
    // Rate of change of m_constant - lengthA - m_ratio * lengthB. It is negative while the rope
    // gets longer, and the positive impulse that follows pulls both anchors toward their ground
    // anchors.
    float32 Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    float32 impulse = -m_mass * Cdot;
    m_impulse += impulse;
    b2Vec2 PA = -impulse * m_uA;
    b2Vec2 PB = -m_ratio * impulse * m_uB;
    A.v += m_b.invMassA * PA;
    A.w += m_b.invIA * b2Cross(m_rA, PA);
    B.v += m_b.invMassB * PB;
    B.w += m_b.invIB * b2Cross(m_rB, PB);
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2PulleyJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_b.indexA].c;
    float32 aA = data.positions[m_b.indexA].a;
    b2Vec2 cB = data.positions[m_b.indexB].c;
    float32 aB = data.positions[m_b.indexB].a;
    b2Rot qA(aA), qB(aB);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    b2Vec2 uA = cA + rA - m_groundAnchorA;
    b2Vec2 uB = cB + rB - m_groundAnchorB;
    float32 lengthA = uA.Length();
    float32 lengthB = uB.Length();
    if (lengthA > 10.0f * b2_linearSlop)
        uA *= 1.0f / lengthA;
    else
        uA.SetZero();
    if (lengthB > 10.0f * b2_linearSlop)
        uB *= 1.0f / lengthB;
    else
        uB.SetZero();
    float32 ruA = b2Cross(rA, uA);
    float32 ruB = b2Cross(rB, uB);
    float32 mA = m_b.invMassA + m_b.invIA * ruA * ruA;
    float32 mB = m_b.invMassB + m_b.invIB * ruB * ruB;
    float32 mass = mA + m_ratio * m_ratio * mB;
    if (mass > 0.0f)
        mass = 1.0f / mass;
    // With constant 11, lengths 5 and 4, ratio 2, inverse masses 1 and inverse inertias 0, C is -2
    // and mass 0.2, so impulse is 0.4. A moves 0.4 and B 0.8 toward their ground anchors, and 4.6
    // + 2 * 3.2 is 11 again.
    float32 C = m_constant - lengthA - m_ratio * lengthB;
    float32 linearError = b2Abs(C);
    float32 impulse = -mass * C;
    b2Vec2 PA = -impulse * uA;
    b2Vec2 PB = -m_ratio * impulse * uB;
    cA += m_b.invMassA * PA;
    aA += m_b.invIA * b2Cross(rA, PA);
    cB += m_b.invMassB * PB;
    aB += m_b.invIB * b2Cross(rB, PB);
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    // Judges the error found before this correction, so a pass that has just fixed a large error
    // still returns false.
    return linearError < b2_linearSlop;
}

b2Vec2 b2PulleyJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2PulleyJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2PulleyJoint::GetReactionForce(float32 inv_dt) const
{
    return (inv_dt * m_impulse) * m_uB;
}
float32 b2PulleyJoint::GetReactionTorque(float32) const
{
    return 0.0f;
}
float32 b2PulleyJoint::GetCurrentLengthA() const
{
    return (m_bodyA->GetWorldPoint(m_localAnchorA) - m_groundAnchorA).Length();
}
float32 b2PulleyJoint::GetCurrentLengthB() const
{
    return (m_bodyB->GetWorldPoint(m_localAnchorB) - m_groundAnchorB).Length();
}
void b2PulleyJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    // Ground anchors are world points and must shift with the origin; the local anchors are
    // relative to their bodies.
    m_groundAnchorA -= newOrigin;
    m_groundAnchorB -= newOrigin;
}

// Prints C++ that rebuilds the joint. m_constant is not printed because the constructor derives it
// from the lengths and ratio. The format %.15le followed by a plain f produces a float literal.
void b2PulleyJoint::Dump()
{
    b2Log("  b2PulleyJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.groundAnchorA.Set(%.15lef, %.15lef);\n", double(m_groundAnchorA.x), double(m_groundAnchorA.y));
    b2Log("  jd.groundAnchorB.Set(%.15lef, %.15lef);\n", double(m_groundAnchorB.x), double(m_groundAnchorB.y));
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.lengthA = %.15lef;\n", double(m_lengthA));
    b2Log("  jd.lengthB = %.15lef;\n", double(m_lengthB));
    b2Log("  jd.ratio = %.15lef;\n", double(m_ratio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
