#pragma once
// Colour by speed: tints each particle's drawn colour by a colour taken at
// its speed, mapped from a speed range to 0..1. Applied after colour over
// lifetime, into the same frame colour buffer.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Vector2f.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleRecord;

constexpr uint32_t kParticleRandomColorBySpeed = 0x40EB95E4u;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Apply(const ParticleStorage& particles, uint32_t* colors) const;
    // The same for one particle, on its packed colour: each channel c becomes
    // (c x (g + 1)) >> 8, which rounds a little differently from the buffer form.
    void ApplyToParticle(const ParticleRecord& particle, uint32_t& color) const;

    MinMaxGradient gradient;
    Vector2f range{0.0f, 1.0f};
};

class ColorBySpeedModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
