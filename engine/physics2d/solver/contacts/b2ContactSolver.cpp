/*
 * Solves a batch of contacts by sequential impulses, working on position and velocity arrays
 * shared with the caller and indexed by each body's island index. The constructor snapshots
 * contacts and bodies, InitializeVelocityConstraints derives arms and effective masses, WarmStart
 * applies the starting impulses, and SolveVelocityConstraints refines them before StoreImpulses
 * saves the totals. That order matters, because the constructor leaves the arms and masses at
 * zero. The position passes use a separate set of constraints and correct overlap by moving the
 * bodies directly. Each contact reads what the previous one wrote, so the order of contacts
 * affects the result.
 */
#include "engine/physics2d/solver/contacts/b2ContactSolver.h"

#include "engine/physics2d/solver/common/b2StackAllocator.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"

// Keeps the contact geometry in body-local form, so that the position passes can rebuild world
// points and separation after every small move without going back to the contact or the bodies.
struct b2ContactPositionConstraint
{
    b2Vec2 localPoints[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    int32 indexA;
    int32 indexB;
    float32 invMassA, invMassB;
    b2Vec2 localCenterA, localCenterB;
    float32 invIA, invIB;
    int32 type;
    float32 radiusA, radiusB;
    int32 pointCount;
};

// Both bodies of every contact must already have an m_islandIndex that is valid for def->positions
// and def->velocities, because later passes index those arrays with it unchecked.
b2ContactSolver::b2ContactSolver(b2ContactSolverDef* def)
{
    m_step = def->step;
    m_allocator = def->allocator;
    m_count = def->count;
    m_positionConstraints = static_cast<b2ContactPositionConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32>(sizeof(b2ContactPositionConstraint))));
    m_velocityConstraints = static_cast<b2ContactVelocityConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32>(sizeof(b2ContactVelocityConstraint))));
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;
    for (int32 i = 0; i < m_count; ++i)
    {
        b2Contact* contact = m_contacts[i];
        b2Fixture* fixtureA = contact->m_fixtureA;
        b2Fixture* fixtureB = contact->m_fixtureB;
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();
        b2Manifold* manifold = contact->GetManifold();
        int32 pointCount = manifold->pointCount;
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        vc->K.SetZero();
        vc->normalMass.SetZero();
        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        pc->indexA = bodyA->m_islandIndex;
        pc->indexB = bodyB->m_islandIndex;
        pc->invMassA = bodyA->m_invMass;
        pc->invMassB = bodyB->m_invMass;
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = bodyA->m_invI;
        pc->invIB = bodyB->m_invI;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        // Held apart from vc->pointCount, which InitializeVelocityConstraints may lower to 1; the
        // position passes still correct both points.
        pc->pointCount = pointCount;
        pc->radiusA = contact->m_radiusA;
        pc->radiusB = contact->m_radiusB;
        pc->type = manifold->type;
        for (int32 j = 0; j < pointCount; ++j)
        {
            b2ManifoldPoint* cp = manifold->points + j;
            b2VelocityConstraintPoint* vcp = vc->points + j;
            // An impulse is force times time, so last step's value is rescaled when the step
            // length changes: with dtRatio 0.5, a stored impulse of 4 starts at 2.
            if (m_step.warmStarting)
            {
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                // The totals must start from a defined value even without warm starting, since the
                // solver adds to them and clamps the sum.
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }
            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
            pc->localPoints[j] = cp->localPoint;
        }
    }
}

