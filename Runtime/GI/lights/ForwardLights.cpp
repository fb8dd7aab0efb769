#include "Runtime/GI/lights/ForwardLights.h"

#include <cstring>

#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"

const ActiveLight* FindForwardMainLight(const ActiveLights* lights, uint32_t layer)
{
    if (!lights || !lights->hasMainLight || lights->lights.empty() || layer >= 32)
        return nullptr;
    const ActiveLight& main = lights->lights[0];
    if ((main.cullingMask & (1u << layer)) == 0 || main.hasCookie)
        return nullptr;
    return &main;
}

void SetupForwardBaseLights(const ObjectLightBlock& block, GfxDevice& device)
{
    const ActiveLight* main = block.mainLight;
    if (!main || !main->light)
    {
        device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const LightRenderData& data = main->light->renderData;
    // The main light is directional: its render data holds its forward axis,
    // and the shaders take the direction towards the light.
    const Vector4f& forward = data.positionOrDirection;
    device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0,
                                 Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
    const float w = block.mainLightFade;
    device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0,
                                 Vector4f(data.color.r * w, data.color.g * w, data.color.b * w, data.color.a * w));
}

void SetupSceneLighting(const RenderSettings* settings, GfxDevice& device, ShaderPassContext& passContext)
{
    if (settings)
    {
        settings->SetupAmbient(device);
        settings->SetupFog(device, passContext.keywords);
        return;
    }
    // Default settings with fog and ambient off.
    static const FogState kNoFog;
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t index : {BuiltinIndex::kLightModelAmbient, BuiltinIndex::kAmbientSky, BuiltinIndex::kAmbientEquator,
                          BuiltinIndex::kAmbientGround, BuiltinIndex::kIndirectSpecColor, BuiltinIndex::kShadowColor,
                          BuiltinIndex::kFogDensity, BuiltinIndex::kFogParams, BuiltinIndex::kFogColor})
        device.SetBuiltinVectorParam(index, zero);
    device.SetBuiltinVectorParam(BuiltinIndex::kFogStart,
                                 Vector4f(kNoFog.start, kNoFog.start, kNoFog.start, kNoFog.start));
    device.SetBuiltinVectorParam(BuiltinIndex::kFogEnd, Vector4f(kNoFog.end, kNoFog.end, kNoFog.end, kNoFog.end));
    for (const char* name : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
        passContext.keywords.Disable(GetOrCreateShaderKeyword(name));
}

void CaptureSceneLighting(const RenderSettings* settings, SceneLightingEnvironment& out)
{
    out = SceneLightingEnvironment();
    if (settings)
        std::memcpy(out.ambientSH, settings->GetRenderingAmbientProbe().sh, sizeof out.ambientSH);
}

namespace
{
void SceneLightingService(ShaderPassContext& passContext)
{
    SetupSceneLighting(GetRenderSettingsPtr(), GetGfxDevice(), passContext);
}

void CaptureService(SceneLightingEnvironment& out)
{
    CaptureSceneLighting(GetRenderSettingsPtr(), out);
}

void BaseLightsService(const ObjectLightBlock& block, ShaderPassContext&)
{
    SetupForwardBaseLights(block, GetGfxDevice());
}
} // namespace

void RegisterForwardLightingServices()
{
    ForwardLightingServices& services = GetForwardLightingServices();
    services.setupSceneLighting = &SceneLightingService;
    services.captureLightingEnvironment = &CaptureService;
    services.findMainLight = &FindForwardMainLight;
    services.setupForwardBaseLights = &BaseLightsService;
}
