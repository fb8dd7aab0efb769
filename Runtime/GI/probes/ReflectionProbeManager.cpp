// Sections: host queries and the instance, probe list and textures, requests
// and their execution, capture, culling records, blending, services.
#include "Runtime/GI/probes/ReflectionProbeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/probes/ReflectionProbe.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCubemap.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCopy.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/decoders/TextureDecodeValues.h"

// ---------------------------------------------------------------- host queries and the instance

namespace
{
ReflectionProbeHostServices s_Host;
// The one instance, owned by the create and destroy functions below; null outside their span.
ReflectionProbeManager* s_Manager = nullptr;
// One bit for each cube face, 1 + 2 + 4 + 8 + 16 + 32 = 63, matching the 1u << face masks built in
// RenderProbe.
constexpr uint32_t kAllFaces = 63;
constexpr uint32_t kProbeHideFlags = 61;

// Without a host hook every frame number is 0, so request ids and render frames no longer tell
// captures apart.
int32_t FrameCount()
{
    return s_Host.frameCount ? s_Host.frameCount() : 0;
}

// Gives null for id 0, for an id with no object and for an object of another type, so callers need
// a single null test.
template <class T> T* Resolve(InstanceID id)
{
    Object* o = id != 0 ? InstanceIDToObject(id) : nullptr;
    return o && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

// An id that names no texture yields the black cube, and an empty TextureID if even that is
// absent, so shader records can be filled without a special case.
TextureID TextureIDOf(InstanceID id)
{
    if (Texture* t = Resolve<Texture>(id))
        return t->GetTextureID();
    Texture2D* black = GetBlackCubeTexture();
    return black ? black->GetTextureID() : TextureID();
}

// Never below 1, also without render settings. The complete capture in Execute relies on this:
// with 0 its loop would not run and Finish would never clear the pending flag.
int32_t ReflectionBounces()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? std::max(settings->m_ReflectionBounces, 1) : 1;
}

const char* ProbeName(const ReflectionProbe& probe)
{
    const GameObject* go = probe.GetGameObjectPtr();
    return go ? go->GetName() : "";
}
} // namespace

// The host fills in these hooks. Each is tested for null before it is called, so a host may leave
// some unset.
ReflectionProbeHostServices& GetReflectionProbeHostServices()
{
    return s_Host;
}

// May be null, as this getter never creates the manager. Teardown paths and the render callbacks
// use it and handle the null.
ReflectionProbeManager* GetReflectionProbeManagerPtr()
{
    return s_Manager;
}

ReflectionProbeManager& GetReflectionProbeManager()
{
    if (!s_Manager)
        CreateReflectionProbeManager();
    return *s_Manager;
}

void CreateReflectionProbeManager()
{
    if (!s_Manager)
        s_Manager = NewWithLabel(ReflectionProbeManager, kMemReflectionProbes);
}

// The destructor runs while s_Manager still points at the instance; the pointer is cleared
// afterwards so that later getter calls see no manager.
void DestroyReflectionProbeManager()
{
    DeleteWithLabel(s_Manager, kMemReflectionProbes);
    s_Manager = nullptr;
}

ReflectionProbeManager::ReflectionProbeManager()
    : m_Probes(kMemReflectionProbes), m_RenderDataCache(kMemReflectionProbes), m_ImmediateQueue(kMemReflectionProbes),
      m_CullingBoxes(kMemReflectionProbes), m_CullingData(kMemReflectionProbes),
      m_TexturesToDestroy(kMemReflectionProbes)
{
    // With no probes listed yet this still fills the default blend, so blending has valid input
    // before the first frame step.
    RebuildCullingData();
}

ReflectionProbeManager::~ReflectionProbeManager()
{
    // The entries go; their textures are left to the objects' shut-down,
    // which has run by the time the class is cleaned up.
    for (ProbeRenderData* data : m_RenderDataCache)
        DeleteWithLabel(data, kMemReflectionProbes);
    // The entries these pointers named were just deleted. Writing to the probes requires that any
    // still listed are alive.
    for (ReflectionProbe* probe : m_Probes)
        probe->renderData = nullptr;
}

// ---------------------------------------------------------------- probe list and textures

void ReflectionProbeManager::AddProbe(ReflectionProbe& probe)
{
    // Keeps the list free of duplicates. The culling records are not rebuilt here, so the new
    // probe takes part in blending from the next rebuild.
    if (!IsEnabled(probe))
        m_Probes.push_back(&probe);
}

void ReflectionProbeManager::RemoveProbe(ReflectionProbe& probe)
{
    auto it = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (it == m_Probes.end())
        return;
    m_Probes.erase(it);
    // Its queued steps go with it: no request outlives its probe.
    auto same = [&probe](const ProbeRenderRequest& r) { return r.probe == &probe; };
    m_ImmediateQueue.erase(std::remove_if(m_ImmediateQueue.begin(), m_ImmediateQueue.end(), same),
                           m_ImmediateQueue.end());
    m_SlicedQueue.erase(std::remove_if(m_SlicedQueue.begin(), m_SlicedQueue.end(), same), m_SlicedQueue.end());
    // The buffer goes back to the pool with its textures, where a later capture of the same
    // configuration can take it over.
    if (probe.renderData)
        probe.renderData->free = true;
    probe.renderData = nullptr;
    probe.capturePending = false;
    probe.captureRequested = false;
    probe.cullingIndex = -1;
    // Rebuilt at once: the removed probe's record would otherwise stay in use, and the indices of
    // the probes after it have shifted.
    RebuildCullingData();
}

// Enabled here means present in the manager's list, found by a linear search on the address.
bool ReflectionProbeManager::IsEnabled(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

void ReflectionProbeManager::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultReflection = texture;
    m_DefaultIntensity = intensity;
    // The default texture and its decode values live in m_DefaultBlend, which the rebuild refills;
    // setting the members alone would change nothing on screen until the next frame step.
    RebuildCullingData();
}

