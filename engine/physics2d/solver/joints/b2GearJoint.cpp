/*
 * Holds the first joint's coordinate plus ratio times the second's at the value it had on
 * construction, where a coordinate is an angle or a slide distance. Four bodies take part: A and C
 * from the first joint, B and D from the second. The constructor copies the joints' anchors, axes
 * and reference angles, so later changes to those are not picked up. InitVelocityConstraints then
 * caches the Jacobian and mass for the velocity passes, while SolvePositionConstraints rebuilds
 * both from current positions because each correction moves the bodies.
 */
#include "engine/physics2d/solver/joints/b2GearJoint.h"

#include "engine/physics2d/solver/joints/b2JointSteps.h"
#include "engine/physics2d/solver/joints/b2PrismaticJoint.h"
#include "engine/physics2d/solver/joints/b2RevoluteJoint.h"

// Both joints must exist and be attached to placed bodies, because their transforms are read here
// to measure the starting coordinates.
b2GearJoint::b2GearJoint(const b2GearJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;
    // Whatever is not revolute is treated as prismatic, and the static casts below rely on that
    // without a check, so a joint of another type must not be passed in.
    m_typeA = m_joint1->GetType() == e_revoluteJoint ? e_revoluteJoint : e_prismaticJoint;
    m_typeB = m_joint2->GetType() == e_revoluteJoint ? e_revoluteJoint : e_prismaticJoint;
    float32 coordinateA, coordinateB;
    // The joint's first body becomes C and its second becomes A, so A's motion is measured
    // relative to C. m_bodyA is taken from the joint here, whatever the definition named.
    m_bodyC = m_joint1->GetBodyA();
    m_bodyA = m_joint1->GetBodyB();
    b2Transform xfA = m_bodyA->GetTransform();
    float32 aA = m_bodyA->GetAngle();
    b2Transform xfC = m_bodyC->GetTransform();
    float32 aC = m_bodyC->GetAngle();
    // A revolute side never assigns its axis, so zeroing gives it a defined value.
    m_localAxisC.SetZero();
    m_localAxisD.SetZero();
    if (m_typeA == e_revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(def->joint1);
        m_localAnchorC = revolute->m_localAnchorA;
        m_localAnchorA = revolute->m_localAnchorB;
        m_referenceAngleA = revolute->m_referenceAngle;
        coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(def->joint1);
        m_localAnchorC = prismatic->m_localAnchorA;
        m_localAnchorA = prismatic->m_localAnchorB;
        m_referenceAngleA = prismatic->m_referenceAngle;
        m_localAxisC = prismatic->m_localXAxisA;
        b2Vec2 pC = m_localAnchorC;
        // Expresses A's anchor in C's frame, then the next line projects the offset onto the slide
        // axis. With C unrotated at the origin, A at (3, 0), zero anchors and axis (1, 0), the
        // coordinate is 3.
        b2Vec2 pA = b2MulT(xfC.q, b2Mul(xfA.q, m_localAnchorA) + (xfA.p - xfC.p));
        coordinateA = b2Dot(pA - pC, m_localAxisC);
    }
    // The second joint is handled the same way, with D as the reference body and B as the moving
    // one.
    m_bodyD = m_joint2->GetBodyA();
    m_bodyB = m_joint2->GetBodyB();
    b2Transform xfB = m_bodyB->GetTransform();
    float32 aB = m_bodyB->GetAngle();
    b2Transform xfD = m_bodyD->GetTransform();
    float32 aD = m_bodyD->GetAngle();
    if (m_typeB == e_revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(def->joint2);
        m_localAnchorD = revolute->m_localAnchorA;
        m_localAnchorB = revolute->m_localAnchorB;
        m_referenceAngleB = revolute->m_referenceAngle;
        coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(def->joint2);
        m_localAnchorD = prismatic->m_localAnchorA;
        m_localAnchorB = prismatic->m_localAnchorB;
        m_referenceAngleB = prismatic->m_referenceAngle;
        m_localAxisD = prismatic->m_localXAxisA;
        b2Vec2 pD = m_localAnchorD;
        b2Vec2 pB = b2MulT(xfD.q, b2Mul(xfB.q, m_localAnchorB) + (xfB.p - xfD.p));
        coordinateB = b2Dot(pB - pD, m_localAxisD);
    }
    m_ratio = def->ratio;
    // The target that every later correction aims for. Coordinates 0.5 and 2 with ratio 3 give
    // 6.5; if the second drops to 1, the first must reach 3.5.
    m_constant = coordinateA + m_ratio * coordinateB;
    m_impulse = 0.0f;
    m_indexC = m_indexD = 0;
    m_lcC.SetZero();
    m_lcD.SetZero();
    m_mC = m_mD = m_iC = m_iD = 0.0f;
    m_JvAC.SetZero();
    m_JvBD.SetZero();
    m_JwA = m_JwB = m_JwC = m_JwD = 0.0f;
    m_mass = 0.0f;
}

