#pragma once
// The 3D physics scene-query interface, through which modules that do not
// depend on 3D physics (camera events, the script camera ray, particle
// collision) query its scene. Published with SetRaycastInterface; null while
// the module is absent, so users check for null.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3f.h"

class Collider;
class GameObject;
class Rigidbody;

// One hit of a 3D ray: point, normal, face index (-1 unless a triangle mesh),
// distance, barycentric u and v, and the collider hit. A managed RaycastHit
// array has exactly this element layout.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex = -1;
    float distance = 0.0f;
    float u = 0.0f, v = 0.0f;
    Collider* collider = nullptr;
};

struct RaycastRay
{
    Vector3f origin;
    Vector3f direction; // unit length
};

// Four particles side by side, lane by lane.
struct alignas(16) ParticleQueryGroup
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
    int32_t result[4]; // the trigger test's answers (1 touches, 0 not)
};

struct ParticleCollisionSettings
{
    int32_t layerMask = -1;
    int32_t maxCollisionShapes = 256;
    float colliderForce = 0.0f;
    uint8_t collidesWithDynamic = 1;
    uint8_t multiplyBySize = 0;
    uint8_t multiplyBySpeed = 0;
    uint8_t multiplyByAngle = 0;
};

struct ParticleCollisionHit
{
    int32_t particleIndex = 0;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f point;
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};

struct ParticleColliderForce
{
    Vector3f force;
    Vector3f point;
    Rigidbody* body = nullptr;
};

class IRaycast
{
public:
    virtual ~IRaycast() = default;
    virtual void BatchParticleCollisions(float timeStep, const ParticleQueryGroup* groups, size_t groupCount,
                                         uint32_t particleCount, const ParticleCollisionSettings& settings,
                                         std::vector<ParticleCollisionHit>& hits,
                                         std::vector<ParticleColliderForce>& forces) = 0;
    virtual void ApplyParticleCollisionForces(const std::vector<ParticleColliderForce>& forces) = 0;
    virtual void BatchParticleTriggerTest(ParticleQueryGroup* groups, size_t groupCount, Collider* const* colliders,
                                          size_t colliderCount) = 0;
    virtual bool Raycast(const RaycastRay& ray, int32_t layerMask, int32_t triggerInteraction, RaycastHit& out,
                         float maxDistance) = 0;
    virtual void RaycastAll(const RaycastRay& ray, int32_t layerMask, int32_t triggerInteraction,
                            std::vector<RaycastHit>& out, float maxDistance) = 0;
    // The game object of the hit collider's rigid body, else of the collider; null without a collider.
    virtual GameObject* GetHitOwner(const RaycastHit& hit) = 0;
};
