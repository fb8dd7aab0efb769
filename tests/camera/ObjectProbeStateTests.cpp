// Per-object probe and fade state: the builtin values the trackers and the
// direct setters leave in the device's builtin block, and the keywords.
// Expected values are worked out by hand from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/ShaderPassContext.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
// Compares component by component with EXPECT, so a mismatch in x does not hide one in w and the
// calling test runs on. EXPECT_FLOAT_EQ allows a few units in the last place, takes -0 as 0 and
// accepts equal infinities, which the proxy-volume rows rely on.
void ExpectVector(const Vector4f& actual, const Vector4f& expected, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << what << " component " << i;
}

// Reads back from the global device, whose builtin block outlives a single test. A test must
// therefore write the vector, or start the tracker that does, before it expects a value here. The
// result is a copy, so later writes do not alter it.
Vector4f DeviceVector(int32_t index)
{
    return GetGfxDevice().GetBuiltinVectorParam(index);
}

// The later tests read vectors by index alone. This one ties each index to the shader-side name,
// so a slot moved in one place but not in the other shows up here and not as odd values further
// down.
TEST(ObjectProbeState, BuiltinIndicesNameTheValuesTheyWrite)
{
    InitFastPropertyNames();
    // The harmonics vectors lie in consecutive slots from kSHAr, which makes kSHAr + 6 orvex_SHC.
    // The harmonics test below counts on the same offsets.
    const struct
    {
        int32_t index;
        const char* name;
    } vectors[] = {
        {BuiltinIndex::kProbesOcclusion, "orvex_ProbesOcclusion"},
        {BuiltinIndex::kLODFade, "orvex_LODFade"},
        {BuiltinIndex::kSHAr, "orvex_SHAr"},
        {BuiltinIndex::kSHAr + 6, "orvex_SHC"},
        {BuiltinIndex::kSpecCube0HDR, "orvex_SpecCube0_HDR"},
        {BuiltinIndex::kSpecCube0BoxMax, "orvex_SpecCube0_BoxMax"},
        {BuiltinIndex::kSpecCube0BoxMin, "orvex_SpecCube0_BoxMin"},
        {BuiltinIndex::kSpecCube0ProbePosition, "orvex_SpecCube0_ProbePosition"},
        {BuiltinIndex::kSpecCube1HDR, "orvex_SpecCube1_HDR"},
        {BuiltinIndex::kSpecCube1BoxMax, "orvex_SpecCube1_BoxMax"},
        {BuiltinIndex::kSpecCube1BoxMin, "orvex_SpecCube1_BoxMin"},
        {BuiltinIndex::kSpecCube1ProbePosition, "orvex_SpecCube1_ProbePosition"},
        {BuiltinIndex::kProbeVolumeMin, "orvex_ProbeVolumeMin"},
        {BuiltinIndex::kProbeVolumeSizeInv, "orvex_ProbeVolumeSizeInv"},
        {BuiltinIndex::kProbeVolumeParams, "orvex_ProbeVolumeParams"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(FindBuiltinVectorParam(v.name), v.index) << v.name;
    // Matrices and textures are looked up through functions of their own, apart from the vectors.
    EXPECT_EQ(FindBuiltinMatrixParam("orvex_ProbeVolumeWorldToObject"), BuiltinIndex::kProbeVolumeWorldToObjectMatrix);
    EXPECT_EQ(FindBuiltinTextureName("orvex_SpecCube0"), BuiltinIndex::kSpecCube0Texture);
    EXPECT_EQ(FindBuiltinTextureName("orvex_SpecCube1"), BuiltinIndex::kSpecCube1Texture);
    EXPECT_EQ(FindBuiltinTextureName("orvex_ProbeVolumeSH"), BuiltinIndex::kProbeVolumeSHTexture);
}

// A run of fades through one tracker: the value left in the device after each
// and whether the step wrote it.
TEST(ObjectProbeState, LODFadeTrackerWritesOnlyWhenTheFadeClassOrSixteenthChanges)
{
    // The trackers write through a batcher, and a batcher needs a queue; no node has to be in it
    // for these steps.
    RenderNodeQueue queue(kMemTempAlloc);
    RenderBatcher batcher(queue, true, false, 0);
    GfxDevice& device = GetGfxDevice();
    // A value no fade produces, so the zeros expected next must come from the tracker's start and
    // not from an earlier test.
    device.SetBuiltinVectorParam(BuiltinIndex::kLODFade, Vector4f(9, 9, 9, 9));
    LODFadeTracker tracker;
    StartLODFadeTracker(tracker, batcher);
    ExpectVector(DeviceVector(BuiltinIndex::kLODFade), Vector4f(0, 0, 0, 0), "start");

    // The rows run in order through one tracker, so each depends on those before it. x is the
    // absolute fade and y is floor(16 * x) / 16, at most 15/16: 0.31 gives floor(4.96) = 4, the
    // same sixteenth as 0.30, and 0.94 gives floor(15.04) = 15, the same as 0.95.
    const struct
    {
        float fade;
        // Whether this step touches the device. Where it is false, value repeats the row before,
        // because the old vector stays in place.
        bool writes;
        Vector4f value;
    } steps[] = {
        {0.30f, true, {0.30f, 0.25f, 0, 0}},        // floor(4.8) = 4
        {0.31f, false, {0.30f, 0.25f, 0, 0}},       // same sixteenth: the 0.30 value stays
        {-0.30f, true, {0.30f, 0.25f, 0, 0}},       // sign class changes
        {-0.3000005f, false, {0.30f, 0.25f, 0, 0}}, // within 1e-6
        {-0.0f, true, {0, 0, 0, 0}},                // -0 is zero
        {0.0f, false, {0, 0, 0, 0}},
        {1.0f, true, {1.0f, 0.9375f, 0, 0}},   // step clamped to 15/16
        {0.95f, true, {0.95f, 0.9375f, 0, 0}}, // sixteenths compared unclamped: 15 against 16
        {0.94f, false, {0.95f, 0.9375f, 0, 0}},
    };
    for (const auto& s : steps)
    {
        // The changed flag stays set once something is written, so without this clear a row that
        // writes nothing would still see the write of the row before.
        device.ClearBuiltinParamsChanged();
        TrackNodeLODFade(tracker, s.fade);
        EXPECT_EQ(device.IsBuiltinParamsChanged(), s.writes) << "fade " << s.fade;
        ExpectVector(DeviceVector(BuiltinIndex::kLODFade), s.value, "after a fade");
    }
}

// The direct setter keeps no memory of the last fade, unlike the tracker above: it writes on every
// call, even for -0 straight after 0, where the vector comes out the same.
TEST(ObjectProbeState, LODFadeKeywordsFollowTheSignAndTheDirectSetterWritesTheValue)
{
    const struct
    {
        float fade;
        // On for a fade above zero, while percentage is on for one below zero. Zero of either sign
        // turns both off.
        bool crossfade;
        bool percentage;
        Vector4f value;
    } cases[] = {
        {0.30f, true, false, {0.30f, 0.25f, 0, 0}}, {-0.30f, false, true, {0.30f, 0.25f, 0, 0}},
        {0.0f, false, false, {0, 0, 0, 0}},         {-0.0f, false, false, {0, 0, 0, 0}},
        {1.0f, true, false, {1.0f, 0.9375f, 0, 0}},
    };
    // One context serves all rows, so a row also has to switch off what the row before switched
    // on: -0.30 must clear the crossfade keyword that 0.30 set.
    ShaderPassContext context;
    // Both set beforehand: each case leaves at most one.
    context.keywords.Enable(kKeywordLODFadeCrossfade);
    context.keywords.Enable(kKeywordLODFadePercentage);
    for (const auto& c : cases)
    {
        GetGfxDevice().ClearBuiltinParamsChanged();
        ApplyNodeLODFade(GetGfxDevice(), context, c.fade);
        EXPECT_TRUE(GetGfxDevice().IsBuiltinParamsChanged());
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordLODFadeCrossfade), c.crossfade) << c.fade;
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordLODFadePercentage), c.percentage) << c.fade;
        ExpectVector(DeviceVector(BuiltinIndex::kLODFade), c.value, "direct");
    }
}

