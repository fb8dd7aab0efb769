// Per-object builtin state. Sections: value formulas, LOD fade, probe
// occlusion, reflection probes, proxy volumes, spherical harmonics.
#include "engine/camera/renderloops/ObjectProbeState.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/NodeLightProbes.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/BuiltinTextures.h"

namespace
{
// Pending draws were queued under the builtin values current at that time. Code that changes a
// builtin through the batcher calls this first, or those draws would go out with the next node's
// values.
void FlushPending(RenderBatcher& batcher)
{
    if (batcher.HasPending())
        batcher.Flush();
}

// Both signed zeros fall in class 0, so they count as the same fade.
int SignClass(float f)
{
    return f > 0.0f ? 1 : (f < 0.0f ? -1 : 0);
}

// The two reflection-probe halves as (HDR, BoxMax, BoxMin, ProbePosition).
void ComputeReflectionVectors(const ReflectionProbeBlend& b, Vector4f out[8])
{
    // Each half takes four vectors, and the box is turned from centre and extents into corners:
    // centre 2 with extent 3 gives a maximum of 5 and a minimum of -1.
    out[0] = Vector4f(b.hdr0[0], b.hdr0[1], b.hdr0[2], b.hdr0[3]);
    out[1] = Vector4f(b.center0.x + b.extents0.x, b.center0.y + b.extents0.y, b.center0.z + b.extents0.z, 1.0f);
    // The blend factor travels in the w of the first probe's box minimum; the second probe's
    // minimum has a plain 1 there.
    out[2] =
        Vector4f(b.center0.x - b.extents0.x, b.center0.y - b.extents0.y, b.center0.z - b.extents0.z, b.blendFactor);
    out[3] = Vector4f(b.position0[0], b.position0[1], b.position0[2], b.position0[3]);
    out[4] = Vector4f(b.hdr1[0], b.hdr1[1], b.hdr1[2], b.hdr1[3]);
    out[5] = Vector4f(b.center1.x + b.extents1.x, b.center1.y + b.extents1.y, b.center1.z + b.extents1.z, 1.0f);
    out[6] = Vector4f(b.center1.x - b.extents1.x, b.center1.y - b.extents1.y, b.center1.z - b.extents1.z, 1.0f);
    out[7] = Vector4f(b.position1[0], b.position1[1], b.position1[2], b.position1[3]);
}

// Same order as the vectors ComputeReflectionVectors writes, since both are walked with one index.
// Reordering either alone would send values to the wrong builtins.
constexpr int32_t kReflectionVectorIndices[8] = {
    BuiltinIndex::kSpecCube0HDR,           BuiltinIndex::kSpecCube0BoxMax,        BuiltinIndex::kSpecCube0BoxMin,
    BuiltinIndex::kSpecCube0ProbePosition, BuiltinIndex::kSpecCube1HDR,           BuiltinIndex::kSpecCube1BoxMax,
    BuiltinIndex::kSpecCube1BoxMin,        BuiltinIndex::kSpecCube1ProbePosition,
};

// Clears the whole object, padding included, because TrackReflectionProbeBlend compares blends
// byte by byte. Stray bytes in a blend built otherwise could read as a change and split a batch.
ReflectionProbeBlend ZeroBlend()
{
    ReflectionProbeBlend blend;
    std::memset(static_cast<void*>(&blend), 0, sizeof blend);
    return blend;
}
} // namespace

// ---------------------------------------------------------------- value formulas

Vector4f ComputeLODFadeVector(float fade)
{
    // Gives the magnitude and that magnitude cut down to sixteenths: -0.3 becomes (0.3, 0.25). The
    // cap at 15 keeps a full fade of 1 at 0.9375. The sign is lost here; SetLODFadeKeywords
    // carries it in the choice of keyword.
    const float a = std::fabs(fade);
    const float step = std::fmin(std::floor(16.0f * a), 15.0f) / 16.0f;
    return Vector4f(a, step, 0.0f, 0.0f);
}

