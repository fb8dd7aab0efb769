#pragma once
// What one system's update shares between its modules beyond the particles:
// the frame's collision planes and sub-emitter links (built on the main thread
// before the job), and the lists the update leaves for the main thread's
// completion (collision events, pushes for physics bodies, trigger lists).
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3f.h"
#include "engine/core/registration/IParticlePhysics2D.h"
#include "engine/objects/InstanceIDMap.h"

class ParticleSystem;

// One plane of the frame: n.p + d = 0, with the id of its transform.
struct ParticleCollisionPlane
{
    Vector3f normal;
    float distance = 0.0f;
    InstanceID transform = 0;
};

// What a hit reports to scripts, in world space.
struct ParticleCollisionEvent
{
    Vector3f point;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};

// Inherit bits of a sub-emitter.
enum SubEmitterInherit : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
    kSubEmitterInheritLifetime = 8,
};

enum SubEmitterKind : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

struct SubEmitterLink
{
    int32_t inheritFlags = 0;
    ParticleSystem* system = nullptr;
};

enum ParticleTriggerList : int
{
    kTriggerListInside = 0,
    kTriggerListOutside = 1,
    kTriggerListEnter = 2,
    kTriggerListExit = 3,
};

struct ParticleUpdateContext
{
    // --- built before each update
    std::vector<ParticleCollisionPlane> collisionPlanes;
    bool planesInSimulationSpace = false;
    // Births, then collisions, then deaths.
    std::vector<SubEmitterLink> subEmitters;
    int32_t birthCount = 0;
    int32_t collisionCount = 0;
    int32_t deathCount = 0;
    const SubEmitterLink* Links(SubEmitterKind kind) const
    {
        const int32_t at = kind == kSubEmitterBirth       ? 0
                           : kind == kSubEmitterCollision ? birthCount
                                                          : birthCount + collisionCount;
        return subEmitters.data() + at;
    }
    int32_t LinkCount(SubEmitterKind kind) const
    {
        return kind == kSubEmitterBirth ? birthCount : kind == kSubEmitterCollision ? collisionCount : deathCount;
    }

    // --- the world-collision window, carried from update to update
    int32_t collisionQueryBudget = 0;
    int32_t collisionQueryCursor = 0;
    // Quality 2 queries the world every fifth frame.
    int32_t lastCollisionQuality = -1;
    int32_t collisionCountdown = 0;
    int32_t collisionCountdownReset = 0;

    // --- left for the main thread
    bool recordCollisionEvents = false;
    std::vector<ParticleCollisionEvent> collisionEvents;
    std::vector<ParticleColliderForce> colliderForces;
    std::vector<ParticleColliderForce2D> colliderForces2D;
    std::vector<uint32_t> triggerLists[4];

    void SetCollisionEventRecording(bool on)
    {
        recordCollisionEvents = on;
        if (!on)
            collisionEvents.clear();
    }
};
