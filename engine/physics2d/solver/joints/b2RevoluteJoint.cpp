/*
 * Pins two bodies together at a shared anchor and can also drive or limit their relative angle.
 * InitVelocityConstraints builds the matrix, picks the limit state and applies the stored
 * impulses. SolveVelocityConstraints then runs the motor first, so that the anchor and limit,
 * solved after it, have the last word in an iteration. SolvePositionConstraints corrects the angle
 * and then the anchor drift, using the limit state and motor mass left by InitVelocityConstraints.
 * Impulse x and y belong to the anchor and z to the limit, while the motor keeps its own total.
 */
#include "engine/physics2d/solver/joints/b2RevoluteJoint.h"

#include "engine/physics2d/solver/joints/b2JointSteps.h"

// Both local anchors come from one world point and the present angle difference becomes the
// reference, so the joint starts with no anchor error and a joint angle of 0.
void b2RevoluteJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;
    m_lowerAngle = def->lowerAngle;
    m_upperAngle = def->upperAngle;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass.SetZero();
    m_motorMass = 0.0f;
}

void b2RevoluteJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    // When neither body can rotate, the z row of the matrix is all zero and a 3x3 solve would be
    // singular, so motor and limit are skipped.
    bool fixedRotation = (iA + iB == 0.0f);
    // m_mass holds the matrix itself, not its inverse. It maps an impulse (x, y, z) to the change
    // in relative anchor velocity and spin, and it is symmetric, so the mirrored entries are
    // copied.
    m_mass.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    m_mass.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    m_mass.ez.x = -m_rA.y * iA - m_rB.y * iB;
    m_mass.ex.y = m_mass.ey.x;
    m_mass.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    m_mass.ez.y = m_rA.x * iA + m_rB.x * iB;
    m_mass.ex.z = m_mass.ez.x;
    m_mass.ey.z = m_mass.ez.y;
    m_mass.ez.z = iA + iB;
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;
    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;
    if (m_enableLimit && !fixedRotation)
    {
        float32 jointAngle = B.a - A.a - m_referenceAngle;
        // Nearly equal limits lock the angle, so z may then push either way. This test comes first
        // because the lower and upper cases each allow only one direction.
        if (b2Abs(m_upperAngle - m_lowerAngle) < 2.0f * b2_angularSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointAngle <= m_lowerAngle)
        {
            // An impulse gathered under another state may have the wrong sign for this limit, so
            // it is dropped on entry; staying at the limit keeps it for warm starting.
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        }
        else if (jointAngle >= m_upperAngle)
        {
            if (m_limitState != e_atUpperLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atUpperLimit;
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
    }
    if (data.step.warmStarting)
    {
        // Rescales last step's totals for a changed step length: an impulse of 6 with dtRatio 0.5
        // starts from 3. The iterations then add only differences to it.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vec2 P(m_impulse.x, m_impulse.y);
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

void b2RevoluteJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    bool fixedRotation = (iA + iB == 0.0f);
    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        float32 Cdot = B.w - A.w - m_motorSpeed;
        float32 impulse = -m_motorMass * Cdot;
        float32 oldImpulse = m_motorImpulse;
        float32 maxImpulse = data.step.dt * m_maxMotorTorque;
        // The clamp is on the total, not on the increment, so repeated iterations cannot exceed
        // the torque limit together. With maxImpulse 10, a total of 8 and a new impulse of 5, the
        // total becomes 10 and only 2 is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        b2Vec2 Cdot1 = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        float32 Cdot2 = B.w - A.w;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vec3 impulse = -m_mass.Solve33(Cdot);
        if (m_limitState == e_equalLimits)
        {
            m_impulse += impulse;
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float32 newImpulse = m_impulse.z + impulse.z;
            // The lower limit may only push the angle up, so the total z must not go below 0. When
            // it would, z is taken back in full and x and y are solved again on their own.
            if (newImpulse < 0.0f)
            {
                // Taking back m_impulse.z changes the anchor velocity by -m_impulse.z times the z
                // column, and the right side allows for that. A total of 3 with an increment of -5
                // would give -2, so impulse.z becomes -3 and the total 0.
                b2Vec2 rhs = -Cdot1 + m_impulse.z * b2Vec2(m_mass.ez.x, m_mass.ez.y);
                b2Vec2 reduced = m_mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }
        else if (m_limitState == e_atUpperLimit)
        {
            float32 newImpulse = m_impulse.z + impulse.z;
            // Mirror of the lower case: this limit may only push the angle down, so the total z
            // must stay at or below 0.
            if (newImpulse > 0.0f)
            {
                b2Vec2 rhs = -Cdot1 + m_impulse.z * b2Vec2(m_mass.ez.x, m_mass.ez.y);
                b2Vec2 reduced = m_mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }
        b2Vec2 P(impulse.x, impulse.y);
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + impulse.z);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    else
    {
        b2Vec2 Cdot = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        b2Vec2 impulse = m_mass.Solve22(-Cdot);
        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;
        A.v -= mA * impulse;
        A.w -= iA * b2Cross(m_rA, impulse);
        B.v += mB * impulse;
        B.w += iB * b2Cross(m_rB, impulse);
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2RevoluteJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_b.indexA].c;
    float32 aA = data.positions[m_b.indexA].a;
    b2Vec2 cB = data.positions[m_b.indexB].c;
    float32 aB = data.positions[m_b.indexB].a;
    b2Rot qA(aA), qB(aB);
    float32 angularError = 0.0f;
    float32 positionError = 0.0f;
    bool fixedRotation = (m_b.invIA + m_b.invIB == 0.0f);
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        float32 angle = aB - aA - m_referenceAngle;
        float32 limitImpulse = 0.0f;
        if (m_limitState == e_equalLimits)
        {
            float32 C = b2Clamp(angle - m_lowerAngle, -b2_maxAngularCorrection, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
            angularError = b2Abs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float32 C = angle - m_lowerAngle;
            angularError = -C;
            // Corrects to one slop short of the limit, and the cap keeps a large error from being
            // removed in one jump. angularError was taken before this, so it is the raw overshoot
            // and turns negative inside the range, which passes the final test.
            C = b2Clamp(C + b2_angularSlop, -b2_maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        }
        else if (m_limitState == e_atUpperLimit)
        {
            float32 C = angle - m_upperAngle;
            angularError = C;
            C = b2Clamp(C - b2_angularSlop, 0.0f, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }
        aA -= m_b.invIA * limitImpulse;
        aB += m_b.invIB * limitImpulse;
    }
    {
        // The limit step may have changed the angles, so the rotations must be refreshed before
        // the anchor offsets are computed; stale ones would correct toward the wrong point.
        qA.Set(aA);
        qB.Set(aB);
        b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
        b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
        b2Vec2 C = cB + rB - cA - rA;
        positionError = C.Length();
        float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
        b2Mat22 K;
        K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
        K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
        K.ey.x = K.ex.y;
        K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
        b2Vec2 impulse = -K.Solve(C);
        cA -= mA * impulse;
        aA -= iA * b2Cross(rA, impulse);
        cB += mB * impulse;
        aB += iB * b2Cross(rB, impulse);
    }
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    // Both errors were measured before their corrections. angularError stays 0 when no limit is
    // active, so the anchor alone then decides.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2RevoluteJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2RevoluteJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2RevoluteJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}
float32 b2RevoluteJoint::GetReactionTorque(float32 inv_dt) const
{
    // Covers the limit torque only; the motor's share stays in m_motorImpulse and is not added.
    return inv_dt * m_impulse.z;
}
float32 b2RevoluteJoint::GetJointAngle() const
{
    return m_bodyB->GetAngle() - m_bodyA->GetAngle() - m_referenceAngle;
}

// Prints the settings only. Running impulses and the limit state are left out, so a rebuilt joint
// starts cold.
void b2RevoluteJoint::Dump()
{
    b2Log("  b2RevoluteJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.referenceAngle = %.15lef;\n", double(m_referenceAngle));
    b2Log("  jd.enableLimit = bool(%d);\n", m_enableLimit);
    b2Log("  jd.lowerAngle = %.15lef;\n", double(m_lowerAngle));
    b2Log("  jd.upperAngle = %.15lef;\n", double(m_upperAngle));
    b2Log("  jd.enableMotor = bool(%d);\n", m_enableMotor);
    b2Log("  jd.motorSpeed = %.15lef;\n", double(m_motorSpeed));
    b2Log("  jd.maxMotorTorque = %.15lef;\n", double(m_maxMotorTorque));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
