// The reflection probe manager without a device: which probes a renderer box
// blends and by how much, how requests step through the frames, the texture a
// probe shows, the warnings, and the probe's stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "Runtime/GI/probes/ReflectionProbe.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/SharedRenderData.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
using gitest::LightFixture;

int32_t s_Frame = 0;
bool s_RealtimeAllowed = true;

class ProbeFixture : public LightFixture
{
protected:
    void SetUp() override
    {
        ReflectionProbeHostServices& host = GetReflectionProbeHostServices();
        host.frameCount = [] { return s_Frame; };
        host.realtimeProbesAllowed = [] { return s_RealtimeAllowed; };
        s_Frame = 0;
        s_RealtimeAllowed = true;
    }
    void TearDown() override
    {
        LightFixture::TearDown();
        GetReflectionProbeHostServices() = ReflectionProbeHostServices();
    }
    ReflectionProbe* MakeProbe(const Vector3f& position, const Vector3f& size, int32_t importance = 1)
    {
        GameObject* go = MakeObject("probe", position);
        auto* probe =
            static_cast<ReflectionProbe*>(AddComponent(*go, &ReflectionProbe::s_TypeRecord, nullptr, nullptr));
        probe->boxSize = size;
        probe->importance = importance;
        GetReflectionProbeManager().RebuildCullingData();
        return probe;
    }
    static ReflectionProbeBlend Blend(uint32_t usage)
    {
        ReflectionProbeBlend out;
        // The renderer: the unit box around the origin, volume 8.
        GetReflectionProbeManager().BlendForBox({0, 0, 0}, {1, 1, 1}, usage, out);
        return out;
    }
};

TEST_F(ProbeFixture, TheBlendFactorFollowsTheCandidatesWeightsImportancesAndNesting)
{
    ReflectionProbeManager& m = GetReflectionProbeManager();
    const float inf = std::numeric_limits<float>::infinity();
    // Nothing but the sky: the default blend, factor 0, unbounded boxes.
    EXPECT_EQ(Blend(kProbeUsageBlend).blendFactor, 0.0f);
    EXPECT_EQ(Blend(kProbeUsageBlend).extents0.x, inf);

    // x in [0.5, 2.5]: the overlap with the renderer is 0.5 x 2 x 2 = 2.
    ReflectionProbe* right = MakeProbe({1.5f, 0, 0}, {2, 10, 10});
    // One candidate: blending with the sky weighs 2 / 8; plain blending takes it whole.
    EXPECT_FLOAT_EQ(Blend(kProbeUsageBlendAndSky).blendFactor, 0.25f);
    EXPECT_FLOAT_EQ(Blend(kProbeUsageBlend).blendFactor, 1.0f);
    EXPECT_FLOAT_EQ(Blend(kProbeUsageBlend).center0.x, 1.5f);
    // The second entry is the sky's.
    EXPECT_EQ(Blend(kProbeUsageBlend).extents1.x, inf);
    // No probes asked for: the default whatever the boxes.
    EXPECT_EQ(Blend(kProbeUsageNone).blendFactor, 0.0f);

    // x in [-1.5, 0.5]: overlap 1.5 x 2 x 2 = 6. Equal importance, neither
    // box holds the other: 6 / (6 + 2), the larger first.
    ReflectionProbe* left = MakeProbe({-0.5f, 0, 0}, {2, 10, 10});
    ReflectionProbeBlend two = Blend(kProbeUsageBlend);
    EXPECT_FLOAT_EQ(two.blendFactor, 0.75f);
    EXPECT_FLOAT_EQ(two.center0.x, -0.5f);
    EXPECT_FLOAT_EQ(two.center1.x, 1.5f);
    // A single probe is taken whole.
    EXPECT_FLOAT_EQ(Blend(kProbeUsageSingle).blendFactor, 1.0f);

    // The smaller overlap wins on importance: its own weight over the
    // renderer's volume, 2 / 8.
    right->importance = 2;
    m.RebuildCullingData();
    two = Blend(kProbeUsageBlend);
    EXPECT_FLOAT_EQ(two.center0.x, 1.5f);
    EXPECT_FLOAT_EQ(two.blendFactor, 0.25f);
    DestroyObjectWithChecks(&right->GetGameObject());
    DestroyObjectWithChecks(&left->GetGameObject());
    m_Objects.clear();

    // The second box inside the first: 1 - w1 / V. The big box holds the
    // renderer (8); the small one, x in [0, 2], overlaps 1 x 2 x 2 = 4:
    // 1 - 4 / 8.
    ReflectionProbe* big = MakeProbe({0, 0, 0}, {10, 10, 10});
    ReflectionProbe* small = MakeProbe({1, 0, 0}, {2, 2, 2});
    EXPECT_FLOAT_EQ(Blend(kProbeUsageBlend).blendFactor, 0.5f);
    DestroyObjectWithChecks(&big->GetGameObject());
    DestroyObjectWithChecks(&small->GetGameObject());
    m_Objects.clear();

    // The first box inside the second: both hold the whole renderer (8), the
    // nearer centre goes first and its weight over the volume is 1.
    MakeProbe({2, 0, 0}, {10, 10, 10});
    MakeProbe({0, 0, 0}, {3, 3, 3});
    two = Blend(kProbeUsageBlend);
    EXPECT_FLOAT_EQ(two.center0.x, 0.0f);
    EXPECT_FLOAT_EQ(two.blendFactor, 1.0f);
}

