/*
 * Slows the relative sliding and spinning of two bodies with impulses that are capped per step.
 * InitVelocityConstraints has to run first in a step, since it fills the cached body data, lever
 * arms and masses that SolveVelocityConstraints reads on every pass. The accumulated impulses link
 * the passes, carry over to the next step for warm starting, and are what the reaction getters
 * report.
 */
#include "engine/physics2d/solver/joints/b2FrictionJoint.h"

#include "engine/physics2d/solver/joints/b2JointSteps.h"

// The anchor is a world point, converted with each body's current transform, so both bodies must
// be non-null and already placed.
void b2FrictionJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

// Takes anchors and limits from the definition; the zeroed arms and masses are placeholders until
// InitVelocityConstraints computes them.
b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_rA.SetZero();
    m_rB.SetZero();
    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

void b2FrictionJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    // Anchors are stored from the body origin, while the solver works about the centre of mass,
    // hence the subtraction before rotating.
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    // K maps an impulse at the anchor to the change in relative velocity there. With mA = 0, iA =
    // 0, mB = 1, iB = 2 and m_rB = (1, 0), its diagonal is 1 and 3: pushing along y also turns B,
    // so it moves more easily.
    b2Mat22 K;
    K.ex.x = mA + mB + iA * m_rA.y * m_rA.y + iB * m_rB.y * m_rB.y;
    K.ex.y = -iA * m_rA.x * m_rA.y - iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * m_rA.x * m_rA.x + iB * m_rB.x * m_rB.x;
    m_linearMass = K.GetInverse();
    m_angularMass = iA + iB;
    // If neither body can rotate the sum is zero; it then stays zero, which avoids a division by
    // zero and yields no angular impulse.
    if (m_angularMass > 0.0f)
        m_angularMass = 1.0f / m_angularMass;
    if (data.step.warmStarting)
    {
        // An impulse is force times time, so last step's value is rescaled to the new step length:
        // at a ratio of 0.5, an impulse of 4 restarts as 2.
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        b2Vec2 P(m_linearImpulse.x, m_linearImpulse.y);
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + m_angularImpulse);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

void b2FrictionJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    float32 h = data.step.dt;
    {
        float32 Cdot = B.w - A.w;
        float32 impulse = -m_angularMass * Cdot;
        float32 oldImpulse = m_angularImpulse;
        float32 maxImpulse = h * m_maxTorque;
        // The running total is clamped, not the increment, so later passes can take back earlier
        // excess. With a limit of 1, a total of 0.8 and a new 0.5, the total becomes 1 and just
        // 0.2 is applied.
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    {
        // Uses the angular velocities already changed by the block above, so the order of the two
        // blocks affects the result.
        b2Vec2 Cdot = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        b2Vec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;
        float32 maxImpulse = h * m_maxForce;
        // Limits the length of the vector, which makes friction equal in all directions: (6, 8)
        // against a limit of 5 becomes (3, 4).
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }
        impulse = m_linearImpulse - oldImpulse;
        A.v -= mA * impulse;
        A.w -= iA * b2Cross(m_rA, impulse);
        B.v += mB * impulse;
        B.w += iB * b2Cross(m_rB, impulse);
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

// Friction has no target pose, so there is no position error to correct and the joint reports
// itself solved.
bool b2FrictionJoint::SolvePositionConstraints(const b2SolverData&)
{
    return true;
}
b2Vec2 b2FrictionJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2FrictionJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2FrictionJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * m_linearImpulse;
}
float32 b2FrictionJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_angularImpulse;
}

void b2FrictionJoint::Dump()
{
    b2Log("  b2FrictionJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.maxForce = %.15lef;\n", double(m_maxForce));
    b2Log("  jd.maxTorque = %.15lef;\n", double(m_maxTorque));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
