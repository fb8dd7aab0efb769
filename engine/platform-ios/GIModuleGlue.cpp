/*
 * Connects the lighting module to the player's settings and clock through plain function pointers.
 * RegisterGIModuleWithPlayer installs them once; lighting then calls back and gets the values
 * current at that moment, so a quality level changed later needs no new registration. The
 * callbacks look their manager up on each call and have an answer for when it is absent.
 */
#include "engine/platform-ios/GIModuleGlue.h"

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/lights/ForwardLights.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/platform-ios/LightAnimationBinding.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/time/TimeManager.h"

namespace
{
// Without loaded quality settings the lighting defaults stand.
int32_t PixelLightCount()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality ? quality->GetCurrent().pixelLightCount : 4;
}

// Without loaded settings `out` is left untouched, so the caller must fill in its defaults before
// the call.
void ShadowQuality(ShadowQualityValues& out)
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    if (!quality)
        return;
    const QualitySetting& level = quality->GetCurrent();
    out.shadows = level.shadows;
    out.shadowProjection = level.shadowProjection;
    out.shadowDistance = level.shadowDistance;
    out.cascadeCount = level.shadowCascades;
    out.cascade2Split = level.shadowCascade2Split;
    // Three boundaries split the distance into four cascades, hence three components.
    out.cascade4Split[0] = level.shadowCascade4Split.x;
    out.cascade4Split[1] = level.shadowCascade4Split.y;
    out.cascade4Split[2] = level.shadowCascade4Split.z;
    out.nearPlaneOffset = level.shadowNearPlaneOffset;
    out.shadowResolution = level.shadowResolution;
    out.shadowmaskMode = level.shadowmaskMode;
}

// Stays at 0 while there is no time manager.
int32_t FrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

// Without loaded quality settings real-time probes may refresh.
bool RealtimeReflectionProbes()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality ? quality->GetCurrent().realtimeReflectionProbes : true;
}
// A probe capture draws with its own shadow distance: the current quality
// level's is replaced and given back for restoring.
// The graphics settings' light flags, as the lights read them.
bool LightsUseLinearIntensity()
{
    // Absent graphics settings read as false.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings && settings->GetLightsUseLinearIntensity();
}
void RefreshAllLights()
{
    // Loops over a copy of the pointer list, so a change to the manager's own list during a
    // refresh cannot upset the iteration.
    const dynamic_array<Light*> lights(GetLightManager().GetLights());
    for (Light* light : lights)
        light->RefreshDerivedState();
}

// Passing the result back undoes the swap: at 150, a call with 40 returns 150, and a call with 150
// restores it. Without settings it returns its argument and changes nothing.
float SwapShadowDistance(float distance)
{
    QualitySettings* quality = GetQualitySettingsIfLoaded();
    if (!quality)
        return distance;
    const float previous = quality->GetShadowDistance();
    quality->SetShadowDistance(distance);
    return previous;
}
} // namespace

void RegisterGIModuleWithPlayer()
{
    RegisterGIModule();
    RegisterLightAnimationBinding();
    SetLightsUseLinearIntensityQuery(&LightsUseLinearIntensity);
    SetGraphicsSettingsLightRefresh(&RefreshAllLights);
    SetPixelLightCountQuery(&PixelLightCount);
    SetShadowQualityQuery(&ShadowQuality);
    // A reference, so the assignments below change the shared services in place.
    ReflectionProbeHostServices& probes = GetReflectionProbeHostServices();
    probes.frameCount = &FrameCount;
    probes.realtimeProbesAllowed = &RealtimeReflectionProbes;
    probes.swapShadowDistance = &SwapShadowDistance;
}
