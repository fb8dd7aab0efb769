/*
 * Advances a group of bodies through one step using scratch arrays of positions and velocities
 * indexed like the body list. Solve integrates velocities, lets joints and contacts correct them,
 * integrates positions, corrects those too, and copies the result back to the bodies before
 * judging sleep. SolveTOI does a shorter version for the time left after an impact, fixing
 * positions first. Both end by reporting contact impulses to the listener. The scratch memory
 * belongs to the island and is released by its destructor.
 */
#include "engine/physics2d/solver/dynamics/b2Island.h"

#include "engine/physics2d/solver/common/b2StackAllocator.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/contacts/b2ContactSolver.h"
#include "engine/physics2d/solver/dynamics/b2WorldCallbacks.h"
#include "engine/physics2d/solver/joints/b2Joint.h"

b2Island::b2Island(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, b2StackAllocator* allocator,
                   b2ContactListener* listener)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
    m_allocator = allocator;
    m_listener = listener;
    // These five blocks come from a stack allocator, so the destructor must free them in exactly
    // the reverse order.
    m_bodies = static_cast<b2Body**>(m_allocator->Allocate(bodyCapacity * static_cast<int32>(sizeof(b2Body*))));
    m_contacts =
        static_cast<b2Contact**>(m_allocator->Allocate(contactCapacity * static_cast<int32>(sizeof(b2Contact*))));
    m_joints = static_cast<b2Joint**>(m_allocator->Allocate(jointCapacity * static_cast<int32>(sizeof(b2Joint*))));
    m_velocities =
        static_cast<b2Velocity*>(m_allocator->Allocate(m_bodyCapacity * static_cast<int32>(sizeof(b2Velocity))));
    m_positions =
        static_cast<b2Position*>(m_allocator->Allocate(m_bodyCapacity * static_cast<int32>(sizeof(b2Position))));
}

