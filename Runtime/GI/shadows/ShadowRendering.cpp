// Shadow drawing. Sections: quality and permissions, lights, caster culling,
// shadow maps (cascades, spot view, caster draws), the screen-space
// collection, receiver constants, the cache, the services.
#include "Runtime/GI/shadows/ShadowRendering.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/shadows/ShadowCasterCulling.h"
#include "Runtime/GI/shadows/ShadowCasterDrawing.h"
#include "Runtime/GI/shadows/ShadowCasterPlanes.h"
#include "Runtime/GI/shadows/ShadowMapCache.h"
#include "Runtime/GI/shadows/ShadowMapSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/RenderNodePreparation.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/FrustumGeometry.h"
#include "engine/core/math/Plane.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

// One light's culled casters for one camera render, held by the forward
// loop's record until its map is drawn.
struct ShadowCasterData
{
    std::atomic<int32_t> refs{1};
    SharedLightData* light = nullptr;
    const CameraCullingResults* results = nullptr;
    // The light's record in the camera's shadowed lights: its casters, culled
    // by the jobs the camera's light culling started.
    const ShadowedLight* shadowed = nullptr;
    ShadowQualityValues quality;
    float shadowDistance = 0.0f;
    // The light's rectangle on screen, as fractions.
    float screenRect[2] = {1.0f, 1.0f};
};

