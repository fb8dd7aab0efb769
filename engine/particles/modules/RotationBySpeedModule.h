#pragma once
// Rotation by speed: an angular velocity taken from a setting over the
// particle's speed, mapped from a speed range to 0..1, about z or about all
// three axes, in the turning sense of the particle's start rotation.
#include <cstddef>

#include "engine/core/math/Vector2f.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;

constexpr uint32_t kParticleRandomRotationBySpeed = 0xDEC4AEA1u;

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Update(ParticleStorage& particles, float randomizeRotationDirection, size_t first, size_t end) const;

    MinMaxCurve x{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve y{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve curve{kMinMaxCurveConstant, 0.7853982f};
    bool separateAxes = false;
    Vector2f range{0.0f, 1.0f};
};

class RotationBySpeedModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
