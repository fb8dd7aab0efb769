#pragma once
// The records a particle system's update works on: its stored main settings,
// its run-time state and the emission's counting state.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleUpdateContext.h"
#include "engine/particles/ParticleWind.h"

enum ParticleSimulationSpace : int32_t
{
    kParticleSpaceLocal = 0,
    kParticleSpaceWorld = 1,
    kParticleSpaceCustom = 2,
};

enum ParticleScalingMode : int32_t
{
    kParticleScalingHierarchy = 0,
    kParticleScalingLocal = 1,
    kParticleScalingShape = 2,
};

enum ParticleStopAction : int32_t
{
    kParticleStopActionNone = 0,
    kParticleStopActionDisable = 1,
    kParticleStopActionDestroy = 2,
};

// The stored main block.
struct ParticleSystemSettings
{
    MinMaxCurve startDelay{kMinMaxCurveConstant, 0.0f};
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    bool autoRandomSeed = true;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    bool useRigidbodyForVelocity = true;
    int32_t stopAction = kParticleStopActionNone;
    int32_t moveWithTransform = kParticleSpaceLocal;
    int32_t scalingMode = kParticleScalingLocal;
    InstanceID moveWithCustomTransform = 0;

    void Reset();
    // Clamps and dependent flags, after every read.
    void CheckConsistency();
};

// The emission's carried fraction, spacing and draws.
struct EmissionState
{
    float inverseCount = 0.0f;
    float fraction = 0.0f;
    XorShiftRandom random;

    void Reset(uint32_t seed)
    {
        inverseCount = 0.0f;
        fraction = 0.0f;
        random.Seed(seed);
    }
};

enum ParticlePlayState : int32_t
{
    kParticleStopped = 0,
    kParticlePlaying = 1,
    kParticlePaused = 2,
};

// One pending batch of the analytic catch-up: particles emitted at one cycle
// time, aged together.
struct ParticleEmissionBatch
{
    float time = 0.0f;
    float age = 0.0f;
    float offset = 0.0f;
    float spacing = 0.0f;
    uint32_t count = 0;
    uint32_t spreadCount = 0;
};

struct ParticleSystemState
{
    float accumulatedTime = 0.0f;
    float delayRemaining = 0.0f;
    int32_t playState = kParticleStopped;
    uint8_t stopped = 1;
    uint8_t stopEmitting = 0;
    uint8_t isSubEmitter = 0;
    uint8_t isProcedural = 0;
    uint8_t neverProcedural = 0;
    uint8_t transformDirty = 0;
    uint8_t keepRotation3D = 0;
    uint8_t keepSize3D = 0;
    uint8_t culled = 0;
    uint8_t resetEmitterVelocity = 0;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f emitterMatrix = Matrix4x4f::identity;
    Matrix4x4f emitterRelativeMatrix = Matrix4x4f::identity;
    Matrix4x4f emitterInverseMatrix = Matrix4x4f::identity;
    Quaternionf emitterRotation = Quaternionf::Identity();
    Vector3f previousEmitterPosition{0, 0, 0};
    Vector3f emitterVelocity{0, 0, 0};
    // The rigid body that carries the emitter (on its object or a parent):
    // its velocity and where its transform stood this frame and the last.
    uint8_t hasRigidbody = 0;
    Vector3f rigidbodyPreviousPosition{0, 0, 0};
    Vector3f rigidbodyPosition{0, 0, 0};
    Vector3f rigidbodyVelocity{0, 0, 0};
    Vector3f shapeScale{1, 1, 1};
    Vector3f emitterScale{1, 1, 1};
    MinMaxBounds bounds;
    float maxSizeSeen = 0.0f;
    dynamic_array<ParticleEmissionBatch> emissionBatches{kMemParticles};
    // The wind sources of this frame, copied before the update job.
    dynamic_array<WindRecord> windRecords{kMemParticles};
    float time = 0.0f;
    EmissionState emissionState;
    int32_t raycastBudget = 0;
    // Collision, trigger and sub-emitter data of the update.
    ParticleUpdateContext context;

    // Playback time forward by dt: past the end of a looping cycle the
    // duration is taken off once and the loop count grows; a system that
    // does not loop stops at its duration.
    void AdvanceTime(const ParticleSystemSettings& s, float dt)
    {
        time += dt;
        if (s.looping)
        {
            if (time > s.lengthInSec)
            {
                time -= s.lengthInSec;
                loopCount += 1;
            }
        }
        else if (time > s.lengthInSec)
            time = s.lengthInSec;
    }
};
