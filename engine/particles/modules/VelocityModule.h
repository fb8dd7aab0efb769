#pragma once
// Velocity over lifetime: three per-axis settings, evaluated at each
// particle's normalised age, added every step to the animated velocity, in
// the system's local axes or in world axes.
#include <cstddef>

#include "engine/core/math/Matrix4x4.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;
struct MinMaxBounds;

constexpr uint32_t kParticleRandomVelocity = 0xE0FBD834u;

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() { Reset(); }
    void Reset();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Adds this step's velocity to the animated velocity of rows [first, end).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& particles,
                size_t first, size_t end) const;
    // For rows [first, end) created already aged: the velocity of their age,
    // and the distance travelled under it so far.
    void CatchUpEmitted(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                        ParticleStorage& particles, size_t first, size_t end) const;
    // The box this module can move a particle within time seconds.
    void AddBounds(MinMaxBounds& out, const Matrix4x4f& matrix, float time) const;

    MinMaxCurve x{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve y{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve z{kMinMaxCurveConstant, 0.0f};
    bool inWorldSpace = false;

private:
    Vector3f Evaluate(float t, const float r[3]) const;
};

class VelocityModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