namespace
{
constexpr int32_t kVectorLightShadowBias = 52;
constexpr int32_t kVectorLightSplitsNear = 53;
constexpr int32_t kVectorLightSplitsFar = 54;
constexpr int32_t kVectorShadowSplitSpheres0 = 55;
constexpr int32_t kVectorShadowSplitSqRadii = 59;
constexpr int32_t kVectorShadowCascadeScales = 60;
constexpr int32_t kMatrixWorldToShadow0 = 6;
// Depth sampled as it is (no comparison): the receivers compare it
// themselves, which every shader language here can write.
constexpr int32_t kRTFormatDepthMap = 1;
constexpr int32_t kRTFormatARGB32 = 0;
constexpr int32_t kKeywordShadowsSingleCascade = 10;
constexpr int32_t kVectorLightPositionRange = 42;
// The temporary pool's creation flag of a cube map.
constexpr uint32_t kCubeCreation = 0x1u;

ShadowQualityQuery s_QualityQuery = nullptr;
// Maps drawn this frame that no cache holds yet: the screen-space
// collection hands its map back through this list.
struct PendingMap
{
    int32_t id;
    RenderTexture* texture;
};
dynamic_array<PendingMap> s_PendingMaps(kMemShadow);
Shader* (*s_CollectorShaderGetter)() = nullptr;
bool (*s_EyeTextureQuery)(StereoEyeTextureDesc& out) = nullptr;
Material* s_CollectorMaterial = nullptr;
InstanceID s_CollectorMaterialID = 0;

// The collection's material unless the object system already destroyed it
// (the player's shut-down destroys every object before the modules' clean-up).
void DestroyCollectorMaterial()
{
    if (s_CollectorMaterial && InstanceIDToLoadedObject(s_CollectorMaterialID) == s_CollectorMaterial)
        Object::DestroyObject(s_CollectorMaterial);
    s_CollectorMaterial = nullptr;
    s_CollectorMaterialID = 0;
}

// ---------------------------------------------------------------- quality and permissions

float FarOf(const Camera& camera)
{
    return camera.GetFar();
}

const SharedLightData* LightData(const ActiveLight* light)
{
    return light ? light->light : nullptr;
}

// 0 none, 1 hard, 2 soft: the light's own type as the quality level lets it.
int32_t EffectiveShadowType(const SharedLightData& data)
{
    if (data.shadows.type == 0 || !AreShadowsEnabled(true))
        return 0;
    const ShadowQualityValues q = GetShadowQuality();
    return q.shadows == 1 ? 1 : data.shadows.type;
}

bool SoftShadowsAllowed()
{
    const ShadowQualityValues q = GetShadowQuality();
    return !GetGfxCaps().disableSoftShadows && q.shadows > 1 && q.shadowDistance > 0.0f;
}

// Directional lights go through cascades and the screen-space collection
// when the graphics tier asks for them.
bool UseCascades()
{
    return GetShadowQuality().tierUsesCascades;
}

// ---------------------------------------------------------------- lights

bool DescribeShadowLight(const ActiveLight* light, ShadowLightDesc& out)
{
    const SharedLightData* data = LightData(light);
    if (!data)
        return false;
    out.type = data->type;
    out.shadowType = EffectiveShadowType(*data);
    out.shadowStrength = data->shadows.strength;
    out.range = data->type == kLightArea ? data->areaRange : data->range;
    out.position = data->localToWorld.GetPosition();
    out.instanceID = data->lightInstanceID;
    return true;
}

const ActiveLight* MainShadowLight(const ActiveLights* lights)
{
    if (!lights || !lights->hasMainLight || lights->lights.empty())
        return nullptr;
    const ActiveLight& main = lights->lights[0];
    if (!main.light || main.light->type != kLightDirectional || EffectiveShadowType(*main.light) == 0)
        return nullptr;
    return &main;
}

// ---------------------------------------------------------------- caster culling

Matrix4x4f SpotView(const SharedLightData& data)
{
    // The light looks down its +Z; a view looks down -Z.
    Matrix4x4f view = data.worldToLocal;
    for (int c = 0; c < 4; ++c)
        view.Get(2, c) = -view.Get(2, c);
    return view;
}

Matrix4x4f SpotProjection(const SharedLightData& data)
{
    const float nearPlane = std::max(data.shadows.nearPlane, std::min(data.range * 0.01f, 0.1f));
    Matrix4x4f projection;
    projection.MakePerspective(data.spotAngle, 1.0f, nearPlane, std::max(data.range, nearPlane * 2.0f));
    return projection;
}

// A point light's view of cube face `face`: the rows are the face's axes,
// the view sits at the light.
Matrix4x4f CubeFaceView(int32_t face, const Vector3f& position)
{
    static const float kAxes[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    Matrix4x4f view;
    view.MakeIdentity();
    for (int r = 0; r < 3; ++r)
    {
        const float* a = kAxes[face][r];
        for (int c = 0; c < 3; ++c)
            view.Get(r, c) = a[c];
        view.Get(r, 3) = -(a[0] * position.x + a[1] * position.y + a[2] * position.z);
    }
    return view;
}

} // namespace

void CullShadowCastersOfLights(CameraCullingResults& results, size_t first)
{
    const ShadowCullingData* kept = results.shadowCullingData;
    const SceneCullingParameters& camera = results.parameters;
    if (!kept || !(kept->shadowDistance > 0.0f))
        return;
    // The camera as it culled: the planes casters must lie inside are those
    // of its volume that face the light and the silhouette edges seen from
    // it, out to the shadow distance.
    Plane cameraPlanes[6];
    ExtractFrustumPlanesFromMatrix(camera.worldToClipMatrix, cameraPlanes);
    ShadowCasterPlaneInput planeInput;
    planeInput.orthographic = camera.lodParameters.orthographic != 0;
    planeInput.cameraPlanes = cameraPlanes;
    if (!Matrix4x4f::InvertGeneral(camera.worldToClipMatrix, planeInput.clipToWorld))
        return;
    planeInput.cameraPosition = camera.cameraToWorldMatrix.GetPosition();
    planeInput.nearFraction = 1.0f;
    planeInput.farFraction = kept->shadowDistance / std::max(camera.cameraFar, 1e-6f);
    Vector3f forward{0.0f, 0.0f, 1.0f};
    {
        const Vector3f back = camera.cameraToWorldMatrix.GetAxisZ();
        const float length = Magnitude(back);
        if (length > 0.0f)
            forward = back * (-1.0f / length);
    }
    for (size_t i = first; i < results.shadowedLights.size(); ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[i];
        if (shadowed.lightIndex < 0 || size_t(shadowed.lightIndex) >= results.visibleLights.lights.size())
            continue;
        const SharedLightData* light = results.visibleLights.lights[size_t(shadowed.lightIndex)].light;
        if (!light)
            continue;
        planeInput.directional = light->type == kLightDirectional;
        planeInput.lightVector =
            planeInput.directional ? light->localToWorld.GetAxisZ() : light->localToWorld.GetPosition();
        ShadowCasterCullInput cull;
        CalculateShadowCasterCullingPlanes(planeInput, cull.planes);
        cull.lightType = light->type;
        cull.lightCullingMask = light->cullingMask;
        cull.lightPosition = light->localToWorld.GetPosition();
        cull.lightRange = light->range;
        cull.lightIsBaked = HasBakedContribution(GetLightBakeMode(*light));
        cull.testLocalBounds = true;
        // The camera's per-layer distances bound the casters as they bound what it sees.
        std::copy(camera.cameraLayerCullDistances, camera.cameraLayerCullDistances + 32, cull.shadowCullDistances);
        cull.shadowCullSpherical = camera.cameraLayerCullSpherical != 0;
        cull.cameraPosition = planeInput.cameraPosition;
        cull.cameraForward = forward;
        if (light->type == kLightSpot)
        {
            Matrix4x4f viewProjection;
            MultiplyMatrices4x4(SpotProjection(*light), SpotView(*light), viewProjection);
            ExtractFrustumPlanesFromMatrix(viewProjection, cull.spotPlanes);
        }
        for (int l = 0; l < kVisibleListCount; ++l)
            cull.lists[l] = camera.renderers[l];
        // The light's own culling parameters: the camera's, bounded by the
        // caster planes.
        shadowed.cullingParameters = camera;
        shadowed.cullingParameters.cullingPlaneCount = std::min<int32_t>(cull.planes.count, kMaxCullingPlanes);
        for (int32_t p = 0; p < shadowed.cullingParameters.cullingPlaneCount; ++p)
            shadowed.cullingParameters.cullingPlanes[p] = cull.planes.planes[p];
        ScheduleShadowCasterCulling(cull, shadowed);
    }
}

namespace
{
// The light's casters for the camera render: the record its light culling
// made and started the caster culling of; none for a light without one.
ShadowCasterData* CullCasters(const void* cullingResults, const ActiveLight* activeLight, const Vector3f&,
                              const Vector3f&)
{
    const auto* results = static_cast<const CameraCullingResults*>(cullingResults);
    SharedLightData* light = activeLight ? activeLight->light : nullptr;
    if (!results || !light || !results->renderingCamera || EffectiveShadowType(*light) == 0)
        return nullptr;
    const int32_t index = activeLight->shadowedLightIndex;
    if (index < 0 || size_t(index) >= results->shadowedLights.size())
        return nullptr;
    const Camera& camera = *results->renderingCamera;
    const ShadowQualityValues quality = GetShadowQuality();
    const float shadowDistance = results->shadowCullingData ? results->shadowCullingData->shadowDistance
                                                            : std::min(FarOf(camera), quality.shadowDistance);
    if (!(shadowDistance > 0.0f))
        return nullptr;
    ShadowCasterData* data = NewWithLabel(ShadowCasterData, kMemTempJobAlloc);
    light->Retain();
    data->light = light;
    data->results = results;
    data->shadowed = &results->shadowedLights[size_t(index)];
    data->quality = quality;
    data->shadowDistance = shadowDistance;
    return data;
}

bool FinishCasterCulling(ShadowCasterData* data)
{
    if (!data || !data->shadowed)
        return false;
    WaitForJobTicketKeep(data->shadowed->casterCullingTicket);
    return data->shadowed->casterCount > 0;
}

void ReleaseCasters(ShadowCasterData* data)
{
    if (!data || data->refs.fetch_sub(1, std::memory_order_acq_rel) > 1)
        return;
    if (data->light)
        data->light->Release();
    DeleteWithLabel(data, kMemTempJobAlloc);
}

// ---------------------------------------------------------------- shadow maps

// Clears each caster's bit of every cascade whose slice it cannot shadow:
// it lies outside the caster planes of the camera volume with its near and
// far planes moved to the cascade's near and far distances (`cascadeFar`),
// leaving out the side planes, and the near and far planes where they are
// the view's own (the first cascade's near, the last one's far).
void MarkCasterCascades(const Matrix4x4f& worldToClip, const Vector3f& cameraPosition, float nearDistance,
                        float farDistance, const Vector3f& lightDirection, const ShadowSplits& splits,
                        const float* cascadeFar, int32_t cascadeCount, const RenderNodeQueue& queue,
                        ShadowMapDrawData& draw)
{
    Plane cameraPlanes[6];
    ExtractFrustumPlanesFromMatrix(worldToClip, cameraPlanes);
    ShadowCasterPlaneInput input;
    if (!Matrix4x4f::InvertGeneral(worldToClip, input.clipToWorld))
        return;
    input.cameraPlanes = cameraPlanes;
    input.orthographic = false;
    input.cameraPosition = cameraPosition;
    input.directional = true;
    input.lightVector = lightDirection;
    ShadowCasterPlanes planes[4];
    CalculateCascadeCasterPlanes(input, nearDistance, farDistance, splits.distances, cascadeCount, planes, cascadeFar);
    for (int32_t c = 0; c < cascadeCount; ++c)
        for (ShadowCasterRecord& r : draw.casters)
            if (!AABBInsidePlanes(queue.nodes[r.node].worldAABB, planes[c].planes, planes[c].count))
                r.cascadeMask &= ~(1u << c);
}

// The map's job: it gathers the casters that have a shadow-caster pass and,
// for a directional light, the cascades each can shadow, on a worker while
// the main thread makes the map. Everything it reads is copied in or stays
// unchanged until the map's draw waits for it.
struct ShadowCasterGatherJob
{
    const RenderNodeQueue* queue = nullptr;
    ShadowMapDrawData* draw = nullptr;
    bool dynamicBatching = false;
    bool stableFit = false;
    bool severalCascades = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f worldToClip;
    Vector3f cameraPosition;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    ShadowSplits splits;
    float cascadeFar[4] = {};
    Vector4f splitSpheres[4];
    bool enabled[4] = {};
    int32_t cascadeCount = 0;
};

void GatherShadowCastersJob(void* userData)
{
    ShadowCasterGatherJob& job = *static_cast<ShadowCasterGatherJob*>(userData);
    const RenderNodeQueue& queue = *job.queue;
    ShadowMapDrawData* draw = CreateShadowMapDrawData(queue, nullptr);
    draw->dynamicBatching = job.dynamicBatching;
    if (job.stableFit)
    {
        // Stable fit: the split spheres a caster's sphere, drawn out along
        // the light, meets.
        Plane cameraPlanes[6];
        ExtractFrustumPlanesFromMatrix(job.worldToClip, cameraPlanes);
        for (ShadowCasterRecord& r : draw->casters)
        {
            const AABB& bounds = queue.nodes[r.node].worldAABB;
            r.cascadeMask =
                StableFitCasterCascades(bounds.m_Center, Magnitude(bounds.m_Extent), job.lightToWorld, cameraPlanes,
                                        job.splitSpheres, job.enabled, std::min(job.cascadeCount, 4));
        }
    }
    if (job.severalCascades)
        MarkCasterCascades(job.worldToClip, job.cameraPosition, job.nearDistance, job.farDistance,
                           job.lightToWorld.GetAxisZ(), job.splits, job.cascadeFar, job.cascadeCount, queue, *draw);
    job.draw = draw;
}

// The eight corners of the camera's view between two distances.
// What the map's job reads of the camera, copied on the main thread (the
// camera's getters fill caches of their own).
struct ShadowCameraSnapshot
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    float fov = 60.0f;
    float aspect = 1.0f;
    float orthographicSize = 5.0f;
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    bool orthographic = false;
};

ShadowCameraSnapshot SnapshotCamera(const Camera& camera)
{
    ShadowCameraSnapshot s;
    s.worldToCamera = camera.GetWorldToCameraMatrixOnly();
    s.cameraToWorld = camera.GetCameraToWorldMatrix();
    s.worldToClip = camera.GetWorldToClipMatrix();
    s.fov = camera.GetFov();
    s.aspect = camera.GetAspect();
    s.orthographicSize = camera.GetOrthographicSize();
    s.nearDistance = camera.GetNear();
    s.farDistance = FarOf(camera);
    s.orthographic = camera.GetOrthographic();
    return s;
}

void SliceCorners(const ShadowCameraSnapshot& camera, float nearDistance, float farDistance, Vector3f out[8])
{
    const Matrix4x4f& cameraToWorld = camera.cameraToWorld;
    if (!camera.orthographic)
    {
        ComputeFrustumSliceCorners(cameraToWorld, camera.fov, camera.aspect, nearDistance, farDistance, out);
        return;
    }
    const float h = camera.orthographicSize, w = h * camera.aspect;
    const float distances[2] = {nearDistance, farDistance};
    for (int f = 0; f < 2; ++f)
    {
        const float d = distances[f];
        const Vector3f local[4] = {{-w, -h, -d}, {w, -h, -d}, {w, h, -d}, {-w, h, -d}};
        for (int k = 0; k < 4; ++k)
            out[f * 4 + k] = cameraToWorld.MultiplyPoint3(local[k]);
    }
}

struct ShadowView
{
    Matrix4x4f view;
    Matrix4x4f projection;
    RectInt viewport;
    float texelSize = 0.0f;
    bool enabled = false;
};

void ClearShadowTarget()
{
    const float white[4] = {1, 1, 1, 1};
    ClearCurrentTarget(kGfxClearAll, white, 1.0f, 0);
}

// The keyword of a single-pass stereo mode: 1 side by side, 2 instanced,
// 3 multiview; -1 for none.
int32_t StereoModeKeyword(int mode)
{
    switch (mode)
    {
    case 1:
        return GetOrCreateShaderKeyword("ORVEX_SINGLE_PASS_STEREO");
    case 2:
        return GetOrCreateShaderKeyword("STEREO_INSTANCING_ON");
    case 3:
        return GetOrCreateShaderKeyword("STEREO_MULTIVIEW_ON");
    default:
        return -1;
    }
}

// The contract between the map's three steps: what the main thread decides
// for the light (size, format, cascade layout, the casters as render nodes,
// a copy of the camera), what the map's job computes from it (the light's
// values, every view, matrix and split, the casters it gathers) and what the
// draw reads once it has waited for the job's ticket.
struct ShadowMapJobHeader : GfxDeviceAsyncCommand::Arg
{
    ShadowMapJobHeader() : Arg(kMemTempJobAlloc) {}
    // The last reference lets go of the light, the gathered casters and the
    // render-node block.
    ~ShadowMapJobHeader() override
    {
        if (gather.draw)
            GfxDeviceAsyncCommand::Release(gather.draw);
        if (light)
            light->Release();
    }
    // Held: the header keeps a reference of the light's shared data.
    SharedLightData* light = nullptr;
    // The light's culled casters' bounds (close fit clips the slices by them).
    MinMaxBounds casterBounds;
    // 0 close fit, 1 stable fit.
    int32_t shadowProjection = 0;
    int32_t width = 0, height = 0;
    bool cube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = 0;
    float nearPlaneOffset = 0.0f;
    int32_t format = kRTFormatDepthMap;
    int32_t depthBits = 1;
    ShadowCameraSnapshot camera;
    // The light's values, copied by the job.
    int32_t lightType = 0;
    float range = 0.0f;
    int32_t shadowType = 0;
    float bias = 0.0f, normalBias = 0.0f;
    Vector3f position{0, 0, 0};
    Vector3f direction{0, 0, 1};
    // The casters' render-node block and what the job gathers of it.
    RenderNodeQueue casterNodes{kMemTempJobAlloc};
    ShadowCasterGatherJob gather;
    Matrix4x4f worldToShadow[4];
    JobTicket ticket;
    ShadowView views[6];
    int32_t viewCount = 0;
    Vector4f splitSpheres[4] = {Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity()),
                                Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity()),
                                Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity()),
                                Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity())};
    float cascadeFar[4] = {};
    ShadowSplits splits;
    ShadowCascadeGrid grid;
    int32_t cascadeWidth = 0, cascadeHeight = 0;
    // How far the last slice reaches (stable fit pulls it in).
    float endFraction = 1.0f;
    bool tierUsesCascades = false;
    bool reversedDepth = false;
    int32_t shadows = 0;
    float shadowDistance = 0.0f;
};

