// The proxy volumes' per-frame work. Sections: the manager's life and list,
// the frame update, a volume's bounds and resolution, its textures, the SH
// jobs, its render data, the render loops' services.
#include "Runtime/GI/probes/LightProbeProxyVolumeManager.h"

#include "Runtime/GI/probes/LightProbeContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/probes/LightProbeProxyVolume.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/Texture3D.h"

namespace
{
bool s_Initialized = false;
// Textures whose volumes are gone, held by ID until the next update or the manager's cleanup
// destroys them.
dynamic_array<InstanceID> s_TexturesToDestroy(kMemDynamicArray);
ProbeLightingServices s_PreviousServices;
void (*s_PreviousSceneUpdate)() = nullptr;

void DestroyPendingTextures()
{
    // An ID may have lost its object since it was queued; such entries are skipped and dropped
    // with the rest.
    for (InstanceID id : s_TexturesToDestroy)
        if (Object* texture = InstanceIDToObject(id))
            Object::DestroyObject(texture);
    s_TexturesToDestroy.clear();
}

Transform* VolumeTransform(const LightProbeProxyVolume& volume)
{
    // Null without a game object; the matrix functions then use the identity and the bounds
    // functions their default box.
    GameObject* go = volume.GetGameObjectPtr();
    return go ? go->GetTransformPtr() : nullptr;
}

uint32_t LightProbeUsage(const BaseRenderer& renderer)
{
    return (renderer.GetFlags() & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift;
}

// Calls `visit(renderer)` for every renderer under `transform` (depth
// first) that takes the volume: active game object, usage 2; `visit`
// returns false to stop the walk.
template <class Visit> bool VisitVolumeRenderers(const Transform& transform, Visit&& visit)
{
    // The active test covers this object's own components only; the walk goes on to the children
    // either way.
    if (const GameObject* go = transform.GetGameObjectPtr(); go && go->IsActive())
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Renderer* renderer = dynamic_object_cast<Renderer>(go->GetComponentAtIndex(i));
            if (renderer && LightProbeUsage(*renderer) == 2 && !visit(*renderer))
                return false;
        }
    // A false from any depth is passed straight up, so a visitor can stop the whole walk at its
    // first renderer.
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        if (!VisitVolumeRenderers(transform.GetChild(c), visit))
            return false;
    return true;
}

bool HasExtent(const AABB& box)
{
    // The squared length of the extents is tested, not each axis, so a flat box still counts:
    // extents (5, 0, 5) give 50. Only a box that is tiny on all axes is left out.
    const Vector3f& e = box.m_Extent;
    return e.x * e.x + e.y * e.y + e.z * e.z > 1.1920929e-7f;
}

void WorldBoundsValues(const AABB& box, float out[6])
{
    // A flat float array lets UpdateBounds compare and keep the box as plain bytes.
    out[0] = box.m_Center.x;
    out[1] = box.m_Center.y;
    out[2] = box.m_Center.z;
    out[3] = box.m_Extent.x;
    out[4] = box.m_Extent.y;
    out[5] = box.m_Extent.z;
}

bool TierEnablesProxyVolumes()
{
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    return graphics && graphics->GetTierSettings(GetGfxCaps().activeTier).enableLPPV;
}

// ---------------------------------------------------------------- the render loops' services

int32_t SceneLightProbeCount()
{
    const LightProbes* probes = GetSceneLightProbes();
    return probes ? probes->GetProbeCount() : 0;
}

int32_t FindProxyVolumeIndex(InstanceID gameObjectID)
{
    // A renderer stands for its game object.
    Object* object = InstanceIDToObject(gameObjectID);
    const GameObject* go = dynamic_object_cast<GameObject>(object);
    // Given a component's ID, the search moves to the game object that owns it.
    if (const auto* component = dynamic_object_cast<Orvex::Component>(object))
        go = component->GetGameObjectPtr();
    if (!go)
        return -1;
    const auto* volume = go->QueryComponent<LightProbeProxyVolume>();
    // The index is -1 until the volume's first update and again after its removal, when no record
    // belongs to it.
    if (!volume || volume->managerIndex < 0)
        return -1;
    const LightProbeProxyVolumeManager& manager = GetLightProbeProxyVolumeManager();
    const size_t index = size_t(volume->managerIndex);
    // The stored index is believed only if the list still has this volume there and a record
    // exists at that place. While UpdateLightProbeProxyVolumes is rebuilding, the records are
    // shorter than the list, so the second size has to be tested too.
    return index < manager.volumes.size() && manager.volumes[index] == volume && index < manager.records.size()
               ? int32_t(index)
               : -1;
}

void SceneUpdate()
{
    // The callback that was installed before this one still runs, ahead of the work added here.
    if (s_PreviousSceneUpdate)
        s_PreviousSceneUpdate();
    // Once a frame: the moved lights' records first, then the volumes.
    ProcessLightTransformChanges();
    UpdateLightProbeProxyVolumes();
}

// The scene's probe cell around a position, walked from the hint.
int32_t FindSceneProbeTetrahedron(const LightProbeDataView&, const Vector3f& position, int32_t hint, Vector4f& weights)
{
    // Without scene probes the result is -1 and the weights are left as they were.
    const LightProbes* probes = GetSceneLightProbes();
    return probes ? FindLightProbeTetrahedron(*probes, position, hint, weights) : -1;
}
} // namespace

