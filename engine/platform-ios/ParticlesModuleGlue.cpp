/*
 * Connects the particle module to the player by registering its parts and then filling the host
 * service table with the functions above. Each function looks up its manager when called, so the
 * table holds no manager pointer and can be filled before the managers exist.
 */
#include "engine/platform-ios/ParticlesModuleGlue.h"

#include "engine/platform-ios/ParticleAnimationBinding.h"
#include "engine/platform-ios/ParticleLightsGlue.h"

#include "engine/meshes/renderers/SkinnedMeshRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemScriptCalls.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/time/TimeManager.h"

namespace
{
double Now()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetCurTime() : 0.0;
}
float Delta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetDeltaTime() : 0.0f;
}
float UnscaledDelta()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetUnscaledDeltaTime() : 0.0f;
}
// Without a time manager the step is 0.02 s, or 50 steps a second, whereas the frame deltas fall
// back to 0.
float Fixed()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFixedDeltaTime() : 0.02f;
}
// A player's world always plays: systems start on awake even while a
// scene loads, before the first frame's play-mode flag is raised.
bool WorldPlays()
{
    return true;
}
// Skinned renderers of quality 0 take the current quality level's bone count.
int32_t QualityBoneCount()
{
    // Four bones are used while no quality settings are loaded.
    QualitySettings* q = GetQualitySettingsIfLoaded();
    return q ? q->GetCurrent().blendWeights : 4;
}
float MaximumParticleStep()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetMaximumParticleDeltaTime() : 0.03f;
}
} // namespace

void RegisterParticlesModuleWithPlayer()
{
    RegisterParticlesModule();
    RegisterParticleSystemInternalCalls();
    RegisterParticleSystemAnimationBinding();
    RegisterParticleLightsWithLighting();
    SkinnedMeshRenderer::SetQualityBoneCountQuery(&QualityBoneCount);
    ParticleHostServices& h = GetParticleHostServices();
    h.currentTime = &Now;
    h.deltaTime = &Delta;
    h.unscaledDeltaTime = &UnscaledDelta;
    h.fixedDeltaTime = &Fixed;
    // Scaled and unscaled fixed steps share one function, so both report the same length.
    h.unscaledFixedDeltaTime = &Fixed;
    h.maximumParticleDeltaTime = &MaximumParticleStep;
    h.isWorldPlaying = &WorldPlays;
}
