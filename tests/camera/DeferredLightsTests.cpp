// What the deferred paths decide without a device: the light-layer stencil
// bits, each G-buffer draw's stencil reference, the lights' cookie matrices,
// which lights draw as a quad, the order of the G-buffer draws, the
// shadowmask modes, what the preparation hands to the forward pass and the
// lights' scissor rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"

#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"

#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/DeferredShading.h"

namespace
{
TEST(DeferredLightsTest, TheFirstFourExcludedLayersInUseGetStencilBitsThreeDownToZero)
{
    struct Case
    {
        const char* name;
        uint32_t used, excluded;
        int32_t layer;
        int32_t bit;
        int32_t count;
    };
    const Case cases[] = {
        // Layers 2, 5, 9 in use and excluded: bits 3, 2, 1.
        {"first", (1u << 2) | (1u << 5) | (1u << 9), 0xFFFFFFFFu, 2, 3, 3},
        {"second", (1u << 2) | (1u << 5) | (1u << 9), 0xFFFFFFFFu, 5, 2, 3},
        {"third", (1u << 2) | (1u << 5) | (1u << 9), 0xFFFFFFFFu, 9, 1, 3},
        // A layer in use that no light leaves out needs no bit.
        {"not excluded", (1u << 2) | (1u << 5), 1u << 5, 2, -1, 1},
        {"excluded one", (1u << 2) | (1u << 5), 1u << 5, 5, 3, 1},
        // The fifth such layer gets none: every light lights it.
        {"fourth", 0x1Fu, 0xFFFFFFFFu, 3, 0, 5},
        {"fifth", 0x1Fu, 0xFFFFFFFFu, 4, -1, 5},
        {"unused", 0x1Fu, 0xFFFFFFFFu, 7, -1, 5},
    };
    for (const Case& c : cases)
    {
        const LightLayerStencilBits bits = BuildLightLayerStencilBits(c.used, c.excluded);
        EXPECT_EQ(bits.bit[c.layer], c.bit) << c.name;
        EXPECT_EQ(bits.count, c.count) << c.name;
        EXPECT_EQ(bits.excludedLayers, c.excluded) << c.name;
    }
}

TEST(DeferredLightsTest, ExcludedLayersAndALightsExcludedBitsFollowTheCullingMasks)
{
    dynamic_array<DeferredLight> lights(kMemTempAlloc);
    EXPECT_EQ(ComputeExcludedLightLayers(lights), 0u) << "no light leaves anything out";
    lights.emplace_back().cullingMask = 0xFFFFFFFFu;
    lights.emplace_back().cullingMask = ~(1u << 9);
    // A mask of nothing is not counted.
    lights.emplace_back().cullingMask = 0;
    lights.emplace_back().cullingMask = ~(1u << 4);
    EXPECT_EQ(ComputeExcludedLightLayers(lights), (1u << 9) | (1u << 4));

    // Layers 4 and 9 in use: 4 takes bit 3, 9 bit 2.
    const LightLayerStencilBits bits = BuildLightLayerStencilBits((1u << 4) | (1u << 9) | 1u, (1u << 9) | (1u << 4));
    EXPECT_EQ(LightExcludedStencilBits(bits, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(LightExcludedStencilBits(bits, ~(1u << 9)), 1u << 2);
    EXPECT_EQ(LightExcludedStencilBits(bits, ~(1u << 4)), 1u << 3);
    EXPECT_EQ(LightExcludedStencilBits(bits, 1u), (1u << 3) | (1u << 2));
    EXPECT_EQ(LayerStencilBit(bits, 4), 1u << 3);
    EXPECT_EQ(LayerStencilBit(bits, 0), 0u);
    EXPECT_EQ(LayerStencilBit(bits, 40), 0u);
}

TEST(DeferredLightsTest, TheGBufferStencilReferenceCarriesTheObjectsMarks)
{
    const LightLayerStencilBits bits = BuildLightLayerStencilBits(1u << 9, 1u << 9);
    struct Case
    {
        bool baked, inside;
        uint32_t layer;
        uint32_t reference;
    };
    // Bit 7 always, 6 without baked lighting, 5 beyond the shadow
    // distance, the layer's bit (layer 9: bit 3).
    const Case cases[] = {
        {false, true, 0, 0xC0}, {true, true, 0, 0x80},  {false, false, 0, 0xE0},
        {true, false, 9, 0xA8}, {false, true, 9, 0xC8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredStencilReference(c.baked, c.inside, c.layer, bits), c.reference)
            << c.baked << c.inside << c.layer;
}

Vector4f Transform(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f out;
    for (int r = 0; r < 4; ++r)
        (&out.x)[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
    return out;
}

TEST(DeferredLightsTest, ASpotsMatrixPutsTheConesAxisAtTheCookiesCentre)
{
    // A spot at the origin looking down +z with a 90 degree cone
    // (cotangent 1): a point (x, y, z) reads its cookie at
    // (0.5 + x / 2z, 0.5 + y / 2z), w = -z.
    DeferredLight spot;
    spot.type = kDeferredLightSpot;
    spot.spotCotangent = 1.0f;
    spot.localToWorld.MakeIdentity();
    spot.worldToLocal.MakeIdentity();
    const Matrix4x4f m = ComputeDeferredWorldToLight(spot);
    struct Case
    {
        Vector3f p;
        float u, v;
    };
    const Case cases[] = {{{0, 0, 4}, 0.5f, 0.5f}, {{4, 0, 4}, 1.0f, 0.5f}, {{0, -2, 4}, 0.5f, 0.25f}};
    for (const Case& c : cases)
    {
        const Vector4f q = Transform(m, c.p);
        EXPECT_NEAR(q.w, -c.p.z, 1e-5f);
        EXPECT_NEAR(q.x / q.w, c.u, 1e-5f) << c.p.x;
        EXPECT_NEAR(q.y / q.w, c.v, 1e-5f) << c.p.y;
    }
    // A cotangent of 2 (about 53 degrees): the rim point (2, 0, 4) at 1.
    spot.spotCotangent = 2.0f;
    const Vector4f rim = Transform(ComputeDeferredWorldToLight(spot), {2, 0, 4});
    EXPECT_NEAR(rim.x / rim.w, 1.0f, 1e-5f);

    // A directional light's cookie repeats every cookie size, centred.
    DeferredLight sun;
    sun.type = kDeferredLightDirectional;
    sun.cookieSize = 10.0f;
    sun.worldToLocal.MakeIdentity();
    const Vector4f s = Transform(ComputeDeferredWorldToLight(sun), {5, -2.5f, 7});
    EXPECT_NEAR(s.x, 1.0f, 1e-5f);
    EXPECT_NEAR(s.y, 0.25f, 1e-5f);
    EXPECT_NEAR(s.z, 0.0f, 1e-5f);
}

TEST(DeferredLightsTest, LightsReachingBothPlanesAndDirectionalLightsDrawAsAQuad)
{
    struct Case
    {
        int32_t type;
        bool nearPlane, farPlane;
        bool quad;
    };
    const Case cases[] = {
        {kDeferredLightDirectional, false, false, true}, {kDeferredLightArea, false, false, true},
        {kDeferredLightPoint, false, false, false},      {kDeferredLightPoint, true, false, false},
        {kDeferredLightSpot, false, true, false},        {kDeferredLightSpot, true, true, true},
    };
    for (const Case& c : cases)
    {
        DeferredLight light;
        light.type = c.type;
        light.intersectsNear = c.nearPlane;
        light.intersectsFar = c.farPlane;
        EXPECT_EQ(DeferredLightDrawnAsQuad(light), c.quad) << c.type << c.nearPlane << c.farPlane;
    }
}

RenderObjectData Object(uint32_t batchKey, float sortDistance)
{
    RenderObjectData o = {};
    o.batchKey = batchKey;
    o.sortDistance = sortDistance;
    o.lightmapWord = 0xFFFFFFFFu;
    return o;
}

TEST(DeferredLightsTest, GBufferDrawsSortByLayerQueueThenDistanceBandThenMaterial)
{
    struct Case
    {
        const char* name;
        RenderObjectData a, b;
        bool coarse;
        bool aFirst;
    };
    RenderObjectData low = Object(1, 1.0f), high = Object(1, 1.0f);
    low.sortingValue = 1;
    high.sortingValue = 2;
    RenderObjectData q2000 = Object(2, 1.0f), q2450 = Object(1, 1.0f);
    q2000.renderQueue = 2000;
    q2450.renderQueue = 2450;
    RenderObjectData statik = Object(9, 100.0f);
    statik.staticSubMeshCount = 2;
    const Case cases[] = {
        {"sorting value", high, low, true, false},
        {"queue before material", q2000, q2450, true, true},
        // 1.0 and 1000.0 differ in their top byte: the nearer band first,
        // whatever the material.
        {"distance band", Object(5, 1.0f), Object(1, 1000.0f), true, true},
        // Without the coarse band the material decides.
        {"material without bands", Object(5, 1.0f), Object(1, 1000.0f), false, false},
        // Same band (1.0 and 1.5): the material.
        {"material in a band", Object(5, 1.0f), Object(1, 1.5f), true, false},
        // Same material: the farther first.
        {"farther first", Object(1, 1.0f), Object(1, 1.5f), true, false},
        {"static batches first", statik, Object(1, 1.0f), true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareDeferredObjects(c.a, c.b, c.coarse), c.aFirst) << c.name;
}

TEST(DeferredLightsTest, OnlyRenderersThatResolveDepthCopyTheGBuffersDepth)
{
    struct Case
    {
        int32_t renderer;
        bool resolves;
    };
    const Case cases[] = {{11, true}, {17, true}, {8, false}, {16, false}, {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(DeferredDepthResolves(c.renderer), c.resolves) << c.renderer;
}

TEST(DeferredLightsTest, TheShadowmaskModeFollowsItsUseAndTheDevicesRenderTargets)
{
    struct Case
    {
        bool uses;
        int32_t targets;
        int32_t mode;
    };
    // No shadowmask: none; with it, a fifth target on a device of five or
    // more, and none (lightmapped objects forward) below that.
    const Case cases[] = {{false, 8, 0}, {false, 4, 0}, {true, 8, 1}, {true, 5, 1}, {true, 4, 2}, {true, 1, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDeferredShadowmaskMode(c.uses, c.targets), c.mode) << c.uses << " " << c.targets;
}

TEST(DeferredLightsTest, WithoutAShadowmaskTargetLightmappedObjectsGoForward)
{
    // Three objects of one node each: lightmap indices 0xFFFF (none),
    // 0xFFFE and 3. In mode 2 the two with an index other than 0xFFFF are
    // leftovers with bit 1; modes 0 and 1 keep all three.
    RenderNodeQueue queue(kMemRenderer);
    RenderLoopContext context(kMemTempJobAlloc);
    context.worldToCamera.MakeIdentity();
    context.nodeQueue = &queue;
    dynamic_array<RenderObjectData> objects(kMemTempJobAlloc);
    const uint32_t lightmaps[3] = {0xFFFFu, 0xFFFEu, 3u};
    for (uint32_t i = 0; i < 3; ++i)
    {
        queue.nodes.push_back(RenderNode{});
        queue.nodes.back().layer = 0;
        RenderObjectData o;
        std::memset(static_cast<void*>(&o), 0, sizeof o);
        o.nodeIndex = i;
        o.subShaderIndex = 0;
        o.lightmapWord = 0xFFFF0000u | lightmaps[i];
        objects.push_back(o);
    }
    struct Case
    {
        int32_t mode;
        size_t leftovers;
        uint8_t flag1, flag2;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 2, kDeferredObjectLeftover, kDeferredObjectLeftover}};
    for (const Case& c : cases)
    {
        dynamic_array<RenderObjectData> leftovers(kMemTempJobAlloc);
        DeferredRenderLoop* loop = CreateDeferredRenderLoop(context, objects, leftovers, 4, kPassDeferred, false);
        loop->shadowDistance = 1000.0f;
        DeferredRenderLoopScratch* prototype = CreateDeferredPrototypeScratch(*loop, c.mode, false);
        DeferredPrepareJobData data;
        data.scratch = prototype;
        data.loop = loop;
        PrepareDeferredObjects(&data);
        EXPECT_EQ(leftovers.size(), c.leftovers) << c.mode;
        EXPECT_EQ(loop->objectFlags[0] & kDeferredObjectLeftover, 0) << c.mode;
        EXPECT_EQ(loop->objectFlags[1] & kDeferredObjectLeftover, c.flag1) << c.mode;
        EXPECT_EQ(loop->objectFlags[2] & kDeferredObjectLeftover, c.flag2) << c.mode;
        if (c.leftovers == 2)
        {
            EXPECT_EQ(leftovers[0].nodeIndex, 1u);
            EXPECT_EQ(leftovers[1].nodeIndex, 2u);
        }
        GetGfxDevice().ReleaseAsyncCommandArg(prototype);
        GetGfxDevice().ReleaseAsyncCommandArg(loop);
    }
}
} // namespace

// ---------------------------------------------------------------- light scissor

namespace
{
// A light's screen rectangles in pixels: edges rounded outwards, kept
// inside the viewport; side by side, eye 0 in the left half and eye 1 in
// the right one (an odd width gives the right half the extra pixel).
TEST(LightScissorTest, TheRectanglesOfBothEyesLieSideBySide)
{
    struct Case
    {
        const char* what;
        float left[4], right[4];
        bool perEye;
        RectInt viewport;
        RectInt eye0, eye1, combined;
    };
    const Case cases[] = {
        // x 0.25 x 64 = 16 to 0.75 x 64 = 48; y 0.5 x 32 = 16 to 0.75 x 32 = 24.
        {"whole pixels",
         {0.25f, 0.5f, 0.5f, 0.25f},
         {},
         false,
         {0, 0, 64, 32},
         {16, 16, 32, 8},
         {16, 16, 32, 8},
         {16, 16, 32, 8}},
        // x 6.4 down to 6, 25.6 up to 26.
        {"rounded out",
         {0.1f, 0.0f, 0.3f, 1.0f},
         {},
         false,
         {0, 0, 64, 32},
         {6, 0, 20, 32},
         {6, 0, 20, 32},
         {6, 0, 20, 32}},
        // x 51.2 to 83.2: 51 to 64; y -6.4 to 9.6: 0 to 10.
        {"kept inside",
         {0.8f, -0.2f, 0.5f, 0.5f},
         {},
         false,
         {0, 0, 64, 32},
         {51, 0, 13, 10},
         {51, 0, 13, 10},
         {51, 0, 13, 10}},
        // Left half (0, 0, 32, 32) whole; right half from 32: x 32 + 16 to
        // 32 + 32, y 8 to 24.
        {"side by side",
         {0, 0, 1, 1},
         {0.5f, 0.25f, 0.5f, 0.5f},
         true,
         {0, 0, 64, 32},
         {0, 0, 32, 32},
         {48, 8, 16, 16},
         {0, 0, 64, 32}},
        // Width 65 from x 10: the left half 32 wide (10 to 42), the right 33
        // (42 to 75). Left x 10 + 16 to 42; right x 42 to 42 + 8.25, up to 51.
        {"odd width",
         {0.5f, 0, 0.5f, 1},
         {0, 0, 0.25f, 1},
         true,
         {10, 5, 65, 20},
         {26, 5, 16, 20},
         {42, 5, 9, 20},
         {26, 5, 25, 20}},
    };
    auto same = [](const RectInt& a, const RectInt& b)
    { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; };
    auto text = [](const RectInt& r)
    {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    };
    for (const Case& c : cases)
    {
        float rects[2][4];
        for (int i = 0; i < 4; ++i)
        {
            rects[0][i] = c.left[i];
            rects[1][i] = c.right[i];
        }
        const LightScissorRects s = ComputeLightScissorRects(rects, c.perEye, c.viewport);
        EXPECT_TRUE(same(s.eye[0], c.eye0)) << c.what << ": " << text(s.eye[0]);
        EXPECT_TRUE(same(s.eye[1], c.eye1)) << c.what << ": " << text(s.eye[1]);
        EXPECT_TRUE(same(s.combined, c.combined)) << c.what << ": " << text(s.combined);
    }

    // On the device: the eyes' rectangles and their span; restored after.
    GfxDevice& device = GetGfxDevice();
    device.DisableScissor();
    const float both[2][4] = {{0, 0, 1, 1}, {0.5f, 0.25f, 0.5f, 0.5f}};
    SetLightScissor(both, true, RectInt{0, 0, 64, 32}, device);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_TRUE(same(device.GetScissorRect(), RectInt{0, 0, 64, 32}));
    EXPECT_TRUE(same(device.GetStereoSupport().eyeScissor[0], RectInt{0, 0, 32, 32}));
    EXPECT_TRUE(same(device.GetStereoSupport().eyeScissor[1], RectInt{48, 8, 16, 16}));
    RestoreScissor(false, RectInt{}, device);
    EXPECT_FALSE(device.IsScissorEnabled());
    RestoreScissor(true, RectInt{1, 2, 3, 4}, device);
    EXPECT_TRUE(same(device.GetScissorRect(), RectInt{1, 2, 3, 4}));
    device.DisableScissor();
}
} // namespace