b2ContactSolver::~b2ContactSolver()
{
    // A stack allocator releases in reverse order, so the array allocated second is freed first.
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

// Works from the current positions and velocities. It must run before WarmStart, because the
// approach speed used for restitution has to be the one before any contact impulse is applied.
void b2ContactSolver::InitializeVelocityConstraints()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        float32 radiusA = pc->radiusA;
        float32 radiusB = pc->radiusB;
        b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float32 mA = vc->invMassA;
        float32 mB = vc->invMassB;
        float32 iA = vc->invIA;
        float32 iB = vc->invIB;
        b2Vec2 localCenterA = pc->localCenterA;
        b2Vec2 localCenterB = pc->localCenterB;
        b2Vec2 cA = m_positions[indexA].c;
        float32 aA = m_positions[indexA].a;
        b2Vec2 vA = m_velocities[indexA].v;
        float32 wA = m_velocities[indexA].w;
        b2Vec2 cB = m_positions[indexB].c;
        float32 aB = m_positions[indexB].a;
        b2Vec2 vB = m_velocities[indexB].v;
        float32 wB = m_velocities[indexB].w;
        b2Transform xfA, xfB;
        xfA.q.Set(aA);
        xfB.q.Set(aB);
        // The position array holds centers of mass, while manifold points are relative to the body
        // origin. With center (5, 0), local center (1, 0) and no rotation, the origin is (4, 0).
        xfA.p = cA - b2Mul(xfA.q, localCenterA);
        xfB.p = cB - b2Mul(xfB.q, localCenterB);
        b2WorldManifold worldManifold;
        worldManifold.Initialize(manifold, xfA, radiusA, xfB, radiusB);
        vc->normal = worldManifold.normal;
        // Turns the normal by a quarter: (0, 1) gives (1, 0). WarmStart and
        // SolveVelocityConstraints must derive it the same way, because tangentImpulse is signed
        // along it.
        b2Vec2 tangent = b2Cross(vc->normal, 1.0f);
        int32 pointCount = vc->pointCount;
        for (int32 j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;
            float32 rnA = b2Cross(vcp->rA, vc->normal);
            float32 rnB = b2Cross(vcp->rB, vc->normal);
            // Velocity change along the normal per unit of impulse, from both bodies' linear and
            // angular response. With both inverse masses 1, both inverse inertias 0.5 and arms of
            // 1 and -1, it is 1 + 1 + 0.5 + 0.5 = 3, so normalMass is 1/3. It is zero when neither
            // body can respond, hence the guard against dividing.
            float32 kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;
            float32 rtA = b2Cross(vcp->rA, tangent);
            float32 rtB = b2Cross(vcp->rB, tangent);
            float32 kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;
            vcp->velocityBias = 0.0f;
            // Relative velocity of B against A at the point; negative means approaching. An
            // approach at -4 with restitution 0.5 sets a target of +2 if it passes the threshold.
            // Slower approaches get no bounce, which lets resting contacts settle.
            float32 vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
            if (vRel < -b2_velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }
        // Two normal impulses on the same pair of bodies affect each other. K holds that coupling:
        // k12 is the velocity change at one point caused by a unit impulse at the other.
        if (vc->pointCount == 2)
        {
            b2VelocityConstraintPoint* vcp1 = vc->points + 0;
            b2VelocityConstraintPoint* vcp2 = vc->points + 1;
            float32 rn1A = b2Cross(vcp1->rA, vc->normal);
            float32 rn1B = b2Cross(vcp1->rB, vc->normal);
            float32 rn2A = b2Cross(vcp2->rA, vc->normal);
            float32 rn2B = b2Cross(vcp2->rB, vc->normal);
            float32 k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float32 k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // The bracket is the determinant of K. Nearly coincident points drive it towards zero
            // and would make the inverse blow up: k11 = k22 = k12 = 2 gives 4 < 0, which fails.
            if (k11 * k11 < b2_maxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // The second point adds almost nothing here, so the first one carries the whole
                // load in the velocity passes.
                vc->pointCount = 1;
            }
        }
    }
}

