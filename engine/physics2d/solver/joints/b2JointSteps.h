#pragma once
// The steps the joint kinds' solvers share: a body's cached values, its
// position and velocity read from the solver's arrays and written back.

#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/joints/b2JointCommon.h"

namespace
{

inline void CacheBodies(b2JointBodies* b, const b2Body* bodyA, const b2Body* bodyB)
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

struct BodyState
{
    b2Vec2 c;
    float32 a;
    b2Vec2 v;
    float32 w;
};

inline BodyState Load(const b2SolverData& data, int32 index)
{
    return {data.positions[index].c, data.positions[index].a, data.velocities[index].v, data.velocities[index].w};
}

inline void StoreVelocity(const b2SolverData& data, int32 index, const b2Vec2& v, float32 w)
{
    data.velocities[index].v = v;
    data.velocities[index].w = w;
}

inline void StorePosition(const b2SolverData& data, int32 index, const b2Vec2& c, float32 a)
{
    data.positions[index].c = c;
    data.positions[index].a = a;
}

} // namespace
