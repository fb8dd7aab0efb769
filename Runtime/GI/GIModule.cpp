#include "Runtime/GI/GIModule.h"

#include <algorithm>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GISystemDebugView.h"
#include "Runtime/GI/lights/ForwardLightLists.h"
#include "Runtime/GI/lights/ForwardLights.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightBindings.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/lights/Projector.h"
#include "Runtime/GI/probes/LightProbeProxyVolume.h"
#include "Runtime/GI/probes/LightProbeProxyVolumeManager.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/probes/ReflectionProbe.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GI/scene/Skybox.h"
#include "Runtime/GI/shadows/ShadowMapSetup.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/flares/FlareManager.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/IEnlighten.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/threads/Thread.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace
{
void InitializeLightClass()
{
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
}
// The newly active scene's settings take over, and the probes' free capture
// textures of the last scene go.
void OnActiveSceneChangedRenderSettings(SceneRecord*, SceneRecord*)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->Apply();
    if (ReflectionProbeManager* probes = GetReflectionProbeManagerPtr())
        probes->ReleaseFreeRenderData();
}

void InitializeRenderSettingsClass()
{
    RegisterRenderSettingsFieldRenames();
    InitializeLightManager();
    CreateReflectionProbeManager();
    InitializeLightProbeProxyVolumeManager();
    GetEngineEventCallbacks().activeSceneChanged().Register(&OnActiveSceneChangedRenderSettings);
}
void CleanupRenderSettingsClass()
{
    CleanupShadowRendering();
    ReleaseSkyboxMeshes();
    // Other modules' light records go before the lights they were copied from.
    CleanupExtraLightCulling();
    CleanupLightManager();
    DestroyReflectionProbeManager();
    CleanupLightProbeProxyVolumeManager();
    GetEngineEventCallbacks().activeSceneChanged().Unregister(&OnActiveSceneChangedRenderSettings);
}

void CullCameraLights(const Camera& camera, CameraCullingResults& results)
{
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
    p.viewProjection = scene.worldToClipMatrix;
    p.hasViewProjection = true;
    p.farDistance = camera.GetFar();
    // Local lights within this distance of the view draw their shadows.
    const ShadowQualityValues quality = GetShadowQuality();
    const bool shadows = AreShadowsEnabled(true);
    p.shadowDistance = shadows ? std::min(camera.GetFar(), quality.shadowDistance) : 0.0f;
    // Local lights' shadows count only where they can meet the camera's
    // shadow-culling sphere (stable fit).
    SetupShadowCullSphere(p, quality.shadowProjection, camera.GetOrthographic(), camera.GetFov());
    {
        // Where the camera's shadow casters are kept, for its shadow culling.
        ShadowCullingData& kept = CreateShadowCullingData(results);
        kept.shadowProjection = quality.shadowProjection;
        kept.shadowDistance = std::min(camera.GetFar(), quality.shadowDistance);
        kept.sphereCenter = p.shadowCullingSphereCenter;
        kept.sphereRadius = p.shadowCullingSphereRadius;
        kept.sphereEnabled = p.shadowCullingSphereEnabled ? 1 : 0;
        kept.planeCount = 6;
        for (int32_t i = 0; i < 6; ++i)
            kept.planes[i] = scene.shadowCullingPlanes[i];
    }
    p.sceneCullingMask = scene.sceneCullingMask;
    if (scene.stereo && camera.IsStereoEnabled())
    {
        p.stereo = true;
        for (int32_t eye = 0; eye < 2; ++eye)
            MultiplyMatrices4x4(camera.GetStereoProjectionMatrix(eye), camera.GetStereoViewMatrix(eye),
                                p.stereoViewProjection[eye]);
    }
    // The local lights are culled in jobs; their completion finishes the
    // results' light culling (the culling waits for it before it returns).
    ScheduleCullLights(p, results.visibleLights, &results.perLightCullingData, results.lightCullingTicket,
                       results.lightCullingCompletionTicket, &results, shadows);
}

