#pragma once
// Trigger: tests the particles against up to six 2D or 3D colliders every step
// and, for inside, outside, entering and leaving, ignores a particle, kills it,
// or lists it for "OnParticleTrigger".
#include <cstddef>
#include <cstdint>

#include "engine/objects/InstanceIDMap.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleSystem;

class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int kShapeCount = 6;
    enum Action : int32_t
    {
        kIgnore = 0,
        kKill = 1,
        kCallback = 2
    };

    TriggerModule() { Reset(); }
    // The defaults; the shapes are kept.
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // One test over [first, count) after the particles moved.
    void Update(ParticleSystem& system, size_t first, float dt);

    int32_t inside = kKill;
    int32_t outside = kIgnore;
    int32_t enter = kIgnore;
    int32_t exit = kIgnore;
    float radiusScale = 1.0f;
    InstanceID collisionShapes[kShapeCount] = {0, 0, 0, 0, 0, 0};
};

class TriggerModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
