// The deferred paths' light shadows against a fake shadow system that
// records what it is asked: which lights are culled and against what, what
// a light renders, keeps in the camera's cache or gives back, the fade
// values, the shadow-distance test with the G-buffer's stencil references,
// and the light passes' stencil tests. Expected values are worked out by
// hand.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/DeferredLightShadows.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/DeferredShading.h"
#include "engine/shaders/ShaderPassContext.h"
#include "tests/camera/FakeShadowSystem.h"

namespace
{
using namespace shadowfake;
using shadowfake::MakeLight;

// The caster data the tests hand to a light.
int s_CasterToken;

// A light at (0, 0, 2) of range 8.
FakeLight MakeLight(int32_t type, InstanceID id, int32_t shadowType = 1)
{
    return MakeLight(type, id, 2.0f, 8.0f, shadowType);
}

DeferredLight Entry(const FakeLight& light)
{
    DeferredLight entry;
    entry.activeLight = AsLight(light);
    return entry;
}

class DeferredLightShadowsTest : public FakeShadowTest
{
protected:
    void SetUp() override
    {
        FakeShadowTest::SetUp();
        m_Fake.maskFlagsInCalls = true;
        m_Fake.keepsOnlyInACache = true;
        // Any non-null culling results let the lights be culled.
        m_Context.shadowState = &m_Fake;
    }
};

// A light the camera's cache holds is not culled; a shadowed one it does
// not hold is culled against the receivers grown by 0.01; a light without
// shadows never is; and a light whose culling found no caster keeps none.
TEST_F(DeferredLightShadowsTest, TheListCullsOnlyShadowedLightsTheCacheDoesNotHold)
{
    const FakeLight cached = MakeLight(kShadowLightDirectional, 7);
    const FakeLight fresh = MakeLight(kShadowLightSpot, 8);
    const FakeLight unshadowed = MakeLight(kShadowLightPoint, 9, 0);
    m_Fake.cache[7].texture.id = TextureID{77};
    m_Context.camera->GetShadowMapCache();
    dynamic_array<DeferredLight> lights(kMemTempJobAlloc);
    for (const FakeLight* l : {&cached, &fresh, &unshadowed})
        lights.push_back(Entry(*l));
    lights.emplace_back(); // a light of no record
    DeferredReceiverBounds receivers;
    receivers.Grow(Vector3f(-1, 0, 2), Vector3f(1, 0.5f, 3));
    receivers.Grow(Vector3f(0, -2, 2.5f), Vector3f(0.5f, 0, 2.5f));

    PrepareDeferredLightShadowCasters(m_Context, receivers, lights);
    EXPECT_EQ(m_Fake.calls, std::vector<std::string>{"cull 8"});
    ASSERT_EQ(m_Fake.culledBounds.size(), 1u);
    // (-1, -2, 2) to (1, 0.5, 3), each side 0.01 further out.
    const Vector3f mn = m_Fake.culledBounds[0].first, mx = m_Fake.culledBounds[0].second;
    EXPECT_FLOAT_EQ(mn.x, -1.01f);
    EXPECT_FLOAT_EQ(mn.y, -2.01f);
    EXPECT_FLOAT_EQ(mn.z, 1.99f);
    EXPECT_FLOAT_EQ(mx.x, 1.01f);
    EXPECT_FLOAT_EQ(mx.y, 0.51f);
    EXPECT_FLOAT_EQ(mx.z, 3.01f);
    ASSERT_NE(lights[0].cachedShadow, nullptr);
    EXPECT_EQ(lights[0].cachedShadow->texture.id.m_ID, 77);
    EXPECT_EQ(lights[0].casterData, nullptr);
    EXPECT_NE(lights[1].casterData, nullptr);
    EXPECT_EQ(lights[2].casterData, nullptr);
    ReleaseDeferredLightList(lights);
    EXPECT_EQ(m_Fake.releasedCasters, 1);
    EXPECT_EQ(lights[1].casterData, nullptr);

    // No caster found: the data goes at once.
    m_Fake.castersFound = false;
    PrepareDeferredLightShadowCasters(m_Context, receivers, lights);
    EXPECT_EQ(lights[1].casterData, nullptr);
    EXPECT_EQ(m_Fake.releasedCasters, 2);

    // No receivers: nothing to cull for.
    m_Fake.calls.clear();
    m_Fake.castersFound = true;
    PrepareDeferredLightShadowCasters(m_Context, DeferredReceiverBounds(), lights);
    EXPECT_TRUE(m_Fake.calls.empty());
    EXPECT_EQ(lights[1].casterData, nullptr);
}

// What one light renders, and whether its fresh map (or mask) stays in the
// camera's cache for the forward passes after the path or goes back to the
// pool once the light is drawn.
TEST_F(DeferredLightShadowsTest, AFreshMapStaysInTheCacheOnlyWhenTheForwardPassesWillWantIt)
{
    struct Case
    {
        const char* what;
        int32_t type;
        bool leftoverReceivers;
        bool tierCascades;
        std::vector<std::string> calls;
        std::vector<std::string> afterDraw;
        int32_t bound;
        int32_t keyword;
    };
    const Case cases[] = {
        {"spot with leftover receivers",
         kShadowLightSpot,
         true,
         true,
         {"map 0", "store 8 texture 500"},
         {},
         500,
         kShadowsDepth},
        {"spot without", kShadowLightSpot, false, true, {"map 0"}, {"back to the pool 500"}, 500, kShadowsDepth},
        {"point with", kShadowLightPoint, true, false, {"map 0", "store 8 texture 500"}, {}, 500, kShadowsCube},
        // The mask replaces the map (which the collection gave back).
        {"sun with, cascades",
         kShadowLightDirectional,
         true,
         true,
         {"map 0", "cascades", "mask of 500 flags 0", "store 8 texture 900"},
         {},
         900,
         kShadowsScreen},
        // Forward passes on a tier without cascades sample the map, not a mask.
        {"sun with, no cascades",
         kShadowLightDirectional,
         true,
         false,
         {"map 0", "cascades", "mask of 500 flags 0"},
         {"back to the pool 900"},
         900,
         kShadowsScreen},
        {"sun without",
         kShadowLightDirectional,
         false,
         true,
         {"map 0", "cascades", "mask of 500 flags 0"},
         {"back to the pool 900"},
         900,
         kShadowsScreen},
    };
    for (const Case& c : cases)
    {
        m_Fake.calls.clear();
        m_Fake.cache.clear();
        m_Fake.nextMap = 500;
        m_Fake.cascaded = c.tierCascades;
        const FakeLight light = MakeLight(c.type, 8);
        DeferredLight entry = Entry(light);
        entry.casterData = reinterpret_cast<ShadowCasterData*>(&s_CasterToken);
        ShaderPassContext context;
        DeferredLightShadowResult result = RenderDeferredLightShadow(m_Context, entry, c.leftoverReceivers, context);
        EXPECT_EQ(m_Fake.calls, c.calls) << c.what;
        EXPECT_TRUE(result.shadowed) << c.what;
        EXPECT_EQ(result.strength, 0.75f) << c.what;
        TextureID bound;
        int32_t dimension = 0;
        ASSERT_TRUE(context.properties.GetTexture(FastPropertyName("_ShadowMapTexture"), &bound, &dimension));
        EXPECT_EQ(bound.m_ID, c.bound) << c.what;
        for (int32_t k : {kShadowsDepth, kShadowsScreen, kShadowsCube})
            EXPECT_EQ(context.keywords.IsEnabled(k), k == c.keyword) << c.what << " keyword " << k;
        m_Fake.calls.clear();
        ReleaseDeferredLightShadow(result);
        EXPECT_EQ(m_Fake.calls, c.afterDraw) << c.what;
    }
}

TEST_F(DeferredLightShadowsTest, ALightsShadowConstantsComeFromTheTextureItUses)
{
    GfxDevice& device = GetGfxDevice();
    // A point light at (0, 0, 2), range 8, strength 0.75: its map of 1024
    // by 512 gives the offsets (0.5 / 1024, 0.5 / 512) = (0.00048828125,
    // 0.0009765625), "_LightPositionRange" (0, 0, 2, 1 / 8) and, for the
    // collection, "_LightShadowData" (1 - 0.75, 0, 0, 0).
    const FakeLight point = MakeLight(kShadowLightPoint, 3);
    DeferredLight entry = Entry(point);
    entry.casterData = reinterpret_cast<ShadowCasterData*>(&s_CasterToken);
    ShaderPassContext context;
    DeferredLightShadowResult result = RenderDeferredLightShadow(m_Context, entry, true, context);
    EXPECT_EQ(device.GetBuiltinVectorParam(FindBuiltinVectorParam("_ShadowOffsets0")),
              Vector4f(-0.00048828125f, -0.0009765625f, 0, 0));
    EXPECT_EQ(device.GetBuiltinVectorParam(FindBuiltinVectorParam("_ShadowOffsets3")),
              Vector4f(0.00048828125f, 0.0009765625f, 0, 0));
    EXPECT_EQ(device.GetBuiltinVectorParam(FindBuiltinVectorParam("_LightPositionRange")), Vector4f(0, 0, 2, 0.125f));
    EXPECT_EQ(device.GetBuiltinVectorParam(FindBuiltinVectorParam("_LightShadowData")), Vector4f(0.25f, 0, 0, 0));
    ReleaseDeferredLightShadow(result);

    // A cached sun whose entry holds its mask (64 by 32): no map, no mask,
    // no store; the light samples the mask in screen space, its offsets
    // (0.5 / 64, 0.5 / 32).
    m_Fake.calls.clear();
    const FakeLight sun = MakeLight(kShadowLightDirectional, 4);
    ShadowMapCacheEntry cached;
    cached.texture.id = TextureID{61};
    cached.texture.width = 64;
    cached.texture.height = 32;
    cached.screenSpace = 1;
    cached.worldToShadow[0].m_Data[12] = 6.0f;
    DeferredLight sunEntry = Entry(sun);
    sunEntry.cachedShadow = &cached;
    result = RenderDeferredLightShadow(m_Context, sunEntry, true, context);
    EXPECT_EQ(m_Fake.calls, std::vector<std::string>{"cascades"});
    EXPECT_TRUE(context.keywords.IsEnabled(kShadowsScreen));
    EXPECT_EQ(device.GetBuiltinVectorParam(FindBuiltinVectorParam("_ShadowOffsets3")),
              Vector4f(0.0078125f, 0.015625f, 0, 0));
    EXPECT_EQ(device.GetBuiltinMatrixParam(FindBuiltinMatrixParam("orvex_WorldToShadow0")).m_Data[12], 6.0f);
    m_Fake.calls.clear();
    ReleaseDeferredLightShadow(result);
    EXPECT_TRUE(m_Fake.calls.empty());

    // Neither casters nor a cached map: unshadowed, the keywords cleared.
    DeferredLight bare = Entry(sun);
    result = RenderDeferredLightShadow(m_Context, bare, true, context);
    EXPECT_FALSE(result.shadowed);
    for (int32_t bit = 5; bit <= 10; ++bit)
        EXPECT_FALSE(context.keywords.IsEnabled(bit)) << bit;
}

// With the fake's fade (L = 20, D = 10) and the camera's far plane 100:
// S = (0, 100 / 20, 5 / 20, 1 - 5 x 10 / 20) = (0, 5, 0.25, -1.5).
TEST_F(DeferredLightShadowsTest, TheFadeComesFromTheCullingResults)
{
    const DeferredShadowFade fade = SetupDeferredShadowFade(m_Context);
    EXPECT_EQ(fade.L, 20.0f);
    EXPECT_EQ(fade.D, 10.0f);
    EXPECT_EQ(fade.S, Vector4f(0, 5, 0.25f, -1.5f));
    EXPECT_EQ(GetGfxDevice().GetBuiltinVectorParam(FindBuiltinVectorParam("orvex_ShadowFadeCenterAndType")),
              Vector4f(1, 2, 3, 1));
    // Without culling results nothing fades: L = D = 0, S = (0, +inf, 0, 1).
    m_Context.shadowState = nullptr;
    const DeferredShadowFade none = SetupDeferredShadowFade(m_Context);
    EXPECT_EQ(none.S, Vector4f(0, std::numeric_limits<float>::infinity(), 0, 1));
}

// An object reaches into the shadow distance s when its camera depth Z, or
// Z less its bounds' extent along the camera's forward axis, is within s;
// beyond it, its G-buffer draw sets stencil bit 5. Layer 9 takes stencil
// bit 3 here.
TEST(DeferredShadowDistance, TheInsideTestDecidesStencilBitFive)
{
    const LightLayerStencilBits bits = BuildLightLayerStencilBits(1u << 9, 1u << 9);
    struct Case
    {
        const char* what;
        float s, Z;
        Vector3f axis, extent;
        bool baked;
        uint32_t layer;
        bool inside;
        uint32_t reference;
    };
    const Case cases[] = {
        // 5 <= 10: inside, 0x80 | 0x40 (no baked lighting).
        {"nearer than s", 10, 5, {0, 0, 1}, {1, 1, 1}, false, 0, true, 0xC0},
        {"exactly at s", 10, 10, {0, 0, 1}, {0, 0, 0}, false, 0, true, 0xC0},
        // 12 - 3 = 9 <= 10: its near side reaches in.
        {"near side inside", 10, 12, {0, 0, 1}, {1, 1, 3}, true, 0, true, 0x80},
        // 12 - 1 = 11 > 10: beyond, bit 5.
        {"beyond", 10, 12, {0, 0, 1}, {3, 3, 1}, true, 0, false, 0xA0},
        // Reach 0.6 x 1 + 0 x 5 + 0.8 x 1 = 1.4: 11.2 - 1.4 = 9.8 inside,
        // 11.5 - 1.4 = 10.1 beyond; layer 9 adds bit 3.
        {"tilted axis inside", 10, 11.2f, {0.6f, 0, 0.8f}, {1, 5, 1}, false, 9, true, 0xC8},
        {"tilted axis beyond", 10, 11.5f, {-0.6f, 0, -0.8f}, {1, 5, 1}, false, 9, false, 0xE8},
        // No shadow distance (shadows off): everything lies beyond.
        {"no distance", 0, 1, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, false, 0, false, 0xE0},
    };
    for (const Case& c : cases)
    {
        const bool inside = DeferredObjectInShadowDistance(c.s, c.Z, c.axis, c.extent);
        EXPECT_EQ(inside, c.inside) << c.what;
        EXPECT_EQ(DeferredStencilReference(c.baked, inside, c.layer, bits), c.reference) << c.what;
    }
}

// The light passes' stencil test per mixed mode, pass and volume marking,
// with excluded layer bits 0x5: bit 7 every deferred pixel, bit 6 those
// without baked lighting, bit 4 the volume's marks (cleared as it draws).
TEST(DeferredLightStencil, EachModeAndPassTestsItsBits)
{
    struct Case
    {
        int32_t mode, pass;
        bool marked;
        uint8_t readMask, writeMask, reference, op;
    };
    const Case cases[] = {
        // Mode 0: every pixel of the light's layers.
        {0, 0, false, 0x85, 0xFF, 0x80, kStencilOpKeep},
        {0, 0, true, 0x95, 0x10, 0x90, kStencilOpZero},
        // Mode 1: only pixels without baked lighting.
        {1, 0, false, 0xC5, 0xFF, 0xC0, kStencilOpKeep},
        // Mode 2: without baked lighting first, then the baked ones.
        {2, 0, false, 0xC5, 0xFF, 0xC0, kStencilOpKeep},
        {2, 1, false, 0xC5, 0xFF, 0x80, kStencilOpKeep},
    };
    for (const Case& c : cases)
    {
        const DeferredLightStencil st = ComputeDeferredLightStencil(c.mode, c.pass, 0x5, c.marked);
        const std::string what =
            "mode " + std::to_string(c.mode) + " pass " + std::to_string(c.pass) + (c.marked ? " marked" : "");
        EXPECT_EQ(st.readMask, c.readMask) << what;
        EXPECT_EQ(st.writeMask, c.writeMask) << what;
        EXPECT_EQ(st.reference, c.reference) << what;
        EXPECT_EQ(st.op, c.op) << what;
    }
}

// A baked light's two passes take each deferred pixel once: one without
// baked lighting (stencil 0xC0) in the first pass alone, a baked one (0x80)
// in the second alone. Under a read mask of 0x80 alone both passes would
// accept both pixels, (0xC0 & 0x80) = (0x80 & 0x80), and light them twice.
TEST(DeferredLightStencil, ABakedLightsTwoPassesTakeEachPixelOnce)
{
    auto passes = [](const DeferredLightStencil& st, uint8_t pixel)
    { return (pixel & st.readMask) == (st.reference & st.readMask); };
    const DeferredLightStencil first = ComputeDeferredLightStencil(2, 0, 0, false);
    const DeferredLightStencil second = ComputeDeferredLightStencil(2, 1, 0, false);
    EXPECT_TRUE(passes(first, 0xC0));
    EXPECT_FALSE(passes(second, 0xC0));
    EXPECT_FALSE(passes(first, 0x80));
    EXPECT_TRUE(passes(second, 0x80));
    DeferredLightStencil tableBase = first;
    tableBase.readMask = 0x80;
    DeferredLightStencil tableBaseSecond = second;
    tableBaseSecond.readMask = 0x80;
    EXPECT_TRUE(passes(tableBase, 0x80) && passes(tableBaseSecond, 0x80)) << "the fault the wider mask mends";
}
} // namespace