// The first vector is centre minus extents, the second 1 / (2 * extents), the third (used,
// worldSpace, texelSize, 0). For the box: 1 - 2 = -1, 2 - 4 = -2, 3 - 0.5 = 2.5, then 1/4, 1/8 and
// 1/1. Infinite or nearly zero extents give an inverse size of 1 in place of 0 or a division by
// zero.
TEST(ObjectProbeState, ProxyVolumeValuesForTheDefaultAndForVolumes)
{
    const float inf = std::numeric_limits<float>::infinity();
    LightProbeVolumeRecord box = GetDefaultLightProbeVolumeRecord();
    box.center = Vector3f(1, 2, 3);
    box.extents = Vector3f(2, 4, 0.5f);
    box.texelSize = 0.25f;
    box.worldSpace = 0;
    // Copied after the box is filled in, so flat and tiny differ from it in their extents alone.
    LightProbeVolumeRecord flat = box;
    flat.extents = Vector3f(0, 0, 0);
    LightProbeVolumeRecord tiny = box;
    // The squared length is 2.5e-11. The inverse size falls back to 1, yet the minimum still
    // subtracts the extent, and 5e-6 at a value near 1 is far more than the float comparison
    // forgives.
    tiny.extents = Vector3f(0.000005f, 0, 0); // squared length below 1e-10
    const struct
    {
        const char* what;
        LightProbeVolumeRecord record;
        // Passed beside the record and not read from it; it ends up in x of the third vector.
        bool used;
        Vector4f min, sizeInv, params;
    } cases[] = {
        {"no volume", GetDefaultLightProbeVolumeRecord(), false, {-inf, -inf, -inf, 0}, {1, 1, 1, 0}, {0, 1, 1, 0}},
        {"a box", box, true, {-1, -2, 2.5f, 0}, {0.25f, 0.125f, 1, 0}, {1, 0, 0.25f, 0}},
        {"zero extents", flat, true, {1, 2, 3, 0}, {1, 1, 1, 0}, {1, 0, 0.25f, 0}},
        {"extents below the limit", tiny, true, {1 - 0.000005f, 2, 3, 0}, {1, 1, 1, 0}, {1, 0, 0.25f, 0}},
    };
    for (const auto& c : cases)
    {
        Vector4f v[3];
        ComputeLightProbeVolumeVectors(c.record, c.used, v);
        ExpectVector(v[0], c.min, c.what);
        ExpectVector(v[1], c.sizeInv, c.what);
        ExpectVector(v[2], c.params, c.what);
    }

    // The default record itself, and the lookup by index.
    const LightProbeVolumeRecord d = GetDefaultLightProbeVolumeRecord();
    EXPECT_EQ(d.texelSize, 1.0f);
    EXPECT_EQ(d.extents.x, inf);
    EXPECT_EQ(d.worldSpace, 1);
    EXPECT_EQ(d.worldToObject.m_Data[0], 1.0f);
    EXPECT_EQ(d.worldToObject.m_Data[12], 0.0f);
    // An index counts only from 0 up to the record count. Anything else yields the default record,
    // recognised here by its infinite extents, so a node with no volume or a stale index still
    // gets usable values.
    const LightProbeVolumeRecord records[] = {box};
    EXPECT_EQ(GetLightProbeVolumeRecord(records, 1, 0).center.y, 2.0f);
    EXPECT_EQ(GetLightProbeVolumeRecord(records, 1, -1).extents.x, inf);
    EXPECT_EQ(GetLightProbeVolumeRecord(records, 1, 1).extents.x, inf); // past the records: the default
}