TEST_F(ProbeFixture, ARendererOutsideEveryBoxTakesTheDefaultAndBoxProjectionGrowsTheBox)
{
    ReflectionProbe* far = MakeProbe({20, 0, 0}, {2, 2, 2});
    EXPECT_EQ(Blend(kProbeUsageBlendAndSky).blendFactor, 0.0f);
    EXPECT_EQ(Blend(kProbeUsageBlendAndSky).extents0.x, std::numeric_limits<float>::infinity());
    // Box projection reads the union with the renderer's box: x from -1 to
    // 2.5 (centre 0.75, half 1.75), y and z the probe's own +-5.
    far->GetGameObject().GetTransformPtr()->SetPosition({1.5f, 0, 0});
    far->boxSize = {2, 10, 10};
    far->parallaxCorrection = true;
    GetReflectionProbeManager().RebuildCullingData();
    const ReflectionProbeBlend b = Blend(kProbeUsageBlend);
    EXPECT_FLOAT_EQ(b.center0.x, 0.75f);
    EXPECT_FLOAT_EQ(b.extents0.x, 1.75f);
    EXPECT_FLOAT_EQ(b.extents0.y, 5.0f);
    EXPECT_EQ(b.position0[3], 1.0f);
    EXPECT_FLOAT_EQ(b.position0[0], 1.5f);
}

