#pragma once
// What the particle modules ask of the 2D physics: the first collider each
// particle of a batch meets over its step, the particles touching a set of
// colliders, the pushes that hits give dynamic bodies, and a body's velocity. Published by the
// 2D physics module with SetParticlePhysics2DInterface; null while it is absent.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector2f.h"
#include "engine/core/registration/IRaycast.h"

class Collider2D;
class Rigidbody2D;
namespace Orvex
{
class Component;
}

struct ParticleColliderForce2D
{
    Vector3f force;
    Vector3f point;
    Rigidbody2D* body = nullptr;
};

class IParticlePhysics2D
{
public:
    virtual ~IParticlePhysics2D() = default;
    // At most one hit per lane whose index is below particleCount, the
    // earliest along the lane's path from start to end (x and y; z is carried).
    virtual void QueryParticleCollisions(float timeStep, const ParticleQueryGroup* groups, size_t groupCount,
                                         uint32_t particleCount, const ParticleCollisionSettings& settings,
                                         std::vector<ParticleCollisionHit>& hits,
                                         std::vector<ParticleColliderForce2D>& forces) = 0;
    // Sets result to 1 in every lane whose path starts inside or crosses one
    // of the colliders; never clears a lane.
    virtual void TestParticlesInColliders(ParticleQueryGroup* groups, size_t groupCount, Collider2D* const* colliders,
                                          size_t colliderCount) = 0;
    // Main thread, after the particle updates: each force at its point, waking the body.
    virtual void ApplyParticleCollisionForces(const std::vector<ParticleColliderForce2D>& forces) = 0;
    // Main thread: the velocity of `body` (a 2D rigid body component) into
    // `velocity`; false (velocity left alone) when the body is not in the
    // simulation, so it gives an emitter none.
    virtual bool GetBodyVelocity(const Orvex::Component& body, Vector2f& velocity) = 0;
};

IParticlePhysics2D* GetParticlePhysics2DInterface();
void SetParticlePhysics2DInterface(IParticlePhysics2D* physics);
