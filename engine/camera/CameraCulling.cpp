// Camera::Cull and its steps: the pre-cull message, the culling parameters,
// the visibility jobs over the renderer scene, the visibility notifications,
// and the per-type lists of visible renderers.
#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCulling.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/camera/lod/LODGroupManager.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/time/EngineClock.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderTags.h"

namespace
{
// The renderer scene holds all its renderers in the dynamic list.
constexpr int kDynamicRendererList = 1;
constexpr int kExtraRendererList = 4;
// The renderers of the frame every camera considers, and this camera's own.
constexpr int kSceneIntermediateList = 2;
constexpr int kCameraIntermediateList = 3;

bool IsCameraActiveAndEnabled(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    return go && go->IsActive() && camera.GetEnabled();
}

void FillCameraParameters(const Camera& camera, RendererCameraParameters& p)
{
    const Matrix4x4f c = camera.GetCameraToWorldMatrix();
    p.position = c.GetPosition();
    p.forward = -c.GetAxisZ();
    p.worldToClip = camera.GetWorldToClipMatrix();
    p.nearPlane = camera.GetNear();
    p.farPlane = camera.GetFar();
    p.fieldOfView = camera.GetFov();
    p.orthographicSize = camera.GetOrthographicSize();
    p.orthographic = camera.GetOrthographic() ? 1 : 0;
    p.cameraInstanceID = camera.GetInstanceID();
    p.velocity = camera.GetVelocity();
}
} // namespace

bool FillRendererCameraParametersFromCurrentCamera(RendererCameraParameters& parameters, Matrix4x4f& view)
{
    Camera* camera = GetCameraManager().GetCurrentCamera();
    if (!camera)
        return false;
    FillCameraParameters(*camera, parameters);
    view = camera->GetWorldToCameraMatrixOnly();
    return true;
}

void Camera::Cull(CameraCullingResults& results, uint32_t extraFlags)
{
    CameraCullRequest request = {};
    request.camera = this;
    request.flags = extraFlags | kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
    CustomCull(request, results, true);
}

static int32_t ReplacementTagID(const char* tagName)
{
    return tagName && *tagName ? GetShaderTagID(CoreString(tagName)) : 0;
}