int32_t GetLightProbeProxyVolumeIndex(const BaseRenderer& renderer)
{
    return GetRendererLightProbeVolumeIndex(GetLightProbeProxyVolumeManager(), renderer);
}

// ---------------------------------------------------------------- the manager's life and list

void InitializeLightProbeProxyVolumeManager()
{
    // A second run would save SceneUpdate as its own predecessor, and SceneUpdate would then call
    // itself without end.
    if (s_Initialized)
        return;
    s_Initialized = true;
    GetEngineEventCallbacks().lightProbesChanged().Register(&MarkAutomaticVolumesDirty);
    ProbeLightingServices& services = GetProbeLightingServices();
    // The old services are copied before any is replaced, so that cleanup can put them back.
    s_PreviousServices = services;
    services.sceneLightProbeCount = &SceneLightProbeCount;
    services.findProxyVolumeIndex = &FindProxyVolumeIndex;
    services.findProbeTetrahedron = &FindSceneProbeTetrahedron;
    GetRenderNodeLightProbeServices().proxyVolumeIndex = &GetLightProbeProxyVolumeIndex;
    CameraLightingServices& lighting = GetCameraLightingServices();
    s_PreviousSceneUpdate = lighting.afterRendererUpdate;
    lighting.afterRendererUpdate = &SceneUpdate;
}

void CleanupLightProbeProxyVolumeManager()
{
    if (!s_Initialized)
        return;
    s_Initialized = false;
    GetEngineEventCallbacks().lightProbesChanged().Unregister(&MarkAutomaticVolumesDirty);
    ProbeLightingServices& services = GetProbeLightingServices();
    // The three services replaced at start-up are restored one by one, which leaves changes made
    // to other fields in the meantime alone.
    services.sceneLightProbeCount = s_PreviousServices.sceneLightProbeCount;
    services.findProxyVolumeIndex = s_PreviousServices.findProxyVolumeIndex;
    services.findProbeTetrahedron = s_PreviousServices.findProbeTetrahedron;
    GetRenderNodeLightProbeServices().proxyVolumeIndex = nullptr;
    CameraLightingServices& lighting = GetCameraLightingServices();
    // The hook is put back only while it still points here; a callback installed later stays in
    // place.
    if (lighting.afterRendererUpdate == &SceneUpdate)
        lighting.afterRendererUpdate = s_PreviousSceneUpdate;
    s_PreviousSceneUpdate = nullptr;
    LightProbeProxyVolumeManager& manager = GetLightProbeProxyVolumeManager();
    // The volumes outlive the list, so their indices are cleared to keep FindProxyVolumeIndex from
    // using an old place.
    for (LightProbeProxyVolume* volume : manager.volumes)
        volume->managerIndex = -1;
    manager.volumes.clear();
    manager.volumes.shrink_to_fit();
    manager.records.clear();
    manager.records.shrink_to_fit();
    manager.enabled = false;
    // The frame update no longer runs from the hook, so textures still waiting are destroyed now.
    DestroyPendingTextures();
}