void b2GearJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    // CacheBodies is given A and B alone, so the same data for C and D is fetched by hand. The
    // indices select entries in the solver arrays and are refreshed on each call.
    m_indexC = m_bodyC->GetIslandIndex();
    m_indexD = m_bodyD->GetIslandIndex();
    m_lcC = m_bodyC->GetLocalCenter();
    m_lcD = m_bodyD->GetLocalCenter();
    m_mC = m_bodyC->GetInvMass();
    m_mD = m_bodyD->GetInvMass();
    m_iC = m_bodyC->GetInvInertia();
    m_iD = m_bodyD->GetInvInertia();
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    BodyState C = Load(data, m_indexC), D = Load(data, m_indexD);
    b2Rot qA(A.a), qB(B.a), qC(C.a), qD(D.a);
    m_mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        // For a revolute side only rotation changes the coordinate, so the linear part is zero and
        // the inverse inertias alone add to the mass.
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += m_b.invIA + m_iC;
    }
    else
    {
        // For a prismatic side the axis turns with C, and the cross products account for rotation
        // moving each anchor along that axis.
        b2Vec2 u = b2Mul(qC, m_localAxisC);
        b2Vec2 rC = b2Mul(qC, m_localAnchorC - m_lcC);
        b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
        m_JvAC = u;
        m_JwC = b2Cross(rC, u);
        m_JwA = b2Cross(rA, u);
        m_mass += m_mC + m_b.invMassA + m_iC * m_JwC * m_JwC + m_b.invIA * m_JwA * m_JwA;
    }
    if (m_typeB == e_revoluteJoint)
    {
        m_JvBD.SetZero();
        // The ratio scales the Jacobian once but the mass term twice: with ratio 2 and inverse
        // inertias adding up to 3, this side contributes 12.
        m_JwB = m_ratio;
        m_JwD = m_ratio;
        m_mass += m_ratio * m_ratio * (m_b.invIB + m_iD);
    }
    else
    {
        b2Vec2 u = b2Mul(qD, m_localAxisD);
        b2Vec2 rD = b2Mul(qD, m_localAnchorD - m_lcD);
        b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
        m_JvBD = m_ratio * u;
        m_JwD = m_ratio * b2Cross(rD, u);
        m_JwB = m_ratio * b2Cross(rB, u);
        m_mass += m_ratio * m_ratio * (m_mD + m_b.invMassB) + m_iD * m_JwD * m_JwD + m_b.invIB * m_JwB * m_JwB;
    }
    // Until here m_mass holds the sum of inverse masses; it is now inverted. Zero means that
    // nothing can move in response, and it is kept so that impulses come out as zero.
    m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;
    if (data.step.warmStarting)
    {
        // Reapplies the stored impulse as a starting guess. C and D get the opposite sign to A and
        // B because each coordinate is measured relative to them.
        A.v += (m_b.invMassA * m_impulse) * m_JvAC;
        A.w += m_b.invIA * m_impulse * m_JwA;
        B.v += (m_b.invMassB * m_impulse) * m_JvBD;
        B.w += m_b.invIB * m_impulse * m_JwB;
        C.v -= (m_mC * m_impulse) * m_JvAC;
        C.w -= m_iC * m_impulse * m_JwC;
        D.v -= (m_mD * m_impulse) * m_JvBD;
        D.w -= m_iD * m_impulse * m_JwD;
    }
    else
    {
        // Without warm starting the total must restart at zero, or the reaction getters would
        // include impulses from earlier steps.
        m_impulse = 0.0f;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
    StoreVelocity(data, m_indexC, C.v, C.w);
    StoreVelocity(data, m_indexD, D.v, D.w);
}

void b2GearJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    BodyState C = Load(data, m_indexC), D = Load(data, m_indexD);
    // Rate of change of the combined coordinate. The ratio is already inside m_JvBD, m_JwB and
    // m_JwD, so it must not be multiplied in again.
    float32 Cdot = b2Dot(m_JvAC, A.v - C.v) + b2Dot(m_JvBD, B.v - D.v);
    Cdot += (m_JwA * A.w - m_JwC * C.w) + (m_JwB * B.w - m_JwD * D.w);
    // No clamp, since a gear may push either way. With both joints revolute, ratio 1 and unit
    // inertias, m_mass is 0.25; if A alone spins at 4, the impulse is -1, leaving A at 3, B at -1,
    // and C and D at 1, for a rate of zero.
    float32 impulse = -m_mass * Cdot;
    m_impulse += impulse;
    A.v += (m_b.invMassA * impulse) * m_JvAC;
    A.w += m_b.invIA * impulse * m_JwA;
    B.v += (m_b.invMassB * impulse) * m_JvBD;
    B.w += m_b.invIB * impulse * m_JwB;
    C.v -= (m_mC * impulse) * m_JvAC;
    C.w -= m_iC * impulse * m_JwC;
    D.v -= (m_mD * impulse) * m_JvBD;
    D.w -= m_iD * impulse * m_JwD;
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
    StoreVelocity(data, m_indexC, C.v, C.w);
    StoreVelocity(data, m_indexD, D.v, D.w);
}

