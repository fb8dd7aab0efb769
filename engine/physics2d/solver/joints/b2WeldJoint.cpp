/*
 * Locks two bodies together at an anchor and a reference angle, with the angle optionally softened
 * into a damped spring. A positive m_frequencyHz selects the spring, and it must not change
 * between the solver calls of a step, since it decides what InitVelocityConstraints puts into
 * m_mass. Spring mode solves angle and anchor separately, rigid mode together.
 * SolvePositionConstraints builds its own matrix from the current positions, and the total in
 * m_impulse warm starts the next step.
 */
#include "engine/physics2d/solver/joints/b2WeldJoint.h"

#include "engine/physics2d/solver/joints/b2JointSteps.h"

void b2WeldJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // The present angle difference becomes the rest angle, so the bodies are welded as they stand
    // at this call.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_bias = 0.0f;
    m_gamma = 0.0f;
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass.SetZero();
}

void b2WeldJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    // Maps an impulse to the change in relative velocity. m_mass receives its inverse, so a
    // velocity iteration needs only a multiplication.
    b2Mat33 K;
    K.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    K.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    K.ez.x = -m_rA.y * iA - m_rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    K.ez.y = m_rA.x * iA + m_rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    if (m_frequencyHz > 0.0f)
    {
        // Only the anchor's 2x2 block is inverted. m_mass.ez.z gets the softened angular mass
        // further down, and that must come after this call, which writes to m_mass.
        K.GetInverse22(&m_mass);
        float32 invM = iA + iB;
        float32 m = invM > 0.0f ? 1.0f / invM : 0.0f;
        float32 C = B.a - A.a - m_referenceAngle;
        float32 omega = 2.0f * b2_pi * m_frequencyHz;
        float32 d = 2.0f * m * m_dampingRatio * omega;
        float32 k = m * omega * omega;
        float32 h = data.step.dt;
        // Treats spring and damper implicitly: m_gamma softens the constraint and m_bias pulls
        // toward the rest angle. With m 1, 1 Hz, damping ratio 0.5 and h 1/60, omega and d are
        // 6.28 and k is 39.5, so m_gamma is about 8.64, m_bias 5.69 * C and m_mass.ez.z 1 / 9.64.
        m_gamma = h * (d + h * k);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // Neither body can rotate, so the 3x3 matrix has a zero z row and no inverse; only the
        // anchor is solved.
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vec2 P(m_impulse.x, m_impulse.y);
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + m_impulse.z);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

void b2WeldJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    if (m_frequencyHz > 0.0f)
    {
        float32 Cdot2 = B.w - A.w;
        // The m_gamma term makes the joint yield more the harder it is already pushing, so
        // m_impulse.z must be read here before the new part is added.
        float32 impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        A.w -= iA * impulse2;
        B.w += iB * impulse2;
        // Computed after the angular impulse so that it sees the new spins. Solving the anchor
        // last satisfies it at the end of the iteration and leaves any remaining error to the
        // spring.
        b2Vec2 Cdot1 = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        b2Vec2 impulse1 = -b2Mul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;
        b2Vec2 P = impulse1;
        A.v -= mA * P;
        A.w -= iA * b2Cross(m_rA, P);
        B.v += mB * P;
        B.w += iB * b2Cross(m_rB, P);
    }
    else
    {
        b2Vec2 Cdot1 = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        float32 Cdot2 = B.w - A.w;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vec3 impulse = -b2Mul(m_mass, Cdot);
        m_impulse += impulse;
        b2Vec2 P(impulse.x, impulse.y);
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + impulse.z);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2WeldJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_b.indexA].c;
    float32 aA = data.positions[m_b.indexA].a;
    b2Vec2 cB = data.positions[m_b.indexB].c;
    float32 aB = data.positions[m_b.indexB].a;
    b2Rot qA(aA), qB(aB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    float32 positionError, angularError;
    b2Mat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    if (m_frequencyHz > 0.0f)
    {
        b2Vec2 C1 = cB + rB - cA - rA;
        positionError = C1.Length();
        // The spring handles the angle in the velocity solve, and correcting it here would make
        // the joint stiff again. Reporting 0 keeps a bent spring from failing the final test.
        angularError = 0.0f;
        b2Vec2 P = -K.Solve22(C1);
        cA -= mA * P;
        aA -= iA * b2Cross(rA, P);
        cB += mB * P;
        aB += iB * b2Cross(rB, P);
    }
    else
    {
        b2Vec2 C1 = cB + rB - cA - rA;
        float32 C2 = aB - aA - m_referenceAngle;
        positionError = C1.Length();
        angularError = b2Abs(C2);
        b2Vec3 C(C1.x, C1.y, C2);
        b2Vec3 impulse;
        // Same zero-inertia case as in InitVelocityConstraints: the angle cannot be corrected, so
        // z is 0, yet angularError still counts in the result.
        if (K.ez.z > 0.0f)
        {
            impulse = -K.Solve33(C);
        }
        else
        {
            b2Vec2 impulse2 = -K.Solve22(C1);
            impulse.Set(impulse2.x, impulse2.y, 0.0f);
        }
        b2Vec2 P(impulse.x, impulse.y);
        cA -= mA * P;
        aA -= iA * (b2Cross(rA, P) + impulse.z);
        cB += mB * P;
        aB += iB * (b2Cross(rB, P) + impulse.z);
    }
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2WeldJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2WeldJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2WeldJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}
float32 b2WeldJoint::GetReactionTorque(float32 inv_dt) const
{
    // Turns the step's impulse into a torque: 0.5 with inv_dt 60 is 30.
    return inv_dt * m_impulse.z;
}

// The body numbers printed are island indices, so the output fits only a bodies array in that same
// order.
void b2WeldJoint::Dump()
{
    b2Log("  b2WeldJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.referenceAngle = %.15lef;\n", double(m_referenceAngle));
    b2Log("  jd.frequencyHz = %.15lef;\n", double(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", double(m_dampingRatio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