void AddLightProbeProxyVolume(LightProbeProxyVolume& volume)
{
    LightProbeProxyVolumeManager& manager = GetLightProbeProxyVolumeManager();
    // A volume listed twice would be sampled twice a frame and keep only its second index. The
    // index itself is set by the next UpdateVolume, not here.
    if (std::find(manager.volumes.begin(), manager.volumes.end(), &volume) == manager.volumes.end())
        manager.volumes.push_back(&volume);
}

void RemoveLightProbeProxyVolume(LightProbeProxyVolume& volume)
{
    LightProbeProxyVolumeManager& manager = GetLightProbeProxyVolumeManager();
    auto it = std::find(manager.volumes.begin(), manager.volumes.end(), &volume);
    if (it == manager.volumes.end())
        return;
    // Taken before the erase, which invalidates the iterator.
    const size_t index = size_t(it - manager.volumes.begin());
    manager.volumes.erase(it);
    // The records follow the list until the next update rebuilds them.
    if (index < manager.records.size())
        manager.records.erase(manager.records.begin() + long(index));
    // Later volumes move down one place and so do their records. Removing B from A, B, C gives C
    // index 1, and C's record is now at 1 too, so lookups stay right before the next update.
    for (size_t i = index; i < manager.volumes.size(); ++i)
        manager.volumes[i]->managerIndex = int16_t(i);
    volume.managerIndex = -1;
}

void DestroyProxyVolumeTextureLater(InstanceID texture)
{
    // Safe to call while the object lock is held, because it only notes the ID;
    // DestroyPendingTextures does the destroying.
    s_TexturesToDestroy.push_back(texture);
}

bool IsLightProbeProxyVolumeSupported()
{
    // Tested first, since the checks below ask the device itself for its renderer.
    if (!IsGfxDeviceCreated())
        return false;
    const GraphicsCaps& caps = GetGfxCaps();
    // Either float format is enough: when the ARGB one is missing, UpdateSHTexture writes the
    // texels in rotated order.
    return RendererTakesLightProbeVolumes(GetGfxDevice().GetRenderer()) && caps.has3DTextures &&
           (caps.SupportsTextureFormat(kTexFormatARGBFloat) || caps.SupportsTextureFormat(kTexFormatRGBAFloat));
}

void MarkAutomaticVolumesDirty()
{
    // Volumes refreshed every frame need no mark, and scripted ones are left until something else
    // sets their flag.
    for (LightProbeProxyVolume* volume : GetLightProbeProxyVolumeManager().volumes)
        if (volume->refreshMode == kProxyVolumeRefreshAutomatic)
            volume->dirty = 1;
}

// ---------------------------------------------------------------- the frame update

void UpdateLightProbeProxyVolumes()
{
    // Comes before the early return, so that the textures of the last volume removed are still
    // destroyed.
    DestroyPendingTextures();
    LightProbeProxyVolumeManager& manager = GetLightProbeProxyVolumeManager();
    if (manager.volumes.empty())
        return;
    // Records are rebuilt in list order, so record i always describes volume i; the index handed
    // to renderers relies on this.
    manager.records.clear();
    const LightProbes* probes = GetSceneLightProbes();
    // Worked out once a frame for all volumes. The probes are tested first, so a scene without
    // them never asks about the device or the tier.
    manager.enabled = probes && probes->HoldsData() && IsLightProbeProxyVolumeSupported() && TierEnablesProxyVolumes();
    for (size_t i = 0; i < manager.volumes.size(); ++i)
    {
        LightProbeProxyVolume& volume = *manager.volumes[i];
        volume.UpdateVolume(int32_t(i), manager.enabled);
        manager.records.push_back(volume.GetRenderData());
    }
}

