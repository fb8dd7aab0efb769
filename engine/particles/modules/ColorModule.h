#pragma once
// Colour over lifetime: tints each particle's drawn colour by a colour taken
// at its normalised age. The stored particle colour is never changed; the
// tint goes into the frame's colour buffer that the geometry writes.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleRecord;

constexpr uint32_t kParticleRandomColor = 0x591BC05Cu;

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() { Reset(); }
    void Reset();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Multiplies colors[i] of every particle by its colour over lifetime.
    void Apply(const ParticleStorage& particles, uint32_t* colors) const;
    // The same for one particle, on its packed colour, at the age its record
    // gives: each channel c becomes (c x (g + 1)) >> 8.
    void ApplyToParticle(const ParticleRecord& particle, uint32_t& color) const;

    MinMaxGradient gradient;
};

class ColorModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