// Applies the totals loaded by the constructor, so that iteration starts near the previous answer.
// SolveVelocityConstraints applies only changes to these totals, so nonzero totals that skipped
// this step would be counted but never reach the bodies. With zero totals it changes nothing.
void b2ContactSolver::WarmStart()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float32 mA = vc->invMassA;
        float32 iA = vc->invIA;
        float32 mB = vc->invMassB;
        float32 iB = vc->invIB;
        int32 pointCount = vc->pointCount;
        b2Vec2 vA = m_velocities[indexA].v;
        float32 wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float32 wB = m_velocities[indexB].w;
        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);
        for (int32 j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            // The normal points from A to B, so A takes the impulse negated and B takes it as is,
            // which conserves momentum.
            wA -= iA * b2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * b2Cross(vcp->rB, P);
            vB += mB * P;
        }
        // Written back before the next contact, which may share one of these bodies and must see
        // the new velocity.
        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// Performs one iteration and can be repeated, since the totals persist in the constraint points.
// Friction is solved first and the normal part last, so that the non-penetration condition has the
// final say on each contact.
void b2ContactSolver::SolveVelocityConstraints()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float32 mA = vc->invMassA;
        float32 iA = vc->invIA;
        float32 mB = vc->invMassB;
        float32 iB = vc->invIB;
        int32 pointCount = vc->pointCount;
        b2Vec2 vA = m_velocities[indexA].v;
        float32 wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float32 wB = m_velocities[indexB].w;
        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);
        float32 friction = vc->friction;

        for (int32 j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            // Friction drives the sliding speed towards tangentSpeed rather than zero, so a
            // nonzero value acts like a conveyor belt.
            float32 vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float32 lambda = vcp->tangentMass * (-vt);
            float32 maxFriction = friction * vcp->normalImpulse;
            // The clamp applies to the running total, not to this step's change. With friction 0.5
            // and normal impulse 10 the limit is 5; a total of 4 plus lambda 3 becomes 5, and only
            // 1 is applied.
            float32 newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;
            b2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            b2VelocityConstraintPoint* vcp = vc->points + 0;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float32 vn = b2Dot(dv, normal);
            float32 lambda = -vcp->normalMass * (vn - vcp->velocityBias);
            // Contacts push but never pull, so the total stays at or above zero while a single
            // correction may be negative. A total of 3 with lambda -5 becomes 0, and -3 is
            // applied.
            float32 newImpulse = b2Max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;
            b2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else if (pointCount == 2)
        {
            b2VelocityConstraintPoint* cp1 = vc->points + 0;
            b2VelocityConstraintPoint* cp2 = vc->points + 1;
            // The old totals. The unknown x below is the new pair of totals, which must satisfy x
            // >= 0 and vn = K * x + b >= 0, with at least one of the two zero at each point.
            b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);
            b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            float32 vn1 = b2Dot(dv1, normal);
            float32 vn2 = b2Dot(dv2, normal);
            b2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            // Removes the effect of the impulses already applied, so that b is the velocity error
            // as if both totals were zero.
            b -= b2Mul(vc->K, a);
            // Every path ends in a break, so the body runs once; the loop only provides an early
            // exit for the case without a solution. The cases are tried in turn and the first
            // valid one is taken.
            for (;;)
            {
                // Asks for zero velocity error at both points. With K = (2, 1; 1, 2) and b = (-3,
                // -3), x is (1, 1) and is accepted.
                b2Vec2 x = -b2Mul(vc->normalMass, b);
                if (x.x >= 0.0f && x.y >= 0.0f)
                {
                    // Both points active.
                }
                else
                {
                    // Only the first point pushes, and the second must not be approaching. With
                    // the same K and b = (-2, 1), the two-point answer has a negative part; here
                    // x.x is 1 and vn2 is 1 * 1 + 1 = 2, so this case holds.
                    x.x = -cp1->normalMass * b.x;
                    x.y = 0.0f;
                    vn2 = vc->K.ex.y * x.x + b.y;
                    if (!(x.x >= 0.0f && vn2 >= 0.0f))
                    {
                        // The mirror case: only the second point pushes, and the first is checked.
                        x.x = 0.0f;
                        x.y = -cp2->normalMass * b.y;
                        vn1 = vc->K.ey.x * x.y + b.x;
                        if (!(x.y >= 0.0f && vn1 >= 0.0f))
                        {
                            x.x = 0.0f;
                            x.y = 0.0f;
                            // No impulse at all is valid only if both points are already
                            // separating fast enough. Otherwise no case fits, and velocities and
                            // totals stay as they were for this pass.
                            if (!(b.x >= 0.0f && b.y >= 0.0f))
                                break;
                        }
                    }
                }
                // Only the difference from the old totals is applied, because a is already part of
                // the velocities.
                b2Vec2 d = x - a;
                b2Vec2 P1 = d.x * normal;
                b2Vec2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
                break;
            }
        }
        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// Saves the totals in the manifolds, where the next solver's constructor picks them up for warm
