#include "Runtime/GI/GIModule.h"

#include <algorithm>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/lights/ForwardLights.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightBindings.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GI/scene/Skybox.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace
{
void InitializeLightClass()
{
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
}
void InitializeRenderSettingsClass()
{
    RegisterRenderSettingsFieldRenames();
    InitializeLightManager();
}
void CleanupRenderSettingsClass()
{
    CleanupShadowRendering();
    // Other modules' light records go before the lights they were copied from.
    CleanupExtraLightCulling();
    CleanupLightManager();
}

void CullCameraLights(const Camera& camera, CameraCullingResults& results)
{
    if (!results.activeLights)
        results.activeLights = new ActiveLights();
    const SceneCullingParameters& scene = results.parameters;
    LightCullingParameters p;
    p.cullingPlanes = scene.cullingPlanes;
    p.cullingPlaneCount = scene.cullingPlaneCount;
    p.cullingMask = scene.cullingMask;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    p.eyePosition = Vector3f{cameraToWorld[12], cameraToWorld[13], cameraToWorld[14]};
    // The camera looks down its view space's -Z.
    const Vector3f back = cameraToWorld.GetAxisZ();
    p.viewDirection = Normalize(Vector3f{-back.x, -back.y, -back.z});
    p.nearDistance = camera.GetNear();
    p.farDistance = camera.GetFar();
    // Local lights within this distance of the view draw their shadows.
    p.shadowDistance = AreShadowsEnabled(true) ? std::min(camera.GetFar(), GetShadowQuality().shadowDistance) : 0.0f;
    CullLights(p, *results.activeLights);
}

void DestroyActiveLights(ActiveLights* lights)
{
    delete lights;
}

void InitializeLightmapSettingsClass()
{
    LightmapSettings::InitializeClass();
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.lightingAfterSceneLoad = &LightmapSettings::OnSceneLoaded;
    SetSceneLoadHooks(hooks);
}
void CleanupLightmapSettingsClass()
{
    LightmapSettings::CleanupClass();
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.lightingAfterSceneLoad = nullptr;
    SetSceneLoadHooks(hooks);
}
} // namespace

void RegisterGIModule()
{
    if (TypeRegistry::FindByClassID(Light::kClassID) == &Light::s_TypeRecord)
        return;
    TypeRegistrationDesc light{&Light::s_TypeRecord};
    light.initialize = &InitializeLightClass;
    TypeRegistry::RegisterType(light);
    TypeRegistrationDesc settings{&RenderSettings::s_TypeRecord};
    settings.initialize = &InitializeRenderSettingsClass;
    settings.cleanup = &CleanupRenderSettingsClass;
    TypeRegistry::RegisterType(settings);
    TypeRegistrationDesc lightmaps{&LightmapSettings::s_TypeRecord};
    lightmaps.initialize = &InitializeLightmapSettingsClass;
    lightmaps.cleanup = &CleanupLightmapSettingsClass;
    TypeRegistry::RegisterType(lightmaps);
    RegisterLightProbesClass();
    CameraLightingServices& lighting = GetCameraLightingServices();
    lighting.cullLights = &CullCameraLights;
    lighting.destroyActiveLights = &DestroyActiveLights;
    RegisterForwardLightingServices();
    RegisterShadowServices();
    RegisterSkyboxService();
    RegisterLightInternalCalls();
    // Data written under the old names reads into the current fields.
    InitializeLightClass();
    RegisterRenderSettingsFieldRenames();
    // Real-time GI runs after the renderer and light updates, before the frame is drawn.
    gFrameSteps.globalIlluminationUpdate = &EnlightenFrameStep;
}