void LightProbeProxyVolume::UpdateVolume(int32_t index, bool managerEnabled)
{
    managerIndex = int16_t(index);
    // The order matters: the resolution is derived from the bounds, the texture size from the
    // resolution, and the sample positions from both. Bounds and resolution are brought up to date
    // even while the manager is disabled.
    UpdateBounds();
    UpdateResolution();
    // A dirty volume keeps its flag while the manager is disabled, so it is sampled on the first
    // frame after the manager is enabled again.
    if (managerEnabled && (refreshMode == kProxyVolumeRefreshEveryFrame || dirty))
    {
        UpdateTextures();
        UpdateSHTexture();
        // UpdateSHTexture has switched slots by now, so this is the texture just filled; it is
        // null if that slot could not be created.
        if (Texture3D* texture = GetCurrentTexture())
            texture->Apply(false);
        dirty = 0;
    }
}

// ---------------------------------------------------------------- bounds and resolution

Matrix4x4f LightProbeProxyVolume::GetVolumeToWorldMatrix() const
{
    // The bounds of this mode are already in world space.
    if (boundingBoxMode == kProxyVolumeAutomaticWorld)
        return Matrix4x4f::identity;
    const Transform* transform = VolumeTransform(*this);
    Matrix4x4f m = transform ? transform->ComputeLocalToWorldMatrix() : Matrix4x4f::identity;
    if (boundingBoxMode == kProxyVolumeCustomBounds)
    {
        // Custom bounds are centred on zero, so the shift by customOrigin, made before the
        // transform, is what puts them in place.
        Matrix4x4f origin;
        origin.MakeTranslation(customOrigin);
        m.MultiplyInto(origin);
    }
    return m;
}

Matrix4x4f LightProbeProxyVolume::GetWorldToVolumeMatrix() const
{
    const Transform* transform = VolumeTransform(*this);
    Matrix4x4f m = transform ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    if (boundingBoxMode == kProxyVolumeCustomBounds)
    {
        // The inverse of the custom volume-to-world matrix, with its steps in reverse: world to
        // local first, then back by customOrigin. A point at customOrigin in local space ends at
        // zero, the centre of the bounds.
        Matrix4x4f back;
        back.MakeTranslation(Vector3f(-customOrigin.x, -customOrigin.y, -customOrigin.z));
        Matrix4x4f out;
        MultiplyMatrices4x4(back, m, out);
        return out;
    }
    return m;
}

