/*
 * Plain data passed between solver stages, with no logic of its own.
 */
#pragma once
// Per-step values handed to every solver stage.

#include "engine/physics2d/solver/common/b2Math.h"

struct b2Profile
{
    float32 step;
    float32 collide;
    float32 solve;
    float32 solveInit;
    float32 solveVelocity;
    float32 solvePosition;
    float32 broadphase;
    float32 solveTOI;
};

struct b2TimeStep
{
    float32 dt;
    float32 inv_dt;
    float32 dtRatio;
    int32 velocityIterations;
    int32 positionIterations;
    bool warmStarting;
};

struct b2Position
{
    b2Vec2 c;
    float32 a;
};

struct b2Velocity
{
    b2Vec2 v;
    float32 w;
};

// Carries the step together with bare pointers to the position and velocity arrays; no lengths are
// included, so indices must already be known to be in range.
struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions;
    b2Velocity* velocities;
};
