#include "tools/datagen/ParticleDescriptions.h"

#include "engine/animation/AnimationBindingCache.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/platform-ios/ParticleAnimationBinding.h"

void LinkParticleDescriptions()
{
    RegisterParticlesModule();
    // Clips are built here into the bindings the player resolves: a curve on
    // a particle setting ("EmissionModule.rateOverTime.scalar") takes the
    // particle system's custom binding, as the player registers it.
    GetAnimationBindingCache().RegisterCustomBinding(&ParticleSystem::s_TypeRecord, kParticleSystemAnimationBinding,
                                                     &GetParticleSystemAnimationBinding());
}