AABB LightProbeProxyVolume::WorldRendererBounds() const
{
    const Transform* transform = VolumeTransform(*this);
    // Starts empty and stays invalid until a box is added, which is how the fallback below knows
    // that no renderer counted.
    MinMaxBounds grown;
    if (transform)
        VisitVolumeRenderers(*transform,
                             [&](Renderer& renderer)
                             {
                                 const AABB box = renderer.GetWorldAABB();
                                 // Without this test a renderer with an empty box would stretch
                                 // the volume to its own position.
                                 if (HasExtent(box))
                                 {
                                     // For an axis-aligned box the two opposite corners are enough
                                     // to cover it all.
                                     grown.Encapsulate(box.GetMin());
                                     grown.Encapsulate(box.GetMax());
                                 }
                                 return true;
                             });
    if (grown.IsValid())
        return grown.ToAABB();
    return AABB(transform ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
}

AABB LightProbeProxyVolume::LocalRendererBounds() const
{
    const Transform* transform = VolumeTransform(*this);
    MinMaxBounds grown;
    if (transform)
    {
        // Taken once before the walk, as it is the same for each renderer.
        const Matrix4x4f worldToVolume = transform->GetWorldToLocalMatrix();
        VisitVolumeRenderers(*transform,
                             [&](Renderer& renderer)
                             {
                                 const AABB local = renderer.GetLocalAABB();
                                 if (HasExtent(local))
                                 {
                                     const Transform* own = renderer.GetGameObject().GetTransformPtr();
                                     const Matrix4x4f toWorld =
                                         own ? own->ComputeLocalToWorldMatrix() : Matrix4x4f::identity;
                                     Matrix4x4f m;
                                     // Each local box goes through the renderer's own matrix to
                                     // world space and then into the volume's space.
                                     MultiplyMatrices4x4(worldToVolume, toWorld, m);
                                     TransformMinMaxBounds(MinMaxBounds::FromAABB(local), m, grown);
                                 }
                                 return true;
                             });
    }
    if (grown.IsValid())
        return grown.ToAABB();
    // The centre is zero here, not the transform's position, because this box is in the volume's
    // own space.
    return AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
}

void LightProbeProxyVolume::UpdateBounds()
{
    // All three sizes must be infinite for the fit to happen. The fitted size and origin replace
    // the settings, so the fit is made once and later frames use the finite values.
    if (boundingBoxMode == kProxyVolumeCustomBounds &&
        (std::isinf(customSize.x) && std::isinf(customSize.y) && std::isinf(customSize.z)))
    {
        const AABB local = LocalRendererBounds();
        customSize = local.m_Extent * 2.0f;
        customOrigin = local.m_Center;
    }
    if (boundingBoxMode == kProxyVolumeCustomBounds)
        bounds = AABB(Vector3f(0, 0, 0), customSize * 0.5f);
    else if (boundingBoxMode == kProxyVolumeAutomaticWorld)
        bounds = WorldRendererBounds();
    else
        bounds = LocalRendererBounds();
    float world[6];
    // The comparison is made in world space so that moving, turning or scaling the object is
    // noticed even when its local bounds stay the same.
    WorldBoundsValues(TransformAABB(bounds, GetVolumeToWorldMatrix()), world);
    // The test is bytewise, so any change counts, even 0 against -0; that costs no more than one
    // extra sampling.
    if (refreshMode == kProxyVolumeRefreshAutomatic && std::memcmp(world, previousWorldBounds, sizeof world) != 0)
        dirty = 1;
    // Kept in each refresh mode, so a volume switched to automatic compares with its last frame
    // and not with an old box.
    std::memcpy(previousWorldBounds, world, sizeof world);
}

void LightProbeProxyVolume::UpdateResolution()
{
    Vector3f size = bounds.m_Extent * 2.0f;
    if (boundingBoxMode != kProxyVolumeAutomaticWorld)
        if (const Transform* transform = VolumeTransform(*this))
        {
            // Outside world mode the bounds are unscaled, so the local scale is applied before
            // points are counted. The absolute value keeps a mirrored axis from giving a negative
            // size, which would come out as resolution 1. Extent 5 at scale 2 is size 20; density
            // 0.5 gives t = 10 and 8 points.
            const Vector3f scale = transform->GetLocalScale();
            size = Vector3f(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y), size.z * std::fabs(scale.z));
        }
    const float sizes[3] = {size.x, size.y, size.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const int32_t wanted = resolutionMode == kProxyVolumeAutomaticResolution
                                   ? ComputeProxyVolumeAxisResolution(sizes[axis], probeDensity)
                                   : ClampProxyVolumeCustomResolution(customResolution[axis]);
        // The automatic rule has no upper limit of its own: size 100 at density 1 gives 128, held
        // to 32 here.
        const int32_t value = std::min(wanted, kProxyVolumeMaxResolution);
        if (refreshMode == kProxyVolumeRefreshAutomatic && value != resolution[axis])
            dirty = 1;
        resolution[axis] = value;
    }
}

void LightProbeProxyVolume::GetSamplingBounds(Vector3f& center, Vector3f& extents) const
{
    ComputeProxyVolumeSamplingBounds(bounds, resolution, probePositionMode, center, extents);
}

// ---------------------------------------------------------------- textures