TEST(ObjectProbeState, TrackerStartsWriteTheDefaultsAndTheVolumeTrackerFollowsTheIndex)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderBatcher batcher(queue, true, false, 0);
    // worldSpace and texelSize keep their defaults of 1, so the params vector differs between this
    // volume and none in x alone: (1, 1, 1, 0) against (0, 1, 1, 0).
    LightProbeVolumeRecord box = GetDefaultLightProbeVolumeRecord();
    box.center = Vector3f(0, 0, 0);
    box.extents = Vector3f(1, 1, 1);
    const LightProbeVolumeRecord records[] = {box};

    LightProbeVolumeTracker volumes;
    StartLightProbeVolumeTracker(volumes, batcher, records, 1);
    ExpectVector(DeviceVector(BuiltinIndex::kProbeVolumeParams), Vector4f(0, 1, 1, 0), "start");
    ExpectVector(DeviceVector(BuiltinIndex::kProbeVolumeSizeInv), Vector4f(1, 1, 1, 0), "start");
    // Extents of 1 make the box 2 wide, hence the inverse size of 0.5.
    TrackLightProbeVolume(volumes, 0);
    ExpectVector(DeviceVector(BuiltinIndex::kProbeVolumeSizeInv), Vector4f(0.5f, 0.5f, 0.5f, 0), "index 0");
    ExpectVector(DeviceVector(BuiltinIndex::kProbeVolumeParams), Vector4f(1, 1, 1, 0), "index 0");
    // The same index again must write nothing; the flag is cleared first so that the earlier write
    // cannot be mistaken for a new one.
    GetGfxDevice().ClearBuiltinParamsChanged();
    TrackLightProbeVolume(volumes, 0);
    EXPECT_FALSE(GetGfxDevice().IsBuiltinParamsChanged());
    TrackLightProbeVolume(volumes, 0xFFFF); // stored -1
    ExpectVector(DeviceVector(BuiltinIndex::kProbeVolumeParams), Vector4f(0, 1, 1, 0), "back to none");

    ProbesOcclusionTracker occlusion;
    StartProbesOcclusionTracker(occlusion, batcher);
    ExpectVector(DeviceVector(BuiltinIndex::kProbesOcclusion), Vector4f(0, 0, 0, 0), "start");
    // Cleared after the start, which itself writes the zeros that the next value is compared with.
    GetGfxDevice().ClearBuiltinParamsChanged();
    TrackProbesOcclusion(occlusion, Vector4f(0.000005f, 0, 0, 0)); // within 1e-5
    EXPECT_FALSE(GetGfxDevice().IsBuiltinParamsChanged());
    TrackProbesOcclusion(occlusion, Vector4f(0.5f, 1, 1, 1));
    ExpectVector(DeviceVector(BuiltinIndex::kProbesOcclusion), Vector4f(0.5f, 1, 1, 1), "changed");
}