void ComputeSHProbeVectors(const SphericalHarmonicsL2& sh, Vector4f out[7])
{
    // The coefficients lie channel after channel, nine each, so channel c starts at c * 9. Vectors
    // 0 to 2 hold each channel's linear and constant terms, 3 to 5 its first four quadratic ones.
    for (int c = 0; c < 3; ++c)
    {
        const float* k = sh.sh + c * 9;
        // k[6] belongs to a term of the form 3z² - 1, so it is split: the -1 part is folded into
        // the constant here, and the 3z² part goes into the third component of the next vector.
        out[c] = Vector4f(k[3], k[1], k[2], k[0] - k[6]);
        out[3 + c] = Vector4f(k[4], k[5], 3.0f * k[6], k[7]);
    }
    // The ninth coefficient of each channel does not fit into the vectors above, so the three
    // share the last one.
    out[6] = Vector4f(sh.sh[8], sh.sh[17], sh.sh[26], 1.0f);
}

void ComputeLightProbeVolumeVectors(const LightProbeVolumeRecord& r, bool used, Vector4f out[3])
{
    out[0] = Vector4f(r.center.x - r.extents.x, r.center.y - r.extents.y, r.center.z - r.extents.z, 0.0f);
    // The squared length of the extents is compared with a squared threshold, which saves a root.
    // A volume with nearly no size, or one not in use, gets a scale of 1 instead of a division by
    // almost zero.
    const float squared = r.extents.x * r.extents.x + r.extents.y * r.extents.y + r.extents.z * r.extents.z;
    // Half over the extent is one over the full size: an extent of 2 spans 4 units and gives 0.25,
    // so an offset from the minimum corner scales to the range 0 to 1.
    if (used && squared > 0.00001f * 0.00001f)
        out[1] = Vector4f(0.5f / r.extents.x, 0.5f / r.extents.y, 0.5f / r.extents.z, 0.0f);
    else
        out[1] = Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    out[2] = Vector4f(used ? 1.0f : 0.0f, r.worldSpace ? 1.0f : 0.0f, r.texelSize, 0.0f);
}

LightProbeVolumeRecord GetDefaultLightProbeVolumeRecord()
{
    // Infinite extents make the default volume unbounded. It is marked as world space with an
    // identity matrix, so no object transform enters.
    const float infinity = std::numeric_limits<float>::infinity();
    LightProbeVolumeRecord r;
    r.shTexture = GetDefaultTextureID(kTexDim3D);
    r.texelSize = 1.0f;
    r.center = Vector3f(0, 0, 0);
    r.extents = Vector3f(infinity, infinity, infinity);
    r.worldToObject = Matrix4x4f::identity;
    r.worldSpace = 1;
    return r;
}

LightProbeVolumeRecord GetLightProbeVolumeRecord(const LightProbeVolumeRecord* records, uint32_t count, int32_t index)
{
    // The negative test has to precede the unsigned cast. Index -1, a null array and an index past
    // the end all give the default record, so callers need no check of their own.
    if (!records || index < 0 || uint32_t(index) >= count)
        return GetDefaultLightProbeVolumeRecord();
    return records[index];
}

// ---------------------------------------------------------------- LOD fade

void StartLODFadeTracker(LODFadeTracker& tracker, RenderBatcher& batcher)
{
    // The value goes straight to the device without a flush, so start the tracker before the
    // batcher holds draws that depend on the old fade. With a last fade of 0, a first node that
    // does not fade causes no write.
    tracker.batcher = &batcher;
    tracker.device = &GetGfxDevice();
    tracker.lastFade = 0.0f;
    tracker.device->SetBuiltinVectorParam(BuiltinIndex::kLODFade, Vector4f());
}