void LightProbeProxyVolume::UpdateTextures()
{
    // Both textures of the pair are checked, so the one switched to next has the right size as
    // well.
    for (InstanceID& id : shTextures)
    {
        Texture3D* texture = id != 0 ? dynamic_object_cast<Texture3D>(InstanceIDToObject(id)) : nullptr;
        // The width is four times the x resolution, for the three colour blocks and the occlusion
        // block.
        if (texture && (texture->GetDataWidth() != 4 * resolution[0] || texture->GetDataHeight() != resolution[1] ||
                        texture->GetDataDepth() != resolution[2]))
        {
            Object::DestroyObject(texture);
            texture = nullptr;
        }
        if (texture)
            continue;
        // Cleared before creation, so that each failure below leaves the slot empty and
        // GetCurrentTexture returns null for it.
        id = 0;
        texture = CreateObjectFromCode<Texture3D>(kMemBaseObject);
        if (!texture)
            continue;
        texture->SetHideFlags(61);
        if (!texture->InitTexture(4 * resolution[0], resolution[1], resolution[2], kTexFormatARGBFloat, false))
        {
            Object::DestroyObject(texture);
            continue;
        }
        texture->SetName("LPPV_SHCoefficients");
        texture->SetFilterMode(1);
        texture->SetWrapMode(1);
        texture->ApplySettings();
        // The ID is stored last, once the texture has its storage and settings.
        id = texture->GetInstanceID();
    }
}

// ---------------------------------------------------------------- the SH jobs

namespace
{
// One grid point: its world position and the four texel indices its values go to.
struct ProxyVolumeSample
{
    float position[3];
    int32_t texels[4];
};

// One job's share of the grid. The pixel pointer is the same in all jobs; they need no lock
// because each grid point has its own four texels.
struct ProxyVolumeSHJob
{
    LightProbeContext context;
    int32_t startTetrahedron = -1;
    dynamic_array<ProxyVolumeSample> samples{kMemTempJobAlloc};
    float* pixels = nullptr;
    bool rotated = false;
};

void RunProxyVolumeSHJob(void* userData, unsigned index)
{
    ProxyVolumeSHJob& job = static_cast<ProxyVolumeSHJob*>(userData)[index];
    // The first lookup starts from the cell of a renderer under the volume, or -1 when there is
    // none.
    int32_t hint = job.startTetrahedron;
    // The baked probes carry no occlusion of their own: every light reaches.
    const Vector4f occlusion(1.0f, 1.0f, 1.0f, 1.0f);
    LightProbeSample sample;
    for (const ProxyVolumeSample& s : job.samples)
    {
        InterpolateLightProbes(job.context, Vector3f(s.position[0], s.position[1], s.position[2]), hint, sample);
        // Samples follow one another along the grid, so the cell just found is a near start for
        // the next walk. The hint is local to the job, and jobs do not wait for each other.
        hint = sample.tetrahedronIndex;
        WriteProxyVolumeTexels(job.pixels, s.texels, sample.sh, occlusion, job.rotated);
    }
}
} // namespace

