/*
 * Declares the solver's input, its per-contact working data and its phases. A b2ContactSolverDef
 * hands over the step, the contacts and the position and velocity arrays; a velocity constraint
 * refers to its two bodies by indexA and indexB instead of by pointer. The phases are separate
 * calls that share the member arrays, so the caller sets their order: velocity constraints are
 * initialized before warm starting and iterating, and impulses are stored once the iterations are
 * done.
 */
#pragma once
// Sequential-impulse contact solver of one island: friction and
// non-penetration per point with a two-point block solve, restitution above
// the velocity threshold, and limited position correction.

#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/common/b2TimeStep.h"

class b2Contact;
class b2StackAllocator;
struct b2ContactPositionConstraint;

struct b2VelocityConstraintPoint
{
    b2Vec2 rA;
    b2Vec2 rB;
    float32 normalImpulse;
    float32 tangentImpulse;
    float32 normalMass;
    float32 tangentMass;
    float32 velocityBias;
};

struct b2ContactVelocityConstraint
{
    b2VelocityConstraintPoint points[b2_maxManifoldPoints];
    b2Vec2 normal;
    b2Mat22 normalMass;
    b2Mat22 K;
    int32 indexA;
    int32 indexB;
    float32 invMassA, invMassB;
    float32 invIA, invIB;
    float32 friction;
    float32 restitution;
    float32 tangentSpeed;
    int32 pointCount;
    int32 contactIndex;
};

struct b2ContactSolverDef
{
    b2TimeStep step;
    b2Contact** contacts;
    int32 count;
    b2Position* positions;
    b2Velocity* velocities;
    b2StackAllocator* allocator;
};

class b2ContactSolver
{
public:
    explicit b2ContactSolver(b2ContactSolverDef* def);
    ~b2ContactSolver();
    // Copying is deleted because the members are raw pointers, and a copy would share the same
    // constraint arrays.
    b2ContactSolver(const b2ContactSolver&) = delete;
    b2ContactSolver& operator=(const b2ContactSolver&) = delete;

    void InitializeVelocityConstraints();
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreImpulses();
    bool SolvePositionConstraints();
    bool SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB);

    b2TimeStep m_step;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    b2StackAllocator* m_allocator;
    b2ContactPositionConstraint* m_positionConstraints;
    b2ContactVelocityConstraint* m_velocityConstraints;
    b2Contact** m_contacts;
    int32 m_count;
};
