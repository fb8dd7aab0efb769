#pragma once
// Limit velocity over lifetime: pulls each particle's speed (or each axis)
// towards a limit by a share of the excess per 1/30 s, then slows it by a drag
// that can grow with its size and its speed.
#include <cstddef>

#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;

constexpr uint32_t kParticleRandomClampLimit = 0x13371337u;
constexpr uint32_t kParticleRandomClampDrag = 0xA6790296u;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() { Reset(); }
    // Leaves the four limits as they are (a new module has them at 1).
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& particles,
                size_t first, size_t end, const float dt[4]) const;

    MinMaxCurve x, y, z, magnitude;
    bool separateAxis = false;
    bool inWorldSpace = false;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    float dampen = 0.0f;
    MinMaxCurve drag{kMinMaxCurveConstant, 0.0f};
};

class ClampVelocityModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
