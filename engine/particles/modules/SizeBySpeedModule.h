#pragma once
// Size by speed: scales each particle's size by a factor over its speed,
// mapped from a speed range to 0..1. Runs after size over lifetime in the
// size pass and multiplies what it wrote, or else the start size.
#include <cstddef>

#include "engine/core/math/Vector2f.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;

constexpr uint32_t kParticleRandomSizeBySpeed = 0xF3857F6Fu;

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Rows [0, end): currentSize = (sizeWritten ? currentSize : size) x max(0, factor).
    void Update(ParticleStorage& particles, size_t end, bool sizeWritten) const;

    MinMaxCurve curve{kMinMaxCurveCurve, 1.0f};
    MinMaxCurve y{kMinMaxCurveCurve, 1.0f};
    MinMaxCurve z{kMinMaxCurveCurve, 1.0f};
    Vector2f range{0.0f, 1.0f};
    bool separateAxes = false;
};

class SizeBySpeedModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
