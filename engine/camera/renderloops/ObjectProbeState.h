#pragma once
// Per-object builtin state of the render loops: LOD cross-fade, probe
// occlusion, reflection probes, light-probe proxy volumes and spherical
// harmonics. The trackers live in one draw job or pass and write a value only
// when it changes, flushing the job's batch first so that no pending draw
// sees the new value; the direct setters write the device's builtin block
// outside batching.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/SphericalHarmonics.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

class GfxDevice;
class RenderBatcher;
struct ShaderPassContext;

// Builtin value indices written here (vector, matrix and texture tables).
namespace BuiltinIndex
{
constexpr int32_t kProbesOcclusion = 46;
constexpr int32_t kLODFade = 0x3F;
constexpr int32_t kLightmapST = 0x40;
constexpr int32_t kDynamicLightmapST = 0x41;
constexpr int32_t kSHAr = 0x42; // then SHAg, SHAb, SHBr, SHBg, SHBb, SHC
constexpr int32_t kSpecCube0HDR = 97;
constexpr int32_t kSpecCube0BoxMax = 98;
constexpr int32_t kSpecCube0BoxMin = 99;
constexpr int32_t kSpecCube0ProbePosition = 100;
constexpr int32_t kSpecCube1HDR = 101;
constexpr int32_t kSpecCube1BoxMax = 102;
constexpr int32_t kSpecCube1BoxMin = 103;
constexpr int32_t kSpecCube1ProbePosition = 104;
constexpr int32_t kProbeVolumeMin = 108;
constexpr int32_t kProbeVolumeSizeInv = 109;
constexpr int32_t kProbeVolumeParams = 110;
constexpr int32_t kProbeVolumeWorldToObjectMatrix = 0x12;
constexpr int32_t kSpecCube0Texture = 0x14;
constexpr int32_t kSpecCube1Texture = 0x15;
constexpr int32_t kProbeVolumeSHTexture = 0x16;
} // namespace BuiltinIndex

// Builtin keyword bits of the LOD fade.
constexpr int32_t kKeywordLODFadePercentage = 23;
constexpr int32_t kKeywordLODFadeCrossfade = 24;

// The blend of up to two reflection probes for one object; compared bytewise.
struct ReflectionProbeBlend
{
    Vector3f center0;
    Vector3f extents0;
    TextureID cube0;
    float hdr0[4];
    float position0[4];
    Vector3f center1;
    Vector3f extents1;
    TextureID cube1;
    float hdr1[4];
    float position1[4];
    float blendFactor;
};

// One light-probe proxy volume as the culling data holds it.
struct LightProbeVolumeRecord
{
    TextureID shTexture;
    float texelSize;
    Vector3f center;
    Vector3f extents;
    Matrix4x4f worldToObject;
    uint8_t worldSpace;
};

// "orvex_LODFade" for a fade value.
Vector4f ComputeLODFadeVector(float fade);
// The seven harmonics vectors SHAr..SHC of a set of coefficients.
void ComputeSHProbeVectors(const SphericalHarmonicsL2& sh, Vector4f out[7]);
// The three proxy-volume vectors (min, size inverse, params) of a record.
void ComputeLightProbeVolumeVectors(const LightProbeVolumeRecord& record, bool used, Vector4f out[3]);
// The record used for objects without a volume.
LightProbeVolumeRecord GetDefaultLightProbeVolumeRecord();
// Records by index; -1 (and any index outside the records) gives the default.
LightProbeVolumeRecord GetLightProbeVolumeRecord(const LightProbeVolumeRecord* records, uint32_t count, int32_t index);

// ---- LOD fade
struct LODFadeTracker
{
    RenderBatcher* batcher = nullptr;
    GfxDevice* device = nullptr;
    float lastFade = 0.0f;
};
void StartLODFadeTracker(LODFadeTracker& tracker, RenderBatcher& batcher);
void TrackNodeLODFade(LODFadeTracker& tracker, float fade);
// Sign -1, 0 or +1.
void SetLODFadeKeywords(ShaderPassContext& passContext, int sign);
void ApplyNodeLODFade(GfxDevice& device, ShaderPassContext& passContext, float fade);

// ---- probe occlusion
struct ProbesOcclusionTracker
{
    RenderBatcher* batcher = nullptr;
    Vector4f current;
};
void StartProbesOcclusionTracker(ProbesOcclusionTracker& tracker, RenderBatcher& batcher);
void TrackProbesOcclusion(ProbesOcclusionTracker& tracker, const Vector4f& value);
struct RenderNode;
struct LightProbeDataView;
struct SceneLightingEnvironment;
// The node's baked probe occlusion, tracked: (1, 1, 1, 1) unless
// `useProbes`; with it, GetProbeOcclusion of its tetrahedron index for a node
// of a probe proxy volume, else EvaluateNodeProbeOcclusion over the probes
// with the node's weights. Probes without occlusion records leave the value
// to lighting's node service (unoccluded by default).
void ApplyNodeProbesOcclusion(ProbesOcclusionTracker& tracker, const LightProbeDataView& probes, const RenderNode& node,
                              bool useProbes);
