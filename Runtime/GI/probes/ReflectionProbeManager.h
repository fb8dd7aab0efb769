#pragma once
// ReflectionProbeManager: the keeper of the enabled reflection probes and of
// the default (sky) reflection. Each frame it rebuilds the per-probe culling
// records the render loops blend from, picks and blends up to two probes per
// renderer, and runs real-time captures through a request queue: requests
// of a whole capture run within one frame, sliced ones one step per frame,
// all through one hidden capture camera ("Reflection Probes Camera").
//
// Sections: records, host queries, the manager, helpers.
#include <cstdint>
#include <deque>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/camera/ReflectionProbeCulling.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/InstanceIDMap.h"

class Camera;
class CameraCullingResults;
struct SceneCullingParameters;
class RenderTexture;
class ReflectionProbe;
class Texture;
class Transform;
struct RenderNode;

// ---------------------------------------------------------------- records

enum ProbeRequestKind : int32_t
{
    kProbeRenderFaces = 0,
    kProbeFilterFirst = 1,
    kProbeFilterFinish = 2,
    kProbeRenderComplete = 3,
};

struct ProbeRenderRequest
{
    int32_t kind;
    uint32_t faceMask;
    ReflectionProbe* probe;
};

// A pooled pair of capture textures for one configuration.
struct ProbeRenderData
{
    uint64_t key[2] = {0, 0};
    bool free = false;
    RenderTexture* renderTarget = nullptr;
    RenderTexture* filterTarget = nullptr;
    bool owned = true;
};

// What a renderer's probe anchor makes of its bounds: the box the blend
// weighs, and the probe the anchor carries (-1 for none).
struct ProbeAnchorResult
{
    ProbeCullingBox box;
    int32_t probeIndex;
    int32_t importance;
};

// Probe usage of a renderer (bits 14 and 15 of its flags).
enum ProbeUsage : uint32_t
{
    kProbeUsageNone = 0,
    kProbeUsageBlend = 1,
    kProbeUsageBlendAndSky = 2,
    kProbeUsageSingle = 3,
};

// ---------------------------------------------------------------- host queries

// What the manager asks of the player: the frame count, whether the current
// quality level allows real-time probes, and the shadow distance a capture
// overrides. Unset entries: frame 0, allowed, no override.
struct ReflectionProbeHostServices
{
    int32_t (*frameCount)() = nullptr;
    bool (*realtimeProbesAllowed)() = nullptr;
    // Sets the quality level's shadow distance, answering the previous one.
    float (*swapShadowDistance)(float distance) = nullptr;
};
ReflectionProbeHostServices& GetReflectionProbeHostServices();

// ---------------------------------------------------------------- the manager