b2Island::~b2Island()
{
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

namespace
{
// Integrates positions with the per-step translation and rotation limits.
void IntegratePositions(b2Position* positions, b2Velocity* velocities, int32 count, float32 h)
{
    for (int32 i = 0; i < count; ++i)
    {
        b2Vec2 c = positions[i].c;
        float32 a = positions[i].a;
        b2Vec2 v = velocities[i].v;
        float32 w = velocities[i].w;
        b2Vec2 translation = h * v;
        if (b2Dot(translation, translation) > b2_maxTranslationSquared)
        {
            // Shorten the velocity, not just the move, so the stored velocity agrees with the
            // distance travelled. With a limit of 2 and a translation of length 5, ratio is 0.4
            // and the body moves exactly 2.
            float32 ratio = b2_maxTranslation / translation.Length();
            v *= ratio;
        }
        float32 rotation = h * w;
        if (rotation * rotation > b2_maxRotationSquared)
        {
            float32 ratio = b2_maxRotation / b2Abs(rotation);
            w *= ratio;
        }
        c += h * v;
        a += h * w;
        positions[i].c = c;
        positions[i].a = a;
        velocities[i].v = v;
        velocities[i].w = w;
    }
}
} // namespace

void b2Island::Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    b2Timer timer;
    float32 h = step.dt;
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        b2Vec2 c = b->m_sweep.c;
        float32 a = b->m_sweep.a;
        b2Vec2 v = b->m_linearVelocity;
        float32 w = b->m_angularVelocity;
        // The current pose becomes the start of the sweep, so c0 to c spans this step's motion for
        // the later continuous pass.
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;
        // Static and kinematic bodies keep their set velocity: forces, gravity and damping apply
        // to dynamic bodies alone.
        if (b->m_type == b2_dynamicBody)
        {
            // Velocity is updated before position. With h = 0.1, gravity -10, scale 1 and no
            // force, v.y drops by 1.
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;
            // This form of damping stays between 0 and 1 for non-negative damping, so a large
            // value slows the body but cannot reverse it. With h = 0.1 and damping 5 the factor is
            // 1 / 1.5, about 0.67.
            v *= 1.0f / (1.0f + h * b->m_linearDamping);
            w *= 1.0f / (1.0f + h * b->m_angularDamping);
        }
        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }
    timer.Reset();
    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;
    b2ContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.allocator = m_allocator;
    b2ContactSolver contactSolver(&contactSolverDef);
    // Constraints must be set up from the integrated velocities before warm starting applies
    // earlier impulses to them.
    contactSolver.InitializeVelocityConstraints();
    if (step.warmStarting)
        contactSolver.WarmStart();
    for (int32 i = 0; i < m_jointCount; ++i)
        m_joints[i]->InitVelocityConstraints(solverData);
    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    for (int32 i = 0; i < step.velocityIterations; ++i)
    {
        // Joints go first in each iteration so that contacts have the last word, which favours
        // non-penetration over joint accuracy.
        for (int32 j = 0; j < m_jointCount; ++j)
            m_joints[j]->SolveVelocityConstraints(solverData);
        contactSolver.SolveVelocityConstraints();
    }
    // Saves the accumulated impulses on the contacts, where the next step's warm start picks them
    // up.
    contactSolver.StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    IntegratePositions(m_positions, m_velocities, m_bodyCount, h);

    timer.Reset();
    bool positionSolved = false;
    for (int32 i = 0; i < step.positionIterations; ++i)
    {
        bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        for (int32 j = 0; j < m_jointCount; ++j)
        {
            // The call sits outside the && so that every joint is corrected in this iteration even
            // after an earlier one reports failure.
            bool jointOkay = m_joints[j]->SolvePositionConstraints(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        // Stops early once all errors are within tolerance. If the iterations run out instead,
        // positionSolved stays false and the island may not sleep.
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        // A static body can belong to several islands, so it is not written to.
        if (body->m_type == b2_staticBody)
            continue;
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
    profile->solvePosition = timer.GetMilliseconds();

    Report(contactSolver.m_velocityConstraints);

    if (allowSleep)
    {
        // Tracks the least rested body. If two bodies have been still for 2 s and 0.1 s, the
        // result is 0.1 and both stay awake, because an island sleeps as a whole.
        float32 minSleepTime = b2_maxFloat;
        const float32 linTolSqr = b2_linearSleepTolerance * b2_linearSleepTolerance;
        const float32 angTolSqr = b2_angularSleepTolerance * b2_angularSleepTolerance;
        for (int32 i = 0; i < m_bodyCount; ++i)
        {
            b2Body* b = m_bodies[i];
            if (b->GetType() == b2_staticBody)
                continue;
            if ((b->m_flags & b2Body::e_autoSleepFlag) == 0 ||
                b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
                b2Dot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
            {
                // One body that moves too fast, or that disallows sleep, pins the minimum to 0.
                b->m_sleepTime = 0.0f;
                minSleepTime = 0.0f;
            }
            else
            {
                b->m_sleepTime += h;
                minSleepTime = b2Min(minSleepTime, b->m_sleepTime);
            }
        }
        if (minSleepTime >= b2_timeToSleep && positionSolved)
        {
            for (int32 i = 0; i < m_bodyCount; ++i)
                m_bodies[i]->PutToSleep();
        }
    }
}

// The indices are the m_islandIndex values of the two bodies that hit. Bodies must already stand
// at the time of impact.
void b2Island::SolveTOI(const b2TimeStep& subStep, int32 toiIndexA, int32 toiIndexB)
{
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }
    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    b2ContactSolver contactSolver(&contactSolverDef);
    for (int32 i = 0; i < subStep.positionIterations; ++i)
    {
        // Position correction may move just the two impact bodies, named by the indices.
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }
    // Restart both sweeps at the corrected pose, so the next impact search does not begin from the
    // overlap that was just removed.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;
    contactSolver.InitializeVelocityConstraints();
    // No warm start and no StoreImpulses here: the impulses kept from the main solve remain in
    // place for the next step.
    for (int32 i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();
    float32 h = subStep.dt;
    // Covers the remainder of the step, as subStep.dt holds only the time after the impact.
    IntegratePositions(m_positions, m_velocities, m_bodyCount, h);
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
    Report(contactSolver.m_velocityConstraints);
}

// Relies on constraints[i] describing m_contacts[i], so contacts must not be reordered between
// building the solver and this call.
void b2Island::Report(const b2ContactVelocityConstraint* constraints)
{
    if (!m_listener)
        return;
    for (int32 i = 0; i < m_contactCount; ++i)
    {
        b2Contact* c = m_contacts[i];
        const b2ContactVelocityConstraint* vc = constraints + i;
        b2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }
        m_listener->PostSolve(c, &impulse);
    }
}
