#pragma once
// What the system's bounds read of its game object's particle renderer.
#include "engine/core/math/Vector3f.h"

class ParticleSystem;

struct ParticleRendererInfo
{
    bool present = false;
    int renderMode = 0;
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    float meshExtent = 0.0f;
    Vector3f pivot{0, 0, 0};
};

// Empty (present false) while no renderer class answers.
ParticleRendererInfo GetParticleRendererInfo(const ParticleSystem& system);
typedef ParticleRendererInfo (*ParticleRendererInfoHook)(const ParticleSystem& system);
void SetParticleRendererInfoHook(ParticleRendererInfoHook hook);
