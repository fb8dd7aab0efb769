#include "engine/particles/ParticlesModule.h"

#include "engine/objects/TypeRegistry.h"
#include "engine/particles/ParticleSystem.h"

void AddNativeClassRegistration(void (*registerClasses)());

void RegisterParticleClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    TypeRegistrationDesc desc{&ParticleSystem::s_TypeRecord};
    desc.initialize = &ParticleSystem::InitializeClass;
    desc.cleanup = &ParticleSystem::CleanupClass;
    TypeRegistry::RegisterType(desc);
}

void RegisterParticlesModule()
{
    void (*volatile linked)() = &RegisterParticleClasses;
    (void)linked;
}

namespace
{
struct ParticleClassRegistration
{
    ParticleClassRegistration() { AddNativeClassRegistration(&RegisterParticleClasses); }
} s_ParticleClassRegistration;
} // namespace