void TrackNodeLODFade(LODFadeTracker& tracker, float fade)
{
    // A pass drawing through per-instance arrays that hold the fade takes
    // each node's own value into its instance's entry at draw time, so the
    // pending instances stay one batch; the builtin is written straight
    // into the device (the pending draws read the arrays, not the builtin)
    // so that it always holds the fade remembered here.
    const RenderBatcher& batcher = *tracker.batcher;
    if (batcher.IsPropertyInstancing() && (batcher.GetInstancingProps().GetBuiltinFlags() & kInstancingLODFade))
    {
        tracker.device->SetBuiltinVectorParam(BuiltinIndex::kLODFade, ComputeLODFadeVector(fade));
        tracker.lastFade = fade;
        return;
    }
    // `lastFade` is the fade last written, not the last node's, so small steps add up against what
    // the device really holds and cannot drift past the tolerance unseen.
    const float last = tracker.lastFade;
    const int sign = SignClass(fade);
    bool equal = sign == SignClass(last);
    if (equal && sign < 0)
        equal = std::fabs(last - fade) <= 0.000001f;
    else if (equal && sign > 0)
        equal = std::floor(16.0f * last) == std::floor(16.0f * fade);
    if (equal)
        return;
    // Flush before the set, so that the queued draws still see the old fade.
    FlushPending(*tracker.batcher);
    tracker.batcher->SetBuiltinVector(BuiltinIndex::kLODFade, ComputeLODFadeVector(fade));
    tracker.lastFade = fade;
}

void SetLODFadeKeywords(ShaderPassContext& passContext, int sign)
{
    // Both are turned off first so that the two keywords are never on together and a switch of
    // sign leaves no stale one. A fade of 0 ends with neither.
    passContext.keywords.Disable(kKeywordLODFadeCrossfade);
    passContext.keywords.Disable(kKeywordLODFadePercentage);
    if (sign > 0)
        passContext.keywords.Enable(kKeywordLODFadeCrossfade);
    else if (sign < 0)
        passContext.keywords.Enable(kKeywordLODFadePercentage);
}

void ApplyNodeLODFade(GfxDevice& device, ShaderPassContext& passContext, float fade)
{
    // Writes at once, with no comparison and no flush, and leaves any LODFadeTracker unaware of
    // the new value.
    device.SetBuiltinVectorParam(BuiltinIndex::kLODFade, ComputeLODFadeVector(fade));
    SetLODFadeKeywords(passContext, SignClass(fade));
}

// ---------------------------------------------------------------- probe occlusion

void StartProbesOcclusionTracker(ProbesOcclusionTracker& tracker, RenderBatcher& batcher)
{
    tracker.batcher = &batcher;
    // The same value is remembered and sent to the device, so the first comparison in
    // TrackProbesOcclusion is against what is really set.
    tracker.current = Vector4f();
    GetGfxDevice().SetBuiltinVectorParam(BuiltinIndex::kProbesOcclusion, tracker.current);
}

void TrackProbesOcclusion(ProbesOcclusionTracker& tracker, const Vector4f& value)
{
    // Squared distance against a squared tolerance of 1e-5. A change of 0.001 in one channel gives
    // 1e-6, well above 1e-10, and is applied. Skipped values are not remembered, so slow changes
    // still add up until they pass the limit.
    const Vector4f d = value - tracker.current;
    if (Dot(d, d) <= 0.00001f * 0.00001f)
        return;
    tracker.current = value;
    FlushPending(*tracker.batcher);
    tracker.batcher->SetBuiltinVector(BuiltinIndex::kProbesOcclusion, value);
}

void ApplyNodeProbesOcclusion(ProbesOcclusionTracker& tracker, const LightProbeDataView& probes, const RenderNode& node,
                              bool useProbes)
{
    // Nothing occludes a node that takes no probes.
    TrackProbesOcclusion(tracker, useProbes ? NodeProbesOcclusion(probes, node) : Vector4f(1, 1, 1, 1));
}