// A renderer's probe anchor picks its probes: the renderer's bounds are the
// unit box around the origin (volume 8). Probe A, x in [0.5, 2.5], overlaps
// it by 0.5 x 2 x 2 = 2; probe B, x in [8, 12], lies apart from it.
TEST_F(ProbeFixture, AProbeAnchorMovesTheBlendBoxOrPicksTheProbeItCarries)
{
    ReflectionProbe* a = MakeProbe({1.5f, 0, 0}, {2, 10, 10});
    ReflectionProbe* b = MakeProbe({10, 0, 0}, {4, 4, 4});
    GameObject* at10 = MakeObject("anchor at 10", {10, 0, 0});
    GameObject* at30 = MakeObject("anchor at 30", {30, 0, 0});
    GameObject* holder = MakeObject("renderer", {0, 0, 0});
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(*holder, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        GameObject* anchor;
        uint32_t usage;
        float factor;
        float center0;  // x of entry 0's box (inf: the sky's unbounded box)
        float extents0; // its half width
    };
    const Case cases[] = {
        // Without anchor the renderer's own box: A alone, 2 / 8 with the sky.
        {"no anchor, blend", nullptr, kProbeUsageBlend, 1.0f, 1.5f, 1.0f},
        {"no anchor, with sky", nullptr, kProbeUsageBlendAndSky, 0.25f, 1.5f, 1.0f},
        // A bare transform at x = 10: the box x in [9, 11] lies inside B
        // (overlap 2 x 2 x 2 = 8 of 8) and apart from A.
        {"bare anchor in B", at10, kProbeUsageBlendAndSky, 1.0f, 10.0f, 2.0f},
        // At x = 30 no box is reached, though the renderer itself sits in A.
        {"bare anchor nowhere", at30, kProbeUsageBlend, 0.0f, inf, inf},
        // The anchor carries a probe: that probe alone and whole, even with
        // the sky, and even when it does not reach the renderer at all.
        {"A's own object", &a->GetGameObject(), kProbeUsageBlendAndSky, 1.0f, 1.5f, 1.0f},
        {"B's own object", &b->GetGameObject(), kProbeUsageBlend, 1.0f, 10.0f, 2.0f},
        // No probes asked for: the default, whatever the anchor.
        {"no probes", &b->GetGameObject(), kProbeUsageNone, 0.0f, inf, inf},
    };
    for (const Case& c : cases)
    {
        renderer->SetProbeAnchor(c.anchor ? c.anchor->GetTransformPtr()->GetInstanceID() : 0);
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        node.rendererFlags = c.usage << 14;
        node.renderer = renderer;
        ReflectionProbeBlend out;
        GetReflectionProbeManager().BlendForNode(node, out);
        EXPECT_FLOAT_EQ(out.blendFactor, c.factor) << c.what;
        if (c.center0 == inf)
            EXPECT_EQ(out.extents0.x, inf) << c.what;
        else
        {
            EXPECT_FLOAT_EQ(out.center0.x, c.center0) << c.what;
            EXPECT_FLOAT_EQ(out.extents0.x, c.extents0) << c.what;
        }
        // The second entry is always the sky's: one probe at most was found.
        EXPECT_EQ(out.extents1.x, inf) << c.what;
    }
    // A disabled probe's object is a bare anchor: its place, x in [9, 11],
    // and no probe left there.
    b->SetEnabled(false);
    renderer->SetProbeAnchor(b->GetGameObject().GetTransformPtr()->GetInstanceID());
    RenderNode node;
    std::memset(static_cast<void*>(&node), 0, sizeof node);
    node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    node.rendererFlags = kProbeUsageBlend << 14;
    node.renderer = renderer;
    ReflectionProbeBlend out;
    GetReflectionProbeManager().BlendForNode(node, out);
    EXPECT_EQ(out.blendFactor, 0.0f);
    EXPECT_EQ(out.extents0.x, inf);
}

