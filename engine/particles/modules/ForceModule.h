#pragma once
// Force over lifetime: an acceleration per axis over each particle's
// normalised age, in local or world axes, integrated into the velocity every
// step and in closed form for particles created already aged.
#include <cstddef>

#include "engine/core/math/Matrix4x4.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;
struct MinMaxBounds;

constexpr uint32_t kParticleRandomForce = 0x12460F3Bu;

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() { Reset(); }
    void Reset();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ResetRandom(uint32_t seed) { random.Seed(seed); }

    // velocity += force x dt over rows [first, end), lane k of a group with dt[k].
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& particles,
                size_t first, size_t end, const float dt[4]);
    // Rows [first, end) created aged: the exact first and second integrals of
    // the force over the age they have lived.
    void UpdateCatchUp(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                       ParticleStorage& particles, size_t first, size_t end) const;
    // The displacement the force can cause within time seconds.
    void GetDisplacementBounds(MinMaxBounds& out, const Matrix4x4f& worldToLocal, float time) const;

    MinMaxCurve x{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve y{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve z{kMinMaxCurveConstant, 0.0f};
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    // Draws of the per-frame randomisation; lives from update to update.
    XorShiftRandom4 random;

private:
    Vector3f Evaluate(float t, const float r[3]) const;
};

class ForceModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