InstanceID ReflectionProbeManager::TextureOf(const ReflectionProbe& probe) const
{
    switch (probe.source)
    {
    case kProbeCustomSource:
        return probe.customTexture;
    case kProbeRealtimeSource:
        // A real-time probe shows the caller's target first, then its own texture once a capture
        // has finished, and until then the baked one. The rendered flag keeps an unfinished
        // texture from being shown.
        if (probe.targetOverride != 0 && InstanceIDToObject(probe.targetOverride))
            return probe.targetOverride;
        if (probe.realtimeTexture != 0 && probe.rendered && InstanceIDToObject(probe.realtimeTexture))
            return probe.realtimeTexture;
        return probe.bakedTexture;
    case kProbeBakedSource:
        return probe.bakedTexture;
    default:
    {
        char message[64];
        std::snprintf(message, sizeof message, "Unknown probe mode: %d", probe.source);
        ErrorString(message);
        return 0;
    }
    }
}

Vector4f ReflectionProbeManager::DecodeValues(const Texture* texture, float intensity)
{
    const bool linear = GetLightingColorSpace() == 1;
    return GetTextureDecodeValuesWithIntensity(texture ? texture->GetUsageMode() : 0, linear, false, intensity);
}

// The box is aligned to the world axes: the transform gives its position, while rotation and scale
// play no part.
ProbeCullingBox ReflectionProbeManager::ProbeBox(const ReflectionProbe& probe)
{
    ProbeCullingBox box;
    box.center = probe.GetPosition() + probe.boxOffset;
    // Halves the size and drops its sign, so a size of (10, -4, 6) gives extents (5, 2, 3).
    // Negative extents would break the overlap tests below.
    box.extents = Vector3f(std::fabs(probe.boxSize.x), std::fabs(probe.boxSize.y), std::fabs(probe.boxSize.z)) * 0.5f;
    return box;
}

// Both limits are themselves allowed. CheckConsistency clamps the stored resolution to the same
// range, but the value passed here can also be the width of a caller's target.
int32_t ClampProbeResolution(int32_t resolution, const char* probeName)
{
    char message[256];
    if (resolution < 16)
    {
        std::snprintf(message, sizeof message,
                      "The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
                      "instead when baking the cubemap.",
                      16, probeName);
        WarningString(message);
        return 16;
    }
    if (resolution > 2048)
    {
        std::snprintf(message, sizeof message,
                      "The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
                      "instead when baking the cubemap.",
                      2048, probeName);
        WarningString(message);
        return 2048;
    }
    return resolution;
}

namespace
{
// The properties that decide whether two captures can share textures. AcquireRenderData hashes
// them and MakeProbeTexture builds from them.
struct ProbeTextureSpec
{
    int32_t size;
    int32_t format;
    bool sRGB;
    bool mips;
};

ProbeTextureSpec DescribeProbeTextures(const ReflectionProbe& probe)
{
    ProbeTextureSpec spec;
    GfxDevice& device = GetGfxDevice();
    spec.format = probe.hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
    // An HDR probe on a device that cannot render its HDR format falls back to the ordinary one,
    // but probe.hdr stays set and still counts in the pool key.
    if (probe.hdr && !GetGfxCaps().SupportsRenderTextureFormat(spec.format))
        spec.format = device.GetDefaultRenderTextureFormat();
    const RenderTexture* target = Resolve<RenderTexture>(probe.targetOverride);
    // A target given by the caller overrides the probe's resolution, so that the capture and the
    // copy in Finish agree in size while the width is within the limits.
    spec.size = ClampProbeResolution(target ? target->GetWidth() : probe.resolution, ProbeName(probe));
    spec.sRGB = GetLightingColorSpace() == 1 && !probe.hdr;
    // Cube levels need support for rendering into a cube map; a card has no such need. With a
    // caller's target, levels are made just when the target has them too.
    spec.mips = probe.shape == kProbeCubeShape ? GetGfxCaps().hasRenderToCubemap : true;
    if (target)
        spec.mips = spec.mips && (target->GetFlags() & kRTFlagMipMap) != 0;
    return spec;
}

// Returns null when no storage can be had. Callers keep the null and test it before drawing or
// copying.
RenderTexture* MakeProbeTexture(const ReflectionProbe& probe, const ProbeTextureSpec& spec)
{
    RenderTexture* texture = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
    if (!texture)
        return nullptr;
    Object::AssignNewInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(ProbeName(probe));
    RenderTextureDesc desc;
    desc.width = desc.height = spec.size;
    desc.depthFormat = 0;
    desc.colorFormat = spec.format;
    desc.dimension = probe.shape == kProbeCardShape ? kTexDim2D : kTexDimCUBE;
    desc.flags = (spec.sRGB ? kRTFlagSRGB : 0u) | (spec.mips ? kRTFlagMipMap : 0u);
    texture->SetRenderTextureDesc(desc);
    texture->GetSettingsForWrite().m_FilterMode = spec.mips ? 2 : 1;
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    texture->Create();
    return texture;
}
} // namespace

// Takes a free pool entry of the same configuration, or makes a new one. The entry belongs to the
// probe until its free flag is set again, by Finish, RemoveProbe or a new request.
ProbeRenderData* ReflectionProbeManager::AcquireRenderData(ReflectionProbe& probe)
{
    const ProbeTextureSpec spec = DescribeProbeTextures(probe);
    // The configuration, packed in order, hashed into the pool key.
    uint8_t packed[32];
    // Copying field by field keeps struct padding, whose bytes are indeterminate, out of the hash.
    // The fields take 8 + 4 + 4 + 1 + 4 + 1 = 22 of the 32 bytes; a new field must still fit, and
    // put does not check.
    size_t at = 0;
    auto put = [&](const void* p, size_t n)
    {
        std::memcpy(packed + at, p, n);
        at += n;
    };
    // The format fills the upper half and the two flags the low bits, so format 9 with levels and
    // without sRGB gives (9 << 32) | 1.
    const int64_t textureKey = (int64_t(spec.format) << 32) | (spec.mips ? 1 : 0) | (spec.sRGB ? 2 : 0);
    const int32_t colorSpace = GetLightingColorSpace();
    const uint8_t hdr = probe.hdr ? 1 : 0, linearLDR = colorSpace == 1 && !probe.hdr ? 1 : 0;
    put(&textureKey, 8);
    put(&probe.shape, 4);
    put(&spec.size, 4);
    put(&hdr, 1);
    put(&colorSpace, 4);
    put(&linearLDR, 1);
    const ::Hash128 key = SpookyHash128(packed, at);
    for (ProbeRenderData* data : m_RenderDataCache)
        if (data->free && data->key[0] == key.hashData.u64[0] && data->key[1] == key.hashData.u64[1])
        {
            data->free = false;
            return data;
        }
    ProbeRenderData* data = NewWithLabel(ProbeRenderData, kMemReflectionProbes);
    data->key[0] = key.hashData.u64[0];
    data->key[1] = key.hashData.u64[1];
    data->renderTarget = MakeProbeTexture(probe, spec);
    // The filtering's second texture: same size, format and levels.
    if (spec.mips && probe.shape == kProbeCubeShape)
        data->filterTarget = MakeProbeTexture(probe, spec);
    data->owned = true;
    m_RenderDataCache.push_back(data);
    return data;
}