// A camera's culling copies the probes and marks those it sees. The camera
// sits at the origin looking along +Z (60 degrees high, 640 x 480, so about
// 37.6 degrees to each side), near 0.3, far 100; each probe's box is 2 wide
// around its position plus its offset, the offset turned with the probe.
TEST_F(ProbeFixture, ACamerasCullingResultsCarryTheProbesAndWhichOfThemItSees)
{
    GameObject* eye = MakeObject("camera", {0, 0, 0});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    camera->SetFov(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    struct Case
    {
        const char* what;
        Vector3f position;
        Vector3f offset;
        float turnY; // degrees about Y: +90 takes +Z to +X
        bool seen;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 10}, {0, 0, 0}, 0.0f, true},
        {"behind", {0, 0, -10}, {0, 0, 0}, 0.0f, false},
        // z from 149 to 151, past the far plane.
        {"beyond the far plane", {0, 0, 150}, {0, 0, 0}, 0.0f, false},
        // 90 degrees off the view.
        {"to the side", {20, 0, 0}, {0, 0, 0}, 0.0f, false},
        // The offset alone brings the box in front: (20, 0, 0) + (-20, 0, 10).
        {"offset into view", {20, 0, 0}, {-20, 0, 10}, 0.0f, true},
        // Offset (15, 0, 20) turned -90 degrees is (-20, 0, 15): the box sits
        // at (0, 0, 15). Unturned it sits at (35, 0, 20), 60 degrees aside.
        {"turned into view", {20, 0, 0}, {15, 0, 20}, -90.0f, true},
        {"not turned", {20, 0, 0}, {15, 0, 20}, 0.0f, false},
    };
    std::vector<ReflectionProbe*> probes;
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = MakeProbe(c.position, {2, 2, 2});
        probe->boxOffset = c.offset;
        probe->GetGameObject().GetTransformPtr()->SetRotation(
            AxisAngleToQuaternion({0, 1, 0}, c.turnY * 3.14159265f / 180.0f));
        probes.push_back(probe);
    }
    // A card takes no part in culling.
    MakeProbe({0, 0, 5}, {2, 2, 2})->shape = kProbeCardShape;
    ReflectionProbeManager& m = GetReflectionProbeManager();
    m.RebuildCullingData();
    CameraCullingResults results;
    camera->Cull(results);
    const CameraReflectionProbes& copy = results.reflectionProbes;
    ASSERT_TRUE(copy.filled);
    ASSERT_EQ(copy.boxes.size(), std::size(cases));
    ASSERT_EQ(copy.data.size(), std::size(cases));
    ASSERT_EQ(copy.visible.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(copy.visible[i] != 0, cases[i].seen) << cases[i].what;
        EXPECT_EQ(copy.data[i].probe, probes[i]->GetInstanceID()) << cases[i].what;
    }
    EXPECT_EQ(std::memcmp(&copy.defaultBlend, &m.GetDefaultBlend(), sizeof copy.defaultBlend), 0);

    // The copy is the camera's own: later changes to the probes leave it.
    probes[0]->GetGameObject().GetTransformPtr()->SetPosition({0, 0, -30});
    m.RebuildCullingData();
    EXPECT_FLOAT_EQ(copy.boxes[0].center.z, 10.0f);
    EXPECT_FLOAT_EQ(m.GetCullingBoxes()[0].center.z, -30.0f);

    // The render's shared data copies the manager's probes as they are when
    // it is made and decides again what the camera sees: the first probe,
    // moved behind the camera, is no longer seen there; the culling's copy
    // keeps what it had.
    {
        SharedRenderData& shared = results.GetSharedRenderData();
        const CameraReflectionProbes& now = shared.reflectionProbes;
        ASSERT_TRUE(now.filled);
        ASSERT_EQ(now.visible.size(), std::size(cases));
        EXPECT_FLOAT_EQ(now.boxes[0].center.z, -30.0f);
        EXPECT_EQ(now.visible[0], 0);
        EXPECT_NE(copy.visible[0], 0);
        for (size_t i = 1; i < std::size(cases); ++i)
            EXPECT_EQ(now.visible[i] != 0, cases[i].seen) << cases[i].what;
        results.ReleaseSharedRenderData();
    }

    // The scene masks must meet: a probe whose scene has only bit 0 is not
    // seen by a camera of bit 63 alone, whatever its box.
    ProbeShaderData data = copy.data[0];
    EXPECT_EQ(results.parameters.sceneCullingMask, uint64_t(1) << 63);
    EXPECT_TRUE(IsReflectionProbeVisible(results.parameters, copy.boxes[0], data));
    data.sceneHandle = 1;
    EXPECT_FALSE(IsReflectionProbeVisible(results.parameters, copy.boxes[0], data));
}

TEST_F(ProbeFixture, SlicedCapturesFinishAfterTheirStepsOneAFrame)
{
    struct Case
    {
        int32_t slicing;
        int frames;
    };
    // Six faces and two filter steps; all faces and two filter steps; the
    // whole capture in one frame.
    const Case cases[] = {{kProbeFacePerStep, 8}, {kProbeFacesTogether, 3}, {kProbeWholeInOneFrame, 1}};
    ReflectionProbeManager& m = GetReflectionProbeManager();
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = MakeProbe({0, 0, 0}, {10, 10, 10});
        probe->source = kProbeRealtimeSource;
        probe->refreshPolicy = kProbeRefreshByRequest;
        s_Frame = 40;
        EXPECT_EQ(m.RenderProbe(*probe, c.slicing, 0, false), 40);
        int frames = 0;
        while (!probe->rendered && frames < 20)
        {
            ++s_Frame;
            m.RunQueue();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.slicing;
        EXPECT_FALSE(probe->capturePending);
        EXPECT_FALSE(probe->captureRequested);
        EXPECT_EQ(probe->renderFrame, 40 + c.frames);
        EXPECT_EQ(m.GetSlicedQueueSize(), 0u);
        EXPECT_EQ(m.GetImmediateQueueSize(), 0u);
        DestroyObjectWithChecks(&probe->GetGameObject());
        m_Objects.clear();
    }
}

