#pragma once
// Emission into sub-emitter systems from one parent particle: what the child
// inherits, how many it emits for a birth, collision or death, and the removal
// of a dead particle after its death sub-emitters fired.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Vector3f.h"
#include "engine/particles/ParticleUpdateContext.h"

class ParticleSystem;
struct EmissionState;

// The parent particle's values handed to the child's emission.
struct SubEmitterEmitParams
{
    EmissionState* emissionState = nullptr;
    Vector3f position;
    Vector3f velocity;
    uint32_t color = 0xFFFFFFFFu;
    Vector3f size{1, 1, 1};
    Vector3f rotation{0, 0, 0};
    Vector3f axisOfRotation{0, 0, 0};
    float lifetime = 1.0f;
    int64_t count = 0;
    int64_t rateCount = 0;
    int32_t subEmitterIndex = 0;
    float deltaTime = 0.0f;
    float normalizedTime = 0.0f;
    float stateTime = 0.0f;
};

// Fills the inherited part of the parameters for particle `index` of the parent.
void FillSubEmitterInheritance(const ParticleSystem& parent, size_t index, int32_t inheritFlags,
                               SubEmitterEmitParams& params);
// One emission of link `number` of the kind for the parent particle.
void EmitSubEmitterFromParticle(ParticleSystem& parent, EmissionState& emission, const SubEmitterLink& link,
                                SubEmitterKind kind, int32_t number, size_t index, float time, float normalizedTime,
                                float deltaTime);
// Fires the death sub-emitters of particle `index`, then removes it.
void KillParticleWithDeathSubEmitters(ParticleSystem& parent, size_t index);
// The generator state of a collision or death emission: the particle's seed
// plus the x word of the system's own emission generator.
void SeedSubEmitterEmission(const ParticleSystem& parent, size_t index, EmissionState& out);