void Camera::CullForScriptRender(Shader* replacementShader, const char* replacementTag, CameraCullingResults& results)
{
    CameraCullRequest request = {};
    request.camera = this;
    request.flags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting |
                    (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
    request.replacementShader = replacementShader;
    request.replacementTag = replacementShader ? ReplacementTagID(replacementTag) : 0;
    CustomCull(request, results, true);
}

bool Camera::SendPreCull(const CameraCullRequest& request)
{
    CameraManager& manager = GetCameraManager();
    const InstanceID current = manager.GetCurrentCameraID();
    CameraStackRenderingState* const currentStack = manager.GetCurrentStackState();
    MessageData none;
    SendNativeMessage(kPreCull, none);
    CallScriptCameraCallback(kScriptCameraPreCull);
    if (!IsCameraActiveAndEnabled(*this) && (request.flags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return false;
    // A handler that rendered or chose another camera leaves the one being
    // culled current again, with the stack it renders in.
    if (manager.GetCurrentCameraID() != current)
    {
        manager.SetCurrentCameraID(current);
        manager.SetCurrentStackState(currentStack);
    }
    return true;
}

int32_t Camera::GetRenderingPath() const
{
    int32_t p = m_RenderingPath;
    if (p == -1)
    {
        // The path of the first graphics tier; forward before the settings load.
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        p = settings ? settings->GetTierSettings(0).renderingPath : 1;
    }
    if (p != 2 && p != 3)
        return p;
    // The deferred paths fall back to forward on a device without them, for
    // an orthographic camera, and under an oblique projection (terms of x and
    // y in clip z), whose depth the light passes cannot turn back into
    // positions.
    const bool supported = p == 2 ? GetGfxCaps().renderPath2Supported : GetGfxCaps().renderPath3Supported;
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (!supported || m_Orthographic || projection.m_Data[2] != 0.0f || projection.m_Data[6] != 0.0f)
        return 1;
    return p;
}

void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& cullingMatrix, float& baseFarDistance,
                                    bool forceFromTransform, float farPlane) const
{
    ExtractFrustumPlanesFromMatrix(cullingMatrix, planes);
    if (!m_ImplicitWorldToCameraMatrix && !forceFromTransform)
    {
        baseFarDistance = planes[kPlaneFrustumFar].d - farPlane;
        return;
    }
    const Matrix4x4f c = GetCameraToWorldMatrix();
    const Vector3f P = c.GetPosition();
    Vector3f Z = c.GetAxisZ();
    const float len = Magnitude(Z);
    Z = len > 1e-5f ? Z / len : Vector3f{0, 0, 0};
    planes[kPlaneFrustumNear] = Plane(-Z, Dot(P, Z) - m_NearClip);
    planes[kPlaneFrustumFar] = Plane(Z, -Dot(P, Z) + farPlane);
    baseFarDistance = -Dot(P, Z);
}

namespace
{
float SquaredLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
} // namespace

bool IsPlainFrustumMatrix(const Matrix4x4f& worldToClip, const Vector3f& cameraPosition, float nearPlane,
                          float farPlane)
{
    Matrix4x4f clipToWorld;
    if (!Matrix4x4f::InvertGeneral(worldToClip, clipToWorld) || nearPlane == 0.0f)
        return false;
    const float push = farPlane / nearPlane;
    const float xs[4] = {-1, 1, -1, 1}, ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        Vector3f n, f;
        if (!clipToWorld.PerspectiveMultiplyPoint3(Vector3f(xs[i], ys[i], -1), n) ||
            !clipToWorld.PerspectiveMultiplyPoint3(Vector3f(xs[i], ys[i], 1), f))
            return false;
        const Vector3f pushed = cameraPosition + (n - cameraPosition) * push;
        if (SquaredLength(f - pushed) > 0.01f * SquaredLength(f - n))
            return false;
    }
    return true;
}

namespace
{
// The managers handed to every camera's culling (main thread only; the set
// of managers changes only at start-up and shut-down).
dynamic_array<LODGroupManager*>& CullingLODManagerList()
{
    static dynamic_array<LODGroupManager*> s_List(kMemRenderer);
    return s_List;
}
} // namespace

void Camera::PrepareCullingParameters(const CameraCullRequest& request, CameraCullingResults& results) const
{
    SceneCullingParameters& p = results.parameters;
    dynamic_array<LODDataRecord>& lodData = results.lodData;
    // No occlusion data exists in this build, whatever the request asks.
    Plane planes[6];
    float base = 0.0f;
    // A projection that is no plain frustum (an oblique near or far plane)
    // would cull what lies in view: the camera culls with the standard
    // projection of its planes, field of view and aspect instead.
    Matrix4x4f cullingMatrix = GetCullingMatrix();
    const Vector3f eye = GetCameraToWorldMatrix().GetPosition();
    if (!IsPlainFrustumMatrix(cullingMatrix, eye, m_NearClip, m_FarClip))
        MultiplyMatrices4x4(MakeProjectionMatrix(m_NearClip, m_FarClip, GetFov(), m_Aspect),
                            GetWorldToCameraMatrixOnly(), cullingMatrix);
    CalculateFrustumPlanes(planes, cullingMatrix, base, false, m_FarClip);
    LODParameters lod;
    lod.orthographic = m_Orthographic ? 1 : 0;
    const Matrix4x4f c = GetCameraToWorldMatrix();
    lod.cameraPosition = c.GetPosition();
    lod.fieldOfView = GetFov();
    lod.orthographicSize = m_OrthographicSize;
    lod.cameraPixelHeight = GetScreenViewportRect().height;
    p.SetCameraParameters(lod, m_CullingMask, planes, 6);
    p.worldToClipMatrix = cullingMatrix;
    p.position = lod.cameraPosition;
    if (m_UseLayerCullSpherical)
    {
        for (int i = 0; i < 32; ++i)
            p.layerFarCullDistances[i] = m_LayerCullDistances[i];
        p.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        for (int i = 0; i < 32; ++i)
            p.layerFarCullDistances[i] = base + (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_FarClip);
        p.layerCullMode = kLayerCullPlanar;
    }
    // The LOD groups' active levels as this camera sees them, from the
    // managers handed to the culling.
    FillCullingLODManagers(p, CullingLODManagerList(), 0);
    LODGroupManager* lods = p.lodManagerCount > 0 ? p.lodManagers[0] : nullptr;
    if (lods && lods->GetRecordCount() > 1)
    {
        if (lods == GetLODGroupManager())
            UpdateLODGroupsForFrame();
        else
            lods->UpdateTransforms();
        LODCameraParameters camera;
        camera.position = lod.cameraPosition;
        camera.orthographic = m_Orthographic != 0;
        camera.orthographicSize = m_OrthographicSize;
        camera.fieldOfView = GetFov();
        const CameraHostServices& host = GetCameraHostServices();
        const float delta = host.deltaTime ? host.deltaTime() : 0.0f;
        size_t count = 0;
        const uint8_t* masks = nullptr;
        const float* fades = nullptr;
        lods->CalculateLODMasks(GetInstanceID(), camera, delta, ReadEngineClock(), &masks, &fades, &count);
        // The results keep this camera's LOD data: one record per group.
        lodData.resize_uninitialized(masks ? count : 0);
        for (size_t g = 0; g < lodData.size(); ++g)
            lodData[g] = LODDataRecord{masks[g], fades ? fades[g] : 0.0f};
        p.lodData = lodData.empty() ? nullptr : lodData.data();
        p.lodDataCount = uint32_t(lodData.size());
    }
    p.cullLights = (request.flags & kCullFlagNeedsLighting) ? 1 : 0;
    p.stereo = (request.flags & kCullFlagStereo) ? 1 : 0;
    p.renderingPath = GetRenderingPath();
    FillCameraCullingRecord(cullingMatrix, p);
}

namespace
{
constexpr float kDegreesPerRadian = 57.2957795f;

Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

void Camera::FillCameraCullingRecord(const Matrix4x4f& cullingMatrix, SceneCullingParameters& p) const
{
    p.farDistance = m_FarClip;
    p.cullingFlags = 4u | (m_OcclusionCulling ? 2u : 0u);
    p.visibilityCullingMask = m_CullingMask;
    p.cameraInstanceID = GetInstanceID();
    p.visibilityReserved = 0;
    p.viewport = GetScreenViewportRect();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    p.viewDirection = UnitOrZero(-cameraToWorld.GetAxisZ());
    p.projectionNear = GetProjectionNear();
    p.projectionFar = GetProjectionFar();
    p.cameraNear = m_NearClip;
    p.cameraFar = m_FarClip;
    p.cameraAspect = m_Aspect;
    p.cameraToWorldMatrix = cameraToWorld;
    p.cameraWorldToClipMatrix = GetWorldToClipMatrix();
    p.worldToCameraMatrix = GetWorldToCameraMatrixOnly();
    if (const Transform* t = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
    {
        p.cameraDirections[0] = UnitOrZero(t->TransformDirection(Vector3f(0, 0, 1)));
        p.cameraDirections[1] = UnitOrZero(Cross(p.cameraDirections[0], t->TransformDirection(Vector3f(0, 1, 0))));
        p.cameraDirections[2] = UnitOrZero(t->TransformDirection(Vector3f(0, 1, 0)));
        p.cameraEulerAngles = QuaternionToEuler(t->GetRotation()) * kDegreesPerRadian;
    }
    else
    {
        p.cameraDirections[0] = p.cameraDirections[1] = p.cameraDirections[2] = Vector3f(0, 0, 0);
        p.cameraEulerAngles = Vector3f(0, 0, 0);
    }
    p.standardProjection = MakeProjectionMatrix(p.projectionNear, p.projectionFar, GetFov(), m_Aspect);

    // Shadow casters are culled at the quality level's shadow distance
    // within the far plane; a render pipeline decides on its own and
    // culls them up to the far plane.
    const CameraHostServices& host = GetCameraHostServices();
    float shadowDistance = p.farDistance;
    if (host.qualityShadowDistance && !IsScriptableRenderPipelineActive())
        shadowDistance = std::min(shadowDistance, host.qualityShadowDistance());
    p.shadowDistance = shadowDistance;
    float base = 0.0f;
    CalculateFrustumPlanes(p.shadowCullingPlanes, cullingMatrix, base, true, shadowDistance);
    for (int i = 0; i < 6; ++i)
        p.shadowCullingPlanesCopy[i] = p.shadowCullingPlanes[i];
    for (int i = 0; i < 32; ++i)
        p.cameraLayerCullDistances[i] = m_LayerCullDistances[i];
    p.cameraLayerCullSpherical = m_UseLayerCullSpherical ? 1 : 0;
    for (int eye = 0; eye < 2; ++eye)
        MultiplyMatrices4x4(GetStereoProjectionMatrix(eye), GetStereoViewMatrix(eye), p.stereoWorldToClip[eye]);
    // A camera of one scene sees only what that scene's mask lets through.
    if (m_CullingScene)
        p.sceneCullingMask = GetSceneRecordCullingMask(m_CullingScene);
}

void Camera::CustomCull(const CameraCullRequest& request, CameraCullingResults& results, bool sendPreCull)
{
    if (m_IsCulling)
    {
        LogReport("Recursive culling with the same camera is not possible.", 0, __FILE__, __LINE__, kLogModeError,
                  GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    // The guard covers the pre-cull message too: a handler that culls this
    // camera again would otherwise send the message again, without end.
    m_IsCulling = 1;
    if (sendPreCull && !SendPreCull(request))
    {
        m_IsCulling = 0;
        return;
    }
    SceneCullingParameters& p = results.parameters;
    PrepareCullingParameters(request, results);
    p.visibleLists = results.visible;
    p.occlusionData = nullptr;
    p.occlusionHandle = nullptr;

    RendererScene& scene = GetRendererScene();
    if (RendererUpdateManager* updates = GetRendererUpdateManagerPtr())
        updates->UpdateAll(scene);

    // The request's replacement shader, else the camera's own.
    results.replacementShader = nullptr;
    results.replacementTag = 0;
    if (request.replacementShader)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else if (Shader* own = GetReplacementShader())
    {
        results.replacementShader = own;
        results.replacementTag = ReplacementTagID(m_ReplacementTag.c_str());
    }

    for (SceneNodeList& list : p.renderers)
        list = {nullptr, nullptr, 0};
    p.renderers[kDynamicRendererList] = {scene.GetNodes(), scene.GetBounds(), uint32_t(scene.GetNodeCount())};
    if (const IntermediateRendererList* own = FindCameraIntermediateRenderers(GetInstanceID()))
        p.renderers[kCameraIntermediateList] = {own->GetNodes(), own->GetBounds(), uint32_t(own->size())};
    const IntermediateRendererList& shared = GetSceneIntermediateRenderers();
    p.renderers[kSceneIntermediateList] = {shared.GetNodes(), shared.GetBounds(), uint32_t(shared.size())};
    // The optional terrain module's list (no module fills it here).
    p.renderers[kExtraRendererList] = {results.extraListNodes.data(), results.extraListBounds.data(),
                                       uint32_t(results.extraListNodes.size())};
    // No occlusion data exists in this build: list 0 is the scene's own.
    AllocateOcclusionVisibleList(results, nullptr);
    results.AllocateSceneVisibleLists(p.renderers);

    // The scene must not change while jobs read it.
    scene.Lock();
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    bool typeWanted[kRendererTypeCount];
    for (uint32_t t = 0; t < kRendererTypeCount; ++t)
    {
        CallbackArray* list = events.GetRendererTypeList(int(t));
        typeWanted[t] = list && list->GetCount() > 0;
    }
    const SceneNodeList& nodes = p.renderers[kDynamicRendererList];
    // The visibility jobs also mark the nodes, each range its own, joined
    // in node order.
    results.newlyVisible.clear();
    ScheduleSceneNodeCulling(p, nodes, results.visible[kDynamicRendererList], results.sceneCullingTicket,
                             scene.GetMutableNodes(), &results.newlyVisible, true);
    WaitForJobTicket(results.sceneCullingTicket);
    // Removals move the scene's nodes about: the visible renderers (and the
    // ones told they became visible) go on in registration order, the order
    // of equal draws.
    SortVisibleByRegistrationOrder(nodes.nodes, results.visible[kDynamicRendererList].indices,
                                   results.visible[kDynamicRendererList].size);
    SortVisibleByRegistrationOrder(nodes.nodes, results.newlyVisible.data(), uint32_t(results.newlyVisible.size()));
    // The frame's transient renderers: culled the same way, without
    // visibility messages (they have no scripts to tell).
    for (int list : {kCameraIntermediateList, kSceneIntermediateList})
    {
        if (p.renderers[list].count == 0)
            continue;
        ScheduleSceneNodeCulling(p, p.renderers[list], results.visible[list], results.sceneCullingTicket);
        WaitForJobTicket(results.sceneCullingTicket);
    }
    // The visible renderers split: those that asked for
    // "OnWillRenderObject", those whose type listens.
    ScheduleRendererTypeSplit(results, typeWanted, JobTicket());
    WaitForJobTicket(results.perTypeSplitTicket);

    // Visibility notifications go out with the scene still locked: scripts
    // that add or remove renderers are applied after this camera. The
    // visibility jobs marked the nodes; the renderers are told here.
    scene.NotifyBecameVisible(results.newlyVisible.data(), uint32_t(results.newlyVisible.size()));
    MessageData none;
    for (BaseRenderer* r : results.flaggedRenderers)
        if (r->GetRendererType() <= kMaxComponentRendererType)
            static_cast<Renderer*>(r)->SendNativeMessage(kWillRenderObject, none);
    scene.Unlock();
    if (RendererUpdateManager* updates = GetRendererUpdateManagerPtr())
        updates->UpdateAll(scene);

    // The lights reaching the view, from the global light list.
    const CameraLightingServices& lighting = GetCameraLightingServices();
    if (p.cullLights && lighting.cullLights)
        lighting.cullLights(*this, results);
    if (lighting.cullReflectionProbes)
        lighting.cullReflectionProbes(*this, results);
    CopyLightProbeVolumeRecords(results.lightProbeVolumes, GetLightProbeProxyVolumeManager());

    RendererCameraParameters cameraParameters;
    FillCameraParameters(*this, cameraParameters);
    const Matrix4x4f& view = GetWorldToCameraMatrixOnly();
    for (uint32_t t = 0; t < kRendererTypeCount; ++t)
        if (!results.perTypeRenderers[t].empty())
            InvokeRendererTypeCallbacks(*events.GetRendererTypeList(int(t)), results.perTypeRenderers[t].data(),
                                        int(results.perTypeRenderers[t].size()), cameraParameters, view);
    // Light culling's completion reads the lights themselves: it is done
    // before the scripts run again (the pre-render messages may destroy a light).
    WaitForJobTicket(results.lightCullingCompletionTicket);
    WaitForJobTicket(results.lightCullingTicket);
    // So is the shadowed lights' caster culling it started: those jobs read
    // the scene's node lists, which the scripts may grow (and move) before
    // the camera renders. The tickets stay on the records for the shadow code.
    for (size_t i = 0; i < results.shadowedLights.size(); ++i)
        WaitForJobTicketKeep(results.shadowedLights[i].casterCullingTicket);
    // The shadowed lights' casters in one numbering with their corners; it
    // reads the scene's bounds, which the scripts may move about after this.
    if (!results.shadowedLights.empty())
    {
        ScheduleShadowCasterListPreparation(results, JobTicket());
        WaitForJobTicket(results.shadowListPreparationTicket);
    }
    results.ready = 1;
    m_IsCulling = 0;
}