void LightProbeProxyVolume::UpdateSHTexture()
{
    // Switches to the other texture, so the one shown up to now is not overwritten while the new
    // values are written.
    currentTexture ^= 1;
    Texture3D* texture = GetCurrentTexture();
    // The jobs write through a raw pointer, so the storage is checked first. A texel takes 16
    // bytes: a 4 x 4 x 4 grid has 16 x 4 x 4 texels and needs 4096 bytes.
    if (!texture || !texture->GetData() ||
        texture->GetDataSize() < uint64_t(16) * uint64_t(4 * resolution[0]) * uint64_t(resolution[1] * resolution[2]))
        return;
    LightProbeContext context;
    context.Init();
    int32_t start = -1;
    if (const Transform* transform = VolumeTransform(*this))
        VisitVolumeRenderers(*transform,
                             [&](Renderer& renderer)
                             {
                                 // The first renderer found supplies the hint, and false ends the
                                 // walk there.
                                 start = renderer.GetLightProbeHint();
                                 return false;
                             });
    const int32_t points = resolution[0] * resolution[1] * resolution[2];
    // Rounded up so that a part-filled job is counted: 64 points give 1 job, 80 give 2, and the
    // largest grid of 32768 gives 512.
    const int32_t jobCount = (points + kProxyVolumePointsPerJob - 1) / kProxyVolumePointsPerJob;
    dynamic_array<ProxyVolumeSHJob> jobs(kMemTempJobAlloc);
    jobs.resize(size_t(jobCount));
    // The textures are created as ARGB float; a device that lacks that format gets each texel
    // turned by one component.
    const bool rotated = !GetGfxCaps().SupportsTextureFormat(kTexFormatARGBFloat);
    for (ProxyVolumeSHJob& job : jobs)
    {
        job.context = context;
        job.startTetrahedron = start;
        job.pixels = reinterpret_cast<float*>(texture->GetData());
        job.rotated = rotated;
        // No job receives more than this many samples, so its array does not grow while it is
        // filled.
        job.samples.reserve(kProxyVolumePointsPerJob);
    }
    Vector3f center, extents;
    // These are the bounds GetRenderData hands out as well, so texels and drawing agree on where
    // the points lie.
    GetSamplingBounds(center, extents);
    const Vector3f low = center - extents;
    const bool local = boundingBoxMode != kProxyVolumeAutomaticWorld;
    const Matrix4x4f toWorld = GetVolumeToWorldMatrix();
    int32_t n = 0;
    for (int32_t z = 0; z < resolution[2]; ++z)
        for (int32_t y = 0; y < resolution[1]; ++y)
            for (int32_t x = 0; x < resolution[0]; ++x, ++n)
            {
                // Points sit at the centres of equal cells, hence the half. With centre 0, extent
                // 3 and 4 points they are at -2.25, -0.75, 0.75 and 2.25; the corner mode has
                // already widened the extents to bring the outer ones to the faces.
                Vector3f p(low.x + (float(x) + 0.5f) / float(resolution[0]) * 2.0f * extents.x,
                           low.y + (float(y) + 0.5f) / float(resolution[1]) * 2.0f * extents.y,
                           low.z + (float(z) + 0.5f) / float(resolution[2]) * 2.0f * extents.z);
                // The probes are looked up in world space, and bounds in the volume's own space
                // must be brought there first.
                if (local)
                    p = toWorld.MultiplyPoint3(p);
                ProxyVolumeSample s = {{p.x, p.y, p.z}, {}};
                ComputeProxyVolumeTexels(resolution, x, y, z, s.texels);
                // Points are dealt out in order, 0 to 63 to the first job and 64 onwards to the
                // next, so each job gets a continuous run of the grid.
                jobs[size_t(n / kProxyVolumePointsPerJob)].samples.push_back(s);
            }
    JobTicket ticket;
    SubmitParallelJob(ticket, &RunProxyVolumeSHJob, jobs.data(), jobCount);
    // The wait is needed: the jobs array is local to this function, and UpdateVolume applies the
    // texture straight after the return.
    WaitForJobTicket(ticket);
}

// ---------------------------------------------------------------- render data

LightProbeVolumeRecord LightProbeProxyVolume::GetRenderData() const
{
    const Texture3D* texture = GetCurrentTexture();
    // A volume without a texture still yields a record, which keeps the manager's records in step
    // with its list.
    if (!texture)
        return GetDefaultLightProbeVolumeRecord();
    LightProbeVolumeRecord r;
    r.shTexture = texture->GetTextureID();
    r.texelSize = texture->GetTexelSize().x;
    GetSamplingBounds(r.center, r.extents);
    r.worldToObject = GetWorldToVolumeMatrix();
    // Set for the two modes whose bounds lie in the volume's own space, and clear in automatic
    // world mode.
    r.worldSpace = boundingBoxMode == kProxyVolumeAutomaticLocal || boundingBoxMode == kProxyVolumeCustomBounds;
    return r;
}