Vector4f NodeProbesOcclusion(const LightProbeDataView& probes, const RenderNode& node)
{
    // Without an occlusion array in the view, lighting evaluates the node itself; the code below
    // handles only the baked records.
    if (!probes.occlusion)
        return GetProbeLightingServices().evaluateNodeProbeOcclusion(node);
    const uint32_t usage =
        (node.rendererFlags & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift;
    // As with the harmonics, a usage of 2 means the tetrahedron field is an index of a single
    // probe.
    if (usage == 2)
        return GetProbeOcclusion(probes, node.lightProbeTetrahedron);
    // Has to start at 1: EvaluateNodeProbeOcclusion leaves channels no corner names as they were,
    // and those should read as unoccluded.
    Vector4f value(1.0f, 1.0f, 1.0f, 1.0f);
    EvaluateNodeProbeOcclusion(probes, GetNodeProbeWeights(node), value);
    return value;
}

// ---------------------------------------------------------------- reflection probes

void StartReflectionProbeTracker(ReflectionProbeTracker& tracker, RenderBatcher& batcher, const void* context)
{
    tracker.batcher = &batcher;
    tracker.context = context;
    // Zeroed before lighting fills it, so that bytes the call does not write are still defined for
    // the later memcmp.
    tracker.current = ZeroBlend();
    GetProbeLightingServices().getDefaultReflectionProbeBlend(context, tracker.current);
    GfxDevice& device = GetGfxDevice();
    Vector4f v[8];
    ComputeReflectionVectors(tracker.current, v);
    // The default blend is written directly to the device, which brings device and tracker into
    // step before the first node.
    for (int i = 0; i < 8; ++i)
        device.SetBuiltinVectorParam(kReflectionVectorIndices[i], v[i]);
    device.SetBuiltinTextureParam(BuiltinIndex::kSpecCube0Texture, tracker.current.cube0, kTexDimCUBE);
    device.SetBuiltinTextureParam(BuiltinIndex::kSpecCube1Texture, tracker.current.cube1, kTexDimCUBE);
}

void ApplyReflectionProbeBlend(RenderBatcher& batcher, const ReflectionProbeBlend& blend)
{
    // Flushes and writes without comparing, and updates no tracker. Callers that track must record
    // the blend themselves, as TrackReflectionProbeBlend does.
    FlushPending(batcher);
    Vector4f v[8];
    ComputeReflectionVectors(blend, v);
    for (int i = 0; i < 8; ++i)
        batcher.SetBuiltinVector(kReflectionVectorIndices[i], v[i]);
    batcher.SetBuiltinTexture(BuiltinIndex::kSpecCube0Texture, blend.cube0, kTexDimCUBE);
    batcher.SetBuiltinTexture(BuiltinIndex::kSpecCube1Texture, blend.cube1, kTexDimCUBE);
}

void TrackReflectionProbeBlend(ReflectionProbeTracker& tracker, const ReflectionProbeBlend& blend)
{
    // A bytewise match also covers the cube textures, so equal blends keep the batch open. Blends
    // passed in should be built from ZeroBlend to have defined padding.
    if (std::memcmp(&blend, &tracker.current, sizeof blend) == 0)
        return;
    tracker.current = blend;
    ApplyReflectionProbeBlend(*tracker.batcher, blend);
}

// ---------------------------------------------------------------- proxy volumes

namespace
{
// Computes the vectors once for both ways of writing, so the device and the batcher paths cannot
// differ in their formulas. The sink must use the vectors during the call, as they live on this
// stack frame.
template <class Sink> void WriteLightProbeVolume(Sink&& set, const LightProbeVolumeRecord& record, bool used)
{
    Vector4f v[3];
    ComputeLightProbeVolumeVectors(record, used, v);
    set(v, record);
}
} // namespace

void StartLightProbeVolumeTracker(LightProbeVolumeTracker& tracker, RenderBatcher& batcher,
                                  const LightProbeVolumeRecord* records, uint32_t count)
{
    tracker.batcher = &batcher;
    // Only the pointer is kept, so the record array must outlive the tracker's use.
    tracker.records = records;
    tracker.recordCount = count;
    // -1 stands for no volume and matches the default record written below, so leading nodes
    // without a volume cost nothing.
    tracker.currentIndex = -1;
    GfxDevice& device = GetGfxDevice();
    WriteLightProbeVolume(
        [&device](const Vector4f* v, const LightProbeVolumeRecord& r)
        {
            device.SetBuiltinVectorParam(BuiltinIndex::kProbeVolumeMin, v[0]);
            device.SetBuiltinVectorParam(BuiltinIndex::kProbeVolumeSizeInv, v[1]);
            device.SetBuiltinVectorParam(BuiltinIndex::kProbeVolumeParams, v[2]);
            device.SetBuiltinMatrixParam(BuiltinIndex::kProbeVolumeWorldToObjectMatrix, r.worldToObject);
            device.SetBuiltinTextureParam(BuiltinIndex::kProbeVolumeSHTexture, r.shTexture, kTexDim3D);
        },
        GetDefaultLightProbeVolumeRecord(), false);
}

void ApplyLightProbeVolume(RenderBatcher& batcher, const LightProbeVolumeRecord& record, bool used)
{
    // The queued draws still need the previous volume's texture and matrix, so they go out before
    // the five builtins change.
    FlushPending(batcher);
    WriteLightProbeVolume(
        [&batcher](const Vector4f* v, const LightProbeVolumeRecord& r)
        {
            batcher.SetBuiltinVector(BuiltinIndex::kProbeVolumeMin, v[0]);
            batcher.SetBuiltinVector(BuiltinIndex::kProbeVolumeSizeInv, v[1]);
            batcher.SetBuiltinVector(BuiltinIndex::kProbeVolumeParams, v[2]);
            batcher.SetBuiltinMatrix(BuiltinIndex::kProbeVolumeWorldToObjectMatrix, r.worldToObject);
            batcher.SetBuiltinTexture(BuiltinIndex::kProbeVolumeSHTexture, r.shTexture, kTexDim3D);
        },
        record, used);
}

void TrackLightProbeVolume(LightProbeVolumeTracker& tracker, uint16_t storedIndex)
{
    // The node stores the index in 16 unsigned bits; going through int16_t restores the sign, so
    // 65535 becomes -1. Widened directly it would look like a real index and be marked as used.
    const int32_t index = int32_t(int16_t(storedIndex));
    if (index == tracker.currentIndex)
        return;
    // Compared by index alone: the records must not change while the tracker runs, or a node with
    // the same index would keep the old values.
    tracker.currentIndex = index;
    const LightProbeVolumeRecord record = GetLightProbeVolumeRecord(tracker.records, tracker.recordCount, index);
    ApplyLightProbeVolume(*tracker.batcher, record, index != -1);
}

// ---------------------------------------------------------------- spherical harmonics

void StartSHProbeTracker(SHProbeTracker& tracker, RenderBatcher& batcher)
{
    tracker.batcher = &batcher;
    // Zero harmonics are both remembered and written, so a first node with zeros needs no flush.
    tracker.current.SetZero();
    ApplySHProbe(GetGfxDevice(), tracker.current);
}

// The tracked path: flushes, then writes through the batcher. The overload for the device below
// does neither and serves to set the starting state.
void ApplySHProbe(RenderBatcher& batcher, const SphericalHarmonicsL2& sh)
{
    FlushPending(batcher);
    Vector4f v[7];
    ComputeSHProbeVectors(sh, v);
    // Relies on the seven harmonics builtins having consecutive indices from kSHAr, in the order
    // ComputeSHProbeVectors fills its output.
    for (int i = 0; i < 7; ++i)
        batcher.SetBuiltinVector(BuiltinIndex::kSHAr + i, v[i]);
}

void ApplySHProbe(GfxDevice& device, const SphericalHarmonicsL2& sh)
{
    Vector4f v[7];
    ComputeSHProbeVectors(sh, v);
    for (int i = 0; i < 7; ++i)
        device.SetBuiltinVectorParam(BuiltinIndex::kSHAr + i, v[i]);
}

void TrackSHProbe(SHProbeTracker& tracker, const SphericalHarmonicsL2& sh)
{
    // Bitwise: equal bits are equal values, and the rare equal values with
    // other bits (signed zeros) only cost one more apply.
    if (std::memcmp(sh.sh, tracker.current.sh, sizeof sh.sh) == 0)
        return;
    tracker.current = sh;
    ApplySHProbe(*tracker.batcher, sh);
}

// ---------------------------------------------------------------- one draw job

void StartRenderJobProbeState(RenderJobProbeState& state, RenderBatcher& batcher, const LightProbeVolumeRecord* volumes,
                              uint32_t volumeCount, const void* probeData, bool hasLightProbes)
{
    // Sets every tracker back for a new job. The harmonics, volume and fade trackers also write
    // their defaults to the device; the reflection tracker is only zeroed, and its builtins are
    // written when a node's blend first differs.
    StartSHProbeTracker(state.sh, batcher);
    StartLightProbeVolumeTracker(state.volumes, batcher, volumes, volumeCount);
    StartLODFadeTracker(state.lodFade, batcher);
    state.reflections.batcher = &batcher;
    state.reflections.context = probeData;
    state.reflections.current = ZeroBlend();
    state.defaultBlend = ZeroBlend();
    // Looked up once per job, then reused as the default for each node's reflection lookup.
    GetProbeLightingServices().getDefaultReflectionProbeBlend(probeData, state.defaultBlend);
    state.probeData = probeData;
    state.shSource = nullptr;
    // False although the tracker holds zeros: the first node without harmonics then takes the full
    // comparison once, finds nothing changed and sets the flag.
    state.shZero = false;
    state.hasLightProbes = hasLightProbes;
    state.defaultReflectionsOnly = NodeReflectionProbesAreDefault();
    state.defaultReflectionsTracked = false;
}

namespace
{
// What follows the harmonics: the proxy volume and the reflection probes.
void ApplyRenderJobNodeVolumesAndReflections(RenderJobProbeState& state, const RenderNode& node)
{
    if (state.hasLightProbes)
        TrackLightProbeVolume(state.volumes, node.lightProbeProxyVolumeIndex);
    // When nodes can have nothing but the default reflections, the blend is tracked for the first
    // node and the per-node lookup is skipped for the rest of the job.
    if (state.defaultReflectionsOnly)
    {
        if (!state.defaultReflectionsTracked)
            TrackReflectionProbeBlend(state.reflections, state.defaultBlend);
        state.defaultReflectionsTracked = true;
        return;
    }
    // A fresh zeroed blend per node keeps leftovers of the previous node out of the byte
    // comparison.
    ReflectionProbeBlend blend = ZeroBlend();
    GetProbeLightingServices().computeNodeReflectionProbes(state.probeData, node, state.defaultBlend, blend);
    TrackReflectionProbeBlend(state.reflections, blend);
}
} // namespace

void ApplyRenderJobNodeState(RenderJobProbeState& state, const RenderNode& node, const float* sh)
{
    TrackNodeLODFade(state.lodFade, node.lodFade);
    // Only this job's nodes move the trackers, so harmonics tracked from the
    // same source (the same block, or zeros again) are already current.
    if (sh ? sh != state.shSource : !state.shZero)
    {
        SphericalHarmonicsL2 coefficients;
        if (sh)
            std::memcpy(coefficients.sh, sh, sizeof coefficients.sh);
        TrackSHProbe(state.sh, coefficients);
        state.shSource = sh;
        state.shZero = sh == nullptr;
    }
    ApplyRenderJobNodeVolumesAndReflections(state, node);
}

void ApplyRenderJobNodeState(RenderJobProbeState& state, const RenderNode& node,
                             const SceneLightingEnvironment& lighting, bool useProbes)
{
    TrackNodeLODFade(state.lodFade, node.lodFade);
    ApplyNodeProbeSH(state.sh, lighting, node, useProbes);
    // The tracker now holds values of no block.
    state.shSource = nullptr;
    state.shZero = false;
    ApplyRenderJobNodeVolumesAndReflections(state, node);
}

// Pins one blend for the rest of the job. With both flags set, later nodes return before the
// reflection lookup, and the blend is recorded as current and as default so that the state agrees
// with what is written.
void FixRenderJobReflectionProbeBlend(RenderJobProbeState& state, const ReflectionProbeBlend& blend)
{
    state.reflections.current = blend;
    state.defaultBlend = blend;
    state.defaultReflectionsOnly = true;
    state.defaultReflectionsTracked = true;
    // Applied without a comparison, so the builtins are set even if the tracker already held the
    // same blend; draws still pending are flushed first with the old reflections.
    ApplyReflectionProbeBlend(*state.reflections.batcher, blend);
}
