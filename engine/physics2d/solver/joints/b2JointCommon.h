/*
 * Keeps the concrete joints uniform: InitVelocityConstraints refreshes a b2JointBodies at the
 * start of a step, the solve methods read it, and the macro puts the matching declarations into a
 * joint class.
 */
#pragma once
// What the ten joint kinds besides the wheel joint share: the values each
// caches from its two bodies per step, and the members every kind declares.

#include "engine/physics2d/solver/joints/b2Joint.h"

// Per-step values every joint caches from its two bodies.
struct b2JointBodies
{
    // Slots in the solver's position and velocity arrays, taken from the bodies' island indices,
    // so they hold for the step in which they were cached.
    int32 indexA, indexB;
    b2Vec2 localCenterA, localCenterB;
    // Storing inverses lets an immovable body be a plain 0: an impulse times 0 leaves its velocity
    // unchanged.
    float32 invMassA, invMassB;
    float32 invIA, invIB;
};

// For use inside a class body, with Name being that class, since it becomes the constructor. The
// access level is left at protected, so a public member declared after the macro needs its own
// label.
#define ORVEX_JOINT_COMMON(Name, Def)                                                                                  \
public:                                                                                                                \
    b2Vec2 GetAnchorA() const override;                                                                                \
    b2Vec2 GetAnchorB() const override;                                                                                \
    b2Vec2 GetReactionForce(float32 inv_dt) const override;                                                            \
    float32 GetReactionTorque(float32 inv_dt) const override;                                                          \
    void Dump() override;                                                                                              \
                                                                                                                       \
protected:                                                                                                             \
    friend struct b2JointFactory;                                                                                      \
    explicit Name(const Def* def);                                                                                     \
    void InitVelocityConstraints(const b2SolverData& data) override;                                                   \
    void SolveVelocityConstraints(const b2SolverData& data) override;                                                  \
    bool SolvePositionConstraints(const b2SolverData& data) override;                                                  \
    b2JointBodies m_b;