// Entries in use by a probe are kept. The index moves on only past a kept entry, because erasing
// shifts the next one into the current place.
void ReflectionProbeManager::ReleaseFreeRenderData()
{
    for (size_t i = 0; i < m_RenderDataCache.size();)
    {
        ProbeRenderData* data = m_RenderDataCache[i];
        if (!data->free)
        {
            ++i;
            continue;
        }
        // Textures are destroyed just for entries that own them; the entry itself is deleted
        // either way.
        if (data->owned)
            for (RenderTexture* t : {data->renderTarget, data->filterTarget})
                if (t)
                    Object::DestroyObject(t);
        DeleteWithLabel(data, kMemReflectionProbes);
        m_RenderDataCache.erase(m_RenderDataCache.begin() + i);
    }
}

// ---------------------------------------------------------------- requests and their execution

int32_t ReflectionProbeManager::RenderProbe(ReflectionProbe& probe, int32_t slicing, InstanceID target, bool force)
{
    if (!IsEnabled(probe))
        LogReport("Attempting to update a disabled Reflection Probe. Action will be ignored.", 0, __FILE__, __LINE__,
                  kLogModeScriptingWarning, probe.GetInstanceID());
    // A probe with a capture under way keeps it, and the caller gets the id of that earlier
    // request. Force starts anew.
    if (probe.capturePending && !force)
        return probe.requestId;
    probe.capturePending = false;
    // The buffer is given up before the new target is stored, since another target can mean
    // another size or level count, and so another pool entry.
    if (probe.renderData)
        probe.renderData->free = true;
    probe.renderData = nullptr;
    probe.targetOverride = target;
    probe.captureRequested = true;
    if (slicing == kProbeWholeInOneFrame)
        Schedule(kProbeRenderComplete, probe, kAllFaces);
    else
    {
        if (slicing == kProbeFacePerStep)
            for (uint32_t face = 0; face < 6; ++face)
                Schedule(kProbeRenderFaces, probe, 1u << face);
        else
            Schedule(kProbeRenderFaces, probe, kAllFaces);
        // The queue runs in order, so the filtering steps must follow the faces. A face per step
        // makes 6 + 2 = 8 entries, faces together 1 + 2 = 3, and RunQueue takes one per call.
        Schedule(kProbeFilterFirst, probe, kAllFaces);
        Schedule(kProbeFilterFinish, probe, kAllFaces);
        probe.capturePending = true;
    }
    // The id is the current frame number, so probes asked for in the same frame share it.
    probe.requestId = FrameCount();
    return probe.requestId;
}

void ReflectionProbeManager::Schedule(int32_t kind, ReflectionProbe& probe, uint32_t faceMask)
{
    if (!IsEnabled(probe))
        return;
    // Closed while RunQueue executes. A request raised from inside a capture is refused here,
    // which stops captures from setting off further captures.
    if (!m_SchedulingOpen)
    {
        char message[512];
        std::snprintf(message, sizeof message,
                      "Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been "
                      "detected.",
                      ProbeName(probe));
        WarningString(message);
        return;
    }
    if (kind == kProbeRenderComplete)
    {
        // A complete capture already waiting will read the probe's settings when it runs, so a
        // second entry would repeat the same work.
        for (const ProbeRenderRequest& r : m_ImmediateQueue)
            if (r.kind == kProbeRenderComplete && r.probe == &probe)
                return;
        // Set here for complete captures; RenderProbe sets it itself for sliced ones.
        probe.capturePending = true;
        m_ImmediateQueue.push_back({kind, faceMask, &probe});
        return;
    }
    m_SlicedQueue.push_back({kind, faceMask, &probe});
}

void ReflectionProbeManager::UpdateEveryFrame()
{
    // Requests add nothing to the list, but copy it: a capture's scripts may.
    dynamic_array<ReflectionProbe*> probes(m_Probes, kMemTempAlloc);
    for (ReflectionProbe* probe : probes)
        if (probe->refreshPolicy == kProbeRefreshEachFrame && probe->source == kProbeRealtimeSource)
            RenderProbe(*probe, probe->slicing, 0, false);
}

void ReflectionProbeManager::RenderAllNow()
{
    // Walks a copy for the same reason as UpdateEveryFrame. Force makes probes with a capture
    // pending start again.
    dynamic_array<ReflectionProbe*> probes(m_Probes, kMemTempAlloc);
    for (ReflectionProbe* probe : probes)
        RenderProbe(*probe, kProbeWholeInOneFrame, 0, true);
}

// Runs the waiting complete captures and then at most one sliced step. Returns true when that step
// was the last of its capture; complete captures do not affect the result.
bool ReflectionProbeManager::RunQueue()
{
    // Without a host hook real-time probes count as allowed. When they are not, both queues keep
    // their entries for a later call.
    m_RealtimeAllowed = s_Host.realtimeProbesAllowed ? (s_Host.realtimeProbesAllowed() ? 1 : 0) : 1;
    if (m_RealtimeAllowed == 0)
        return false;
    m_SchedulingOpen = false;
    const EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
    const bool giReady = !gi || gi->AreGIOutputsReady();
    // Executing may remove probes (and so requests): walk a copy.
    dynamic_array<ProbeRenderRequest> immediate(m_ImmediateQueue, kMemTempAlloc);
    // Emptied before the walk, so that entries pushed back below are the ones left for the next
    // run.
    m_ImmediateQueue.clear();
    for (const ProbeRenderRequest& request : immediate)
    {
        if (!IsEnabled(*request.probe))
            continue;
        // A capture on start waits until the GI outputs are ready, so it does not record unlit
        // surroundings. It is pushed back directly because Schedule is closed at this point.
        if (request.probe->refreshPolicy == kProbeRefreshOnStart && !giReady)
            m_ImmediateQueue.push_back(request);
        else
            Execute(request);
    }
    bool finished = false;
    if (!m_SlicedQueue.empty())
    {
        const ProbeRenderRequest request = m_SlicedQueue.front();
        // Taken off the queue before it executes, since removing a probe during the step edits
        // this same queue.
        m_SlicedQueue.pop_front();
        finished = request.kind == kProbeFilterFinish;
        Execute(request);
    }
    // Must be reached after every run that closed scheduling; otherwise later requests would be
    // refused. The early return above comes before the closing.
    m_SchedulingOpen = true;
    return finished;
}

