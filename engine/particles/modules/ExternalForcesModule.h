#pragma once
// External forces: the scene's wind sources push the particles, each either
// along its forward axis (directional) or toward its position, fading to
// nothing at its radius (spherical), with a strength that pulses over time,
// all scaled by one multiplier. The sources are copied into plain records on
// the main thread before the update job, which applies them to the
// velocities after the force module.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/ParticleWind.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() { Reset(); }
    void Reset();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Main thread, before the job: one record per listed source at time T.
    static void FillWindRecords(float time, dynamic_array<WindRecord>& records);
    // Adds the sources' pushes to the velocities of rows [first, end) over
    // their steps dt (four lanes).
    // The records are the state's, filled before the job.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& particles,
                size_t first, size_t end, const float dt[4]) const;

    float multiplier = 1.0f;
};

class ExternalForcesModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
