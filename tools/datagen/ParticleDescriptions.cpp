#include "tools/datagen/ParticleDescriptions.h"

#include "engine/particles/ParticlesModule.h"

void LinkParticleDescriptions()
{
    RegisterParticlesModule();
}
