#pragma once
// Custom data: up to two streams of four floats per particle that the
// renderer hands to shaders as extra vertex data. Each stream is off, a
// vector of one to four components (a curve each over the normalised age),
// or a colour whose four channels fill the components. It runs last in the
// module chain, after every other module of the step.
#include <cstddef>
#include <cstdint>

#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;

constexpr uint32_t kParticleRandomCustomVector = 0x73A7F7BBu; // + 4 stream + component
constexpr uint32_t kParticleRandomCustomColor = 0x73A7F7BAu;  // - stream

enum CustomDataMode : int32_t
{
    kCustomDataOff = 0,
    kCustomDataVector = 1,
    kCustomDataColor = 2,
};

class CustomDataModule : public ParticleSystemModule
{
public:
    static constexpr int kStreams = 2;
    static constexpr int kComponents = 4;

    CustomDataModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Whether stream i has arrays to fill.
    bool WritesStream(int i) const { return enabled && (mode[i] == kCustomDataVector || mode[i] == kCustomDataColor); }
    // Vector streams over rows [first, end); colour streams over every particle.
    void Update(ParticleStorage& particles, size_t first, size_t end) const;

    int32_t mode[kStreams] = {0, 0};
    int32_t vectorComponentCount[kStreams] = {4, 4};
    MinMaxGradient color[kStreams];
    MinMaxCurve vector[kStreams][kComponents];
};

class CustomDataModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