TEST_F(ProbeFixture, APendingCaptureKeepsItsRequestUnlessForcedAndWaitsWhileRealtimeProbesAreOff)
{
    ReflectionProbeManager& m = GetReflectionProbeManager();
    ReflectionProbe* probe = MakeProbe({0, 0, 0}, {10, 10, 10});
    probe->source = kProbeRealtimeSource;
    probe->refreshPolicy = kProbeRefreshByRequest;
    s_Frame = 5;
    EXPECT_EQ(m.RenderProbe(*probe, kProbeFacesTogether, 0, false), 5);
    s_Frame = 6;
    EXPECT_EQ(m.RenderProbe(*probe, kProbeFacesTogether, 0, false), 5);
    EXPECT_EQ(m.GetSlicedQueueSize(), 3u);
    // Forced: a new request on top of the queued steps.
    EXPECT_EQ(m.RenderProbe(*probe, kProbeFacesTogether, 0, true), 6);
    EXPECT_EQ(m.GetSlicedQueueSize(), 6u);
    // Switched off by the quality level: nothing runs, nothing is dropped.
    s_RealtimeAllowed = false;
    EXPECT_FALSE(m.RunQueue());
    EXPECT_EQ(m.GetSlicedQueueSize(), 6u);
    s_RealtimeAllowed = true;
    EXPECT_FALSE(m.RunQueue());
    EXPECT_FALSE(m.RunQueue());
    // The third step is the finishing filter.
    EXPECT_TRUE(m.RunQueue());
    // A disabled probe's steps leave the queue with it.
    probe->SetEnabled(false);
    EXPECT_EQ(m.GetSlicedQueueSize(), 0u);
    LogCapture log;
    m.RenderProbe(*probe, kProbeFacesTogether, 0, false);
    EXPECT_NE(log.Take().find("Attempting to update a disabled Reflection Probe. Action will be ignored."),
              std::string::npos);
    EXPECT_EQ(m.GetSlicedQueueSize(), 0u);
}

TEST_F(ProbeFixture, TheTextureAProbeShowsFollowsItsSource)
{
    ReflectionProbeManager& m = GetReflectionProbeManager();
    ReflectionProbe* probe = MakeProbe({0, 0, 0}, {10, 10, 10});
    GameObject* holder = MakeObject("textures", {0, 0, 0});
    // Any live objects stand for the textures here: only their ids are read.
    const InstanceID baked = holder->GetInstanceID(), custom = holder->GetTransformPtr()->GetInstanceID();
    probe->bakedTexture = baked;
    probe->customTexture = custom;
    EXPECT_EQ(m.TextureOf(*probe), baked);
    probe->source = kProbeCustomSource;
    EXPECT_EQ(m.TextureOf(*probe), custom);
    // Real-time without a finished capture: the baked one.
    probe->source = kProbeRealtimeSource;
    EXPECT_EQ(m.TextureOf(*probe), baked);
    // A live override wins.
    probe->targetOverride = custom;
    EXPECT_EQ(m.TextureOf(*probe), custom);
    probe->targetOverride = 0;
    LogCapture log;
    probe->source = 7;
    EXPECT_EQ(m.TextureOf(*probe), 0);
    EXPECT_NE(log.Take().find("Unknown probe mode: 7"), std::string::npos);
}