void ReflectionProbeManager::FrameUpdate()
{
    // The ids are resolved here, not when they were handed in, so a texture destroyed in the
    // meantime is passed over.
    for (InstanceID id : m_TexturesToDestroy)
        if (Object* texture = InstanceIDToObject(id))
            Object::DestroyObject(texture);
    m_TexturesToDestroy.clear();
    UpdateEveryFrame();
    // Comes before the queue, so captures see this frame's probe positions and any probe added
    // since the last rebuild.
    RebuildCullingData();
    RunQueue();
}

void ReflectionProbeManager::Execute(const ProbeRenderRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
    case kProbeRenderFaces:
        RenderFaces(probe, request.faceMask);
        break;
    case kProbeFilterFirst:
        FilterCapture(probe, request.faceMask, false);
        break;
    case kProbeFilterFinish:
        // Finish gives up the buffer, so the closing filter pass has to come before it.
        FilterCapture(probe, kAllFaces, true);
        Finish(probe);
        break;
    case kProbeRenderComplete:
        // Each round ends with Finish, which puts the result into the probe's culling record, so
        // the next round can reflect it. With 2 bounces the three steps run twice. Finish also
        // frees the buffer, and RenderFaces then takes a matching one from the pool again.
        for (int32_t bounce = 0, n = ReflectionBounces(); bounce < n; ++bounce)
        {
            Execute({kProbeRenderFaces, kAllFaces, &probe});
            Execute({kProbeFilterFirst, kAllFaces, &probe});
            Execute({kProbeFilterFinish, kAllFaces, &probe});
        }
        break;
    default:
        break;
    }
}

void ReflectionProbeManager::FilterCapture(ReflectionProbe& probe, uint32_t faceMask, bool finalPass)
{
    if (!probe.renderData || !probe.renderData->renderTarget || !IsGfxDeviceCreated())
        return;
    RenderTexture* target = probe.renderData->renderTarget;
    RenderTexture* filter = probe.renderData->filterTarget;
    // A target without mip levels has nothing to blur.
    if ((target->GetFlags() & kRTFlagMipMap) == 0)
        return;
    // Cube captures blur their levels one from the next, turn about with
    // the filter texture, and the finishing step resamples the chain for
    // rough surfaces. A card, or a build without the filtering shaders,
    // takes the device's plain mip chain.
    if (probe.shape == kProbeCubeShape && filter &&
        ConvolveCubemap(target, filter, false, faceMask, 1, -1, finalPass) >= 0)
        return;
    // The plain chain is built in the first pass; the final pass has nothing to add to it.
    if (!finalPass && target->GetColorSurface())
        GetGfxDevice().GenerateMips(target->GetColorSurface());
}

// Draws the given faces into the probe's pooled buffer. The first step of a capture acquires the
// buffer and later face steps find it in renderData.
void ReflectionProbeManager::RenderFaces(ReflectionProbe& probe, uint32_t faceMask)
{
    const bool oneBounce = ReflectionBounces() == 1;
    if (oneBounce)
    {
        // Probes do not capture each other: every probe shows black.
        Texture2D* black = GetBlackCubeTexture();
        // Alters the manager's live records, which a camera copies when it culls, so the capture
        // sees black in place of the other probes. With more bounces they stay visible, as light
        // passing between probes is then wanted.
        for (ReflectionProbe* other : m_Probes)
            if (other->shape == kProbeCubeShape && other->cullingIndex >= 0 &&
                size_t(other->cullingIndex) < m_CullingData.size())
            {
                ProbeShaderData& d = m_CullingData[size_t(other->cullingIndex)];
                d.texture = black ? black->GetTextureID() : TextureID();
                const Vector4f decode = DecodeValues(nullptr, other->intensity);
                std::memcpy(d.decode, &decode, sizeof d.decode);
            }
    }
    // Without a device the request still runs its course; nothing is drawn.
    if (!probe.renderData && IsGfxDeviceCreated())
        probe.renderData = AcquireRenderData(probe);
    if (probe.renderData && probe.renderData->renderTarget)
        Capture(probe, *probe.renderData->renderTarget, faceMask);
    // Puts the real textures and decode values back. Without it the probes would stay black for
    // the cameras drawn after this capture.
    if (oneBounce)
        RebuildCullingData();
}

// Publishes the filtered buffer, either into the caller's target or into a texture the probe
// keeps, and returns the buffer to the pool. Without a buffer the flags still change, so the
// request ends.
void ReflectionProbeManager::Finish(ReflectionProbe& probe)
{
    ProbeRenderData* data = probe.renderData;
    RenderTexture* source = data ? data->renderTarget : nullptr;
    if (RenderTexture* target = Resolve<RenderTexture>(probe.targetOverride))
    {
        if (source)
            GraphicsCopyTexture(source, target);
        // With a caller's target the probe's own copy is no longer shown, because TextureOf
        // prefers the override.
        if (Object* own = InstanceIDToObject(probe.realtimeTexture))
            Object::DestroyObject(own);
        probe.realtimeTexture = 0;
    }
    else if (source && IsGfxDeviceCreated())
    {
        RenderTexture* own = Resolve<RenderTexture>(probe.realtimeTexture);
        // The own texture is made at the first capture and reused by later ones, so its id stays
        // the same between captures.
        if (!own)
        {
            own = MakeProbeTexture(probe, DescribeProbeTextures(probe));
            probe.realtimeTexture = own ? own->GetInstanceID() : 0;
        }
        if (own)
            GraphicsCopyTexture(source, own);
    }
    // Has to precede RefreshCullingRecord, because TextureOf passes over the probe's own texture
    // until this flag is set.
    probe.rendered = true;
    probe.capturePending = false;
    probe.renderFrame = FrameCount();
    RefreshCullingRecord(probe);
    probe.captureRequested = false;
    // Freed after the copies above; an entry marked earlier could be claimed by another probe
    // while still being read.
    if (data)
        data->free = true;
    probe.renderData = nullptr;
}

