#pragma once
// Trails: a share of the particles leave a ribbon through the positions they
// passed. Every step this module records a particle's position into its ring
// in the storage once it has moved far enough, and drops the points older
// than the trail's lifetime; the renderer turns the rings into camera-facing
// ribbons with the width, colour and texture settings kept here.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;

constexpr uint32_t kParticleRandomTrailLifetime = 0x34BBAB1Bu;
constexpr uint32_t kParticleRandomTrailRatio = uint32_t(-1967131808);
constexpr uint32_t kParticleRandomTrailWidth = uint32_t(-19123109);
constexpr uint32_t kParticleRandomTrailColor = 0x6CF2AC20u;

enum ParticleTrailTextureMode : int32_t
{
    kTrailTextureStretch = 0,
    kTrailTextureTile = 1,
    kTrailTextureDistributePerSegment = 2,
    kTrailTextureRepeatPerSegment = 3,
};

class TrailModule : public ParticleSystemModule
{
public:
    TrailModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Whether the particle of this seed gets a trail: the same answer all its life.
    bool ChoosesParticle(uint32_t seed) const;
    // One step's recording from row `first` on. `localToWorld` applies when
    // points are kept in world space for a system that is not.
    void RecordPoints(ParticleStorage& particles, size_t first, float stepTime, bool systemInWorld,
                      const Matrix4x4f& localToWorld);

    float ratio = 1.0f;
    MinMaxCurve lifetime{kMinMaxCurveConstant, 1.0f};
    float minVertexDistance = 0.2f;
    int32_t textureMode = kTrailTextureStretch;
    bool worldSpace = false;
    bool dieWithParticles = true;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    bool generateLightingData = false;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail{kMinMaxCurveConstant, 1.0f};
    MinMaxGradient colorOverTrail;

    // Run time: a stored change of worldSpace clears the rings at the next step.
    bool clearRequested = false;
    float trailTime = 0.0f;
};

class TrailModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
