#pragma once
// The main module: the start values every new particle receives (lifetime,
// speed, colour, size, rotation), gravity, and the particle limit. It owns the
// four-lane generator that draws each new particle's seed, so every later
// random choice of every module follows from it. Always enabled.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;
struct ParticleEmissionBatch;

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void ResetRandom(uint32_t seed) { initialRandom.Seed(seed); }
    // What a parent particle hands down to the particles emitted for it:
    // colour multiplier, start size scale, rotation offset (radians), axis of
    // rotation (none when zero) and lifetime scale. Set just before such an
    // emission and back to the defaults right after it.
    void SetInheritedValues(uint32_t color, const Vector3f& sizeScale, const Vector3f& rotationOffset,
                            const Vector3f& axisOfRotation, float lifetimeScale)
    {
        inheritedColor = color;
        inheritedSizeScale = sizeScale;
        inheritedRotationOffset = rotationOffset;
        inheritedAxisOfRotation = axisOfRotation;
        inheritedLifetimeScale = lifetimeScale;
    }
    void ResetInheritedValues() { SetInheritedValues(0xFFFFFFFFu, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 1.0f); }
    Vector3f GetGravity() const;

    // Writes the start values of rows [first, count) (groups of four) at the
    // normalised time, with the emission matrix's point and z direction.
    void Start(ParticleStorage& particles, const Matrix4x4f& emission, size_t first, float normalizedTime);
    // Writes one batch of the analytic catch-up at the running count.
    void StartBatch(const ParticleSystemSettings& settings, ParticleStorage& particles, const Matrix4x4f& emission,
                    const ParticleEmissionBatch& batch, size_t& count);
    // Gravity and the per-step clearing of rows [first, end) over a step dt.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& particles,
                size_t first, size_t end, const float dt[4], bool clearAngularVelocity) const;

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = 1000;
    bool size3D = false;
    bool rotation3D = false;
    MinMaxCurve gravityModifier;

    XorShiftRandom4 initialRandom;
    float legacyInheritVelocity = 0.0f;
    uint32_t inheritedColor = 0xFFFFFFFFu;
    Vector3f inheritedSizeScale{1, 1, 1};
    Vector3f inheritedRotationOffset{0, 0, 0};
    Vector3f inheritedAxisOfRotation{0, 0, 0};
    float inheritedLifetimeScale = 1.0f;

private:
    // `immediate`: the immediate form, which applies the inherited values.
    void StartSizeRotationColour(ParticleStorage& particles, size_t g, const float T[4], const uint32_t seeds[4],
                                 bool immediate);
};