class ReflectionProbeManager
{
public:
    ReflectionProbeManager();
    ~ReflectionProbeManager();
    ReflectionProbeManager(const ReflectionProbeManager&) = delete;
    ReflectionProbeManager& operator=(const ReflectionProbeManager&) = delete;

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsEnabled(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    void SetDefaultReflection(InstanceID texture, float intensity);
    InstanceID GetDefaultReflection() const { return m_DefaultReflection; }

    // The texture the probe shows (0: none).
    InstanceID TextureOf(const ReflectionProbe& probe) const;
    // Decode constants of the texture (none: the defaults) with the intensity.
    static Vector4f DecodeValues(const Texture* texture, float intensity);
    static ProbeCullingBox ProbeBox(const ReflectionProbe& probe);

    // Accepts a capture request and answers its id (the frame count).
    int32_t RenderProbe(ReflectionProbe& probe, int32_t slicing, InstanceID target, bool force);
    void Schedule(int32_t kind, ReflectionProbe& probe, uint32_t faceMask);
    void UpdateEveryFrame();
    void RenderAllNow();
    void RebuildCullingData();
    // Runs the queues; true when this frame's sliced step was a FilterFinish.
    bool RunQueue();
    // The per-frame work after the off-screen cameras.
    void FrameUpdate();

    const dynamic_array<ProbeCullingBox>& GetCullingBoxes() const { return m_CullingBoxes; }
    const dynamic_array<ProbeShaderData>& GetCullingData() const { return m_CullingData; }
    const ReflectionProbeBlend& GetDefaultBlend() const { return m_DefaultBlend; }
    size_t GetImmediateQueueSize() const { return m_ImmediateQueue.size(); }
    size_t GetSlicedQueueSize() const { return m_SlicedQueue.size(); }
    size_t GetRenderDataCacheSize() const { return m_RenderDataCache.size(); }

    // The box and probe a renderer anchored to `anchor` (null: none) blends
    // with, for its world bounds, among the probe records `data` (the
    // manager's own when null).
    ProbeAnchorResult AnchorProbe(const Transform* anchor, const ProbeCullingBox& bounds,
                                  const CameraReflectionProbes* copy = nullptr) const;
    // The blend of the renderer box (centre, extents) for a probe usage; an
    // anchored probe (its culling index, -1 for none) is taken alone.
    void BlendForBox(const Vector3f& center, const Vector3f& extents, uint32_t usage, ReflectionProbeBlend& out,
                     int32_t anchoredProbe = -1) const;
    // The node's blend, from a camera's copy of the probes (the manager's
    // own records when null).
    void BlendForNode(const RenderNode& node, ReflectionProbeBlend& out,
                      const CameraReflectionProbes* copy = nullptr) const;
    // Copies the records into a camera's culling results, marking the
    // probes the camera sees.
    void CopyForCamera(CameraCullingResults& results) const;
    // The same into `copy`, the visibility decided with `parameters`.
    void CopyForCamera(const SceneCullingParameters& parameters, CameraReflectionProbes& copy) const;

    // The shared capture camera, made on first use.
    Camera* GetCaptureCamera();
    // The capture without a probe: the sky alone (no object is drawn), seen
    // from the origin, into the faces of a cube render texture.
    bool CaptureSky(RenderTexture& target);
    // True while a probe (or the sky) is being captured.
    bool IsCapturing() const { return m_CapturesInProgress > 0; }
    // The default reflection made from the scene's sky: a cube of the size
    // (clamped to 16..2048) the manager keeps, captured and filtered anew on
    // each call. 0 without a device.
    InstanceID RenderSkyReflection(int32_t resolution);
    // Removes the free pooled capture textures (the active scene changed).
    void ReleaseFreeRenderData();
    // Destroys the texture at the next frame step (a destroyed probe's own).
    void DestroyTextureLater(InstanceID texture) { m_TexturesToDestroy.push_back(texture); }

private:
    void Execute(const ProbeRenderRequest& request);
    void RenderFaces(ReflectionProbe& probe, uint32_t faceMask);
    // Builds the capture's blurred levels (finalPass: the last step).
    void FilterCapture(ReflectionProbe& probe, uint32_t faceMask, bool finalPass);
    void Finish(ReflectionProbe& probe);
    ProbeRenderData* AcquireRenderData(ReflectionProbe& probe);
    bool Capture(ReflectionProbe& probe, RenderTexture& target, uint32_t faceMask);
    ProbeShaderData MakeShaderData(const ReflectionProbe& probe) const;
    void RefreshCullingRecord(ReflectionProbe& probe);

    InstanceID m_DefaultReflection = 0;
    float m_DefaultIntensity = 1.0f;
    InstanceID m_ProbeCamera = 0;
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeAllowed = -1;
    dynamic_array<ProbeRenderData*> m_RenderDataCache;
    dynamic_array<ProbeRenderRequest> m_ImmediateQueue;
    std::deque<ProbeRenderRequest> m_SlicedQueue;
    dynamic_array<ProbeCullingBox> m_CullingBoxes;
    dynamic_array<ProbeShaderData> m_CullingData;
    ReflectionProbeBlend m_DefaultBlend;
    bool m_SchedulingOpen = true;
    int32_t m_CapturesInProgress = 0;
    dynamic_array<InstanceID> m_TexturesToDestroy;
    // The sky reflection and its filtering texture.
    InstanceID m_SkyReflection = 0;
    InstanceID m_SkyFilter = 0;
};

// The manager, made by the render settings' class set-up (null before).
ReflectionProbeManager* GetReflectionProbeManagerPtr();
ReflectionProbeManager& GetReflectionProbeManager();
void CreateReflectionProbeManager();
void DestroyReflectionProbeManager();
// Fills the probe services of the render loops with the manager's blends.
void RegisterReflectionProbeServices();

// ---------------------------------------------------------------- helpers

// The blend of the renderer box (centre, extents) over `count` probes'
// boxes and records, `defaultBlend` for what no probe gives; an anchored
// probe index (-1 for none) is taken alone.
void BlendReflectionProbes(const ProbeCullingBox* boxes, const ProbeShaderData* data, size_t count,
                           const ReflectionProbeBlend& defaultBlend, const Vector3f& center, const Vector3f& extents,
                           uint32_t usage, int32_t anchoredProbe, ReflectionProbeBlend& out);
// The volume of the intersection of two boxes (0 when apart).
float BoxIntersectionVolume(const ProbeCullingBox& a, const ProbeCullingBox& b);
// True when the boxes overlap or touch.
bool BoxesIntersect(const ProbeCullingBox& a, const ProbeCullingBox& b);
// True when `inner` lies inside `outer`.
bool BoxInsideBox(const ProbeCullingBox& inner, const ProbeCullingBox& outer);
// The capture face size of a resolution, clamped to 16..2048 with a warning
// naming the probe.
int32_t ClampProbeResolution(int32_t resolution, const char* probeName);
