// Index: shared helpers; revolute; prismatic; distance; pulley; mouse; gear;
// weld; friction; rope; motor.
#include "engine/physics2d/solver/joints/b2Joints.h"

#include "engine/physics2d/solver/dynamics/b2Body.h"

namespace
{

// Copies what the solve methods need from both bodies into the joint, so the iterations can run on
// the joint's own data and the solver's arrays. Each InitVelocityConstraints here calls it first,
// because the indices given to Load and the Store helpers come from it. A mass changed afterwards
// is not seen until the next call.
void CacheBodies(b2JointBodies* b, const b2Body* bodyA, const b2Body* bodyB)
{
    b->indexA = bodyA->GetIslandIndex();
    b->indexB = bodyB->GetIslandIndex();
    b->localCenterA = bodyA->GetLocalCenter();
    b->localCenterB = bodyB->GetLocalCenter();
    b->invMassA = bodyA->GetInvMass();
    b->invMassB = bodyB->GetInvMass();
    b->invIA = bodyA->GetInvInertia();
    b->invIB = bodyB->GetInvInertia();
}

// Working copy of one body's solver state: centre of mass, angle, linear velocity and angular
// velocity. The solve methods edit this copy, and nothing reaches the solver until StoreVelocity
// writes it back.
struct BodyState
{
    b2Vec2 c;
    float32 a;
    b2Vec2 v;
    float32 w;
};

// The index is not checked and must be an island index cached for the present step. Position and
// velocity sit in separate arrays that share this index.
BodyState Load(const b2SolverData& data, int32 index)
{
    return {data.positions[index].c, data.positions[index].a, data.velocities[index].v, data.velocities[index].w};
}

// The const covers the b2SolverData struct and not the arrays it points to, so the write is
// allowed. A constraint solved later in the same pass sees the new velocity at once, which is what
// makes the solver sequential.
void StoreVelocity(const b2SolverData& data, int32 index, const b2Vec2& v, float32 w)
{
    data.velocities[index].v = v;
    data.velocities[index].w = w;
}

// The stored point is the centre of mass and not the body origin, which is why the solvers measure
// their anchor arms from the local centre.
void StorePosition(const b2SolverData& data, int32 index, const b2Vec2& c, float32 a)
{
    data.positions[index].c = c;
    data.positions[index].a = a;
}

} // namespace

// ---- revolute

void b2RevoluteJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    // The bodies are stored first because the conversions below go through them. One world anchor
    // becomes a local point on each body, and the present relative angle becomes the joint's zero:
    // bodies at 0.2 and 0.5 rad give a reference of 0.3, so GetJointAngle starts at 0.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// Impulses start at zero, so the first warm start applies nothing. Arms, masses and the limit
// state get their real values in InitVelocityConstraints, which must run before either solve
// method.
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