TEST(ObjectProbeState, ANodesProbeOcclusionComesFromTheProbesOnlyWhenItTakesThem)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderBatcher batcher(queue, true, false, 0);
    ProbeLightingServices& services = GetProbeLightingServices();
    // services is a reference to the shared table, so this copy has to be taken before the
    // function is replaced.
    const ProbeLightingServices saved = services;
    services.evaluateNodeProbeOcclusion = [](const RenderNode&) { return Vector4f(0.2f, 0.4f, 0.6f, 0.8f); };
    ProbesOcclusionTracker occlusion;
    StartProbesOcclusionTracker(occlusion, batcher);
    const RenderNode node{};
    // The probe value comes twice with the ones between, so the last row shows the tracker leaving
    // the unoccluded value again.
    const struct
    {
        const char* what;
        bool useProbes;
        Vector4f want;
    } cases[] = {
        // The lighting module's value for the node.
        {"from the probes", true, {0.2f, 0.4f, 0.6f, 0.8f}},
        // Nothing occluded.
        {"without probes", false, {1, 1, 1, 1}},
        {"from the probes again", true, {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    for (const auto& c : cases)
    {
        ApplyNodeProbesOcclusion(occlusion, LightProbeDataView(), node, c.useProbes);
        ExpectVector(DeviceVector(BuiltinIndex::kProbesOcclusion), c.want, c.what);
    }
    // Puts the shared table back for the tests that follow. A failed EXPECT above does not end the
    // test, so this line is still reached.
    services = saved;
}

// With k0 to k8 for one channel's coefficients, the A vector is (k3, k1, k2, k0 - k6), the B
// vector (k4, k5, 3 * k6, k7), and the last vector gathers k8 of the three channels with w = 1.
// Red holds 1 to 9, so SHBr is (5, 6, 3 * 7, 8) = (5, 6, 21, 8).
TEST(ObjectProbeState, HarmonicsAndReflectionBlendMapToTheirVectors)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderBatcher batcher(queue, true, false, 0);
    SHProbeTracker tracker;
    StartSHProbeTracker(tracker, batcher);
    // w is 1 even when every coefficient is zero.
    ExpectVector(DeviceVector(BuiltinIndex::kSHAr + 6), Vector4f(0, 0, 0, 1), "zero SHC");
    // Channel c, coefficient k holds 100 c + k + 1.
    SphericalHarmonicsL2 sh;
    // Each channel's nine coefficients lie together. The values name their own channel and
    // coefficient, so a swapped or misplaced one can be read straight from the failure message.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            sh.sh[c * 9 + k] = float(100 * c + k + 1);
    TrackSHProbe(tracker, sh);
    ExpectVector(DeviceVector(BuiltinIndex::kSHAr), Vector4f(4, 2, 3, 1 - 7), "SHAr");
    ExpectVector(DeviceVector(BuiltinIndex::kSHAr + 2), Vector4f(204, 202, 203, 201 - 207), "SHAb");
    ExpectVector(DeviceVector(BuiltinIndex::kSHAr + 3), Vector4f(5, 6, 21, 8), "SHBr");
    ExpectVector(DeviceVector(BuiltinIndex::kSHAr + 4), Vector4f(105, 106, 321, 108), "SHBg");
    ExpectVector(DeviceVector(BuiltinIndex::kSHAr + 6), Vector4f(9, 109, 209, 1), "SHC");

    // Zeroed first, so fields not set below, such as the rest of hdr0, are expected as zeros.
    ReflectionProbeBlend blend = {};
    blend.center0 = Vector3f(1, 1, 1);
    blend.extents0 = Vector3f(1, 2, 3);
    blend.cube0 = TextureID{77};
    blend.hdr0[0] = 2;
    blend.position0[3] = 1;
    blend.center1 = Vector3f(5, 5, 5);
    blend.extents1 = Vector3f(1, 1, 1);
    // Goes to w of the first probe's box minimum; the second probe's has 1 there.
    blend.blendFactor = 0.75f;
    ReflectionProbeTracker reflections;
    StartReflectionProbeTracker(reflections, batcher, nullptr);
    TrackReflectionProbeBlend(reflections, blend);
    // The corners are centre minus and plus extents: 1 - 1, 1 - 2, 1 - 3 and 1 + 1, 1 + 2, 1 + 3.
    ExpectVector(DeviceVector(BuiltinIndex::kSpecCube0BoxMin), Vector4f(0, -1, -2, 0.75f), "BoxMin0");
    ExpectVector(DeviceVector(BuiltinIndex::kSpecCube0BoxMax), Vector4f(2, 3, 4, 1), "BoxMax0");
    ExpectVector(DeviceVector(BuiltinIndex::kSpecCube0HDR), Vector4f(2, 0, 0, 0), "HDR0");
    ExpectVector(DeviceVector(BuiltinIndex::kSpecCube1BoxMin), Vector4f(4, 4, 4, 1), "BoxMin1");
    ExpectVector(DeviceVector(BuiltinIndex::kSpecCube1BoxMax), Vector4f(6, 6, 6, 1), "BoxMax1");
    EXPECT_EQ(GetGfxDevice().GetBuiltinTextureParam(BuiltinIndex::kSpecCube0Texture).texture.m_ID, 77);
    EXPECT_EQ(GetGfxDevice().GetBuiltinTextureParam(BuiltinIndex::kSpecCube0Texture).dimension, int32_t(kTexDimCUBE));
}

// All three conditions must hold. Each of the last three rows breaks one of them: no probes, the
// tier setting off, or a renderer value that does not take volumes.
TEST(LightProbeProxyVolumes, SupportNeedsProbesARendererThatTakesVolumesAndTheTierSetting)
{
    LightProbeProxyVolumeManager manager;
    // The first refresh finds this record and has to drop it although support comes out on.
    manager.records.push_back(GetDefaultLightProbeVolumeRecord());
    ProbeLightingServices& services = GetProbeLightingServices();
    const struct
    {
        bool probes;
        int32_t renderer;
        bool tier;
        bool enabled;
    } cases[] = {
        {true, 11, true, true},   {true, 16, true, true},   {true, 17, true, true},
        {false, 16, true, false}, {true, 16, false, false}, {true, 8, true, false},
    };
    for (const auto& c : cases)
    {
        // The unary plus turns each lambda into a plain function pointer, giving both arms of the
        // conditional one type. A capturing lambda would not convert, hence one lambda per count.
        services.sceneLightProbeCount = c.probes ? +[]() -> int32_t { return 3; } : +[]() -> int32_t { return 0; };
        RefreshLightProbeVolumeSupport(manager, c.renderer, c.tier);
        EXPECT_EQ(manager.enabled, c.enabled) << c.renderer;
        EXPECT_TRUE(manager.records.empty());
    }
    // The service table is shared, so the made-up probe count must not stay in it.
    ResetProbeLightingServices();
}
} // namespace

