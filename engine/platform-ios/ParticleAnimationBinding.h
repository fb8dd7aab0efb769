#pragma once
// Clips animate particle systems by property name
// ("EmissionModule.rateOverTime.scalar"): the animation module's custom
// binding of slot 27 resolves a name through the particle module's table
// and reads and writes it on the ParticleSystem the curve's path reaches.
#include <cstdint>

class IAnimationBinding;

constexpr int32_t kParticleSystemAnimationBinding = 27;

// The binding object (one for every system).
IAnimationBinding& GetParticleSystemAnimationBinding();
// Registers it with the animation module once the modules initialise.
void RegisterParticleSystemAnimationBinding();