// The map's job: the light's values, then the views of its kind (a
// directional light's cascades, a point light's six faces, a spot light's
// one view) with their matrices, then the casters and their cascade masks.
void ComputeShadowMapJob(void* userData)
{
    ShadowMapJobHeader& h = *static_cast<ShadowMapJobHeader*>(userData);
    const SharedLightData& light = *h.light;
    h.lightType = light.type;
    h.range = light.range;
    h.shadowType = light.shadows.type;
    h.bias = light.shadows.bias;
    h.normalBias = light.shadows.normalBias;
    h.position = light.localToWorld.GetPosition();
    h.direction = light.localToWorld.GetAxisZ();
    const ShadowCameraSnapshot& view = h.camera;
    const ShadowSplits& splits = h.splits;
    const ShadowCascadeGrid& grid = h.grid;
    const int32_t cellW = h.cascadeWidth, cellH = h.cascadeHeight, width = h.width, height = h.height;
    const float endFraction = h.endFraction;
    const bool point = h.cube;
    ShadowView(&views)[6] = h.views;
    int32_t& viewCount = h.viewCount;
    Vector4f(&spheres)[4] = h.splitSpheres;
    float(&cascadeFar)[4] = h.cascadeFar;
    ShadowCasterGatherJob& gather = h.gather;
    if (light.type == kLightDirectional)
    {
        viewCount = grid.columns * grid.rows > 1 ? splits.cascadeCount : 1;
        for (int32_t c = 0; c < viewCount; ++c)
        {
            Vector3f corners[8];
            SliceCorners(view, splits.distances[c], splits.distances[c + 1], corners);
            // The slice's bounding sphere selects the cascade in the collection;
            // a stable-fit cascade reaches as far as that sphere does.
            const StableCascadeSphere sphere = FitStableCascadeSphere(corners, view.worldToCamera, h.shadowDistance);
            const Vector3f center = sphere.center;
            const float r2 = sphere.radius * sphere.radius;
            cascadeFar[c] = h.shadowProjection == 1 ? sphere.farDistance : splits.distances[c + 1];
            // Stable fit covers that whole sphere: the cascade's extent then
            // does not change as the camera turns, and every point the
            // sphere selects lies inside the cascade.
            Vector3f fitPoints[8];
            const Vector3f* points = corners;
            int32_t pointCount = 8;
            // Close fit keeps only the part of the slice where the casters'
            // bounds, drawn out along the light, can put a shadow; a slice
            // they miss has no cascade.
            dynamic_array<Vector3f> clipped(kMemTempJobAlloc);
            if (h.shadowProjection != 1)
            {
                ClipPointsAgainstExtrudedBounds(corners, light.localToWorld.GetAxisZ(), h.casterBounds, clipped);
                points = clipped.data();
                pointCount = int32_t(clipped.size());
            }
            if (h.shadowProjection == 1)
            {
                const float r = sphere.radius;
                const Vector3f axes[3] = {light.localToWorld.GetAxisX(), light.localToWorld.GetAxisY(),
                                          light.localToWorld.GetAxisZ()};
                for (int k = 0; k < 8; ++k)
                    fitPoints[k] = center + axes[0] * ((k & 1) ? r : -r) + axes[1] * ((k & 2) ? r : -r) +
                                   axes[2] * ((k & 4) ? r : -r);
                points = fitPoints;
            }
            ShadowCascadeFitInput fitInput;
            fitInput.lightToWorld = light.localToWorld;
            fitInput.casterBounds = h.casterBounds;
            fitInput.points = points;
            fitInput.pointCount = pointCount;
            fitInput.cascadeWidth = cellW;
            fitInput.cascadeHeight = cellH;
            fitInput.cascadeCount = viewCount;
            fitInput.nearPlaneOffset = h.nearPlaneOffset;
            fitInput.reversedDepth = h.reversedDepth;
            ShadowCascadeFit fit = FitShadowCascade(fitInput);
            fit.enabled = fit.enabled && endFraction > 0.0f;
            const int32_t column = c % grid.columns, row = c / grid.columns;
            ShadowView& v = views[c];
            v.enabled = fit.enabled;
            v.view = fit.view;
            v.projection = fit.projection;
            v.viewport = RectInt{column * cellW, row * cellH, cellW, cellH};
            v.texelSize = std::max(fit.texelWidth, fit.texelHeight);
            h.worldToShadow[c] = fit.enabled ? PlaceCascadeInGrid(fit.worldToShadow, grid, column, row)
                                             : UnusedWorldToShadow(h.reversedDepth);
            spheres[c] = Vector4f(center.x, center.y, center.z, fit.enabled ? r2 : -1e9f);
        }
        for (int32_t c = viewCount; c < 4; ++c)
            h.worldToShadow[c] = UnusedWorldToShadow(h.reversedDepth);
    }
    else if (point)
    {
        // Six faces, each a 90 degree view along one axis.
        viewCount = 6;
        const Vector3f p = light.localToWorld.GetPosition();
        const float nearPlane = std::max(light.shadows.nearPlane, std::min(0.1f, light.range * 0.01f));
        Matrix4x4f projection;
        projection.MakePerspective(90.0f, 1.0f, nearPlane, std::max(light.range * 1.01f, nearPlane * 2.0f));
        for (int32_t f = 0; f < 6; ++f)
        {
            ShadowView& v = views[f];
            v.enabled = true;
            v.view = CubeFaceView(f, p);
            v.projection = projection;
            v.viewport = RectInt{0, 0, width, height};
        }
        for (int32_t c = 0; c < 4; ++c)
            h.worldToShadow[c] = UnusedWorldToShadow(h.reversedDepth);
    }
    else
    {
        viewCount = 1;
        ShadowView& v = views[0];
        v.enabled = true;
        v.view = SpotView(light);
        v.projection = SpotProjection(light);
        v.viewport = RectInt{0, 0, width, height};
        h.worldToShadow[0] = SpotWorldToShadow(v.view, v.projection, h.reversedDepth);
        for (int32_t c = 1; c < 4; ++c)
            h.worldToShadow[c] = UnusedWorldToShadow(h.reversedDepth);
    }

    gather.stableFit = light.type == kLightDirectional && h.shadowProjection == 1;
    gather.severalCascades = light.type == kLightDirectional && viewCount > 1;
    gather.lightToWorld = light.localToWorld;
    gather.worldToClip = view.worldToClip;
    gather.cameraPosition = view.cameraToWorld.GetPosition();
    gather.nearDistance = view.nearDistance;
    gather.farDistance = view.farDistance;
    gather.splits = splits;
    gather.cascadeCount = viewCount;
    for (int32_t c = 0; c < 4; ++c)
    {
        gather.cascadeFar[c] = cascadeFar[c];
        gather.enabled[c] = c < viewCount && views[c].enabled;
        gather.splitSpheres[c] = Vector4f(spheres[c].x, spheres[c].y, spheres[c].z,
                                          gather.enabled[c] ? std::sqrt(std::max(spheres[c].w, 0.0f)) : 0.0f);
    }
    GatherShadowCastersJob(&gather);
}

