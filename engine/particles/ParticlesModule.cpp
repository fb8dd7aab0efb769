/*
 * Registers the particle system and its renderer as types with their start-up and clean-up hooks,
 * through a function that a static object hands over during static initialisation.
 */
#include "engine/particles/ParticlesModule.h"

#include "engine/camera/CameraModule.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"

void RegisterParticleClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    // Set before the work, so a repeated call returns at once.
    s_Done = true;
    TypeRegistrationDesc desc{&ParticleSystem::s_TypeRecord};
    desc.initialize = &ParticleSystem::InitializeClass;
    desc.cleanup = &ParticleSystem::CleanupClass;
    TypeRegistry::RegisterType(desc);
    // The renderer base classes register with the cameras.
    RegisterCameraModule();
    TypeRegistrationDesc renderer{&ParticleSystemRenderer::s_TypeRecord};
    renderer.initialize = &ParticleSystemRenderer::InitializeClass;
    renderer.postInitialize = &ParticleSystemRenderer::StartModule;
    renderer.cleanup = &ParticleSystemRenderer::CleanupClass;
    TypeRegistry::RegisterType(renderer);
}

void RegisterParticlesModule()
{
    // The volatile pointer keeps this reference from being optimised away; calling this function
    // links the file in, and with it the static object below.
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