// ---------------------------------------------------------------- capture

Camera* ReflectionProbeManager::GetCaptureCamera()
{
    // The camera is found by id, so if it has been destroyed in the meantime a new one is made.
    if (Camera* camera = Resolve<Camera>(m_ProbeCamera))
        return camera;
    // The object and each of its components are hidden, never saved and
    // kept when unused assets are unloaded.
    GameObject* go = CreateGameObjectWithHideFlags("Reflection Probes Camera", kProbeHideFlags, "Camera");
    if (!go)
        return nullptr;
    Camera* camera = go->QueryComponent<Camera>();
    if (!camera)
        return nullptr;
    // The camera stays disabled and draws when Capture or CaptureSky calls it directly.
    camera->SetEnabled(false);
    camera->SetCameraType(16);
    m_ProbeCamera = camera->GetInstanceID();
    return camera;
}

bool ReflectionProbeManager::Capture(ReflectionProbe& probe, RenderTexture& target, uint32_t faceMask)
{
    Camera* camera = GetCaptureCamera();
    Transform* transform = camera ? camera->GetGameObject().QueryComponent<Transform>() : nullptr;
    // This return comes before the counter and the shadow distance change, so nothing has to be
    // undone.
    if (!transform)
        return false;
    ++m_CapturesInProgress;
    // The hook sets a new distance and returns the old one. Swapping the old one back at the end
    // restores the setting for the other cameras.
    const float previousShadowDistance =
        s_Host.swapShadowDistance ? s_Host.swapShadowDistance(probe.shadowDistance) : 0.0f;
    const ColorRGBAf& c = probe.background;
    // The clear colour at 8-bit precision, opaque.
    auto eight = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    // Rounds to steps of 1/255: 0.192 * 255 = 48.96 becomes 49/255, about 0.1922. Values outside 0
    // to 1 are clamped first.
    camera->SetBackgroundColor(ColorRGBAf(eight(c.r), eight(c.g), eight(c.b), 1.0f));
    camera->SetNear(probe.nearClip);
    camera->SetFar(probe.farClip);
    camera->SetClearFlags(uint32_t(probe.clearFlags));
    camera->SetCullingMask(probe.cullingMask);
    // Follows the texture actually made, which may have fallen back from HDR, not the probe's own
    // setting.
    camera->SetHDR(IsHDRRenderTextureFormat(target.GetColorFormat()));
    bool done = false;
    if (probe.shape == kProbeCubeShape)
    {
        // Cube faces lie along the world axes, so the probe's rotation is left out.
        transform->SetPositionAndRotation(probe.GetPosition(), Quaternionf::Identity());
        camera->SetOrthographic(false);
        done = camera->RenderToCubemap(&target, faceMask, 1);
    }
    else
    {
        // A flat capture looking back along the probe's forward axis.
        const Transform* own = probe.GetGameObject().QueryComponent<Transform>();
        const Vector3f forward = own ? own->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        const Vector3f scale = own ? own->GetLossyScale() : Vector3f(1, 1, 1);
        const Quaternionf rotation = own ? own->GetRotation() : Quaternionf::Identity();
        // Half a turn about the probe's own X axis: looking back along its
        // forward axis, with its up axis reversed.
        const Quaternionf back = rotation * Quaternionf(1.0f, 0.0f, 0.0f, 0.0f);
        // Starts at the near distance in front of the probe, so that the view looking back begins
        // its depth range at the probe's own plane.
        transform->SetPositionAndRotation(probe.GetPosition() + forward * probe.nearClip, back);
        camera->SetOrthographic(true);
        // The card's shape comes from the transform's scale: (4, 2) gives size 2 and aspect 4 / 2
        // = 2. The lower limit of 0.01 keeps the division away from zero.
        const float size = std::max(scale.y, 0.01f);
        camera->SetOrthographicSize(size);
        camera->SetAspect(std::max(scale.x, 0.01f) / size);
        camera->SetTargetTextureID(target.GetInstanceID());
        camera->ManualRenderDefault(kCameraRenderForce, nullptr, nullptr);
        // The camera is shared between captures, so its target is cleared and the next use does
        // not draw into this texture.
        camera->SetTargetTextureID(0);
        done = true;
    }
    if (s_Host.swapShadowDistance)
        s_Host.swapShadowDistance(previousShadowDistance);
    --m_CapturesInProgress;
    return done;
}

// Uses the same camera as Capture, so every setting that matters here is set again and none is
// taken over from the last probe.
bool ReflectionProbeManager::CaptureSky(RenderTexture& target)
{
    Camera* camera = GetCaptureCamera();
    Transform* transform = camera ? camera->GetGameObject().QueryComponent<Transform>() : nullptr;
    if (!transform)
        return false;
    ++m_CapturesInProgress;
    transform->SetPositionAndRotation(Vector3f(0, 0, 0), Quaternionf::Identity());
    camera->SetOrthographic(false);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    camera->SetClearFlags(kCameraClearSkybox);
    // Nothing but the sky: no layer is drawn.
    camera->SetCullingMask(0);
    camera->SetHDR(IsHDRRenderTextureFormat(target.GetColorFormat()));
    const bool done = camera->RenderToCubemap(&target, kAllFaces, 1);
    --m_CapturesInProgress;
    return done;
}