// The main thread's half of a light's map: whether the light gets one, its
// size, format and cascade layout, the casters as render nodes of their own,
// and the map's job scheduled into the header's ticket. Null: no map.
ShadowMapJobHeader* StartShadowMapJob(ShadowCasterData* data, ShaderPassContext& passContext)
{
    if (!data || !data->light || !data->results || !data->shadowed || !data->results->renderingCamera ||
        !IsGfxDeviceCreated())
        return nullptr;
    const SharedLightData& light = *data->light;
    const Camera& camera = *data->results->renderingCamera;
    const ShadowQualityValues& q = data->quality;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    const GraphicsCaps& caps = GetGfxCaps();
    if (!pool || !DeviceSupportsShadows() || light.type == kLightArea)
        return nullptr;
    const bool point = light.type == kLightPoint;
    // Point lights keep distances in colour: plain floats where the device
    // draws into them, else spread over 8-bit channels.
    const int32_t cubeFormat = point ? ChoosePointLightShadowFormat(caps) : -1;
    if (point && (!caps.hasRenderToCubemap || cubeFormat < 0))
        return nullptr;

    // Size and cascades.
    ShadowMapDeviceLimits limits;
    limits.maxRenderTextureSize = caps.maxRenderTextureSize;
    limits.maxCubemapSize = caps.maxCubeMapSize;
    const int32_t resolution = light.shadows.resolution >= 0 ? light.shadows.resolution : q.shadowResolution;
    const int32_t shift = 3 - std::clamp(resolution, 0, 3);
    int32_t screenW = 0, screenH = 0;
    camera.GetRenderTargetSize(screenW, screenH);
    const int32_t size = CalculateShadowMapSize(light.type, screenW, screenH, data->screenRect[0], data->screenRect[1],
                                                shift, light.shadows.customResolution, limits);
    ShadowSplits splits;
    ShadowSplitSettings splitSettings;
    splitSettings.directional = light.type == kLightDirectional;
    splitSettings.orthographicCamera = camera.GetOrthographic();
    splitSettings.tierUsesCascades = UseCascades();
    splitSettings.qualityCascadeCount = q.cascadeCount;
    splitSettings.cascade2Split = q.cascade2Split;
    for (int i = 0; i < 3; ++i)
        splitSettings.cascade4Split[i] = q.cascade4Split[i];
    splitSettings.nearClip = camera.GetNear();
    splitSettings.shadowDistance = data->shadowDistance;
    // A directional light's slices end where the shadow distance puts them:
    // stable fit pulls the end in so that the sphere around the last slice
    // reaches no further than that distance; no depth left, no cascade.
    float endFraction = 1.0f;
    if (splitSettings.directional)
    {
        const float nearDistance = camera.GetNear(), farDistance = FarOf(camera);
        endFraction =
            ComputeCascadeEndFraction(q.shadowProjection, camera.GetProjectionMatrix(), camera.GetOrthographic(),
                                      camera.GetFov(), nearDistance, farDistance, data->shadowDistance);
        if (endFraction > 0.0f)
            splitSettings.shadowDistance = nearDistance + (farDistance - nearDistance) * endFraction;
    }
    splits = ComputeShadowSplits(splitSettings);
    const ShadowCascadeGrid grid = ComputeShadowCascadeGrid(splits.cascadeCount);
    const int32_t width = size;
    const int32_t height = splits.cascadeCount == 2 ? size / 2 : size;
    const int32_t cellW = width / grid.columns, cellH = height / grid.rows;

    // The renderer types that prepare their casters for a light do so
    // before the casters become render nodes of their own.
    WaitForJobTicketKeep(data->shadowed->casterCullingTicket);
    PrepareShadowCasterRenderers(data->results->parameters.renderers, data->shadowed->casterLists,
                                 data->results->parameters, light.worldToLocal);
    ShadowMapJobHeader* header = NewWithLabelImpl<ShadowMapJobHeader>(kMemTempJobAlloc, 16, __FILE__, __LINE__);
    if (!header)
        return nullptr;
    ShadowMapJobHeader& h = *header;
    RenderNodeQueue& queue = h.casterNodes;
    if (!FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, data->results->parameters.renderers,
                                                                   data->shadowed->casterLists, nullptr, 0)) &&
        queue.GetRendererNodeCount() == 0)
    {
        GfxDeviceAsyncCommand::Release(header);
        return nullptr;
    }

    // What the map's job reads: the light, its casters' bounds, the layout
    // and a copy of the camera (the camera's getters fill caches).
    h.light = data->light;
    h.light->Retain();
    h.casterBounds = MinMaxBounds(data->shadowed->casterBoundsMin, data->shadowed->casterBoundsMax);
    h.shadowProjection = q.shadowProjection;
    h.width = width;
    h.height = height;
    h.cube = point;
    h.resolutionShift = shift;
    h.customResolution = light.shadows.customResolution;
    h.nearPlaneOffset = q.nearPlaneOffset;
    h.format = point ? cubeFormat : ChooseShadowMapFormat(caps);
    h.depthBits = ChooseShadowMapDepthBits(q.tierPrefers32BitShadowMaps, GetGfxDevice().GetRenderer());
    h.camera = SnapshotCamera(camera);
    h.splits = splits;
    h.grid = grid;
    h.cascadeWidth = cellW;
    h.cascadeHeight = cellH;
    h.endFraction = endFraction;
    h.tierUsesCascades = UseCascades();
    h.reversedDepth = caps.usesReverseZ;
    h.shadows = q.shadows;
    h.shadowDistance = data->shadowDistance;
    ShadowCasterGatherJob& gather = h.gather;
    gather.queue = &queue;
    gather.dynamicBatching =
        ShadowCastersBatchDynamically(GetForwardRenderLoopSettings().enableDynamicBatching, passContext);
    // The views are fitted and the casters gathered on a worker while the
    // map is made here; the draw waits for them.
    SubmitJob(h.ticket, &ComputeShadowMapJob, header);
    return header;
}

