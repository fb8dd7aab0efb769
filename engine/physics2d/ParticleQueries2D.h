#pragma once
// The 2D physics' side of particle collisions and triggers: the first collider
// each particle of a batch meets over its step (a swept circle against the
// shapes gathered from the broad phase), the particles that touch a given set
// of colliders, and the pushes that hits give dynamic bodies.
#include "engine/core/registration/IParticlePhysics2D.h"

void FindParticleCollisions2D(float timeStep, const ParticleQueryGroup* groups, size_t groupCount,
                              uint32_t particleCount, const ParticleCollisionSettings& settings,
                              std::vector<ParticleCollisionHit>& hits, std::vector<ParticleColliderForce2D>& forces);
void TestParticlesInColliders2D(ParticleQueryGroup* groups, size_t groupCount, Collider2D* const* colliders,
                                size_t colliderCount);

// The published implementation (the manager's start-up publishes it).
IParticlePhysics2D& GetParticlePhysics2D();