// The probe-lit node's occlusion as ApplyNodeProbesOcclusion takes it.
Vector4f NodeProbesOcclusion(const LightProbeDataView& probes, const RenderNode& node);

// ---- reflection probes
struct ReflectionProbeTracker
{
    ReflectionProbeBlend current;
    RenderBatcher* batcher = nullptr;
    const void* context = nullptr;
};
void StartReflectionProbeTracker(ReflectionProbeTracker& tracker, RenderBatcher& batcher, const void* context);
void ApplyReflectionProbeBlend(RenderBatcher& batcher, const ReflectionProbeBlend& blend);
// Applies the blend when it differs bytewise from the tracker's.
void TrackReflectionProbeBlend(ReflectionProbeTracker& tracker, const ReflectionProbeBlend& blend);

// ---- light-probe proxy volumes
struct LightProbeVolumeTracker
{
    int32_t currentIndex = -1;
    RenderBatcher* batcher = nullptr;
    const LightProbeVolumeRecord* records = nullptr;
    uint32_t recordCount = 0;
};
void StartLightProbeVolumeTracker(LightProbeVolumeTracker& tracker, RenderBatcher& batcher,
                                  const LightProbeVolumeRecord* records, uint32_t count);
void ApplyLightProbeVolume(RenderBatcher& batcher, const LightProbeVolumeRecord& record, bool used);
// The node's stored index (signed 16 bits, -1 none); applies on a change.
void TrackLightProbeVolume(LightProbeVolumeTracker& tracker, uint16_t storedIndex);

// ---- spherical harmonics
struct SHProbeTracker
{
    RenderBatcher* batcher = nullptr;
    SphericalHarmonicsL2 current;
};
void StartSHProbeTracker(SHProbeTracker& tracker, RenderBatcher& batcher);
void ApplySHProbe(RenderBatcher& batcher, const SphericalHarmonicsL2& sh);
// The variant outside batching: straight into the device's builtin block.
void ApplySHProbe(GfxDevice& device, const SphericalHarmonicsL2& sh);
// Applies the coefficients when any of the 27 differs from the tracker's.
void TrackSHProbe(SHProbeTracker& tracker, const SphericalHarmonicsL2& sh);

// ---- the trackers of one draw job, started together
struct RenderNode;
struct RenderJobProbeState
{
    LODFadeTracker lodFade;
    SHProbeTracker sh;
    LightProbeVolumeTracker volumes;
    ReflectionProbeTracker reflections;
    ReflectionProbeBlend defaultBlend;
    const void* probeData = nullptr;
    // The harmonics last tracked, when they came from a light block (blocks
    // do not change while a job draws, so the same block needs no compare).
    const float* shSource = nullptr;
    // The harmonics last tracked were the zeros of an entry without a block.
    bool shZero = false;
    bool hasLightProbes = false;
    // Every node takes the default blend (the node service is the default):
    // it is tracked at the first node and holds for the job.
    bool defaultReflectionsOnly = false;
    bool defaultReflectionsTracked = false;
};
// Starts the harmonics, proxy-volume and LOD-fade trackers; the default
// reflection blend comes from the culling probe data (may be null), and the
// last applied blend starts all zero.
void StartRenderJobProbeState(RenderJobProbeState& state, RenderBatcher& batcher, const LightProbeVolumeRecord* volumes,
                              uint32_t volumeCount, const void* probeData, bool hasLightProbes);
// The node's builtins in draw order: LOD fade, harmonics (`sh`, or zero when
// null), its proxy volume when the scene has light probes, its reflection
// probes.
void ApplyRenderJobNodeState(RenderJobProbeState& state, const RenderNode& node, const float* sh);
// The same with the node's harmonics from ApplyNodeProbeSH (the scene's
// probes at the node's cell when `useProbes`, else the ambient ones).
void ApplyRenderJobNodeState(RenderJobProbeState& state, const RenderNode& node,
                             const SceneLightingEnvironment& lighting, bool useProbes);
// Applies `blend` once and keeps it for every later node of the job (the
// deferred G-buffer pass gives its objects the black cube while the
// deferred reflections pass draws the probes).
void FixRenderJobReflectionProbeBlend(RenderJobProbeState& state, const ReflectionProbeBlend& blend);