bool RenderShadowMapService(ShadowCasterData* data, ShaderPassContext& passContext, int32_t targetFlags,
                            ShadowMapCacheEntry& out)
{
    out = ShadowMapCacheEntry();
    ShadowMapJobHeader* header = StartShadowMapJob(data, passContext);
    if (!header)
        return false;
    // Released with everything it holds whichever way the map ends.
    struct HeaderRelease
    {
        ShadowMapJobHeader* header;
        ~HeaderRelease() { GfxDeviceAsyncCommand::Release(header); }
    } headerRelease{header};
    ShadowMapJobHeader& h = *header;
    const SharedLightData& light = *data->light;
    const ShadowQualityValues& q = data->quality;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    const GraphicsCaps& caps = GetGfxCaps();
    const bool point = h.cube;
    const int32_t format = h.format;
    const int32_t width = h.width, height = h.height;
    const ShadowSplits& splits = h.splits;
    RenderNodeQueue& queue = h.casterNodes;
    ShadowView(&views)[6] = h.views;
    int32_t& viewCount = h.viewCount;
    Vector4f(&spheres)[4] = h.splitSpheres;
    ShadowCasterGatherJob& gather = h.gather;
    JobTicket& gatherTicket = h.ticket;
    auto dropGather = [&]
    {
        WaitForJobTicket(gatherTicket);
        if (gather.draw)
            GfxDeviceAsyncCommand::Release(gather.draw);
        gather.draw = nullptr;
    };

    // The map: a depth texture, or for a point light a cube of encoded
    // distances with a depth buffer of its own.
    const int32_t depthBits = h.depthBits;
    RenderTexture* map = pool->GetTempBuffer(width, height, depthBits, format, point ? kCubeCreation : 0, 1, 1, 1, 0);
    if (!map)
    {
        dropGather();
        return false;
    }
    map->SetName("Shadowmap");
    map->SetFilterMode(ShadowMapFilterMode(format, caps.hasNativeShadowFiltering, UseCascades(), light.shadows.type));
    if (!map->IsCreated() && !map->Create())
    {
        pool->ReleaseTempBuffer(map);
        dropGather();
        return false;
    }
    // The casters with a shadow-caster pass, which every view's render jobs draw.
    WaitForJobTicket(gatherTicket);
    for (int32_t c = 0; c < 4; ++c)
        out.worldToShadow[c] = h.worldToShadow[c];
    ShadowMapDrawData* draw = gather.draw;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix(), savedProjection = device.GetProjectionMatrix();
    // The pass masks the light's command buffers are run with: a spot's one
    // view, a directional light's cascades from bit 6, a point light's faces.
    const LightCommandBuffers& events = light.commandBuffers;
    const uint32_t allPasses = point ? 63u : (light.type == kLightDirectional ? 960u : 1024u);
    auto passMask = [&](int32_t view) -> uint32_t
    { return point ? 1u << view : (light.type == kLightDirectional ? 64u << view : 1024u); };
    // The map is one view: single-pass stereo is off while it is drawn, and
    // its casters take their plain variants.
    const int stereoMode = device.GetSinglePassStereo();
    const int32_t stereoKeyword = StereoModeKeyword(stereoMode);
    if (stereoMode != 0)
    {
        device.SetSinglePassStereo(0);
        if (stereoMode == 1 || stereoMode == 2)
            passContext.keywords.Disable(stereoKeyword);
    }
    RenderTexture::SetActiveTarget(map, 0, -1, 0, uint32_t(targetFlags) & 0xCu);
    device.SetViewport(RectInt{0, 0, width, height});
    device.DisableScissor();
    ClearShadowTarget();
    if (!point)
        events.Execute(kLightEventBeforeShadowMap, allPasses, passContext, &queue);
    const Vector3f forward = h.direction;
    // This device's depth runs -1..1: biases in depth units double.
    const float depthRangeScale = caps.usesOpenGLDepthRange ? 2.0f : 1.0f;
    if (light.type == kLightDirectional)
        device.SetBuiltinVectorParam(34, Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
    else
    {
        const Vector3f p = h.position;
        device.SetBuiltinVectorParam(34, Vector4f(p.x, p.y, p.z, 1.0f));
        if (point)
        {
            device.SetBuiltinVectorParam(kVectorLightPositionRange, Vector4f(p.x, p.y, p.z, 1.0f / h.range));
            // w tells the caster pass the cube holds plain float distances.
            const Vector4f bias(h.bias * depthRangeScale, 0.0f, 0.0f, format == kRTFormatARGB32 ? 0.0f : 1.0f);
            device.SetBuiltinVectorParam(kVectorLightShadowBias, bias);
            for (ShadowMapDrawData::View& v : draw->views)
                v.bias = bias;
        }
    }
    // The faces' views are mirrored against the camera's: a point light
    // draws its casters' far sides.
    const bool savedInvertCulling = device.GetInvertCulling();
    if (point)
        device.SetInvertCulling(!savedInvertCulling);
    for (int32_t c = 0; c < viewCount; ++c)
    {
        const ShadowView& v = views[c];
        if (!v.enabled)
            continue;
        if (point)
        {
            RenderTexture::SetActiveTarget(map, 0, c, 0, uint32_t(targetFlags) & 0xCu);
            device.SetViewport(v.viewport);
            ClearShadowTarget();
            if (c == 0)
                events.Execute(kLightEventBeforeShadowMap, allPasses, passContext, &queue);
            device.SetProjectionMatrix(v.projection);
            device.SetViewMatrix(v.view);
            ShadowMapDrawData::View& face = draw->views[c];
            MultiplyMatrices4x4(v.projection, v.view, face.shadowMatrix);
            Plane facePlanes[6];
            ExtractFrustumPlanesFromMatrix(face.shadowMatrix, facePlanes);
            for (int k = 0; k < 4; ++k)
                face.sidePlanes[k] = facePlanes[k];
            face.cullBySidePlanes = true;
            events.Execute(kLightEventBeforeShadowMapPass, passMask(c), passContext, &queue);
            RenderShadowViewInJobs(*draw, c, passContext);
            events.Execute(kLightEventAfterShadowMapPass, passMask(c), passContext, &queue);
            continue;
        }
        device.SetProjectionMatrix(v.projection);
        device.SetViewMatrix(v.view);
        device.SetViewport(v.viewport);
        ShadowMapDrawData::View& drawView = draw->views[c];
        MultiplyMatrices4x4(v.projection, v.view, drawView.shadowMatrix);
        drawView.cascade = light.type == kLightDirectional && (viewCount > 1 || q.shadowProjection == 1) ? c : -1;
        if (light.type == kLightDirectional)
        {
            // Depth bias in the device projection's depth units (its range
            // and direction), the normal offset in texels of this cascade.
            const float bias = -h.bias * device.GetDeviceProjectionMatrix().Get(2, 2);
            const float normalBias =
                h.normalBias * ShadowNormalBiasScale(light.shadows.type, DeviceHasSoftShadowCapability(caps),
                                                     caps.disableSoftShadows, q.tierUsesCascades, q.shadows,
                                                     q.shadowDistance);
            drawView.bias = Vector4f(bias, 1.0f, normalBias * v.texelSize, 0.0f);
            device.SetBuiltinVectorParam(kVectorLightShadowBias, drawView.bias);
            if (splits.cascadeCount == 1)
                device.SetScissorRect(
                    RectInt{v.viewport.x + 1, v.viewport.y + 1, v.viewport.width - 2, v.viewport.height - 2});
        }
        else
        {
            const float bias = SpotShadowDepthBias(h.bias, caps.usesOpenGLDepthRange, caps.usesReverseZ);
            drawView.bias = Vector4f(bias, 0.0f, 0.0f, 0.0f);
            device.SetBuiltinVectorParam(kVectorLightShadowBias, drawView.bias);
        }
        events.Execute(kLightEventBeforeShadowMapPass, passMask(c), passContext, &queue);
        RenderShadowViewInJobs(*draw, c, passContext);
        events.Execute(kLightEventAfterShadowMapPass, passMask(c), passContext, &queue);
        device.DisableScissor();
    }
    device.SetInvertCulling(savedInvertCulling);
    if (stereoMode != 0)
    {
        device.SetSinglePassStereo(stereoMode);
        if (stereoKeyword >= 0)
            passContext.keywords.Enable(stereoKeyword);
    }
    events.Execute(kLightEventAfterShadowMap, allPasses, passContext, &queue);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    GfxDeviceAsyncCommand::Release(draw);
    gather.draw = nullptr;
    queue.ReleaseNodes();

    s_PendingMaps.push_back({map->GetTextureID().m_ID, map});
    out.texture.id = map->GetTextureID();
    out.texture.dimension = point ? kTexDimCUBE : kTexDim2D;
    out.texture.width = width;
    out.texture.height = height;
    out.renderTexture = map;
    out.cascadeCount = light.type == kLightDirectional ? viewCount : 1;
    for (int i = 0; i < 5; ++i)
        out.splitDistances[i] = splits.distances[i];
    for (int i = 0; i < 4; ++i)
        out.splitSpheres[i] = spheres[i];
    return true;
}

// The pending map behind a texture id, taken off the list (null: none).
RenderTexture* TakePendingMap(int32_t id)
{
    for (size_t i = 0; i < s_PendingMaps.size(); ++i)
        if (s_PendingMaps[i].id == id)
        {
            RenderTexture* texture = s_PendingMaps[i].texture;
            s_PendingMaps.erase(s_PendingMaps.begin() + i);
            return texture;
        }
    return nullptr;
}

void ReleaseTemp(RenderTexture* texture);

// ---------------------------------------------------------------- the screen-space collection

Shader* CollectorShader()
{
    if (s_CollectorShaderGetter)
        return s_CollectorShaderGetter();
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (!settings)
        return nullptr;
    const BuiltinShaderSettings& s = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    if (s.m_Mode == 0)
        return nullptr;
    if (Shader* shader = dynamic_object_cast<Shader>(PPtrToObject(s.m_Shader.id)))
        return shader;
    // Bundles that name no shader in their settings take ours by name, as
    // the deferred paths' builtin shaders do.
    return FindShaderThroughNameFinder(CoreString("Hidden/ScreenSpaceShadows"));
}

Material* CollectorMaterial()
{
    Shader* shader = CollectorShader();
    ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    if (!lab || lab->subShaders.empty() || lab->GetSubShader(0).passes.empty())
        return nullptr;
    if (s_CollectorMaterial && InstanceIDToLoadedObject(s_CollectorMaterialID) == s_CollectorMaterial &&
        s_CollectorMaterial->GetShader() == shader)
        return s_CollectorMaterial;
    DestroyCollectorMaterial();
    s_CollectorMaterial = Material::CreateMaterial(shader, 61);
    s_CollectorMaterialID = s_CollectorMaterial ? s_CollectorMaterial->GetInstanceID() : 0;
    return s_CollectorMaterial;
}

// The pass of the filter asked for, by the passes' "ShadowmapFilter" tag; 0 when none has it.
int32_t FindFilterPass(Material& material, const char* value)
{
    ShaderLabShader* lab = material.GetShader() ? material.GetShader()->GetShaderLabShader() : nullptr;
    if (!lab || lab->subShaders.empty())
        return 0;
    const ShaderTagID key = GetShaderTagID(CoreString("ShadowmapFilter", kMemTempAlloc));
    const ShaderTagID wanted = GetShaderTagID(CoreString(value, kMemTempAlloc));
    const ShaderLabSubShader& sub = lab->GetSubShader(0);
    for (size_t i = 0; i < sub.passes.size(); ++i)
        if (sub.passes[i]->tags.Find(key) == wanted)
            return int32_t(i);
    return -1;
}

} // namespace

