#pragma once
// What the rest of the engine asks of the particle module: the camera render
// set-up waits, through it, for every particle update still in flight before
// it reads renderers. Published by the particle module with
// SetParticleSystemInterface; null while the module is absent.

class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    // Waits for and completes the pending update job of every particle system.
    virtual void SyncAllParticleUpdates() = 0;
};

#include "engine/core/registration/ModuleInterfaces.h"
