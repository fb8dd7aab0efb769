#pragma once
// Size over lifetime: each particle's start size times a factor over its
// normalised age, one factor for all axes or one per axis. The first step of
// the size pass; its result is the particle's current size.
#include <cstddef>

#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;

constexpr uint32_t kParticleRandomSize = 0x8D2C8431u;

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() { Reset(); }
    void Reset();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // currentSize = size x max(0, factor) for rows [0, end).
    void Update(ParticleStorage& particles, size_t end) const;

    MinMaxCurve curve{kMinMaxCurveCurve, 1.0f};
    MinMaxCurve y{kMinMaxCurveCurve, 1.0f};
    MinMaxCurve z{kMinMaxCurveCurve, 1.0f};
    bool separateAxes = false;
};

class SizeModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