void ComputeScreenSpaceShadowFarCorners(const Camera& camera, int32_t eye, Vector3f out[4])
{
    const float farDistance = camera.GetFar();
    if (!camera.GetStereoEnabled())
    {
        // Through the camera's own projection, so that one set from a script
        // (off-centre, oblique) puts the rays where its pixels look.
        const Matrix4x4f worldToView = camera.GetWorldToCameraMatrixOnly();
        const float viewportCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f world =
                camera.ViewportToWorldPoint(Vector3f(viewportCorners[i][0], viewportCorners[i][1], farDistance));
            const Vector3f view = worldToView.MultiplyPoint3(world);
            out[i] = Vector3f(view.x, view.y, -view.z);
        }
        return;
    }
    if (camera.HasImplicitProjectionMatrix())
    {
        const float h = farDistance * std::tan(camera.GetFov() * 0.5f * 0.0174532925f);
        const float w = camera.GetAspect() * h;
        out[0] = Vector3f(-w, -h, farDistance);
        out[1] = Vector3f(w, -h, farDistance);
        out[2] = Vector3f(w, h, farDistance);
        out[3] = Vector3f(-w, h, farDistance);
        return;
    }
    // Any other projection of the eye: its clip corners near the far plane,
    // taken back into view space and pushed out onto the far distance.
    Matrix4x4f clipToView;
    Matrix4x4f::InvertGeneral(camera.GetStereoProjectionMatrix(eye), clipToView);
    const float clip[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const float x = clip[i][0], y = clip[i][1], z = 0.95f;
        const float px =
            clipToView.Get(0, 0) * x + clipToView.Get(0, 1) * y + clipToView.Get(0, 2) * z + clipToView.Get(0, 3);
        const float py =
            clipToView.Get(1, 0) * x + clipToView.Get(1, 1) * y + clipToView.Get(1, 2) * z + clipToView.Get(1, 3);
        const float pz =
            clipToView.Get(2, 0) * x + clipToView.Get(2, 1) * y + clipToView.Get(2, 2) * z + clipToView.Get(2, 3);
        const float pw =
            clipToView.Get(3, 0) * x + clipToView.Get(3, 1) * y + clipToView.Get(3, 2) * z + clipToView.Get(3, 3);
        Vector3f c(0, 0, 0);
        if (std::fabs(pw) > 0.0000001f)
            c = Vector3f(px / pw, py / pw, -(pz / pw));
        if (c.z != 0.0f)
            c = c * (farDistance / c.z);
        out[i] = c;
    }
}

