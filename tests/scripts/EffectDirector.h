#pragma once
// A script of the end-to-end tests that plays an opening as the game's
// new-game opening does: it switches four effect objects on at set updates
// and later stops their particle systems with Stop (), printing each step.
#include "core/objects/Component.h"
#include "particles/ParticleSystem.h"

namespace SampleScripts
{
class EffectDirector : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EffectDirector)
public:
    // Stored with the scene.
    Ref<OrvexEngine::ParticleSystem> effect0;
    Ref<OrvexEngine::ParticleSystem> effect1;
    Ref<OrvexEngine::ParticleSystem> effect2;
    Ref<OrvexEngine::ParticleSystem> effect3;
    int32_t showAt0;
    int32_t showAt1;
    int32_t showAt2;
    int32_t showAt3;
    int32_t stopAt;
    int32_t updates;

    void Update();
};
} // namespace SampleScripts
