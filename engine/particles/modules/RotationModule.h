#pragma once
// Rotation over lifetime: an angular velocity over each particle's
// normalised age, about z or about all three axes, in the turning sense of
// the particle's start rotation.
#include <cstddef>

#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;

constexpr uint32_t kParticleRandomRotation = 0x6AED452Eu;

// +1 or -1: the sense the Initial module gave the particle's start rotation.
float ParticleRotationSign(uint32_t seed, float randomizeRotationDirection);

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() { Reset(); }
    void Reset();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Adds this step's angular velocity to rows [first, end).
    void Update(ParticleStorage& particles, float randomizeRotationDirection, size_t first, size_t end) const;
    // Rows [first, end) created aged: the angle turned during their age.
    void AdvanceStartRotation(ParticleStorage& particles, float randomizeRotationDirection, size_t first,
                              size_t end) const;

    MinMaxCurve x{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve y{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve curve{kMinMaxCurveConstant, 0.7853982f};
    bool separateAxes = false;
};

class RotationModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