int32_t ChooseScreenSpaceShadowPass(Material& material, bool soft, bool inverseProjection)
{
    int32_t pass = 0;
    if (soft && inverseProjection)
    {
        pass = FindFilterPass(material, "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
        if (pass < 0)
            pass = FindFilterPass(material, "PCF_SOFT");
    }
    else if (soft)
        pass = FindFilterPass(material, "PCF_SOFT");
    else if (inverseProjection)
        pass = FindFilterPass(material, "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    return pass < 0 ? 0 : pass;
}

namespace
{
RenderTexture* RenderScreenSpaceShadowsService(Camera& camera, const ActiveLight* light,
                                               const ShadowTextureBinding& shadowMap, int32_t shadowType,
                                               int32_t shadowProjection, ShaderPassContext& passContext,
                                               int32_t targetFlags)
{
    const SharedLightData* lightData = LightData(light);
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    Material* material = CollectorMaterial();
    // Once collected (or not), the map itself goes back to the pool; a
    // stereo camera keeps it for its other eye.
    RenderTexture* map = camera.GetStereoEnabled() ? nullptr : TakePendingMap(shadowMap.id.m_ID);
    if (!material || !pool)
    {
        ReleaseTemp(map);
        LogMessageOnce("Screenspace cascaded shadow map support is disabled in graphics settings",
                       kLogModeScriptingWarning);
        return nullptr;
    }
    ShaderKeywordSet& k = passContext.keywords;
    for (const char* name :
         {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES"})
        k.Disable(GetOrCreateShaderKeyword(name));
    k.Enable(GetOrCreateShaderKeyword("SHADOWS_DEPTH"));
    const bool spheres = shadowType != 0 && shadowProjection == 1;
    if (spheres)
        k.Enable(GetOrCreateShaderKeyword("SHADOWS_SPLIT_SPHERES"));

    StereoEyeTextureDesc eyeTexture;
    const bool hasEyeTexture = camera.GetStereoEnabled() && s_EyeTextureQuery && s_EyeTextureQuery(eyeTexture);
    const Rectf& viewport = camera.GetNormalizedViewportRect();
    const ScreenSpaceShadowTarget target = ChooseScreenSpaceShadowTarget(
        camera.GetStereoEnabled(), viewport.width, viewport.height, hasEyeTexture ? &eyeTexture : nullptr);
    constexpr uint32_t kArrayCreation = 0x20;
    RenderTexture* mask = pool->GetTempBuffer(target.width, target.height, 0, kRTFormatARGB32,
                                              target.array ? kArrayCreation : 0u, target.slices, 1, 1, 0);
    if (!mask)
    {
        ReleaseTemp(map);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    mask->SetFilterMode(0);
    RenderTexture::SetActiveTarget(mask, 0, -1, target.array ? -1 : 0, uint32_t(targetFlags) & 0xCu);
    GfxDevice& device = GetGfxDevice();
    int32_t w = mask->GetWidth(), h = mask->GetHeight();
    device.SetViewport(RectInt{0, 0, w, h});
    device.DisableScissor();
    const float clearColor[4] = {1, 0, 1, 0};
    ClearCurrentTarget(kGfxClearColor, clearColor, 1.0f, 0);

    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    passContext.properties.SetTexture(kShadowMapTexture, shadowMap.id, shadowMap.dimension);
    const float farDistance = camera.GetFar();
    Matrix4x4f viewToWorld = camera.GetCameraToWorldMatrix();
    // Columns: right, up, forward (the camera looks down its -Z).
    for (int r = 0; r < 3; ++r)
        viewToWorld.Get(r, 2) = -viewToWorld.Get(r, 2);
    passContext.properties.SetMatrix(FastPropertyName("_ShadowViewToWorld"), viewToWorld.m_Data);
    // How the depth texture's values turn into view depth: near, far, and
    // 1 for an orthographic camera (depth linear between them).
    const float depthParams[4] = {camera.GetNear(), farDistance, camera.GetOrthographic() ? 1.0f : 0.0f, 0.0f};
    passContext.properties.SetVector(FastPropertyName("_ShadowDepthParams"), depthParams);

    if (lightData)
        lightData->commandBuffers.Execute(kLightEventBeforeScreenspaceMask, 0xFFFFFFFFu, passContext, nullptr);

    const bool soft = shadowType == 2 && SoftShadowsAllowed() && DeviceHasSoftShadowCapability(GetGfxCaps());
    // A projection the camera does not compute itself and that is not
    // affine cannot be undone from the far corners alone: the pixel shader
    // takes the inverse projection then.
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    const bool inverse =
        !camera.HasImplicitProjectionMatrix() && (projection.Get(3, 0) != 0.0f || projection.Get(3, 1) != 0.0f ||
                                                  projection.Get(3, 2) != 0.0f || projection.Get(3, 3) != 1.0f);
    material->SetPassOfSubShader(ChooseScreenSpaceShadowPass(*material, soft, inverse), passContext, 0);

    const Matrix4x4f savedView = device.GetViewMatrix(), savedProjection = device.GetProjectionMatrix(),
                     savedWorld = device.GetWorldMatrix();
    Matrix4x4f ortho, identity;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    identity.MakeIdentity();
    // The view's far-plane corners reach the pixels' view rays, one set per
    // eye that single-pass stereo draws.
    const int stereoMode = device.GetSinglePassStereo();
    const int32_t eyes = stereoMode != 0 ? 2 : 1;
    device.SaveStereoConstants();
    Vector3f corners[2][4];
    for (int32_t eye = 0; eye < eyes; ++eye)
    {
        ComputeScreenSpaceShadowFarCorners(camera, eye, corners[eye]);
        device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
        device.SetStereoMatrix(eye, kStereoMatrixView, identity);
    }
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto drawQuad = [&](int32_t eye, float uOffset, float uWidth)
    {
        device.ImmediateBegin(kPrimitiveQuads);
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f& c = corners[eye][i];
            device.ImmediateTexCoord(0, uOffset + uv[i][0] * uWidth, uv[i][1], 0.0f);
            device.ImmediateTexCoord(1, c.x, c.y, c.z);
            if (stereoMode == 2 || stereoMode == 3)
                device.ImmediateTexCoord(2, corners[1][i].x, corners[1][i].y, corners[1][i].z);
            device.ImmediateVertex(uv[i][0], uv[i][1], 0.1f);
        }
        device.ImmediateEnd();
    };
    if (stereoMode == 1)
    {
        // Side by side: each eye's half of the target takes its own quad.
        const int savedEye = device.GetStereoActiveEye();
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoActiveEye(1 << eye);
            drawQuad(eye, 0.5f * float(eye), 0.5f);
        }
        device.SetStereoActiveEye(savedEye);
    }
    else
        drawQuad(0, 0.0f, 1.0f);
    device.RestoreStereoConstants();
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);

    ReleaseTemp(map);
    k.Disable(GetOrCreateShaderKeyword("SHADOWS_SOFT"));
    if (shadowType == 2)
        k.Enable(GetOrCreateShaderKeyword("SHADOWS_SOFT"));
    k.Disable(GetOrCreateShaderKeyword("SHADOWS_DEPTH"));
    k.Disable(GetOrCreateShaderKeyword("SHADOWS_CUBE"));
    k.Enable(GetOrCreateShaderKeyword("SHADOWS_SCREEN"));
    if (lightData)
        lightData->commandBuffers.Execute(kLightEventAfterScreenspaceMask, 0xFFFFFFFFu, passContext, nullptr);
    return mask;
}

// ---------------------------------------------------------------- receiver constants

void SetCascadeData(const ShadowMapCacheEntry& entry, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    for (int i = 1; i < 4; ++i)
        device.SetBuiltinMatrixParam(kMatrixWorldToShadow0 + i, entry.worldToShadow[i]);
    const float* d = entry.splitDistances;
    device.SetBuiltinVectorParam(kVectorLightSplitsNear, Vector4f(d[0], d[1], d[2], d[3]));
    device.SetBuiltinVectorParam(kVectorLightSplitsFar, Vector4f(d[1], d[2], d[3], d[4]));
    for (int i = 0; i < 4; ++i)
        device.SetBuiltinVectorParam(kVectorShadowSplitSpheres0 + i, entry.splitSpheres[i]);
    device.SetBuiltinVectorParam(kVectorShadowSplitSqRadii, Vector4f(entry.splitSpheres[0].w, entry.splitSpheres[1].w,
                                                                     entry.splitSpheres[2].w, entry.splitSpheres[3].w));
    float scales[4] = {1, 1, 1, 1};
    const Vector3f first = entry.worldToShadow[0].GetAxisX();
    for (int i = 1; i < 4; ++i)
        scales[i] = (Magnitude(first) + 0.000001f) / (Magnitude(entry.worldToShadow[i].GetAxisX()) + 0.000001f);
    device.SetBuiltinVectorParam(kVectorShadowCascadeScales, Vector4f(scales[0], scales[1], scales[2], scales[3]));
    if (entry.cascadeCount < 2)
        passContext.keywords.Enable(kKeywordShadowsSingleCascade);
    else
        passContext.keywords.Disable(kKeywordShadowsSingleCascade);
}

void SetLightColorAndCookie(const ActiveLight* light, ShaderPassContext&)
{
    const SharedLightData* data = LightData(light);
    if (!data)
        return;
    const ColorRGBAf& c = data->renderData.color;
    GetGfxDevice().SetBuiltinVectorParam(35, Vector4f(c.r, c.g, c.b, c.a));
}

void FadeParameters(const void* cullingResults, Vector3f& center, bool& typeFlag, float& L, float& D)
{
    center = Vector3f(0, 0, 0);
    typeFlag = false;
    L = 0.0f;
    D = 0.0f;
    const auto* results = static_cast<const CameraCullingResults*>(cullingResults);
    if (!results || !results->renderingCamera)
        return;
    const Camera& camera = *results->renderingCamera;
    const ShadowQualityValues q = GetShadowQuality();
    L = std::min(FarOf(camera), q.shadowDistance);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f back = cameraToWorld.GetAxisZ();
    const ShadowCullSphere sphere =
        ComputeShadowCullSphere(q.shadowProjection, cameraToWorld.GetPosition(), Vector3f(-back.x, -back.y, -back.z),
                                camera.GetOrthographic(), camera.GetFov(), L);
    center = sphere.center;
    typeFlag = sphere.used;
    D = sphere.used ? sphere.radius : L;
}

bool SoftUsable()
{
    return SoftShadowsAllowed();
}

int32_t ShadowProjection()
{
    return GetShadowQuality().shadowProjection;
}

void ApplyCameraState(Camera& camera, ShaderPassContext& passContext, uint32_t)
{
    RenderTexture::SetActiveTarget(camera.GetCurrentTargetTexture(), 0, -1, 0, 0);
    camera.ApplyTargetAndViewport();
    camera.SetupRender(passContext, camera.GetWorldToCameraMatrix());
}

void ReleaseTemp(RenderTexture* texture)
{
    if (texture)
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseTempBuffer(texture);
}

bool WantsScreenSpace(const void* cullingResults)
{
    const auto* results = static_cast<const CameraCullingResults*>(cullingResults);
    return results && UseCascades() && MainShadowLight(&results->visibleLights) != nullptr && CollectorMaterial();
}

// ---------------------------------------------------------------- the cache

const ShadowMapCacheEntry* FindCached(void* cache, InstanceID light)
{
    const CachedShadowMap* found = cache ? static_cast<ShadowMapCache*>(cache)->Find(light) : nullptr;
    return found ? &found->entry : nullptr;
}

const ShadowMapCacheEntry* StoreCached(void* cache, const ShadowMapCacheEntry& entry, InstanceID light)
{
    if (entry.renderTexture)
        TakePendingMap(entry.renderTexture->GetTextureID().m_ID);
    if (!cache)
    {
        // Nobody keeps the texture: it goes back now, and the draws of this
        // pass still read it (the pool recycles it only on the next request).
        ReleaseTemp(entry.renderTexture);
        return nullptr;
    }
    CachedShadowMap map;
    map.texture = entry.renderTexture;
    map.entry = entry;
    auto* shadowCache = static_cast<ShadowMapCache*>(cache);
    if (shadowCache->Find(light))
        ReleaseTemp(entry.renderTexture);
    const CachedShadowMap* stored = shadowCache->Store(map, light);
    return stored ? &stored->entry : nullptr;
}

void* MakeCache()
{
    return CreateShadowMapCache();
}

void ClearCache(void* cache)
{
    if (cache)
        static_cast<ShadowMapCache*>(cache)->Clear(GetTempRenderTexturePool());
}

void DestroyCache(void* cache)
{
    DestroyShadowMapCache(static_cast<ShadowMapCache*>(cache));
}
} // namespace

// ---------------------------------------------------------------- the services

void SetShadowQualityQuery(ShadowQualityQuery query)
{
    s_QualityQuery = query;
}

ShadowQualityValues GetShadowQuality()
{
    ShadowQualityValues values;
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        const TierGraphicsSettings& tier = settings->GetTierSettings(GetGfxCaps().activeTier);
        values.tierUsesCascades = tier.useCascadedShadowMaps;
        values.tierPrefers32BitShadowMaps = tier.prefer32BitShadowMaps;
    }
    if (s_QualityQuery)
        s_QualityQuery(values);
    values.shadowDistance = std::isfinite(values.shadowDistance) ? std::max(values.shadowDistance, 0.0f) : 0.0f;
    return values;
}

void SetScreenSpaceShadowShaderGetter(Shader* (*getter)())
{
    s_CollectorShaderGetter = getter;
    DestroyCollectorMaterial();
}

void SetStereoEyeTextureQuery(bool (*query)(StereoEyeTextureDesc& out))
{
    s_EyeTextureQuery = query;
}

ScreenSpaceShadowTarget ChooseScreenSpaceShadowTarget(bool stereo, float viewportWidth, float viewportHeight,
                                                      const StereoEyeTextureDesc* eyeTexture)
{
    ScreenSpaceShadowTarget target;
    if (!stereo || eyeTexture == nullptr)
        return target;
    constexpr int32_t kTextureDimension2DArray = 5;
    target.width = int32_t(std::floor(viewportWidth * float(eyeTexture->width) + 0.5f));
    target.height = int32_t(std::floor(viewportHeight * float(eyeTexture->height) + 0.5f));
    target.array = eyeTexture->dimension == kTextureDimension2DArray;
    target.slices = target.array ? std::max(eyeTexture->slices, 1) : 1;
    return target;
}

bool DeviceSupportsShadows()
{
    if (!IsGfxDeviceCreated())
        return false;
    return DeviceCapsSupportShadows(GetGfxCaps());
}

bool DeviceCapsSupportShadows(const GraphicsCaps& caps)
{
    // Render textures, depth textures and depth maps the receivers can read.
    // Shadow samplers are not needed: the receivers compare depths themselves.
    return caps.SupportsRenderTextureFormat(0) && caps.hasDepthTextures && caps.hasNativeShadowMap;
}

bool AreShadowsEnabled(bool requirePositiveDistance)
{
    if (!DeviceSupportsShadows())
        return false;
    const ShadowQualityValues q = GetShadowQuality();
    if (q.shadows == 0)
        return false;
    return q.shadowDistance > 0.0f || !requirePositiveDistance;
}

void RegisterShadowServices()
{
    ShadowSystemServices& s = GetShadowSystemServices();
    s.describeLight = &DescribeShadowLight;
    GetCameraLightingServices().cullShadowCastersOfLights = &CullShadowCastersOfLights;
    s.cullShadowCasters = &CullCasters;
    s.releaseShadowCasterData = &ReleaseCasters;
    s.finishShadowCasterCulling = &FinishCasterCulling;
    s.renderShadowMap = &RenderShadowMapService;
    s.renderScreenSpaceShadows = &RenderScreenSpaceShadowsService;
    s.setCascadeData = &SetCascadeData;
    s.setLightColorAndCookie = &SetLightColorAndCookie;
    s.getShadowFadeParameters = &FadeParameters;
    s.softShadowsUsable = &SoftUsable;
    s.shadowProjection = &ShadowProjection;
    s.useCascadedShadowMaps = &UseCascades;
    s.applyCameraRenderState = &ApplyCameraState;
    s.releaseTempTexture = &ReleaseTemp;
    s.findCachedShadowMap = &FindCached;
    s.storeCachedShadowMap = &StoreCached;
    s.mainShadowLight = &MainShadowLight;
    s.wantsScreenSpaceShadows = &WantsScreenSpace;
    s.createShadowMapCache = &MakeCache;
    s.clearShadowMapCache = &ClearCache;
    s.destroyShadowMapCache = &DestroyCache;
}

void CleanupShadowRendering()
{
    s_PendingMaps.clear();
    DestroyCollectorMaterial();
}
