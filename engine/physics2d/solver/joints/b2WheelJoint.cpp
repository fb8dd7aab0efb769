/*
 * Keeps an anchor of body B on a line carried by body A, with an optional spring along the line
 * and an optional motor on relative spin. In a step, InitVelocityConstraints runs first and caches
 * body data, axes, lever arms and effective masses; SolveVelocityConstraints then uses those
 * caches while adding to the accumulated impulses, and SolvePositionConstraints removes leftover
 * drift. Results go to the velocity and position arrays in b2SolverData, indexed by island index,
 * not to the bodies themselves. The accumulated impulses outlive the step: they warm start the
 * next one and feed the reaction getters.
 */
#include "engine/physics2d/solver/joints/b2WheelJoint.h"

#include "engine/physics2d/solver/dynamics/b2Body.h"

// Both local anchors come from one world point, so the joint starts with no separation. The axis
// is stored without being normalized; pass a unit vector, because the solver's effective masses
// take its length as 1.
void b2WheelJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    // Turns the axis by a quarter turn counter-clockwise: (1, 0) gives (0, 1). Motion along this
    // perpendicular is what the joint forbids.
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_springMass = 0.0f;
    m_springImpulse = 0.0f;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    // Without a spring m_ax is not computed, yet warm starting still multiplies it by
    // m_springImpulse, so it needs a defined value.
    m_ax.SetZero();
    m_ay.SetZero();
    m_indexA = m_indexB = 0;
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_sAx = m_sBx = m_sAy = m_sBy = 0.0f;
}