// Real-time probes capture after the off-screen cameras, before the screen's.
void ReflectionProbesFrameUpdate()
{
    if (ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
        manager->FrameUpdate();
}

// The camera's render nodes get their light lists in jobs, which run while
// the camera sets up its render; the forward loops wait for them.
void SchedulePerObjectLights(CameraCullingResults& results, const RenderNode* nodes, int32_t count)
{
    ActiveLights* lights = &results.visibleLights;
    if (lights->perObjectLists || !nodes || count <= 0 || lights->lights.empty())
        return;
    lights->perObjectLists = new ForwardLightListTable();
    lights->listNodes = nodes;
    lights->listNodeCount = count;
    const int32_t path = results.renderingCamera ? results.renderingCamera->GetRenderingPath() : 1;
    lights->listTicket = SchedulePerObjectLightLists(path, nodes, count, *lights, *lights->perObjectLists);
}

void ReleasePerObjectLights(CameraCullingResults& results)
{
    ActiveLights* lights = &results.visibleLights;
    if (!lights->perObjectLists)
        return;
    WaitForJobTicket(lights->listTicket);
    delete lights->perObjectLists;
    lights->perObjectLists = nullptr;
    lights->listNodes = nullptr;
    lights->listNodeCount = 0;
}

// The scene-load operation's GI steps go to whichever runtime is registered.
void GISceneLoadBegins()
{
    if (IEnlighten* gi = GetEnlightenInterface())
        gi->SuspendUpdates();
}
bool GIRealtimeLightmapsEnabled()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings && settings->GetGISettings().m_EnableRealtimeLightmaps;
}
void GIRefreshSystems()
{
    if (IEnlighten* gi = GetEnlightenInterface())
    {
        gi->UpdateAllMaterials();
        gi->UpdateEnvironment();
    }
}
bool GIIntegrateScene(int budgetMs, int32_t sceneHandle, Object* settings, uint32_t loadMode)
{
    IEnlighten* gi = GetEnlightenInterface();
    auto* lightmaps = dynamic_object_cast<LightmapSettings>(settings);
    return gi == nullptr || lightmaps == nullptr ||
           gi->LoadSceneSystemsBudgeted(budgetMs, sceneHandle, lightmaps, loadMode);
}

// The real-time GI runtime lives from module start to module end.
void StartGIRuntime()
{
    if (GetEnlightenRuntimeManager())
        return;
    float usage = 0.0f;
    if (const GraphicsSettings* graphics = GetGraphicsSettingsPtr())
        usage = float(graphics->GetTierSettings(GetGfxCaps().activeTier).realtimeGICPUUsage);
    EnlightenRuntimeManager* manager = NewWithLabel(EnlightenRuntimeManager, kMemGI, GetProcessorCount(), usage);
    manager->SetOutputFormat(EnlightenRuntimeManager::kOutputRGB9e5);
    SetEnlightenRuntimeManager(manager);
    SetEnlightenInterface(manager);
    // Renderers decode the real-time lightmaps in the format the atlases
    // hold: shared-exponent when the runtime writes it and the device takes it.
    LightmapSettings::SetRGB9e5OutputQuery(
        []
        {
            const EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
            return gi && gi->IsRGB9e5Output() && GetGfxCaps().SupportsTextureFormat(kTexFormatRGB9e5Float);
        });
}
void StopGIRuntime()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return;
    LightmapSettings::SetRGB9e5OutputQuery(nullptr);
    SetEnlightenInterface(nullptr);
    SetEnlightenRuntimeManager(nullptr);
    DeleteWithLabel(manager, kMemGI);
}

void InitializeLightmapSettingsClass()
{
    LightmapSettings::InitializeClass();
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.lightingAfterSceneLoad = &LightmapSettings::OnSceneLoaded;
    hooks.giSceneLoadBegins = &GISceneLoadBegins;
    hooks.giRealtimeLightmapsEnabled = &GIRealtimeLightmapsEnabled;
    hooks.giRefreshSystems = &GIRefreshSystems;
    hooks.giIntegrateScene = &GIIntegrateScene;
    SetSceneLoadHooks(hooks);
}
void CleanupLightmapSettingsClass()
{
    LightmapSettings::CleanupClass();
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.lightingAfterSceneLoad = nullptr;
    hooks.giSceneLoadBegins = nullptr;
    hooks.giRealtimeLightmapsEnabled = nullptr;
    hooks.giRefreshSystems = nullptr;
    hooks.giIntegrateScene = nullptr;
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
    RegisterReflectionProbeClass();
    RegisterLightProbeProxyVolumeClass();
    RegisterReflectionProbeServices();
    RegisterProjectorClass();
    RegisterProjectorRendering();
    CameraLightingServices& lighting = GetCameraLightingServices();
    lighting.afterOffscreenCameras = &ReflectionProbesFrameUpdate;
    lighting.cullLights = &CullCameraLights;
    lighting.schedulePerObjectLights = &SchedulePerObjectLights;
    lighting.releasePerObjectLights = &ReleasePerObjectLights;
    lighting.drawAfterCamera = [](Camera&)
    {
        if (HasGIDebugView())
            DrawGIDebugView(*GetGIDebugView());
    };
    RegisterForwardLightingServices();
    RegisterShadowServices();
    RegisterSkyboxService();
    // Flares that use fog fade with the scene's exponential fog density.
    SetFlareFogDensityQuery(
        []()
        {
            const RenderSettings* settings = GetRenderSettings();
            return settings && settings->m_Fog ? settings->m_FogDensity : 0.0f;
        });
    RegisterLightInternalCalls();
    // Data written under the old names reads into the current fields.
    InitializeLightClass();
    RegisterRenderSettingsFieldRenames();
    // Real-time GI runs after the renderer and light updates, before the frame is drawn.
    gFrameSteps.globalIlluminationUpdate = &EnlightenFrameStep;
    GetGlobalCallbacks().initializeModules.Register(&StartGIRuntime);
    GetGlobalCallbacks().shutdownModules.Register(&StopGIRuntime);
}