// Renders the sky alone into a texture the manager keeps, then filters it. Returns 0 without a
// device or when the texture cannot be made.
InstanceID ReflectionProbeManager::RenderSkyReflection(int32_t resolution)
{
    if (!IsGfxDeviceCreated())
        return 0;
    const int32_t size = std::clamp(resolution, 16, 2048);
    const bool mips = GetGfxCaps().hasRenderToCubemap;
    // Returns the kept texture while its width still fits, and replaces it when the size asked for
    // has changed. The id is taken by reference so that the sky and filter textures share this
    // code.
    auto make = [&](InstanceID& id) -> RenderTexture*
    {
        RenderTexture* t = Resolve<RenderTexture>(id);
        if (t && t->GetWidth() == size)
            return t;
        if (t)
            Object::DestroyObject(t);
        t = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
        if (!t)
            return nullptr;
        Object::AssignNewInstanceID(t);
        t->Reset();
        t->SetHideFlags(kProbeHideFlags);
        t->SetName("Sky Reflection");
        RenderTextureDesc desc;
        desc.width = desc.height = size;
        desc.depthFormat = 0;
        desc.colorFormat = GetGfxDevice().GetDefaultRenderTextureFormat();
        desc.dimension = kTexDimCUBE;
        desc.flags = (GetLightingColorSpace() == 1 ? kRTFlagSRGB : 0u) | (mips ? kRTFlagMipMap : 0u);
        t->SetRenderTextureDesc(desc);
        t->GetSettingsForWrite().m_FilterMode = mips ? 2 : 1;
        t->AwakeAfterLoad(kAwakeCreatedFromCode);
        t->Create();
        id = t->GetInstanceID();
        return t;
    };
    RenderTexture* sky = make(m_SkyReflection);
    RenderTexture* filter = mips ? make(m_SkyFilter) : nullptr;
    if (!sky || !CaptureSky(*sky))
        return sky ? sky->GetInstanceID() : 0;
    // Falls back to the plain mip chain when there is no filter texture or the convolution reports
    // failure with a negative result. The sky is filtered in one call, as the final pass.
    if (mips && (!filter || ConvolveCubemap(sky, filter, false, kAllFaces, 1, -1, true) < 0) && sky->GetColorSurface())
        GetGfxDevice().GenerateMips(sky->GetColorSurface());
    return sky->GetInstanceID();
}

// ---------------------------------------------------------------- culling records

ProbeShaderData ReflectionProbeManager::MakeShaderData(const ReflectionProbe& probe) const
{
    ProbeShaderData d;
    // Starts from zero bytes, so fields not set below have a fixed value.
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    const InstanceID textureID = TextureOf(probe);
    d.texture = TextureIDOf(textureID);
    const Vector4f decode = DecodeValues(Resolve<Texture>(textureID), probe.intensity);
    std::memcpy(d.decode, &decode, sizeof d.decode);
    d.boxOffset = probe.boxOffset;
    d.fadeDistance = probe.fadeDistance;
    // A probe without a transform gets the identity matrix, in keeping with GetPosition, which
    // then gives the origin.
    const Transform* t = probe.GetGameObjectPtr() ? probe.GetGameObject().QueryComponent<Transform>() : nullptr;
    if (t)
        d.localToWorld = t->ComputeLocalToWorldMatrix();
    else
        d.localToWorld.MakeIdentity();
    d.importance = probe.importance;
    d.textureInstance = textureID;
    d.parallaxCorrection = probe.parallaxCorrection;
    // Lets AnchorProbe confirm that a culling index still refers to this probe, since indices
    // shift with every rebuild.
    d.probe = probe.GetInstanceID();
    d.one = 1;
    d.sceneHandle = probe.GetGameObjectPtr() ? probe.GetGameObject().GetSceneHandle() : 0;
    return d;
}

// Replaces one record in place after a capture, without the cost of a rebuild. The index test also
// covers a probe added since the last rebuild.
void ReflectionProbeManager::RefreshCullingRecord(ReflectionProbe& probe)
{
    if (probe.shape != kProbeCubeShape || probe.cullingIndex < 0 || size_t(probe.cullingIndex) >= m_CullingData.size())
        return;
    m_CullingBoxes[size_t(probe.cullingIndex)] = ProbeBox(probe);
    m_CullingData[size_t(probe.cullingIndex)] = MakeShaderData(probe);
}

// The boxes and the shader data are parallel arrays: entry i of both belongs to the same cube
// probe, and that probe's cullingIndex is i. Anything that adds or removes in one must do so in
// the other.
void ReflectionProbeManager::RebuildCullingData()
{
    m_CullingBoxes.clear();
    m_CullingData.clear();
    m_CullingBoxes.reserve(m_Probes.size());
    m_CullingData.reserve(m_Probes.size());

    ReflectionProbeBlend& b = m_DefaultBlend;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    const float inf = std::numeric_limits<float>::infinity();
    // The default reflection holds everywhere, so its box is infinite. Both slots carry the same
    // cube, which makes the result independent of the blend factor.
    b.extents0 = b.extents1 = Vector3f(inf, inf, inf);
    b.cube0 = b.cube1 = TextureIDOf(m_DefaultReflection);
    const Vector4f decode = DecodeValues(Resolve<Texture>(m_DefaultReflection), m_DefaultIntensity);
    std::memcpy(b.hdr0, &decode, sizeof b.hdr0);
    std::memcpy(b.hdr1, &decode, sizeof b.hdr1);
    b.blendFactor = 0.0f;

    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->shape != kProbeCubeShape)
        {
            // Cards get no record. The 0 is not an index of theirs, which is why users of
            // cullingIndex test the shape first.
            probe->cullingIndex = 0;
            continue;
        }
        // Taken before the push, so it is the place the new record will have.
        probe->cullingIndex = int32_t(m_CullingData.size());
        m_CullingBoxes.push_back(ProbeBox(*probe));
        m_CullingData.push_back(MakeShaderData(*probe));
    }
}

// ---------------------------------------------------------------- blending

float BoxIntersectionVolume(const ProbeCullingBox& a, const ProbeCullingBox& b)
{
    // Multiplies the overlap along the three axes. Spans of -5 to 5 and 4 to 8 share 5 - 4 = 1 on
    // their axis.
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = std::max(a.center[axis] - a.extents[axis], b.center[axis] - b.extents[axis]);
        const float hi = std::min(a.center[axis] + a.extents[axis], b.center[axis] + b.extents[axis]);
        // Boxes that merely touch have no volume. Written as a negated test so that a NaN span
        // also gives 0.
        if (!(hi > lo))
            return 0.0f;
        volume *= hi - lo;
    }
    return volume;
}

// Boxes overlap when, on each axis, their centres are no further apart than the sum of their
// extents. Equality counts, unlike in BoxIntersectionVolume.
bool BoxesIntersect(const ProbeCullingBox& a, const ProbeCullingBox& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(a.center[axis] - b.center[axis]) > a.extents[axis] + b.extents[axis])
            return false;
    return true;
}

// Shared faces count as inside, so two equal boxes are each inside the other.
bool BoxInsideBox(const ProbeCullingBox& inner, const ProbeCullingBox& outer)
{
    for (int axis = 0; axis < 3; ++axis)
        if (inner.center[axis] - inner.extents[axis] < outer.center[axis] - outer.extents[axis] ||
            inner.center[axis] + inner.extents[axis] > outer.center[axis] + outer.extents[axis])
            return false;
    return true;
}

