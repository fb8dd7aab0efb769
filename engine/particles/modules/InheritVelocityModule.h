#pragma once
// Inherit velocity: particles of a world-space system take on the moving
// emitter's velocity times a multiplier, once at birth (initial mode) or
// from its current velocity at every step (current mode).
#include <cstddef>

#include "engine/core/math/Vector3f.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;

enum InheritVelocityMode : int32_t
{
    kInheritVelocityInitial = 0,
    kInheritVelocityCurrent = 1,
};

class InheritVelocityModule : public ParticleSystemModule
{
public:
    InheritVelocityModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Whether initial mode keeps the birth velocity per particle (a curve multiplier).
    bool NeedsBirthVelocity() const;
    // At birth of rows [first, end), initial mode: a constant multiplier adds
    // the emitter velocity to the velocity once; a curve one stores it.
    void ApplyAtBirth(ParticleStorage& particles, size_t first, size_t end, const Vector3f& emitterVelocity,
                      float normalizedTime) const;
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& particles,
                size_t first, size_t end) const;

    int32_t m_Mode = kInheritVelocityInitial;
    MinMaxCurve m_Curve{kMinMaxCurveConstant, 0.0f};
};

class InheritVelocityModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