TEST(ReflectionProbeResolution, OutOfRangeSizesAreClampedWithAWarning)
{
    struct Case
    {
        int32_t asked, used;
        const char* warning;
    };
    const Case cases[] = {
        {8, 16,
         "The minimum cubemap resolution is 16. The reflection probe 'Pool' will use this resolution instead when "
         "baking the cubemap."},
        {4096, 2048,
         "The maximum cubemap resolution is 2048. The reflection probe 'Pool' will use this resolution instead when "
         "baking the cubemap."},
        {16, 16, nullptr},
        {2048, 2048, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(ClampProbeResolution(c.asked, "Pool"), c.used);
        EXPECT_EQ(log.Take(), c.warning ? std::string(c.warning) + "\n" : std::string()) << c.asked;
    }
}

TEST(ReflectionProbeStoredForm, RoundTripAndDamagedValues)
{
    ObjectPtr<ReflectionProbe> stored = MakeObject<ReflectionProbe>();
    stored->Reset();
    stored->shape = kProbeCubeShape;
    stored->source = kProbeRealtimeSource;
    stored->refreshPolicy = kProbeRefreshEachFrame;
    stored->slicing = kProbeFacePerStep;
    stored->resolution = 64;
    stored->importance = 3;
    stored->boxSize = {4, 5, 6};
    stored->boxOffset = {0.5f, 0, -1};
    stored->nearClip = 0.5f;
    stored->farClip = 50.0f;
    stored->cullingMask = 0x0F0Fu;
    stored->background = {0.25f, 0.5f, 0.75f, 1.0f};
    stored->intensity = 0.5f;
    stored->parallaxCorrection = true;
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Behaviour 16; six ints 24; two vectors 24; three floats 12; mask and
    // clear flags 8; colour 16; two references 24; two floats 8; three
    // flags and their padding 4.
    EXPECT_EQ(bytes.size(), 16u + 24u + 24u + 12u + 8u + 16u + 24u + 8u + 4u);
    ObjectPtr<ReflectionProbe> loaded = MakeObject<ReflectionProbe>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->source, kProbeRealtimeSource);
    EXPECT_EQ(loaded->refreshPolicy, kProbeRefreshEachFrame);
    EXPECT_EQ(loaded->slicing, kProbeFacePerStep);
    EXPECT_EQ(loaded->resolution, 64);
    EXPECT_EQ(loaded->importance, 3);
    EXPECT_EQ(loaded->boxSize.z, 6.0f);
    EXPECT_EQ(loaded->boxOffset.z, -1.0f);
    EXPECT_EQ(loaded->farClip, 50.0f);
    EXPECT_EQ(loaded->cullingMask, 0x0F0Fu);
    EXPECT_EQ(loaded->background.b, 0.75f);
    EXPECT_EQ(loaded->intensity, 0.5f);
    EXPECT_TRUE(loaded->parallaxCorrection);
    EXPECT_FALSE(loaded->captureDynamic);

    // Values a file must not be trusted with come back into range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    loaded->shape = 9;
    loaded->source = -3;
    loaded->slicing = 12;
    loaded->resolution = 1 << 20;
    loaded->boxSize = {nan, 2, std::numeric_limits<float>::infinity()};
    loaded->nearClip = 5.0f;
    loaded->farClip = 1.0f;
    loaded->intensity = nan;
    loaded->CheckConsistency();
    EXPECT_EQ(loaded->shape, kProbeCardShape);
    EXPECT_EQ(loaded->source, kProbeBakedSource);
    EXPECT_EQ(loaded->slicing, kProbeWholeInOneFrame);
    EXPECT_EQ(loaded->resolution, 2048);
    EXPECT_EQ(loaded->boxSize.x, 10.0f);
    EXPECT_EQ(loaded->boxSize.y, 2.0f);
    EXPECT_EQ(loaded->boxSize.z, 10.0f);
    EXPECT_GT(loaded->farClip, loaded->nearClip);
    EXPECT_EQ(loaded->intensity, 1.0f);
}
TEST_F(ProbeFixture, TheCaptureCameraIsHiddenUnsavedAndKeptWithEveryComponent)
{
    Camera* camera = GetReflectionProbeManager().GetCaptureCamera();
    ASSERT_NE(camera, nullptr);
    GameObject& go = camera->GetGameObject();
    EXPECT_STREQ(go.GetName(), "Reflection Probes Camera");
    // 61: hidden, never saved, not unloaded with unused assets.
    EXPECT_EQ(go.GetHideFlags(), 61u);
    ASSERT_EQ(go.GetComponentCount(), 2u);
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        EXPECT_EQ(go.GetComponentAtIndex(i)->GetHideFlags(), 61u)
            << go.GetComponentAtIndex(i)->GetTypeRecord()->className;
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(camera->GetCameraType(), 16);
    EXPECT_EQ(GetReflectionProbeManager().GetCaptureCamera(), camera);
    DestroyObjectWithChecks(&go);
}
} // namespace