namespace
{
class LightmapScaleOffsets : public cameratest::SceneFixture
{
};
} // namespace

// The defaults (1, 1, 0, 0) go to the device once for a run of nodes without
// lightmaps (a value left there by hand stays); a lightmapped node writes its
// renderer's scale-offsets, and the next node without lightmaps writes the
// defaults again. A static batch's node takes the defaults even with a
// lightmap: its coordinates are baked into the batch.
TEST_F(LightmapScaleOffsets, DefaultsAreWrittenOnceAndAgainAfterALightmappedNode)
{
    cameratest::TestRenderer* renderer =
        AddRenderer(*MakeObject("lit", {0, 0, 0}), AABB({0, 0, 0}, {0.5f, 0.5f, 0.5f}));
    renderer->SetLightmapST(Vector4f(0.5f, 0.25f, 0.1f, 0.2f));
    renderer->SetLightmapSTDynamic(Vector4f(0.75f, 0.5f, 0.3f, 0.4f));
    RenderNode plain = {};
    // 0xFFFF in both indices means the node has no lightmap of either kind.
    plain.lightmapIndex = plain.lightmapIndexDynamic = 0xFFFF;
    plain.renderer = renderer;
    RenderNode lightmapped = plain;
    lightmapped.lightmapIndex = 2;
    RenderNode batched = lightmapped;
    // A nonzero sub-mesh count is what marks the node as part of a static batch; its lightmap
    // index stays 2.
    batched.subMeshCount = 3;

    RenderNodeQueue queue(kMemTempAlloc);
    RenderBatcher batcher(queue, true, false, 0);
    GfxDevice& device = GetGfxDevice();
    LightmapScaleOffsetState state;
    StartLightmapScaleOffsetState(state, batcher);
    const Vector4f unit(1, 1, 0, 0);
    ExpectVector(DeviceVector(BuiltinIndex::kLightmapST), unit, "start");
    ExpectVector(DeviceVector(BuiltinIndex::kDynamicLightmapST), unit, "start, dynamic");

    const Vector4f marker(9, 9, 9, 9);
    // Written behind the state's back. The state goes by its own memory that the defaults are on
    // and does not read the device, so the marker survives the next call.
    device.SetBuiltinVectorParam(BuiltinIndex::kLightmapST, marker);
    SetNodeLightmapScaleOffsets(state, plain);
    ExpectVector(DeviceVector(BuiltinIndex::kLightmapST), marker, "defaults already on: nothing written");

    // The static index alone is enough for both vectors to be written, though this node has no
    // dynamic lightmap.
    SetNodeLightmapScaleOffsets(state, lightmapped);
    ExpectVector(DeviceVector(BuiltinIndex::kLightmapST), Vector4f(0.5f, 0.25f, 0.1f, 0.2f), "lightmapped");
    ExpectVector(DeviceVector(BuiltinIndex::kDynamicLightmapST), Vector4f(0.75f, 0.5f, 0.3f, 0.4f),
                 "lightmapped, dynamic");

    SetNodeLightmapScaleOffsets(state, plain);
    ExpectVector(DeviceVector(BuiltinIndex::kLightmapST), unit, "defaults again");
    ExpectVector(DeviceVector(BuiltinIndex::kDynamicLightmapST), unit, "defaults again, dynamic");

    // Takes the defaults off again. Without this step the batched node would find them already on,
    // and the check below would pass with nothing written.
    SetNodeLightmapScaleOffsets(state, lightmapped);
    SetNodeLightmapScaleOffsets(state, batched);
    ExpectVector(DeviceVector(BuiltinIndex::kLightmapST), unit, "static batch");
}