// Prepares one step: refreshes the cached bodies, builds arms and masses, classifies the limit and
// then replays the last step's impulses. The limit has to be classified before the replay, because
// a change of limit state clears the angular impulse that would otherwise be applied again.
void b2RevoluteJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    // Arms run from each centre of mass to the anchor, turned into world axes. With a local anchor
    // of (2, 0) and a local centre of (0.5, 0), the arm at angle 0 is (1.5, 0).
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    // True when neither body can rotate. The angular row of the matrix is then all zeros and can't
    // be solved, so the motor and the limit are skipped here and in both solve methods.
    bool fixedRotation = (iA + iB == 0.0f);
    // Symmetric matrix that maps an impulse (x, y, angular) to the change in relative velocity at
    // the anchor. It is kept uninverted, and Solve22 and Solve33 solve against it. With mA = mB =
    // 1, iA = iB = 0.5, rA = (1, 0) and rB = (-1, 0), ex.x is 2, ey.y is 3 and ez.z is 1.
    m_mass.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    m_mass.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    m_mass.ez.x = -m_rA.y * iA - m_rB.y * iB;
    m_mass.ex.y = m_mass.ey.x;
    m_mass.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    m_mass.ez.y = m_rA.x * iA + m_rB.x * iB;
    m_mass.ex.z = m_mass.ez.x;
    m_mass.ey.z = m_mass.ez.y;
    m_mass.ez.z = iA + iB;
    // Kept apart for the motor, and used again by the limit correction in
    // SolvePositionConstraints. For two bodies that can't rotate it stays 0 instead of being
    // divided by.
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;
    // A motor that is off must not be warm started with the torque it applied when it last ran.
    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;
    if (m_enableLimit && !fixedRotation)
    {
        float32 jointAngle = B.a - A.a - m_referenceAngle;
        // Limits closer together than twice the angular slop act as one fixed angle that resists
        // rotation both ways. The test comes first, so that a nearly closed range is not treated
        // as a one-sided limit.
        if (b2Abs(m_upperAngle - m_lowerAngle) < 2.0f * b2_angularSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointAngle <= m_lowerAngle)
        {
            // On arrival from another state the old angular impulse is dropped, since it was
            // gathered against a different bound. While the state lasts, the impulse is kept for
            // warm starting.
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
        // An impulse is force times time, so the stored value is rescaled when the step length
        // changes. With a dtRatio of 0.5, an impulse of 4 is replayed as 2.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vec2 P(m_impulse.x, m_impulse.y);
        // Body A gets the opposite of what body B gets, which keeps the pair's total momentum
        // unchanged. The solve method uses the same signs.
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        // The solve method clamps running totals and not single increments, so without warm
        // starting the totals must begin at zero.
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

// One velocity iteration: the motor first, then the anchor constraint, together with the limit if
// that is active. The anchor comes last so that whatever velocity error the motor causes there is
// removed within the same iteration.
void b2RevoluteJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    bool fixedRotation = (iA + iB == 0.0f);
    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        // The impulse would remove the whole speed error at once, but the running total is held to
        // torque times dt. With dt 0.02 and a maximum torque of 50 the bound is 1: at a total of
        // 0.8, a request for 0.5 gives 1.0 and applies 0.2. Clamping the total lets later
        // iterations take back part of earlier ones.
        float32 Cdot = B.w - A.w - m_motorSpeed;
        float32 impulse = -m_motorMass * Cdot;
        float32 oldImpulse = m_motorImpulse;
        float32 maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        // Relative velocity of the two anchor points, each being the centre's velocity plus spin
        // times arm. Relative spin is added as a third component, so anchor and limit are solved
        // together and don't undo each other's work between iterations.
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
            // A lower limit may push towards larger angles but must not pull, so the total z can't
            // go negative. With 0.3 accumulated and an increment of -0.5 the total would be -0.2;
            // instead z gives back exactly 0.3, ends at 0, and x and y are solved again without
            // the angular row.
            if (newImpulse < 0.0f)
            {
                // Taking back m_impulse.z also changes the anchor velocity through the coupling
                // terms in ez. That change goes into the right-hand side here; without it the 2x2
                // solve would leave an error at the anchor.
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
            // The upper limit is the mirror image: its total z may not become positive, and a
            // positive result is cut to 0 before x and y are solved again.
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
        // With no active limit the angular row is left out, and Solve22 works on the 2x2 linear
        // block of the same matrix. m_impulse.z is not touched on this path.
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

// Removes the drift that velocity solving leaves, first at the limit and then at the anchor. Each
// error is measured before its own correction, so a pass can return false even though it has just
// repaired the error. True means that the errors it found were already within the slops.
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
            // The clamp bounds how far one pass may turn the bodies, so a large violation is
            // worked off over several passes and not in one jump.
            float32 C = b2Clamp(angle - m_lowerAngle, -b2_maxAngularCorrection, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
            angularError = b2Abs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float32 C = angle - m_lowerAngle;
            angularError = -C;
            // Adding the slop leaves a small violation uncorrected, which keeps the limit active
            // from step to step instead of flickering. If C were -0.05 and the slop 0.01, the
            // correction would aim at -0.04, while angularError still reports the full 0.05. The
            // upper bound of 0 stops it from acting inside the allowed range.
            C = b2Clamp(C + b2_angularSlop, -b2_maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        }
        else if (m_limitState == e_atUpperLimit)
        {
            float32 C = angle - m_upperAngle;
            angularError = C;
            // Same idea with the signs turned round: the slop is subtracted, and the lower bound
            // of 0 keeps the correction from pushing the angle further up.
            C = b2Clamp(C - b2_angularSlop, 0.0f, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }
        aA -= m_b.invIA * limitImpulse;
        aB += m_b.invIB * limitImpulse;
    }
    {
        // The limit correction above may have changed both angles, so rotations and arms must be
        // rebuilt before the anchor error is measured.
        qA.Set(aA);
        qB.Set(aB);
        b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
        b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
        b2Vec2 C = cB + rB - cA - rA;
        positionError = C.Length();
        float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
        // Built from the arms of this pass, because m_mass belongs to the orientation the bodies
        // had when the step was prepared.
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
// Impulse divided by step time gives force, so inv_dt should belong to the step that was last
// solved: an impulse of 0.5 at an inv_dt of 60 is a force of 30.
b2Vec2 b2RevoluteJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}
float32 b2RevoluteJoint::GetReactionTorque(float32 inv_dt) const
{
    // This is the limit's share. The motor's torque is accumulated separately in m_motorImpulse
    // and is not included.
    return inv_dt * m_impulse.z;
}
float32 b2RevoluteJoint::GetJointAngle() const
{
    return m_bodyB->GetAngle() - m_bodyA->GetAngle() - m_referenceAngle;
}

// Logs C++ statements that rebuild the joint's settings. In the format, %.15le prints scientific
// notation and the f after it is literal text, so 1.5 comes out as the float literal
// 1.500000000000000e+00f. The last line uses m_index as the slot in joints[], so indices have to
// be assigned before dumping.
void b2RevoluteJoint::Dump()
{
    b2Log("  b2RevoluteJointDef jd;\n");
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

// ---- prismatic

void b2PrismaticJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    // The axis is stored in body A's frame, so the direction of sliding turns with body A. The
    // constructor normalises it, so its length here is free, but it must not be zero.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    // Translation is found with a dot product along this axis, which gives a distance only for a
    // unit vector: (3, 4) becomes (0.6, 0.8). The Y axis is the same vector turned a quarter turn
    // anticlockwise, here (-0.8, 0.6).
    m_localXAxisA.Normalize();
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
    m_axis.SetZero();
    m_perp.SetZero();
    m_s1 = m_s2 = m_a1 = m_a2 = 0.0f;
    m_K.SetZero();
}

// Prepares three constraint rows: movement across the axis, relative rotation, and movement along
// the axis. The first two are enforced in each solve, while the third is used when a limit is
// active. The motor works along the axis too, but has its own mass and its own running total.
void b2PrismaticJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    b2Vec2 d = (B.c - A.c) + rB - rA;
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    {
        m_axis = b2Mul(qA, m_localXAxisA);
        // Body A's lever reaches out to B's anchor (d + rA) and not to its own, because the axis
        // belongs to A while the force acts where B's anchor is now.
        m_a1 = b2Cross(d + rA, m_axis);
        m_a2 = b2Cross(rB, m_axis);
        // Inverse of the resistance to movement along the axis. With inverse masses 1 and 0.5 and
        // both levers 0 the sum is 1.5, so m_motorMass is about 0.67. If neither body can move it
        // stays 0, and the motor has no effect.
        m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    {
        m_perp = b2Mul(qA, m_localYAxisA);
        m_s1 = b2Cross(d + rA, m_perp);
        m_s2 = b2Cross(rB, m_perp);
        float32 k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
        float32 k12 = iA * m_s1 + iB * m_s2;
        float32 k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
        float32 k22 = iA + iB;
        // When neither body can rotate, this row is zero and the matrix would be singular. A 1 on
        // the diagonal makes it solvable, and the resulting angular impulse moves nothing because
        // both inverse inertias are 0.
        if (k22 == 0.0f)
            k22 = 1.0f;
        float32 k23 = iA * m_a1 + iB * m_a2;
        float32 k33 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
        m_K.ex.Set(k11, k12, k13);
        m_K.ey.Set(k12, k22, k23);
        m_K.ez.Set(k13, k23, k33);
    }
    if (m_enableLimit)
    {
        // Signed distance from A's anchor to B's anchor along the axis; a sideways offset does not
        // count.
        float32 jointTranslation = b2Dot(m_axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointTranslation <= m_lowerTranslation)
        {
            // Staying at the same limit keeps its impulse for warm starting. Coming from another
            // state clears it, since the old value belongs to a different bound.
            if (m_limitState != e_atLowerLimit)
            {
                m_limitState = e_atLowerLimit;
                m_impulse.z = 0.0f;
            }
        }
        else if (jointTranslation >= m_upperTranslation)
        {
            if (m_limitState != e_atUpperLimit)
            {
                m_limitState = e_atUpperLimit;
                m_impulse.z = 0.0f;
            }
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
        // Clearing the total here means that a limit switched on again later does not replay an
        // old impulse.
        m_impulse.z = 0.0f;
    }
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        // The stored impulses are amounts along perp, angle and axis, so they are turned into
        // world vectors with this step's directions. Motor and limit act along the same axis and
        // can be added. LA and LB are the matching angular impulses, which differ because the
        // levers differ.
        b2Vec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
        float32 LA = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
        float32 LB = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;
        A.v -= mA * P;
        A.w -= iA * LA;
        B.v += mB * P;
        B.w += iB * LB;
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

// One iteration, with the motor first so that the rows across the axis and against rotation are
// solved last and correct what the motor disturbs. When a limit is active, the axial row joins
// them in a single 3x3 solve.
void b2PrismaticJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        // Speed of B relative to A along the axis. The m_a1 and m_a2 terms add what the bodies'
        // spin contributes, so a rotating pair is not mistaken for a sliding one.
        float32 Cdot = b2Dot(m_axis, B.v - A.v) + m_a2 * B.w - m_a1 * A.w;
        float32 impulse = m_motorMass * (m_motorSpeed - Cdot);
        float32 oldImpulse = m_motorImpulse;
        float32 maxImpulse = data.step.dt * m_maxMotorForce;
        // The running total is bounded by maxMotorForce times dt. The impulse is then recomputed
        // as the part that was really granted, and that difference alone goes to the bodies.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        b2Vec2 P = impulse * m_axis;
        float32 LA = impulse * m_a1;
        float32 LB = impulse * m_a2;
        A.v -= mA * P;
        A.w -= iA * LA;
        B.v += mB * P;
        B.w += iB * LB;
    }
    b2Vec2 Cdot1;
    Cdot1.x = b2Dot(m_perp, B.v - A.v) + m_s2 * B.w - m_s1 * A.w;
    Cdot1.y = B.w - A.w;
    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        float32 Cdot2 = b2Dot(m_axis, B.v - A.v) + m_a2 * B.w - m_a1 * A.w;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        // The totals before this iteration, needed below to find the change that is left after
        // clamping.
        b2Vec3 f1 = m_impulse;
        b2Vec3 df = m_K.Solve33(-Cdot);
        m_impulse += df;
        // The lower limit may only push B forwards along the axis and the upper limit only
        // backwards. Equal limits pass unclamped, which makes the joint rigid along the axis in
        // both directions.
        if (m_limitState == e_atLowerLimit)
            m_impulse.z = b2Max(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = b2Min(m_impulse.z, 0.0f);
        // Clamping may have changed z, so the other two rows are solved again with that change
        // taken as given; its influence through ez moves to the right-hand side. If z was 0.2 and
        // would have become -0.1, it ends at 0, and the change used here is -0.2.
        b2Vec2 b = -Cdot1 - (m_impulse.z - f1.z) * b2Vec2(m_K.ez.x, m_K.ez.y);
        b2Vec2 f2r = m_K.Solve22(b) + b2Vec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;
        df = m_impulse - f1;
        b2Vec2 P = df.x * m_perp + df.z * m_axis;
        float32 LA = df.x * m_s1 + df.y + df.z * m_a1;
        float32 LB = df.x * m_s2 + df.y + df.z * m_a2;
        A.v -= mA * P;
        A.w -= iA * LA;
        B.v += mB * P;
        B.w += iB * LB;
    }
    else
    {
        // With no active limit, sliding along the axis stays free, and just the perpendicular and
        // angular rows are solved.
        b2Vec2 df = m_K.Solve22(-Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;
        b2Vec2 P = df.x * m_perp;
        float32 LA = df.x * m_s1 + df.y;
        float32 LB = df.x * m_s2 + df.y;
        A.v -= mA * P;
        A.w -= iA * LA;
        B.v += mB * P;
        B.w += iB * LB;
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

// Recomputes axes, levers and errors from the present positions, as earlier passes may have moved
// the bodies. The limit is judged again from the current translation and not from m_limitState,
// which describes the start of the step.
bool b2PrismaticJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_b.indexA].c;
    float32 aA = data.positions[m_b.indexA].a;
    b2Vec2 cB = data.positions[m_b.indexB].c;
    float32 aB = data.positions[m_b.indexB].a;
    b2Rot qA(aA), qB(aB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    b2Vec2 d = cB + rB - cA - rA;
    b2Vec2 axis = b2Mul(qA, m_localXAxisA);
    float32 a1 = b2Cross(d + rA, axis);
    float32 a2 = b2Cross(rB, axis);
    b2Vec2 perp = b2Mul(qA, m_localYAxisA);
    float32 s1 = b2Cross(d + rA, perp);
    float32 s2 = b2Cross(rB, perp);
    b2Vec3 impulse;
    b2Vec2 C1;
    C1.x = b2Dot(perp, d);
    C1.y = aB - aA - m_referenceAngle;
    float32 linearError = b2Abs(C1.x);
    float32 angularError = b2Abs(C1.y);
    bool active = false;
    float32 C2 = 0.0f;
    if (m_enableLimit)
    {
        float32 translation = b2Dot(axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            C2 = b2Clamp(translation, -b2_maxLinearCorrection, b2_maxLinearCorrection);
            linearError = b2Max(linearError, b2Abs(translation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // Violations smaller than the slop are left alone. Taking a slop of 0.005 for the sum,
            // a translation 0.003 below the limit gives -0.003 + 0.005 = 0.002, which the upper
            // bound turns into 0. The reported linearError does not include this allowance.
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
            linearError = b2Max(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            C2 = b2Clamp(translation - m_upperTranslation - b2_linearSlop, 0.0f, b2_maxLinearCorrection);
            linearError = b2Max(linearError, translation - m_upperTranslation);
            active = true;
        }
    }
    if (active)
    {
        float32 k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
        float32 k12 = iA * s1 + iB * s2;
        float32 k13 = iA * s1 * a1 + iB * s2 * a2;
        float32 k22 = iA + iB;
        // Same guard as in InitVelocityConstraints: without it, two bodies that can't rotate would
        // make the matrix singular.
        if (k22 == 0.0f)
            k22 = 1.0f;
        float32 k23 = iA * a1 + iB * a2;
        float32 k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
        b2Mat33 K;
        K.ex.Set(k11, k12, k13);
        K.ey.Set(k12, k22, k23);
        K.ez.Set(k13, k23, k33);
        b2Vec3 C(C1.x, C1.y, C2);
        // Solving the three errors together keeps the repair of the limit from reopening the
        // perpendicular or angular error, apart from small effects of the rotation itself.
        impulse = K.Solve33(-C);
    }
    else
    {
        float32 k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
        float32 k12 = iA * s1 + iB * s2;
        float32 k22 = iA + iB;
        if (k22 == 0.0f)
            k22 = 1.0f;
        b2Mat22 K;
        K.ex.Set(k11, k12);
        K.ey.Set(k12, k22);
        b2Vec2 impulse1 = K.Solve(-C1);
        impulse.x = impulse1.x;
        impulse.y = impulse1.y;
        // A zero axial part lets both cases share the position update below.
        impulse.z = 0.0f;
    }
    b2Vec2 P = impulse.x * perp + impulse.z * axis;
    float32 LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    float32 LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    return linearError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2PrismaticJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2PrismaticJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2PrismaticJoint::GetReactionForce(float32 inv_dt) const
{
    // World-space force that includes both the motor's and the limit's share along the axis. The
    // directions are those of the last InitVelocityConstraints.
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}
float32 b2PrismaticJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_impulse.y;
}
float32 b2PrismaticJoint::GetJointTranslation() const
{
    // Uses the bodies' present transforms and none of the cached solver values, so it can be
    // called between steps and before the first one.
    b2Vec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    b2Vec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    return b2Dot(pB - pA, m_bodyA->GetWorldVector(m_localXAxisA));
}

void b2PrismaticJoint::Dump()
{
    b2Log("  b2PrismaticJointDef jd;\n");
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    // The axis was normalised by the constructor, so it can differ in length from the one in the
    // original definition. A joint built from this output slides in the same direction.
    b2Log("  jd.localAxisA.Set(%.15lef, %.15lef);\n", double(m_localXAxisA.x), double(m_localXAxisA.y));
    b2Log("  jd.referenceAngle = %.15lef;\n", double(m_referenceAngle));
    b2Log("  jd.enableLimit = bool(%d);\n", m_enableLimit);
    b2Log("  jd.lowerTranslation = %.15lef;\n", double(m_lowerTranslation));
    b2Log("  jd.upperTranslation = %.15lef;\n", double(m_upperTranslation));
    b2Log("  jd.enableMotor = bool(%d);\n", m_enableMotor);
    b2Log("  jd.motorSpeed = %.15lef;\n", double(m_motorSpeed));
    b2Log("  jd.maxMotorForce = %.15lef;\n", double(m_maxMotorForce));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

// ---- distance

void b2DistanceJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchor1, const b2Vec2& anchor2)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor1);
    localAnchorB = bodyB->GetLocalPoint(anchor2);
    // The rest length is the present gap between the two world anchors: (1, 1) and (4, 5) give 5.
    length = (anchor2 - anchor1).Length();
}

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass = 0.0f;
}

// The frequency picks the behaviour. At zero or below the joint is a rigid rod, with velocity and
// position correction; above zero it is a damped spring, whose softness enters the velocity solve
// through m_gamma and m_bias.
void b2DistanceJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    m_u = B.c + m_rB - A.c - m_rA;
    float32 length = m_u.Length();
    // Anchors closer than the slop give no usable direction, and dividing by such a length would
    // magnify noise or fail at 0. A zero m_u turns this step's impulses into zero vectors.
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.Set(0.0f, 0.0f);
    float32 crAu = b2Cross(m_rA, m_u);
    float32 crBu = b2Cross(m_rB, m_u);
    float32 invMass = m_b.invMassA + m_b.invIA * crAu * crAu + m_b.invMassB + m_b.invIB * crBu * crBu;
    // A mass of 0 stands for a pair that can't respond; the joint then applies nothing and no
    // division by zero takes place.
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        float32 C = length - m_length;
        // Turns frequency and damping ratio into a damping d and a stiffness k that fit the mass
        // the joint feels. For a mass of 2, 1 Hz and a ratio of 0.5, omega is about 6.28, d about
        // 12.6 and k about 79.
        float32 omega = 2.0f * b2_pi * m_frequencyHz;
        float32 d = 2.0f * m_mass * m_dampingRatio * omega;
        float32 k = m_mass * omega * omega;
        float32 h = data.step.dt;
        // Gamma softens the constraint and bias draws it towards the rest length. Both come from
        // an implicit time step, which keeps stiff springs from blowing up. With the numbers above
        // and h = 0.02, h * (d + h * k) is about 0.283, so gamma is about 3.5.
        m_gamma = h * (d + h * k);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;
        // The softness counts as extra inverse mass, so m_mass is computed a second time. The
        // first value was needed to derive d and k.
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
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

void b2DistanceJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Vec2 vpA = A.v + b2Cross(A.w, m_rA);
    b2Vec2 vpB = B.v + b2Cross(B.w, m_rB);
    float32 Cdot = b2Dot(m_u, vpB - vpA);
    // The gamma term feeds the accumulated impulse back, so the spring gives way in proportion to
    // its load. For a rigid rod gamma and bias are 0, and just the relative speed is removed. The
    // total is not clamped, as the joint both pushes and pulls.
    float32 impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    b2Vec2 P = impulse * m_u;
    A.v -= m_b.invMassA * P;
    A.w -= m_b.invIA * b2Cross(m_rA, P);
    B.v += m_b.invMassB * P;
    B.w += m_b.invIB * b2Cross(m_rB, P);
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2DistanceJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // A spring is meant to stretch; correcting its length here would turn it into a rigid rod.
    if (m_frequencyHz > 0.0f)
        return true;
    b2Vec2 cA = data.positions[m_b.indexA].c;
    float32 aA = data.positions[m_b.indexA].a;
    b2Vec2 cB = data.positions[m_b.indexB].c;
    float32 aB = data.positions[m_b.indexB].a;
    b2Rot qA(aA), qB(aB);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    b2Vec2 u = cB + rB - cA - rA;
    float32 length = u.Normalize();
    // One pass moves the anchors by no more than this bound. A rod that is too long gives a
    // positive C and a negative impulse, which draws the bodies together.
    float32 C = b2Clamp(length - m_length, -b2_maxLinearCorrection, b2_maxLinearCorrection);
    float32 impulse = -m_mass * C;
    b2Vec2 P = impulse * u;
    cA -= m_b.invMassA * P;
    aA -= m_b.invIA * b2Cross(rA, P);
    cB += m_b.invMassB * P;
    aB += m_b.invIB * b2Cross(rB, P);
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    return b2Abs(C) < b2_linearSlop;
}

b2Vec2 b2DistanceJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2DistanceJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2DistanceJoint::GetReactionForce(float32 inv_dt) const
{
    // Force on body B along the line between the anchors: positive when the joint pushes the
    // bodies apart, negative when it holds them together.
    return (inv_dt * m_impulse) * m_u;
}
float32 b2DistanceJoint::GetReactionTorque(float32) const
{
    // The force acts along the line through both anchors, so the joint adds no torque of its own.
    return 0.0f;
}

void b2DistanceJoint::Dump()
{
    b2Log("  b2DistanceJointDef jd;\n");
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.length = %.15lef;\n", double(m_length));
    b2Log("  jd.frequencyHz = %.15lef;\n", double(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", double(m_dampingRatio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

// ---- pulley

void b2PulleyJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& groundA, const b2Vec2& groundB,
                                  const b2Vec2& anchorA, const b2Vec2& anchorB, float32 r)
{
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    // Ground anchors are kept as world points, while the body anchors are converted to local ones
    // so that they travel with their bodies. The present distances become the reference lengths.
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
    // The amount the pulley conserves: lengthA plus ratio times lengthB. Lengths 3 and 2 with a
    // ratio of 2 give 7, so if A's side grows to 5, B's side has to shrink to 1.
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
    // Both directions point from the ground anchor to the body. The rope pulls the other way,
    // hence the minus signs where PA and PB are formed.
    m_uA = A.c + m_rA - m_groundAnchorA;
    m_uB = B.c + m_rB - m_groundAnchorB;
    float32 lengthA = m_uA.Length();
    float32 lengthB = m_uB.Length();
    // A segment shorter than ten slops has no dependable direction. Its vector is zeroed, so that
    // side receives no force in this step, while the other side is still handled.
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
    // The ratio counts twice for B, once in its speed and once in the force it receives, hence the
    // square. With inverse masses of 1 on both sides, no rotation and a ratio of 2 the sum is 5,
    // so m_mass is 0.2.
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
    // Negative rate of change of the conserved length. With a ratio of 2, A moving out at 2 while
    // B moves in at 1 gives -2 + 2 = 0, and no impulse is needed.
    float32 Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    float32 impulse = -m_mass * Cdot;
    // The total is not clamped, so the joint holds the combined length against shortening as well
    // as against stretching.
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

// Measures both segments again and rebuilds the effective mass, because directions and arms change
// as the bodies are moved. m_mass is left as it was for the velocity solve.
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
    // When the combined length is too long, C is negative and the impulse positive, so both bodies
    // are drawn towards their ground anchors. With a constant of 7, a ratio of 2 and lengths 4 and
    // 2, C is -1.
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
// Measured from the body's present transform. m_lengthA keeps the length from the definition and
// does not follow the motion.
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
    // Ground anchors are world points held by the joint itself, so they have to move with the
    // origin. The local anchors need no change because they are relative to their bodies.
    m_groundAnchorA -= newOrigin;
    m_groundAnchorB -= newOrigin;
}

void b2PulleyJoint::Dump()
{
    b2Log("  b2PulleyJointDef jd;\n");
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

// ---- mouse

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    // The target is a world point that takes the place of an anchor on body A, and GetAnchorA
    // returns it.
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
    // A sleeping body would not be solved and so would not follow the new target; it has to be
    // woken first.
    if (!m_bodyB->IsAwake())
        m_bodyB->SetAwake(true);
    m_targetA = target;
}

// Sets up a damped spring between B's anchor and the target. The spring is always soft, and its
// pull is limited later by the maximum force.
void b2MouseJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Both bodies are cached, but the solver reads and writes B's slot alone, so A feels no
    // reaction.
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState B = Load(data, m_b.indexB);
    b2Rot qB(B.a);
    // Stiffness and damping scale with the body's mass, so the same frequency and damping ratio
    // feel alike on light and heavy bodies. A mass of 2 at 5 Hz gives an omega of about 31.4 and a
    // k of about 1974. The lower bound on the frequency keeps omega positive.
    float32 mass = m_bodyB->GetMass();
    float32 omega = 2.0f * b2_pi * b2Max(m_frequencyHz, 0.0001f);
    float32 d = 2.0f * mass * m_dampingRatio * omega;
    float32 k = mass * (omega * omega);
    float32 h = data.step.dt;
    // A body with a mass of 0 makes both d and k zero. The tiny stiffness still gives the formula
    // for gamma a non-zero value to invert, provided h is above zero.
    if (d + h * k <= b2_epsilon)
        k = b2_epsilon;
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f)
        m_gamma = 1.0f / m_gamma;
    m_beta = h * k * m_gamma;
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    b2Mat22 K;
    float32 mB = m_b.invMassB, iB = m_b.invIB;
    // Adding gamma to both diagonal entries softens the two directions equally, and it also keeps
    // K invertible when body B has no inverse mass of its own.
    K.ex.x = mB + iB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mB + iB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();
    // The offset from the target, scaled by beta, becomes a velocity bias that draws the anchor
    // in. It is measured once per step, so the iterations all work towards the same goal.
    m_C = B.c + m_rB - m_targetA;
    m_C *= m_beta;
    // Takes 2 percent off the spin in each step, whatever the step length, so that a dragged body
    // settles: a spin of 10 becomes 9.8 before the warm start is added.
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
    // Three terms are cancelled at once: the anchor's speed, the pull towards the target, and the
    // softness that lets the spring yield under the impulse it already carries.
    b2Vec2 impulse = b2Mul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));
    b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    float32 maxImpulse = data.step.dt * m_maxForce;
    // The total is shortened as a vector, so its direction survives. A total of (3, 4) has length
    // 5; under a bound of 2.5 it becomes (1.5, 2).
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;
    B.v += m_b.invMassB * impulse;
    B.w += m_b.invIB * b2Cross(m_rB, impulse);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2MouseJoint::SolvePositionConstraints(const b2SolverData&)
{
    // The error is already handled as a velocity bias under the force limit. Moving the body
    // directly here would get round that limit.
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
    // The target is a world point and moves with the origin; the anchor on B is local to the body
    // and stays as it is.
    m_targetA -= newOrigin;
}
void b2MouseJoint::Dump()
{
    b2Log("Mouse joint dumping is not supported.\n");
}

// ---- gear

b2GearJoint::b2GearJoint(const b2GearJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;
    // Both source joints must be revolute or prismatic. Whatever is not revolute is handled as
    // prismatic, and the unchecked casts below rely on that.
    m_typeA = m_joint1->GetType() == e_revoluteJoint ? e_revoluteJoint : e_prismaticJoint;
    m_typeB = m_joint2->GetType() == e_revoluteJoint ? e_revoluteJoint : e_prismaticJoint;
    float32 coordinateA, coordinateB;
    // The source joint's body A is the part it is mounted on and becomes C; its body B is the
    // moving part and becomes A here. This replaces the m_bodyA that the base constructor took
    // from the definition.
    m_bodyC = m_joint1->GetBodyA();
    m_bodyA = m_joint1->GetBodyB();
    b2Transform xfA = m_bodyA->GetTransform();
    float32 aA = m_bodyA->GetAngle();
    b2Transform xfC = m_bodyC->GetTransform();
    float32 aC = m_bodyC->GetAngle();
    m_localAxisC.SetZero();
    m_localAxisD.SetZero();
    if (m_typeA == e_revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(def->joint1);
        // The anchors change names along with the bodies: the source's A side belongs to C, and
        // its B side belongs to this joint's A. The values are copied, so the solver does not go
        // back to the source joint for them.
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
        // The anchor on A is first expressed in C's frame, where the axis is stored. The dot
        // product then gives the sliding distance however C is turned.
        b2Vec2 pA = b2MulT(xfC.q, b2Mul(xfA.q, m_localAnchorA) + (xfA.p - xfC.p));
        coordinateA = b2Dot(pA - pC, m_localAxisC);
    }
    // The second source joint is treated in the same way: its mount becomes D and its moving part
    // becomes m_bodyB.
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
    // The weighted sum that the joint holds from now on, taken from the pose at creation.
    // Coordinates 0.5 and 0.25 with a ratio of 2 give 1; if the first goes to 1.5, the second has
    // to go to -0.25.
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

// Prepares a constraint over four bodies. CacheBodies covers A and B, so indices, centres and
// inverse masses of C and D are read separately. Each half then fills in its own part of the
// Jacobian according to its joint type.
void b2GearJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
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
    // Starts as a sum of inverse masses to which both halves add their share, so the inversion has
    // to wait until both are in.
    m_mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        // An angle changes with spin alone: the linear part is zero, and both bodies count with
        // weight 1.
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += m_b.invIA + m_iC;
    }
    else
    {
        // A sliding coordinate changes with movement along the world axis u. The cross products
        // are the levers of the two anchors and account for what rotation of C and A adds.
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
        // The ratio is built into the second half's Jacobian, so the solve can treat both halves
        // alike. In the mass it appears squared, because it scales both the speed and the applied
        // impulse.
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
    m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;
    if (data.step.warmStarting)
    {
        // A and B receive the impulse with a plus sign, C and D with a minus sign, because the
        // coordinates are measured from C to A and from D to B.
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
    // Rate of change of coordinateA + ratio * coordinateB, which the gear holds at zero. The ratio
    // does not appear here because JvBD, JwB and JwD already contain it.
    float32 Cdot = b2Dot(m_JvAC, A.v - C.v) + b2Dot(m_JvBD, B.v - D.v);
    Cdot += (m_JwA * A.w - m_JwC * C.w) + (m_JwB * B.w - m_JwD * D.w);
    float32 impulse = -m_mass * Cdot;
    // The total is not clamped, as a gear transmits load in both directions.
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

// Builds the Jacobian again from the present positions in local variables and leaves the members
// from InitVelocityConstraints as they are. One impulse then moves the four bodies together, so
// that the two coordinates come back into proportion.
bool b2GearJoint::SolvePositionConstraints(const b2SolverData& data)
{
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
        // Solver positions are centres of mass, so this anchor is taken relative to C's centre
        // too. The constructor worked with body origins; both ways give the same sliding distance.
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
    // How far the weighted sum has drifted from its value at creation. Coordinates 0.6 and 0.25
    // with a ratio of 2, against a constant of 1, give 0.1.
    float32 C = (coordinateA + m_ratio * coordinateB) - m_constant;
    // If none of the bodies can respond the mass sum is 0, and the impulse is set to 0 instead of
    // dividing.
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
    // JvAC is zero when the first source joint is revolute, so the load then shows up in
    // GetReactionTorque alone.
    return inv_dt * (m_impulse * m_JvAC);
}
float32 b2GearJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * (m_impulse * m_JwA);
}

void b2GearJoint::Dump()
{
    b2Log("  b2GearJointDef jd;\n");
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    // The source joints are named by index, so both must still exist, and their own output has to
    // come before this joint's when the log is replayed.
    b2Log("  jd.joint1 = joints[%d];\n", m_joint1->m_index);
    b2Log("  jd.joint2 = joints[%d];\n", m_joint2->m_index);
    b2Log("  jd.ratio = %.15lef;\n", double(m_ratio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

// ---- weld

void b2WeldJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    // Captures the present relative position and angle as the pose to hold, so a weld made between
    // resting bodies starts without any error.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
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

// Builds one matrix for the anchor and the angle and then inverts it in one of three ways: with a
// soft angle, for bodies that can't rotate, or fully rigid. The stored m_mass therefore has a
// different form in each case, and SolveVelocityConstraints must choose its branch by the same
// frequency test.
void b2WeldJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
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
        // In the soft case the angle alone is springy. The 2x2 inverse keeps the anchors firmly
        // together, and ez.z below is filled with the softened angular mass.
        K.GetInverse22(&m_mass);
        float32 invM = iA + iB;
        // The angular mass, used in place of a linear one to derive damping and stiffness. With iA
        // = iB = 0.5 it is 1; at 1 Hz, a damping ratio of 0.5 and h = 0.02, d is about 6.28, k
        // about 39.5 and gamma about 7.07.
        float32 m = invM > 0.0f ? 1.0f / invM : 0.0f;
        float32 C = B.a - A.a - m_referenceAngle;
        float32 omega = 2.0f * b2_pi * m_frequencyHz;
        float32 d = 2.0f * m * m_dampingRatio * omega;
        float32 k = m * omega * omega;
        float32 h = data.step.dt;
        m_gamma = h * (d + h * k);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // Neither body can rotate, so the full matrix has no inverse. The linear block is inverted
        // alone and the angle is left out.
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        // The inverse itself is stored, unlike in the revolute joint: there is no one-sided limit
        // that would call for a second solve, so one multiplication per iteration is enough.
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
        // The angular spring goes first, so the rigid anchor constraint has the last word. Cdot1
        // below is computed after both spins have changed and therefore already contains the
        // spring's effect.
        float32 Cdot2 = B.w - A.w;
        float32 impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        A.w -= iA * impulse2;
        B.w += iB * impulse2;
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
        // Anchor and angle are solved in one multiplication. Nothing is clamped, because a weld
        // resists movement in every direction.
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
        // The angle is allowed to differ from the reference while the spring works, so it does not
        // count as an error here; just the anchors have to meet.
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
        // The third row can be solved only if at least one body can rotate. Otherwise the anchors
        // are corrected alone and the angular impulse is 0.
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
    // The angular part of the total: the spring's torque in the soft case, or the rigid holding
    // torque otherwise.
    return inv_dt * m_impulse.z;
}

void b2WeldJoint::Dump()
{
    b2Log("  b2WeldJointDef jd;\n");
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.referenceAngle = %.15lef;\n", double(m_referenceAngle));
    b2Log("  jd.frequencyHz = %.15lef;\n", double(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", double(m_dampingRatio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

// ---- friction

void b2FrictionJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    // No reference angle or distance is taken, because this joint opposes motion and does not
    // restore a pose.
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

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

// Prepares separate linear and angular masses, since the two parts have limits of their own and
// are clamped independently. No position error is computed.
void b2FrictionJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_b.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenterB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    b2Mat22 K;
    K.ex.x = mA + mB + iA * m_rA.y * m_rA.y + iB * m_rB.y * m_rB.y;
    K.ex.y = -iA * m_rA.x * m_rA.y - iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * m_rA.x * m_rA.x + iB * m_rB.x * m_rB.x;
    // Inverted once here, so that each iteration needs just a matrix multiplication.
    m_linearMass = K.GetInverse();
    m_angularMass = iA + iB;
    if (m_angularMass > 0.0f)
        m_angularMass = 1.0f / m_angularMass;
    if (data.step.warmStarting)
    {
        // Both totals are rescaled for a changed step length, as their limits are proportional to
        // dt too.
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
        // The goal is zero relative spin, but the total is bounded by maxTorque times dt. An
        // outside torque above that bound makes the bodies turn against each other, as with real
        // friction.
        float32 Cdot = B.w - A.w;
        float32 impulse = -m_angularMass * Cdot;
        float32 oldImpulse = m_angularImpulse;
        float32 maxImpulse = h * m_maxTorque;
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    {
        // Computed after the angular part has changed both spins. The linear part comes last, so
        // its result at the anchor is not disturbed within this iteration.
        b2Vec2 Cdot = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        b2Vec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;
        float32 maxImpulse = h * m_maxForce;
        // The bound is a circle, so the friction is equally strong in each direction. A total of
        // (6, 8) with a bound of 5 is normalised to (0.6, 0.8) and becomes (3, 4).
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }
        // The difference between the totals is what the bodies still have to receive. After
        // clamping it may point against the total, which takes back part of an earlier iteration's
        // impulse.
        impulse = m_linearImpulse - oldImpulse;
        A.v -= mA * impulse;
        A.w -= iA * b2Cross(m_rA, impulse);
        B.v += mB * impulse;
        B.w += iB * b2Cross(m_rB, impulse);
    }
    StoreVelocity(data, m_b.indexA, A.v, A.w);
    StoreVelocity(data, m_b.indexB, B.v, B.w);
}

bool b2FrictionJoint::SolvePositionConstraints(const b2SolverData&)
{
    // Friction has no target position, so there is no drift to correct.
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
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.maxForce = %.15lef;\n", double(m_maxForce));
    b2Log("  jd.maxTorque = %.15lef;\n", double(m_maxTorque));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

// ---- rope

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

// Measures the rope at the start of the step. The length is kept in m_length because the velocity
// solve needs to know how much slack is left, and the direction and mass stay fixed for the
// iterations.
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
    // Records whether the rope is stretched beyond its maximum. The solve methods decide by the
    // length itself and not by this flag.
    m_state = C > 0.0f ? e_atUpperLimit : e_inactiveLimit;
    if (m_length > b2_linearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        m_u.SetZero();
        // Without a direction the rope can't act. The zero mass makes both solve methods apply
        // nothing during this step. Returning early leaves out the store, which is harmless since
        // the velocities were not changed.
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
    // While there is slack, the anchors may separate just fast enough to use it up within one
    // step. With 0.1 of slack and an inv_dt of 60 the allowance is 6: separating at 4 gives -2 and
    // no pull, while 9 gives 3 and is slowed to 6.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;
    float32 impulse = -m_mass * Cdot;
    float32 oldImpulse = m_impulse;
    // A rope can pull but not push. A pull is a negative impulse along m_u, so the running total
    // is kept at or below 0, and earlier pulls can still be released.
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
    // The lower bound of 0 leaves a slack rope alone, and the upper bound limits how far one pass
    // moves the bodies.
    C = b2Clamp(C, 0.0f, b2_maxLinearCorrection);
    float32 impulse = -m_mass * C;
    b2Vec2 P = impulse * u;
    cA -= m_b.invMassA * P;
    aA -= m_b.invIA * b2Cross(rA, P);
    cB += m_b.invMassB * P;
    aB += m_b.invIB * b2Cross(rB, P);
    StorePosition(data, m_b.indexA, cA, aA);
    StorePosition(data, m_b.indexB, cB, aB);
    // Tests the excess before clamping, so a slack rope passes at once and a badly stretched one
    // is not mistaken for solved.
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
    // The impulse is never positive after a solve, so the force on B points towards A.
    return (inv_dt * m_impulse) * m_u;
}
float32 b2RopeJoint::GetReactionTorque(float32) const
{
    return 0.0f;
}

void b2RopeJoint::Dump()
{
    b2Log("  b2RopeJointDef jd;\n");
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.maxLength = %.15lef;\n", double(m_maxLength));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

// ---- motor

void b2MotorJointDef::Initialize(b2Body* bA, b2Body* bB)
{
    bodyA = bA;
    bodyB = bB;
    // The offset is B's origin as seen from A, together with the relative angle, so a joint made
    // from these values starts out holding the present pose.
    b2Vec2 xB = bodyB->GetPosition();
    linearOffset = bodyA->GetLocalPoint(xB);
    angularOffset = bodyB->GetAngle() - bodyA->GetAngle();
}

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def) : b2Joint(def)
{
    m_b = b2JointBodies{};
    m_linearOffset = def->linearOffset;
    m_angularOffset = def->angularOffset;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_correctionFactor = def->correctionFactor;
    m_rA.SetZero();
    m_rB.SetZero();
    m_linearError.SetZero();
    m_angularError = 0.0f;
    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

// Prepares the same linear and angular masses as the friction joint, and also measures how far B
// is from its target pose. The errors are fixed for the step and enter the velocity solve as a
// bias.
void b2MotorJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies(&m_b, m_bodyA, m_bodyB);
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    b2Rot qA(A.a), qB(B.a);
    // The joint acts at the body origins, so each arm is the negated local centre: a centre at
    // (0.5, 0) gives (-0.5, 0) at angle 0.
    m_rA = b2Mul(qA, -m_b.localCenterA);
    m_rB = b2Mul(qB, -m_b.localCenterB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    b2Mat22 K;
    K.ex.x = mA + mB + iA * m_rA.y * m_rA.y + iB * m_rB.y * m_rB.y;
    K.ex.y = -iA * m_rA.x * m_rA.y - iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * m_rA.x * m_rA.x + iB * m_rB.x * m_rB.x;
    m_linearMass = K.GetInverse();
    m_angularMass = iA + iB;
    if (m_angularMass > 0.0f)
        m_angularMass = 1.0f / m_angularMass;
    // B's origin minus the place where the offset, turned with A, puts it. With A at the world
    // origin and unrotated, an offset of (2, 0) and B's origin at (3, 0), the error is (1, 0).
    m_linearError = B.c + m_rB - A.c - m_rA - b2Mul(qA, m_linearOffset);
    m_angularError = B.a - A.a - m_angularOffset;
    if (data.step.warmStarting)
    {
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

void b2MotorJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    BodyState A = Load(data, m_b.indexA), B = Load(data, m_b.indexB);
    float32 mA = m_b.invMassA, mB = m_b.invMassB, iA = m_b.invIA, iB = m_b.invIB;
    float32 h = data.step.dt;
    float32 inv_h = data.step.inv_dt;
    {
        // The bias asks for a share of the error to be removed in each step. With a factor of 0.3,
        // an inv_h of 60 and an error of 0.1, the wanted speed is 1.8 back towards the target. A
        // factor of 0 would leave pure friction.
        float32 Cdot = B.w - A.w + inv_h * m_correctionFactor * m_angularError;
        float32 impulse = -m_angularMass * Cdot;
        float32 oldImpulse = m_angularImpulse;
        float32 maxImpulse = h * m_maxTorque;
        // The bound covers friction and correction together, so a low maximum torque makes the
        // body lag behind its target instead of being forced there.
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    {
        b2Vec2 Cdot = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA) + inv_h * m_correctionFactor * m_linearError;
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        b2Vec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;
        float32 maxImpulse = h * m_maxForce;
        // Limits the length of the vector and not its components, so the pull keeps its direction
        // when it reaches the maximum force.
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

bool b2MotorJoint::SolvePositionConstraints(const b2SolverData&)
{
    // The pose error is worked off through velocities under the force and torque limits; a direct
    // position correction would ignore both.
    return true;
}
b2Vec2 b2MotorJoint::GetAnchorA() const
{
    // The body origin serves as the anchor, matching the arms built from the negated local
    // centres.
    return m_bodyA->GetPosition();
}
b2Vec2 b2MotorJoint::GetAnchorB() const
{
    return m_bodyB->GetPosition();
}
b2Vec2 b2MotorJoint::GetReactionForce(float32 inv_dt) const
{
    // Includes the force spent on correcting the offset as well as that spent on resisting motion,
    // since both share one total.
    return inv_dt * m_linearImpulse;
}
float32 b2MotorJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_angularImpulse;
}

void b2MotorJoint::Dump()
{
    b2Log("  b2MotorJointDef jd;\n");
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.linearOffset.Set(%.15lef, %.15lef);\n", double(m_linearOffset.x), double(m_linearOffset.y));
    b2Log("  jd.angularOffset = %.15lef;\n", double(m_angularOffset));
    b2Log("  jd.maxForce = %.15lef;\n", double(m_maxForce));
    b2Log("  jd.maxTorque = %.15lef;\n", double(m_maxTorque));
    b2Log("  jd.correctionFactor = %.15lef;\n", double(m_correctionFactor));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
