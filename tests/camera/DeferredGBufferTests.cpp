// The deferred paths' object half without a real device: how a list splits
// into render jobs, what the preparation decides for each object, and the
// G-buffer jobs the device is handed (one also for an empty list).
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/renderloops/DeferredGBuffer.h"
#include "engine/camera/renderloops/DeferredShading.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureFormat.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
TEST(RenderJobSplit, ListsSplitIntoRangesOfAtLeastTheLeastItemsAndNeverIntoNone)
{
    struct Case
    {
        uint32_t count;
        int32_t jobs, minItems;
        uint32_t perJob;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    // perJob = max(minItems, count / jobs + 1), integer division.
    const Case cases[] = {
        // An empty list still makes one (empty) job: max(128, 0 / 4 + 1) = 128.
        {0, 4, 128, 128, {{0, 0}}},
        // Fewer items than a job's least: one job. max(128, 25 + 1) = 128.
        {100, 4, 128, 128, {{0, 100}}},
        // 1000 / 4 + 1 = 251 per job: 251, 251, 251 and the last 247.
        {1000, 4, 128, 251, {{0, 251}, {251, 502}, {502, 753}, {753, 1000}}},
        // 300 / 4 + 1 = 76 is below the least: 128, 128 and 44 in three jobs.
        {300, 4, 128, 128, {{0, 128}, {128, 256}, {256, 300}}},
        // 10 / 3 + 1 = 4: 4, 4, 2.
        {10, 3, 1, 4, {{0, 4}, {4, 8}, {8, 10}}},
        // 24 / 7 + 1 = 4: six jobs of four, one fewer than asked for.
        {24, 7, 1, 4, {{0, 4}, {4, 8}, {8, 12}, {12, 16}, {16, 20}, {20, 24}}},
        // 2 / 7 + 1 = 1: one item each.
        {2, 7, 1, 1, {{0, 1}, {1, 2}}},
        // No jobs asked for counts as one: 5 / 1 + 1 = 6.
        {5, 0, 1, 6, {{0, 5}}},
    };
    dynamic_array<RenderJobRange> ranges(kMemTempAlloc);
    for (const Case& c : cases)
    {
        EXPECT_EQ(SplitRenderJobRanges(c.count, c.jobs, c.minItems, ranges), c.perJob)
            << c.count << " items, " << c.jobs << " jobs";
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const RenderJobRange& r : ranges)
            got.push_back({r.first, r.end});
        EXPECT_EQ(got, c.ranges) << c.count << " items, " << c.jobs << " jobs";
    }
}

TEST(DeferredGBufferDrawState, TheStencilReferenceIsPartOfTheStateAndLightBlocksAreNot)
{
    // Stand-in addresses: only their identity is compared.
    const auto* materialA = reinterpret_cast<const SharedMaterialData*>(0x1000);
    const auto* materialB = reinterpret_cast<const SharedMaterialData*>(0x2000);
    const auto* passA = reinterpret_cast<const ShaderLabPass*>(0x3000);
    const auto* passB = reinterpret_cast<const ShaderLabPass*>(0x4000);
    const auto* shaderB = reinterpret_cast<const Shader*>(0x5000);
    const auto* blockB = reinterpret_cast<const ObjectLightBlock*>(0x6000);
    DrawStateKey base;
    base.material = materialA;
    base.pass = passA;
    base.flagWord = 2;
    base.lightmapWord = 0xFFFFFFFFu;
    base.extraWord = 0x80 | 0x40 | 0x8;
    struct Case
    {
        const char* what;
        void (*change)(DrawStateKey&, const void* const* others);
        int differs;
    };
    const void* const others[] = {materialB, passB, shaderB, blockB};
    const Case cases[] = {
        {"the same", [](DrawStateKey&, const void* const*) {}, 0},
        {"another material",
         [](DrawStateKey& k, const void* const* o) { k.material = static_cast<const SharedMaterialData*>(o[0]); }, 1},
        {"another pass",
         [](DrawStateKey& k, const void* const* o) { k.pass = static_cast<const ShaderLabPass*>(o[1]); }, 1},
        {"another sub-shader", [](DrawStateKey& k, const void* const*) { k.flagWord = 3; }, 1},
        {"a negative scale", [](DrawStateKey& k, const void* const*) { k.flagWord |= kDrawStateOddNegativeScale; }, 1},
        {"another lightmap", [](DrawStateKey& k, const void* const*) { k.lightmapWord = 0xFFFF0001u; }, 1},
        // Layer 9's bit 2 in place of bit 3: another stencil mark.
        {"another layer bit", [](DrawStateKey& k, const void* const*) { k.extraWord = 0x80 | 0x40 | 0x4; }, 1},
        // Baked lighting clears bit 6.
        {"baked lighting", [](DrawStateKey& k, const void* const*) { k.extraWord = 0x80 | 0x8; }, 1},
        // The shader follows from material and pass; the G-buffer has no lights.
        {"another shader", [](DrawStateKey& k, const void* const* o) { k.shader = static_cast<const Shader*>(o[2]); },
         0},
        {"another light block",
         [](DrawStateKey& k, const void* const* o) { k.lightBlock = static_cast<const ObjectLightBlock*>(o[3]); }, 0},
    };
    for (const Case& c : cases)
    {
        DrawStateKey changed = base;
        c.change(changed, others);
        EXPECT_EQ(CompareDeferredDrawState(base, changed), c.differs) << c.what;
        EXPECT_EQ(CompareDeferredDrawState(changed, base), c.differs) << c.what;
    }
}