// The scale-offsets written for a node also wait in the batcher's sheet for
// the programs of the applied pass: one record per vector, overwritten in
// place by later writes; an added node with no pass applied drops them.
TEST_F(LightmapScaleOffsets, WrittenScaleOffsetsWaitInTheBatchersSheet)
{
    cameratest::TestRenderer* renderer =
        AddRenderer(*MakeObject("lit", {0, 0, 0}), AABB({0, 0, 0}, {0.5f, 0.5f, 0.5f}));
    RenderNode plain = {};
    plain.lightmapIndex = plain.lightmapIndexDynamic = 0xFFFF;
    plain.renderer = renderer;
    RenderNode lightmapped = plain;
    lightmapped.lightmapIndex = 2;
    RenderNodeQueue queue(kMemTempAlloc);
    queue.nodes.push_back(plain);
    RenderBatcher batcher(queue, true, false, 0);
    LightmapScaleOffsetState state;
    StartLightmapScaleOffsetState(state, batcher);
    EXPECT_EQ(batcher.GetSheet().GetPendingCount(), 2u) << "the defaults";
    // The rows share one state and one sheet. The last row is the telling one: dropping the
    // waiting records does not make the state forget that the defaults are on, so nothing is
    // queued again and the count stays 0.
    const struct
    {
        const char* what;
        const RenderNode* node; // null: a node is added
        size_t pending;
    } steps[] = {
        {"lightmapped: both vectors again, in place", &lightmapped, 2},
        {"added without a pass: dropped", nullptr, 0},
        {"defaults after the lightmapped node", &plain, 2},
        {"defaults already on: nothing", &plain, 2},
        {"added again", nullptr, 0},
        {"defaults on, nothing new", &plain, 0},
    };
    for (const auto& c : steps)
    {
        if (c.node)
            SetNodeLightmapScaleOffsets(state, *c.node);
        else
            batcher.Add(0, 0);
        EXPECT_EQ(batcher.GetSheet().GetPendingCount(), c.pending) << c.what;
        // The values merely wait, so no step may turn them into entries of the sheet.
        EXPECT_EQ(batcher.GetSheet().GetEntryCount(), 0) << c.what;
    }
}