void b2WheelJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_indexA = m_bodyA->m_islandIndex;
    m_indexB = m_bodyB->m_islandIndex;
    m_localCenterA = m_bodyA->m_sweep.localCenter;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassA = m_bodyA->m_invMass;
    m_invMassB = m_bodyB->m_invMass;
    m_invIA = m_bodyA->m_invI;
    m_invIB = m_bodyB->m_invI;
    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;
    b2Vec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    b2Vec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    b2Vec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;
    b2Vec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;
    b2Rot qA(aA), qB(aB);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    // Points from A's anchor to B's anchor. Adding rA gives the arm from A's centre of mass to B's
    // anchor, where the constraint force acts; that is why A's lever arms below use d + rA and not
    // rA alone.
    b2Vec2 d = cB + rB - cA - rA;
    {
        m_ay = b2Mul(qA, m_localYAxisA);
        m_sAy = b2Cross(d + rA, m_ay);
        m_sBy = b2Cross(rB, m_ay);
        // Holds the inverse effective mass until it is inverted below. With mA = iA = 0, mB = 1,
        // iB = 0.5 and m_sBy = 2 the sum is 1 + 0.5 * 4 = 3, so m_mass becomes 1/3. If neither
        // body can move it stays 0 and no impulse results.
        m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
        if (m_mass > 0.0f)
            m_mass = 1.0f / m_mass;
    }
    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = b2Mul(qA, m_localXAxisA);
        m_sAx = b2Cross(d + rA, m_ax);
        m_sBx = b2Cross(rB, m_ax);
        float32 invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            m_springMass = 1.0f / invMass;
            float32 C = b2Dot(d, m_ax);
            float32 omega = 2.0f * b2_pi * m_frequencyHz;
            float32 damp = 2.0f * m_springMass * m_dampingRatio * omega;
            float32 k = m_springMass * omega * omega;
            float32 h = data.step.dt;
            // Turns stiffness and damping into a soft constraint that holds up at large time
            // steps. For invMass 1, 2 Hz, damping ratio 0.7 and h = 1/60: omega is about 12.57, k
            // 157.9, damp 17.6, so m_gamma is about 2.97 and the final m_springMass about 1 / 3.97
            // = 0.25.
            m_gamma = h * (damp + h * k);
            if (m_gamma > 0.0f)
                m_gamma = 1.0f / m_gamma;
            m_bias = C * h * k * m_gamma;
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
                m_springMass = 1.0f / m_springMass;
        }
    }
    else
    {
        // Drops the stored impulse so that a spring switched off does not keep pushing through
        // warm starting.
        m_springImpulse = 0.0f;
    }
    if (m_enableMotor)
    {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }
    if (data.step.warmStarting && (m_frequencyHz > 0.0f || m_enableMotor))
    {
        // An impulse is force times time, so last step's values are rescaled when the step length
        // changes: at half the step, a ratio of 0.5 keeps the same force.
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        float32 LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        float32 LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        // A takes the opposite of what B takes. The same signs are used in the velocity and
        // position solvers, which keeps total momentum unchanged.
        vA -= m_invMassA * P;
        wA -= m_invIA * LA;
        vB += m_invMassB * P;
        wB += m_invIB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }
    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void b2WheelJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;
    b2Vec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    b2Vec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;
    if (m_frequencyHz > 0.0f)
    {
        float32 Cdot = b2Dot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        // The m_gamma term feeds the impulse gathered so far back into the equation, so the spring
        // yields instead of acting as a rigid stop. m_bias pulls the stretch back towards zero.
        float32 impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;
        b2Vec2 P = impulse * m_ax;
        float32 LA = impulse * m_sAx;
        float32 LB = impulse * m_sBx;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    if (m_enableMotor)
    {
        float32 Cdot = wB - wA - m_motorSpeed;
        float32 impulse = -m_motorMass * Cdot;
        float32 oldImpulse = m_motorImpulse;
        float32 maxImpulse = data.step.dt * m_maxMotorTorque;
        // Clamps the running total, not this pass's share, so later passes can take back an
        // earlier excess. With m_motorMass 2 and Cdot -10 the wish is 20; at dt 1/60 and a torque
        // limit of 60 the total stops at 1, and only the change in the total is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }
    {
        // Solved after the spring and motor because both can disturb the sideways velocity; the
        // rigid line condition therefore has the last word in each pass.
        float32 Cdot = b2Dot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        float32 impulse = -m_mass * Cdot;
        m_impulse += impulse;
        b2Vec2 P = impulse * m_ay;
        float32 LA = impulse * m_sAy;
        float32 LB = impulse * m_sBy;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

// Corrects only drift off the line; travel along it belongs to the spring. Axes and arms are
// rebuilt from the current positions, since earlier corrections may have moved the bodies after
// the velocity phase.
bool b2WheelJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    b2Vec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;
    b2Rot qA(aA), qB(aB);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 d = (cB - cA) + rB - rA;
    b2Vec2 ay = b2Mul(qA, m_localYAxisA);
    float32 sAy = b2Cross(d + rA, ay);
    float32 sBy = b2Cross(rB, ay);
    float32 C = b2Dot(d, ay);
    float32 k = m_invMassA + m_invMassB + m_invIA * m_sAy * m_sAy + m_invIB * m_sBy * m_sBy;
    // With two immovable bodies k is 0, and the zero impulse avoids a division by zero.
    float32 impulse = k != 0.0f ? -C / k : 0.0f;
    b2Vec2 P = impulse * ay;
    float32 LA = impulse * sAy;
    float32 LB = impulse * sBy;
    cA -= m_invMassA * P;
    aA -= m_invIA * LA;
    cB += m_invMassB * P;
    aB += m_invIB * LB;
    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;
    // Judges the error measured before this correction, so a large error reports false even if
    // this pass has just removed it, and another pass confirms the result.
    return b2Abs(C) <= b2_linearSlop;
}

b2Vec2 b2WheelJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2WheelJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
// Dividing the step's impulse by its duration gives the average force on B, in world axes.
b2Vec2 b2WheelJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}
// Covers the motor alone; the line and spring impulses are reported as a force.
float32 b2WheelJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_motorImpulse;
}

void b2WheelJoint::Dump()
{
    // Writes C++ source that rebuilds the joint. In the float formats the conversion is %.15le and
    // the last f is literal text, so 0.5 prints as 5.000000000000000e-01f, a valid float literal.
    b2Log("  b2WheelJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", double(m_localAnchorA.x), double(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", double(m_localAnchorB.x), double(m_localAnchorB.y));
    b2Log("  jd.localAxisA.Set(%.15lef, %.15lef);\n", double(m_localXAxisA.x), double(m_localXAxisA.y));
    b2Log("  jd.enableMotor = bool(%d);\n", m_enableMotor);
    b2Log("  jd.motorSpeed = %.15lef;\n", double(m_motorSpeed));
    b2Log("  jd.maxMotorTorque = %.15lef;\n", double(m_maxMotorTorque));
    b2Log("  jd.frequencyHz = %.15lef;\n", double(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", double(m_dampingRatio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