// A node queue and render context of the objects below, with an identity
// view (the camera looks down -z, so an object's reach along the view axis
// is its bounds' z extent).
struct GBufferFixture
{
    GBufferFixture() : queue(kMemRenderer), context(kMemTempJobAlloc), leftovers(kMemTempJobAlloc)
    {
        context.worldToCamera.MakeIdentity();
        context.nodeQueue = &queue;
    }
    void Add(uint32_t layer, bool receives, const Vector3f& center, const Vector3f& extent, float depth,
             int16_t subShader, uint32_t lightmapWord, int32_t tetrahedron)
    {
        RenderNode node{};
        node.worldAABB = AABB(center, extent);
        node.layer = layer;
        node.rendererFlags = receives ? RendererFlags::kReceiveShadows : 0u;
        node.lightProbeTetrahedron = tetrahedron;
        node.lightProbeProxyVolumeIndex = 0xFFFF;
        queue.nodes.push_back(node);
        RenderObjectData object{};
        object.nodeIndex = uint32_t(queue.nodes.size() - 1);
        object.cameraDepth = depth;
        object.subShaderIndex = subShader;
        object.lightmapWord = lightmapWord;
        object.renderQueue = 2000;
        objects.push_back(object);
    }
    RenderNodeQueue queue;
    RenderLoopContext context;
    dynamic_array<RenderObjectData> objects{kMemTempJobAlloc};
    dynamic_array<RenderObjectData> leftovers;
};