// The mirror sign goes to the w of "orvex_WorldTransformParams" (x, y, z
// kept); the lightmap matrix scales and moves x and y by the node's static
// scale-offset (0.5, 0.25) and (0.1, 0.2), and is the identity for a node
// without a lightmap or in a static batch.
TEST_F(LightmapScaleOffsets, MirrorSignAndLightmapMatrix)
{
    InitFastPropertyNames();
    GfxDevice& device = GetGfxDevice();
    const int32_t params = FindBuiltinVectorParam("orvex_WorldTransformParams");
    // A name that is not found gives a negative index, which must not reach the device calls
    // below; ASSERT ends the test here.
    ASSERT_GE(params, 0);
    // The w of 6 is neither sign, so both calls have to write it, while x, y and z must come
    // through untouched.
    device.SetBuiltinVectorParam(params, Vector4f(3, 4, 5, 6));
    SetWorldTransformSign(device, true);
    ExpectVector(DeviceVector(params), Vector4f(3, 4, 5, -1), "mirrored");
    SetWorldTransformSign(device, false);
    ExpectVector(DeviceVector(params), Vector4f(3, 4, 5, 1), "not mirrored");

    cameratest::TestRenderer* renderer =
        AddRenderer(*MakeObject("lit", {0, 0, 0}), AABB({0, 0, 0}, {0.5f, 0.5f, 0.5f}));
    renderer->SetLightmapST(Vector4f(0.5f, 0.25f, 0.1f, 0.2f));
    RenderNode node = {};
    node.renderer = renderer;
    // No dynamic lightmap in any case; the static index and the sub-mesh count vary per row.
    node.lightmapIndexDynamic = 0xFFFF;
    const int32_t matrix = FindBuiltinMatrixParam("orvex_LightmapMatrix");
    ASSERT_GE(matrix, 0);
    struct Case
    {
        const char* what;
        uint16_t lightmap;
        uint16_t subMeshes;
        // A point at 1 shows scale and offset together: x = 1 * 0.5 + 0.1 = 0.6 and y = 1 * 0.25 +
        // 0.2 = 0.45. The origin would hide the scale.
        Vector3f mapped; // (1, 1, 0) through the matrix
    } cases[] = {
        {"lightmapped", 0, 0, {0.5f + 0.1f, 0.25f + 0.2f, 0}},
        {"no lightmap", 0xFFFF, 0, {1, 1, 0}},
        {"static batch", 0, 2, {1, 1, 0}},
    };
    // The lightmapped row comes first, so the identity expected after it has to be written over a
    // different matrix. Index 0 is a real lightmap here.
    for (const Case& c : cases)
    {
        node.lightmapIndex = c.lightmap;
        node.subMeshCount = c.subMeshes;
        SetNodeLightmapMatrix(node, device);
        const Vector3f p = device.GetBuiltinMatrixParam(matrix).MultiplyPoint3(Vector3f(1, 1, 0));
        EXPECT_FLOAT_EQ(p.x, c.mapped.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.mapped.y) << c.what;
        EXPECT_FLOAT_EQ(p.z, c.mapped.z) << c.what;
    }
}