// starting. Call it after the last velocity iteration, or the later changes are lost.
void b2ContactSolver::StoreImpulses()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

namespace
{

// Turns one local contact point into a world normal, point and separation for the given
// transforms. Separation is negative when the shapes overlap, and the normal is oriented from A to
// B, as the impulse signs in the callers require.
struct b2PositionSolverManifold
{
    void Initialize(b2ContactPositionConstraint* pc, const b2Transform& xfA, const b2Transform& xfB, int32 index)
    {
        switch (pc->type)
        {
        case b2Manifold::e_circles:
        {
            // Circles have a single point, so index is not used. Centers 1.5 apart with radii of 1
            // each give a separation of -0.5.
            b2Vec2 pointA = b2Mul(xfA, pc->localPoint);
            b2Vec2 pointB = b2Mul(xfB, pc->localPoints[0]);
            normal = pointB - pointA;
            normal.Normalize();
            point = 0.5f * (pointA + pointB);
            separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
        }
        break;
        case b2Manifold::e_faceA:
        {
            // The reference plane belongs to A and the tested point to B, so the normal already
            // points the right way.
            normal = b2Mul(xfA.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfA, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
        }
        break;
        case b2Manifold::e_faceB:
        {
            normal = b2Mul(xfB.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfB, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            // Flipped only after the separation is taken, which has to be measured along B's own
            // outward normal.
            normal = -normal;
        }
        break;
        default:
            // A zero normal and separation lead the callers to a zero correction.
            normal.SetZero();
            point.SetZero();
            separation = 0.0f;
            break;
        }
    }
    b2Vec2 normal;
    b2Vec2 point;
    float32 separation;
};

} // namespace

// Pushes overlapping bodies apart by editing positions alone; velocities are untouched, so the
// correction adds no speed. The result tells the caller whether the overlap is small enough to
// stop iterating.
bool b2ContactSolver::SolvePositionConstraints()
{
    // Starting at zero means separated contacts do not count, and an empty batch returns true.
    float32 minSeparation = 0.0f;
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        int32 indexA = pc->indexA;
        int32 indexB = pc->indexB;
        b2Vec2 localCenterA = pc->localCenterA;
        float32 mA = pc->invMassA;
        float32 iA = pc->invIA;
        b2Vec2 localCenterB = pc->localCenterB;
        float32 mB = pc->invMassB;
        float32 iB = pc->invIB;
        int32 pointCount = pc->pointCount;
        b2Vec2 cA = m_positions[indexA].c;
        float32 aA = m_positions[indexA].a;
        b2Vec2 cB = m_positions[indexB].c;
        float32 aB = m_positions[indexB].a;
        for (int32 j = 0; j < pointCount; ++j)
        {
            // Rebuilt for each point, because correcting the previous one has already moved and
            // turned the bodies.
            b2Transform xfA, xfB;
            xfA.q.Set(aA);
            xfB.q.Set(aB);
            xfA.p = cA - b2Mul(xfA.q, localCenterA);
            xfB.p = cB - b2Mul(xfB.q, localCenterB);
            b2PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            b2Vec2 normal = psm.normal;
            b2Vec2 point = psm.point;
            float32 separation = psm.separation;
            b2Vec2 rA = point - cA;
            b2Vec2 rB = point - cB;
            minSeparation = b2Min(minSeparation, separation);
            // Removes only part of the overlap and leaves a slop, so that contacts persist instead
            // of flickering. With slop 0.005 and factor 0.2, a separation of -0.055 gives C =
            // -0.01, within the limit, while -0.004 gives 0. The lower bound keeps a deep overlap
            // from being corrected in one violent jump.
            float32 C = b2Clamp(b2_baumgarte * (separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            float32 rnA = b2Cross(rA, normal);
            float32 rnB = b2Cross(rB, normal);
            float32 K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            float32 impulse = K > 0.0f ? -C / K : 0.0f;
            b2Vec2 P = impulse * normal;
            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }
        m_positions[indexA].c = cA;
        m_positions[indexA].a = aA;
        m_positions[indexB].c = cB;
        m_positions[indexB].a = aB;
    }
    // Corrections stop at about -b2_linearSlop, so demanding zero would rarely succeed. Each
    // separation was measured before its own correction, so the test lags behind the final
    // positions.
    return minSeparation >= -3.0f * b2_linearSlop;
}

// Variant in which just the two named bodies may move; every other body in the batch acts as an
// immovable obstacle.
bool b2ContactSolver::SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB)
{
    float32 minSeparation = 0.0f;
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        int32 indexA = pc->indexA;
        int32 indexB = pc->indexB;
        b2Vec2 localCenterA = pc->localCenterA;
        b2Vec2 localCenterB = pc->localCenterB;
        int32 pointCount = pc->pointCount;
        float32 mA = 0.0f, iA = 0.0f;
        // Either named body can be on either side of a contact, so both indices are compared. A
        // body left with zero inverse mass and inertia takes no correction.
        if (indexA == toiIndexA || indexA == toiIndexB)
        {
            mA = pc->invMassA;
            iA = pc->invIA;
        }
        float32 mB = 0.0f, iB = 0.0f;
        if (indexB == toiIndexA || indexB == toiIndexB)
        {
            mB = pc->invMassB;
            iB = pc->invIB;
        }
        b2Vec2 cA = m_positions[indexA].c;
        float32 aA = m_positions[indexA].a;
        b2Vec2 cB = m_positions[indexB].c;
        float32 aB = m_positions[indexB].a;
        for (int32 j = 0; j < pointCount; ++j)
        {
            b2Transform xfA, xfB;
            xfA.q.Set(aA);
            xfB.q.Set(aB);
            xfA.p = cA - b2Mul(xfA.q, localCenterA);
            xfB.p = cB - b2Mul(xfB.q, localCenterB);
            b2PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            b2Vec2 normal = psm.normal;
            b2Vec2 point = psm.point;
            float32 separation = psm.separation;
            b2Vec2 rA = point - cA;
            b2Vec2 rB = point - cB;
            minSeparation = b2Min(minSeparation, separation);
            float32 C = b2Clamp(b2_toiBaumgarte * (separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            float32 rnA = b2Cross(rA, normal);
            float32 rnB = b2Cross(rB, normal);
            float32 K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // K is zero when neither side may move, and the contact then contributes only to
            // minSeparation.
            float32 impulse = K > 0.0f ? -C / K : 0.0f;
            b2Vec2 P = impulse * normal;
            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }
        m_positions[indexA].c = cA;
        m_positions[indexA].a = aA;
        m_positions[indexB].c = cB;
        m_positions[indexB].a = aB;
    }
    // Half the tolerance of the regular pass: with slop 0.005, overlap up to 0.0075 is accepted
    // here against 0.015 there.
    return minSeparation >= -1.5f * b2_linearSlop;
}