// Decides where a renderer is lit from. An anchor that is itself a listed cube probe yields that
// probe's index; another anchor moves the box to its position; no anchor leaves the renderer's
// bounds.
ProbeAnchorResult ReflectionProbeManager::AnchorProbe(const Transform* anchor, const ProbeCullingBox& bounds,
                                                      const CameraReflectionProbes* copy) const
{
    ProbeAnchorResult result{bounds, -1, -1};
    if (!anchor)
        return result;
    // The index is checked against the same data the caller blends from, a camera's copy or the
    // live records.
    const dynamic_array<ProbeShaderData>& data = copy ? copy->data : m_CullingData;
    const GameObject* go = anchor->GetGameObjectPtr();
    if (const ReflectionProbe* probe = go ? go->QueryComponent<ReflectionProbe>() : nullptr)
        // The probe's index must still name its own record in these data.
        if (probe->shape == kProbeCubeShape && probe->cullingIndex >= 0 && size_t(probe->cullingIndex) < data.size() &&
            data[size_t(probe->cullingIndex)].probe == probe->GetInstanceID() && IsEnabled(*probe))
        {
            result.probeIndex = probe->cullingIndex;
            result.importance = probe->importance;
            return result;
        }
    // No terrain module answers for anchors here: the anchor's place with
    // the renderer's extents.
    result.box.center = anchor->GetPosition();
    return result;
}

// Picks up to two probes for a renderer's box and works out the share of the first. It reads its
// arguments alone, so it serves the live records and a camera's copy alike.
void BlendReflectionProbes(const ProbeCullingBox* boxes, const ProbeShaderData* data, size_t count,
                           const ReflectionProbeBlend& defaultBlend, const Vector3f& center, const Vector3f& extents,
                           uint32_t usage, int32_t anchoredProbe, ReflectionProbeBlend& out)
{
    // Slots not filled below keep the default reflection; with a single probe found, the second
    // slot is therefore the sky or default cube to blend towards.
    out = defaultBlend;
    if (usage == kProbeUsageNone || count == 0)
        return;
    const ProbeCullingBox renderer{center, extents};
    // The two best candidates, kept in order as the boxes are walked.
    ReflectionProbeCandidate best[2];
    int32_t found = 0;
    if (anchoredProbe >= 0 && size_t(anchoredProbe) < count)
    {
        // The anchor's own probe, alone and whole.
        best[found++] = {anchoredProbe, 1.0f, data[size_t(anchoredProbe)].importance,
                         boxes[size_t(anchoredProbe)].center};
        usage = kProbeUsageSingle;
    }
    // With an anchored probe the search is skipped, so overlapping probes cannot displace it.
    const bool anchored = found > 0;
    for (size_t i = 0; !anchored && i < count; ++i)
    {
        // Touching boxes count (a flat renderer's box has no volume).
        if (!BoxesIntersect(boxes[i], renderer))
            continue;
        const float volume = BoxIntersectionVolume(boxes[i], renderer);
        // The floor gives a flat renderer's candidates a weight above zero: two of them blend as
        // 1e-5 / 2e-5 = 0.5 where zero volumes would divide 0 by 0.
        ReflectionProbeCandidate c{int32_t(i), std::max(volume, 1e-5f), data[i].importance, boxes[i].center};
        if (found < 2)
            best[found++] = c;
        else if (ReflectionProbeCandidateBefore(c, best[1], center))
            best[1] = c;
        else
            continue;
        // A newcomer always enters at the second place, so one exchange is enough to restore the
        // order.
        if (found == 2 && ReflectionProbeCandidateBefore(best[1], best[0], center))
            std::swap(best[0], best[1]);
    }
    if (found == 0)
        return;
    auto fill = [&](const ReflectionProbeCandidate& c, Vector3f& boxCenter, Vector3f& boxExtents, TextureID& cube,
                    float hdr[4], float position[4])
    {
        const ProbeCullingBox& box = boxes[size_t(c.probe)];
        const ProbeShaderData& d = data[size_t(c.probe)];
        boxCenter = box.center;
        boxExtents = box.extents;
        cube = d.texture;
        std::memcpy(hdr, d.decode, sizeof d.decode);
        // Elements 12 to 14 are the matrix's translation, the probe's own position without the box
        // offset. The fourth value is a flag for box projection, tested again at the end.
        position[0] = d.localToWorld[12];
        position[1] = d.localToWorld[13];
        position[2] = d.localToWorld[14];
        position[3] = d.parallaxCorrection ? 1.0f : 0.0f;
    };
    fill(best[0], out.center0, out.extents0, out.cube0, out.hdr0, out.position0);
    if (found > 1)
        fill(best[1], out.center1, out.extents1, out.cube1, out.hdr1, out.position1);

    // The renderer's volume from its half sizes: extents of 1 give 8. The floor equals that of the
    // weights, so a flat box yields 1e-5 / 1e-5 = 1 and not a division by zero.
    const float V = std::max(8.0f * extents.x * extents.y * extents.z, 1e-5f);
    const float w0 = best[0].weight;
    if (usage == kProbeUsageSingle)
        out.blendFactor = 1.0f;
    else if (found == 2)
    {
        const float w1 = best[1].weight;
        const ProbeCullingBox& box0 = boxes[size_t(best[0].probe)];
        const ProbeCullingBox& box1 = boxes[size_t(best[1].probe)];
        // The first probe matters more or lies inside the second, so it takes the share of the
        // renderer it covers and the second fills the rest: a weight of 4 in a volume of 8 gives
        // 0.5.
        if (best[1].importance < best[0].importance || BoxInsideBox(box0, box1))
            out.blendFactor = w0 / V;
        else if (!BoxInsideBox(box1, box0))
            out.blendFactor = w0 / (w0 + w1);
        else
            out.blendFactor = 1.0f - w1 / V;
    }
    else
        out.blendFactor = usage == kProbeUsageBlendAndSky ? std::clamp(w0 / V, 0.0f, 1.0f) : 1.0f;

    // Box projection reads the renderer's whole box too.
    auto grow = [&](Vector3f& c, Vector3f& e)
    {
        // Merges the renderer's box into the probe's, axis by axis. A probe span of -5 to 5 and a
        // renderer span of 4.5 to 6.5 give -5 to 6.5, that is centre 0.75 and extent 5.75.
        Vector3f lo, hi;
        for (int axis = 0; axis < 3; ++axis)
        {
            lo[axis] = std::min(c[axis] - e[axis], center[axis] - extents[axis]);
            hi[axis] = std::max(c[axis] + e[axis], center[axis] + extents[axis]);
        }
        c = (lo + hi) * 0.5f;
        e = (hi - lo) * 0.5f;
    };
    if (out.position0[3] > 0.0f)
        grow(out.center0, out.extents0);
    // The second slot is grown just when a probe filled it. The default's infinite box would give
    // a NaN centre, from minus infinity plus infinity.
    if (found > 1 && out.position1[3] > 0.0f)
        grow(out.center1, out.extents1);
}