bool b2GearJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // Local copies are corrected and written back at the end. The Jacobian is also kept in locals,
    // which leaves the cached m_Jv and m_Jw values for the velocity passes and reaction getters
    // untouched.
    b2Vec2 cA = data.positions[m_b.indexA].c;
    float32 aA = data.positions[m_b.indexA].a;
    b2Vec2 cB = data.positions[m_b.indexB].c;
    float32 aB = data.positions[m_b.indexB].a;
    b2Vec2 cC = data.positions[m_indexC].c;
    float32 aC = data.positions[m_indexC].a;
    b2Vec2 cD = data.positions[m_indexD].c;
    float32 aD = data.positions[m_indexD].a;
    b2Rot qA(aA), qB(aB), qC(aC), qD(aD);
    float32 coordinateA, coordinateB;
    b2Vec2 JvAC, JvBD;
    float32 JwA, JwB, JwC, JwD;
    float32 mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        JvAC.SetZero();
        JwA = 1.0f;
        JwC = 1.0f;
        mass += m_b.invIA + m_iC;
        // Angles are plain numbers and are not wrapped to one turn, so the coupling holds across
        // many revolutions.
        coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        b2Vec2 u = b2Mul(qC, m_localAxisC);
        b2Vec2 rC = b2Mul(qC, m_localAnchorC - m_lcC);
        b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
        JvAC = u;
        JwC = b2Cross(rC, u);
        JwA = b2Cross(rA, u);
        mass += m_mC + m_b.invMassA + m_iC * JwC * JwC + m_b.invIA * JwA * JwA;
        // Positions here are centres of mass, so anchors are taken from the local centre. The
        // offset cancels in the subtraction, giving the same coordinate as the origin-based form
        // in the constructor.
        b2Vec2 pC = m_localAnchorC - m_lcC;
        b2Vec2 pA = b2MulT(qC, rA + (cA - cC));
        coordinateA = b2Dot(pA - pC, m_localAxisC);
    }
    if (m_typeB == e_revoluteJoint)
    {
        JvBD.SetZero();
        JwB = m_ratio;
        JwD = m_ratio;
        mass += m_ratio * m_ratio * (m_b.invIB + m_iD);
        coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        b2Vec2 u = b2Mul(qD, m_localAxisD);
        b2Vec2 rD = b2Mul(qD, m_localAnchorD - m_lcD);
        b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
        JvBD = m_ratio * u;
        JwD = m_ratio * b2Cross(rD, u);
        JwB = m_ratio * b2Cross(rB, u);
        mass += m_ratio * m_ratio * (m_mD + m_b.invMassB) + m_iD * JwD * JwD + m_b.invIB * JwB * JwB;
        b2Vec2 pD = m_localAnchorD - m_lcD;
        b2Vec2 pB = b2MulT(qD, rB + (cB - cD));
        coordinateB = b2Dot(pB - pD, m_localAxisD);
    }
    float32 C = (coordinateA + m_ratio * coordinateB) - m_constant;
    // Unlike m_mass, this mass is not inverted, hence the division and the guard for bodies that
    // cannot move. An error of 0.2 with mass 4 gives -0.05; for revolute joints with unit inertias
    // and ratio 1, A and B turn by -0.05 and C and D by 0.05, which removes it.
    float32 impulse = mass > 0.0f ? -C / mass : 0.0f;
    cA += m_b.invMassA * impulse * JvAC;
    aA += m_b.invIA * impulse * JwA;
    cB += m_b.invMassB * impulse * JvBD;
    aB += m_b.invIB * impulse * JwB;
    cC -= m_mC * impulse * JvAC;
    aC -= m_iC * impulse * JwC;
    cD -= m_mD * impulse * JvBD;
    aD -= m_iD * impulse * JwD;
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    StorePosition(data, m_indexC, cC, aC);
    StorePosition(data, m_indexD, cD, aD);
    return true;
}

b2Vec2 b2GearJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2GearJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2GearJoint::GetReactionForce(float32 inv_dt) const
{
    // Reports the load on body A alone; with a revolute first joint the linear part is zero, so
    // the force is zero and just the torque remains.
    return inv_dt * (m_impulse * m_JvAC);
}
float32 b2GearJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * (m_impulse * m_JwA);
}

// Prints source that looks up both geared joints by index in the joints array, so their entries
// must be created before this one. It reads them through the stored pointers, which therefore must
// still be valid.
void b2GearJoint::Dump()
{
    b2Log("  b2GearJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.joint1 = joints[%d];\n", m_joint1->m_index);
    b2Log("  jd.joint2 = joints[%d];\n", m_joint2->m_index);
    b2Log("  jd.ratio = %.15lef;\n", double(m_ratio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