TEST(DeferredPreparation, ObjectsWithoutAPassOrWithBakedLightingTheGBufferCannotKeepGoForward)
{
    // Lightmap words: static index in the low half, dynamic in the high; a
    // half of 0xFFFF or 0xFFFE is no lightmap.
    constexpr uint32_t kUnlit = 0xFFFFFFFFu, kStaticLightmap = 0xFFFF0000u, kStaticNoneAlt = 0xFFFFFFFEu;
    GBufferFixture f;
    // 0: drawn by every case; inside (depth 5 within 10), receives.
    f.Add(9, true, {1, 2, 5}, {0.5f, 0.5f, 0.5f}, 5.0f, 0, kUnlit, -1);
    // 1: no sub-shader (none asked for, no shader): always a leftover;
    // inside through its reach (10.4 - 0.5 = 9.9 <= 10), receives nothing.
    f.Add(4, false, {0, 0, 10.4f}, {0.5f, 0.5f, 0.5f}, 10.4f, -1, kUnlit, -1);
    // 2: lightmapped, inside, receives.
    f.Add(3, true, {-3, 0, 8}, {1, 1, 0.5f}, 8.0f, 0, kStaticLightmap, -1);
    // 3: lit by light probes, outside (30 - 0.5 > 10).
    f.Add(5, false, {0, 0, 30}, {0.5f, 0.5f, 0.5f}, 30.0f, 0, kUnlit, 0);
    // 4: its static index is the other "none" (0xFFFE), inside.
    f.Add(7, false, {0, 0, 3}, {0.5f, 0.5f, 0.5f}, 3.0f, 0, kStaticNoneAlt, -1);
    struct Case
    {
        const char* what;
        int32_t shadowmaskMode;
        bool mainLightMixedBaked;
        std::vector<uint32_t> leftoverNodes;
        std::vector<uint8_t> flags; // bit 0 inside, bit 1 drawn forward
        int32_t hasReceivers;
        // Stencil bits of layers 3, 5, 7 and 9: the used layers of the
        // drawn objects from 0 up get 3, 2, 1, 0.
        int32_t bits[4];
    };
    const Case cases[] = {
        // Only the object without a pass goes forward; the drawn layers 3,
        // 5, 7, 9 take 3, 2, 1, 0. Its leftover receives no shadows.
        {"plain", 0, false, {1}, {1, 1, 1, 0, 1}, 0, {3, 2, 1, 0}},
        // A mixed main light with baked shadows: the lightmapped and the
        // probe-lit object go forward (bit 1); layers 7, 9 remain: 3, 2.
        // The lightmapped leftover receives shadows inside: receivers.
        {"mixed main light", 0, true, {1, 2, 3}, {1, 1, 3, 2, 1}, 1, {-1, -1, 3, 2}},
        // A shadow mask without its G-buffer target: every static index
        // other than 0xFFFF goes forward, 0xFFFE among them; layers 5, 9.
        {"shadow mask, no target", 2, false, {1, 2, 4}, {1, 1, 3, 0, 3}, 1, {-1, 3, -1, 2}},
    };
    for (const Case& c : cases)
    {
        f.leftovers.clear();
        DeferredRenderLoop* loop = CreateDeferredRenderLoop(f.context, f.objects, f.leftovers, 4, kPassDeferred, true);
        loop->shadowDistance = 10.0f;
        // The scene has light probes (only the pointer is looked at).
        static const int kProbes = 0;
        loop->lighting.tetrahedra = &kProbes;
        DeferredRenderLoopScratch* prototype =
            CreateDeferredPrototypeScratch(*loop, c.shadowmaskMode, c.mainLightMixedBaked);
        DeferredPrepareJobData data;
        data.scratch = prototype;
        data.loop = loop;
        data.excludedLayers = 0xFFFFFFFFu;
        PrepareDeferredObjects(&data);

        std::vector<uint32_t> leftoverNodes;
        for (const RenderObjectData& o : f.leftovers)
            leftoverNodes.push_back(o.nodeIndex);
        EXPECT_EQ(leftoverNodes, c.leftoverNodes) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(loop->objectFlags.begin(), loop->objectFlags.end()), c.flags) << c.what;
        EXPECT_EQ(loop->hasReceivers.load(), c.hasReceivers) << c.what;
        const uint32_t layers[4] = {3, 5, 7, 9};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(loop->layerStencilBits.bit[layers[k]], c.bits[k]) << c.what << " layer " << layers[k];
        // The inside receivers 0 and 2, whether drawn or not: (0.5, 1.5,
        // 4.5)-(1.5, 2.5, 5.5) and (-4, -1, 7.5)-(-2, 1, 8.5).
        const float bounds[6] = {-4.0f, -1.0f, 4.5f, 1.5f, 2.5f, 8.5f};
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(loop->receiverBounds[k], bounds[k]) << c.what << " bound " << k;
        GetGfxDevice().ReleaseAsyncCommandArg(prototype);
        GetGfxDevice().ReleaseAsyncCommandArg(loop);
    }
    // The context's own reference is the only one left.
    EXPECT_EQ(f.context.refCount.load(), 1);
}

TEST(DeferredGBufferJobs, EveryListRunsItsJobsOneAlsoWhenEmpty)
{
    struct Case
    {
        const char* what;
        uint32_t objects;
        int32_t jobs, minItems;
        int workers;
        int32_t ran;
        uint32_t recorded; // jobs recorded on workers (one job, or no workers: in place)
    };
    const Case cases[] = {
        // max(128, 0 / 4 + 1): one job, run here.
        {"empty", 0, 4, 128, 3, 1, 0},
        // 10 / 3 + 1 = 4 per job: 4, 4, 2 on the workers.
        {"ten objects", 10, 3, 1, 3, 3, 3},
        // The same three jobs without workers: the sort and preparation
        // run when waited for, the jobs one after another here.
        {"ten objects, no workers", 10, 3, 1, 0, 3, 0},
    };
    ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    const ForwardRenderLoopSettings saved = settings;
    GfxDevice& device = GetGfxDevice();
    for (const Case& c : cases)
    {
        if (c.workers != JobQueueWorkerCount())
        {
            ShutdownJobSystem();
            InitializeJobSystem(c.workers);
        }
        GBufferFixture f;
        // Objects without a sub-shader: the jobs draw nothing of them.
        for (uint32_t i = 0; i < c.objects; ++i)
            f.Add(0, false, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, 1.0f, -1, 0xFFFFFFFFu, -1);
        settings.renderJobCount = c.jobs;
        settings.minItemsPerRenderJob = c.minItems;
        DeferredRenderLoop* loop = CreateDeferredRenderLoop(f.context, f.objects, f.leftovers, 4, kPassDeferred, true);
        DeferredRenderLoopScratch* prototype = CreateDeferredPrototypeScratch(*loop, 0, false);
        DeferredPrepareJobData data;
        data.scratch = prototype;
        data.loop = loop;
        JobTicket sortTicket, prepareTicket;
        ScheduleDeferredPreparation(data, sortTicket, prepareTicket);
        device.SetBuiltinVectorParam(BuiltinIndex::kLightmapST, Vector4f(7, 7, 7, 7));
        const uint32_t recordedBefore = device.GetCounters().recordedRenderJobs;
        ShaderPassContext passContext;
        EXPECT_EQ(RenderDeferredGBuffer(*loop, *prototype, prepareTicket, passContext), c.ran) << c.what;
        WaitForJobTicket(prepareTicket);
        WaitForJobTicket(sortTicket);
        EXPECT_EQ(device.GetCounters().recordedRenderJobs - recordedBefore, c.recorded) << c.what;
        // Jobs drawn in place start from unit lightmap scale-offsets.
        const Vector4f st = device.GetBuiltinVectorParam(BuiltinIndex::kLightmapST);
        if (c.recorded == 0)
        {
            EXPECT_TRUE(st.x == 1 && st.y == 1 && st.z == 0 && st.w == 0) << c.what;
        }
        EXPECT_EQ(f.leftovers.size(), size_t(c.objects)) << c.what;
        device.ReleaseAsyncCommandArg(prototype);
        device.ReleaseAsyncCommandArg(loop);
        // Every job let go of its context reference.
        EXPECT_EQ(f.context.refCount.load(), 1) << c.what;
    }
    settings = saved;
    // The suite's workers again.
    ShutdownJobSystem();
    InitializeJobSystem(3);
}