void ReflectionProbeManager::BlendForBox(const Vector3f& center, const Vector3f& extents, uint32_t usage,
                                         ReflectionProbeBlend& out, int32_t anchoredProbe) const
{
    BlendReflectionProbes(m_CullingBoxes.data(), m_CullingData.data(), m_CullingBoxes.size(), m_DefaultBlend, center,
                          extents, usage, anchoredProbe, out);
}

void ReflectionProbeManager::BlendForNode(const RenderNode& node, ReflectionProbeBlend& out,
                                          const CameraReflectionProbes* copy) const
{
    // Two bits of the renderer's flags, 14 and 15, hold the usage: flags of 0x8000 give 2.
    const uint32_t usage = (node.rendererFlags >> 14) & 3u;
    const ProbeCullingBox bounds{node.worldAABB.m_Center, node.worldAABB.m_Extent};
    // Objects do not change while a camera draws: the anchor is read live,
    // without loading (the draw jobs may be on other threads).
    const InstanceID anchorID = node.renderer ? node.renderer->GetProbeAnchor() : 0;
    // An anchor that is not loaded comes back as null and is treated like no anchor. The lookup is
    // skipped when the renderer uses no probes.
    Object* anchorObject = anchorID != 0 && usage != kProbeUsageNone ? InstanceIDToLoadedObject(anchorID) : nullptr;
    const Transform* anchor =
        anchorObject && anchorObject->Is<Transform>() ? static_cast<const Transform*>(anchorObject) : nullptr;
    const ProbeAnchorResult a = AnchorProbe(anchor, bounds, copy);
    // Indices from AnchorProbe belong to the records it was given, so the blend must read the same
    // copy. The smaller of the two sizes bounds the walk over both arrays.
    if (copy)
        BlendReflectionProbes(copy->boxes.data(), copy->data.data(), std::min(copy->boxes.size(), copy->data.size()),
                              copy->defaultBlend, a.box.center, a.box.extents, usage, a.probeIndex, out);
    else
        BlendForBox(a.box.center, a.box.extents, usage, out, a.probeIndex);
}

void ReflectionProbeManager::CopyForCamera(CameraCullingResults& results) const
{
    CopyForCamera(results.parameters, results.reflectionProbes);
}

// Takes a snapshot, so that draws using it are unaffected when the live records are rebuilt or
// blackened for a capture.
void ReflectionProbeManager::CopyForCamera(const SceneCullingParameters& parameters, CameraReflectionProbes& copy) const
{
    copy.boxes.assign(m_CullingBoxes.begin(), m_CullingBoxes.end());
    copy.data.assign(m_CullingData.begin(), m_CullingData.end());
    copy.defaultBlend = m_DefaultBlend;
    // The new entries hold no defined value until the loop below writes each of them. Hidden
    // probes stay in the copy and are merely marked, which keeps its indices equal to the
    // manager's.
    copy.visible.resize_uninitialized(m_CullingBoxes.size());
    for (size_t i = 0; i < m_CullingBoxes.size(); ++i)
        copy.visible[i] = IsReflectionProbeVisible(parameters, m_CullingBoxes[i], m_CullingData[i]) ? 1 : 0;
    // Set last; CopyOf ignores a copy without this mark.
    copy.filled = true;
}

// ---------------------------------------------------------------- services

namespace
{
// The render loops hand over the camera's copy of the probes (null when
// the camera was culled without one: the manager's own records).
const CameraReflectionProbes* CopyOf(const void* probeData)
{
    // The pointer arrives untyped, so whoever calls these services must pass a
    // CameraReflectionProbes or null.
    const auto* copy = static_cast<const CameraReflectionProbes*>(probeData);
    return copy && copy->filled ? copy : nullptr;
}

// Prefers the camera's copy, then the live default, and without a manager clears the result to
// zero bytes.
void ManagerDefaultBlend(const void* probeData, ReflectionProbeBlend& out)
{
    if (const CameraReflectionProbes* copy = CopyOf(probeData))
        out = copy->defaultBlend;
    else if (const ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
        out = manager->GetDefaultBlend();
    else
        std::memset(static_cast<void*>(&out), 0, sizeof out);
}

// Without a manager the node gets the default blend the caller passed in, so out is filled in
// either case.
void ManagerNodeBlend(const void* probeData, const RenderNode& node, const ReflectionProbeBlend& defaultBlend,
                      ReflectionProbeBlend& out)
{
    if (const ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
        manager->BlendForNode(node, out, CopyOf(probeData));
    else
        out = defaultBlend;
}

void CopyProbesForCamera(const Camera&, CameraCullingResults& results)
{
    if (const ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
        manager->CopyForCamera(results);
}
} // namespace

// Connects the renderer's lighting hooks to the functions above. They look the manager up at each
// call, so registering does not require one to exist and it may be destroyed later.
void RegisterReflectionProbeServices()
{
    ProbeLightingServices& services = GetProbeLightingServices();
    services.getDefaultReflectionProbeBlend = &ManagerDefaultBlend;
    services.computeNodeReflectionProbes = &ManagerNodeBlend;
    GetCameraLightingServices().cullReflectionProbes = &CopyProbesForCamera;
    // Tells the caller by its result whether the copy was filled; without a manager out is left
    // untouched.
    GetCameraLightingServices().copyReflectionProbes =
        [](const SceneCullingParameters& parameters, CameraReflectionProbes& out)
    {
        if (const ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
        {
            manager->CopyForCamera(parameters, out);
            return true;
        }
        return false;
    };
}