// ---------------------------------------------------------------- stereo cameras
namespace
{
Camera* s_StereoCamera = nullptr;
// The camera's view and projection while the map renders (x translation,
// x scale).
float s_ViewXAtMap = 0.0f, s_ProjectionXAtMap = 0.0f;

// A stereo camera: every fresh map is fitted to the render's combined view
// (the context's matrices) and stays in the camera's cache for the other
// eye, whatever the forward passes want; a sun renders its mask from the
// map, cached or not, and the mask, never the map, goes back once the light
// is drawn. The camera's own matrices come back after the map.
TEST_F(DeferredLightShadowsTest, AStereoCamerasMapsStayInTheCacheAndItsSunMasksGoBackAfterTheLight)
{
    s_StereoCamera = m_Context.camera;
    m_Context.camera->SetStereoEnabled(true);
    // The render's combined view moves the world 7 along x; its projection
    // scales x by 0.25. The camera's own (an orthographic one of size 5 at
    // (0, 0, -10), aspect 1024 / 768): no x translation, x scale 1 / (5 x
    // 1.333) = 0.15.
    m_Context.worldToCamera.MakeTranslation(Vector3f(7, 0, 0));
    m_Context.projection.MakeScale(Vector3f(0.25f, 1, 1));
    const float ownView = m_Context.camera->GetWorldToCameraMatrixOnly().m_Data[12];
    const float ownProjection = m_Context.camera->GetProjectionMatrix().m_Data[0];
    EXPECT_FLOAT_EQ(ownView, 0.0f);
    EXPECT_NEAR(ownProjection, 0.15f, 0.001f);
    GetShadowSystemServices().renderShadowMap =
        [](ShadowCasterData*, ShaderPassContext&, int32_t flags, ShadowMapCacheEntry& out)
    {
        s_ViewXAtMap = s_StereoCamera->GetWorldToCameraMatrixOnly().m_Data[12];
        s_ProjectionXAtMap = s_StereoCamera->GetProjectionMatrix().m_Data[0];
        s_Fake->calls.push_back("map " + std::to_string(flags));
        out = ShadowMapCacheEntry();
        out.texture.id = TextureID{s_Fake->nextMap++};
        out.texture.width = 1024;
        out.texture.height = 512;
        return true;
    };
    struct Case
    {
        const char* what;
        int32_t type;
        bool cached;
        bool leftoverReceivers;
        std::vector<std::string> calls;
        std::vector<std::string> afterDraw;
        int32_t bound;
    };
    const Case cases[] = {
        // Kept for the other eye though no forward pass wants it.
        {"spot", kShadowLightSpot, false, false, {"map 0", "store 8 texture 500"}, {}, 500},
        // The cache keeps the map; the mask is the light's alone.
        {"sun",
         kShadowLightDirectional,
         false,
         false,
         {"map 0", "cascades", "mask of 500 flags 0", "store 8 texture 500"},
         {"mask released"},
         900},
        // The other eye: the cached map, a mask of its own.
        {"cached sun", kShadowLightDirectional, true, true, {"cascades", "mask of 77 flags 0"}, {"mask released"}, 900},
    };
    for (const Case& c : cases)
    {
        m_Fake.calls.clear();
        m_Fake.cache.clear();
        m_Fake.nextMap = 500;
        s_ViewXAtMap = s_ProjectionXAtMap = -1.0f;
        const FakeLight light = MakeLight(c.type, 8);
        DeferredLight entry = Entry(light);
        ShadowMapCacheEntry cached;
        cached.texture.id = TextureID{77};
        if (c.cached)
            entry.cachedShadow = &cached;
        else
            entry.casterData = reinterpret_cast<ShadowCasterData*>(&s_CasterToken);
        ShaderPassContext context;
        DeferredLightShadowResult result = RenderDeferredLightShadow(m_Context, entry, c.leftoverReceivers, context);
        EXPECT_EQ(m_Fake.calls, c.calls) << c.what;
        TextureID bound;
        int32_t dimension = 0;
        ASSERT_TRUE(context.properties.GetTexture(FastPropertyName("_ShadowMapTexture"), &bound, &dimension));
        EXPECT_EQ(bound.m_ID, c.bound) << c.what;
        if (!c.cached)
        {
            EXPECT_FLOAT_EQ(s_ViewXAtMap, 7.0f) << c.what;
            EXPECT_FLOAT_EQ(s_ProjectionXAtMap, 0.25f) << c.what;
        }
        EXPECT_FLOAT_EQ(m_Context.camera->GetWorldToCameraMatrixOnly().m_Data[12], ownView) << c.what;
        EXPECT_FLOAT_EQ(m_Context.camera->GetProjectionMatrix().m_Data[0], ownProjection) << c.what;
        m_Fake.calls.clear();
        ReleaseDeferredLightShadow(result);
        EXPECT_EQ(m_Fake.calls, c.afterDraw) << c.what;
    }
    m_Context.camera->SetStereoEnabled(false);
    // Outside stereo the map renders with the camera's own matrices.
    m_Fake.calls.clear();
    const FakeLight spot = MakeLight(kShadowLightSpot, 8);
    DeferredLight entry = Entry(spot);
    entry.casterData = reinterpret_cast<ShadowCasterData*>(&s_CasterToken);
    ShaderPassContext context;
    DeferredLightShadowResult result = RenderDeferredLightShadow(m_Context, entry, true, context);
    EXPECT_FLOAT_EQ(s_ViewXAtMap, ownView);
    EXPECT_FLOAT_EQ(s_ProjectionXAtMap, ownProjection);
    ReleaseDeferredLightShadow(result);
    s_StereoCamera = nullptr;
}
} // namespace