// Only renderer 8 draws the scene's depth again for the legacy lighting path;
// the others read or resolve the camera's own.
TEST(DeferredBasePassDepth, OnlyRenderer8DrawsItsOwnDepthWhichIsClearedAndDrawnUnderTheView)
{
    const struct
    {
        int32_t renderer;
        bool own;
    } renderers[] = {{8, true}, {11, false}, {17, false}, {16, false}, {0, false}};
    for (const auto& r : renderers)
        EXPECT_EQ(DeferredDepthFromBasePass(r.renderer), r.own) << r.renderer;

    GfxDevice& device = GetGfxDevice();
    const int savedRenderer = device.GetRenderer();
    cameratest::SetRecordingDeviceRenderer(8);
    // The device makes depth render textures, as one with the lighting path does.
    GraphicsCaps& caps = GetGfxCaps();
    const GraphicsCaps savedCaps = caps;
    caps.renderTextureFormatCaps[kRTFormatDepth] |= kFormatUsageRender;
    caps.hasDepthTextures = true;
    caps.renderPath2Supported = true;
    ASSERT_EQ(device.GetRenderer(), 8);
    GBufferFixture f;
    // The view moved 3 along x: the depth pass draws under it.
    f.context.worldToCamera.MakeIdentity();
    f.context.worldToCamera.m_Data[12] = 3.0f;
    DeferredRenderLoop* loop =
        CreateDeferredRenderLoop(f.context, f.objects, f.leftovers, 4, kPassLightPrePassBase, false);
    cameratest::RecordedClears().clear();
    CreateTempRenderTexturePool();
    ShaderPassContext passContext;
    bool owned = false;
    RenderTexture* depth = RenderDeferredBasePassDepth(*loop, 32, 16, passContext, owned);
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->GetName(), "Deferred BasePassDepth");
    EXPECT_EQ(depth->GetWidth(), 32);
    EXPECT_EQ(depth->GetHeight(), 16);
    EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);
    EXPECT_NE(depth->GetDepthSurface(), nullptr);
    // Colour, depth and stencil cleared to black over the whole texture.
    ASSERT_EQ(cameratest::RecordedClears().size(), 1u);
    const cameratest::RecordedClear& clear = cameratest::RecordedClears()[0];
    EXPECT_EQ(clear.flags, 7u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(clear.color[i], 0.0f) << i;
    EXPECT_EQ(clear.viewport[2], 32);
    EXPECT_EQ(clear.viewport[3], 16);
    EXPECT_EQ(device.GetViewMatrix().m_Data[12], 3.0f);
    // Without a camera stack the pool lends it.
    EXPECT_TRUE(owned);
    if (owned)
        GetTempRenderTexturePool()->ReleaseTempBuffer(depth);
    DestroyTempRenderTexturePool();
    device.ReleaseAsyncCommandArg(loop);
    cameratest::SetRecordingDeviceRenderer(savedRenderer);
    caps = savedCaps;
}
} // namespace
