// What lighting hands the forward loop: the scene's fog and ambient builtin
// values and keywords, the ambient harmonics objects start from, the main
// light an object's layer takes, and the base pass's light position and
// colour. Values worked by hand, in gamma colour space.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GI/lights/ForwardLights.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/DeferredGBuffer.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void ExpectVector(const GfxDevice& device, int32_t index, Vector4f want, const char* what)
{
    const Vector4f& v = device.GetBuiltinVectorParam(index);
    EXPECT_NEAR(v.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, want.z, 1e-5f) << what;
    EXPECT_NEAR(v.w, want.w, 1e-5f) << what;
}

ObjectPtr<RenderSettings> FreshSettings()
{
    ObjectPtr<RenderSettings> s = MakeObject<RenderSettings>();
    s->Reset();
    return s;
}

TEST(ForwardLights, BuiltinIndicesNameTheValuesWritten)
{
    const struct
    {
        const char* name;
        int32_t index;
    } cases[] = {
        {"glstate_lightmodel_ambient", BuiltinIndex::kLightModelAmbient},
        {"_WorldSpaceLightPos0", BuiltinIndex::kWorldSpaceLightPos0},
        {"_LightColor0", BuiltinIndex::kLightColor0},
        {"orvex_ShadowColor", BuiltinIndex::kShadowColor},
        {"orvex_FogStart", BuiltinIndex::kFogStart},
        {"orvex_FogEnd", BuiltinIndex::kFogEnd},
        {"orvex_FogDensity", BuiltinIndex::kFogDensity},
        {"orvex_FogColor", BuiltinIndex::kFogColor},
        {"orvex_FogParams", BuiltinIndex::kFogParams},
        {"orvex_AmbientSky", BuiltinIndex::kAmbientSky},
        {"orvex_AmbientEquator", BuiltinIndex::kAmbientEquator},
        {"orvex_AmbientGround", BuiltinIndex::kAmbientGround},
        {"orvex_IndirectSpecColor", BuiltinIndex::kIndirectSpecColor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBuiltinVectorParam(c.name), c.index) << c.name;
}

TEST(ForwardLights, SceneFogValuesAndKeywordOfEachMode)
{
    struct Case
    {
        bool fog;
        int32_t mode;
        Vector4f start, end, density, params;
        const char* keyword;
    };
    // Start 10, end 50, density 0.02, fog colour (0.5, 0.5, 0.5, 1).
    const Vector4f d(0.02f, 0.02f, 0.02f, 0.02f);
    const Vector4f ten(10, 10, 10, 10), fifty(50, 50, 50, 50);
    const Case cases[] = {
        {false, kFogLinear, Vector4f(1e4f, 1e4f, 1e4f, 1e4f), Vector4f(2e4f, 2e4f, 2e4f, 2e4f), Vector4f(0, 0, 0, 0),
         Vector4f(0, 0, 0, 0), nullptr},
        // -1/40 and 50/40.
        {true, kFogLinear, ten, fifty, d, Vector4f(0.024022448f, 0.0288539f, -0.025f, 1.25f), "FOG_LINEAR"},
        {true, kFogExponential, ten, fifty, d, Vector4f(0.024022448f, 0.0288539f, 0, 0), "FOG_EXP"},
        {true, kFogExponentialSquared, ten, fifty, d, Vector4f(0.024022448f, 0.0288539f, 0, 0), "FOG_EXP2"},
    };
    const char* const keywords[] = {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"};
    for (const Case& c : cases)
    {
        ObjectPtr<RenderSettings> s = FreshSettings();
        s->m_Fog = c.fog;
        s->m_FogMode = c.mode;
        s->m_LinearFogStart = 10.0f;
        s->m_LinearFogEnd = 50.0f;
        s->m_FogDensity = 0.02f;
        s->UpdateFog();
        auto owned = std::make_unique<GfxDevice>();
        GfxDevice& device = *owned;
        ShaderPassContext context;
        // A keyword left on by an earlier scene goes off.
        for (const char* k : keywords)
            context.keywords.Enable(GetOrCreateShaderKeyword(k));
        SetupSceneLighting(s.get(), device, context);
        ExpectVector(device, BuiltinIndex::kFogStart, c.start, "start");
        ExpectVector(device, BuiltinIndex::kFogEnd, c.end, "end");
        ExpectVector(device, BuiltinIndex::kFogDensity, c.density, "density");
        ExpectVector(device, BuiltinIndex::kFogParams, c.params, "params");
        ExpectVector(device, BuiltinIndex::kFogColor, Vector4f(0.5f, 0.5f, 0.5f, 1.0f), "colour");
        for (const char* k : keywords)
            EXPECT_EQ(context.keywords.IsEnabled(GetOrCreateShaderKeyword(k)),
                      c.keyword != nullptr && std::strcmp(c.keyword, k) == 0)
                << c.mode << " " << k;
        EXPECT_TRUE(device.IsBuiltinParamsChanged());
    }
}

TEST(ForwardLights, SceneAmbientValues)
{
    ObjectPtr<RenderSettings> s = FreshSettings();
    s->m_AmbientMode = kAmbientTrilight;
    s->m_AmbientSkyColor = {0.4f, 0.2f, 0.1f, 1.0f};
    s->m_AmbientEquatorColor = {0.3f, 0.3f, 0.3f, 1.0f};
    s->m_AmbientGroundColor = {0.1f, 0.0f, 0.2f, 1.0f};
    s->m_SubtractiveShadowColor = {0.6f, 0.5f, 0.4f, 1.0f};
    s->Apply();
    auto owned = std::make_unique<GfxDevice>();
    GfxDevice& device = *owned;
    ShaderPassContext context;
    SetupSceneLighting(s.get(), device, context);
    // Half the sky colour, alpha too; the others as stored in gamma space;
    // no skybox, so the indirect specular colour is black.
    ExpectVector(device, BuiltinIndex::kLightModelAmbient, Vector4f(0.2f, 0.1f, 0.05f, 0.5f), "model ambient");
    ExpectVector(device, BuiltinIndex::kAmbientSky, Vector4f(0.4f, 0.2f, 0.1f, 1.0f), "sky");
    ExpectVector(device, BuiltinIndex::kAmbientEquator, Vector4f(0.3f, 0.3f, 0.3f, 1.0f), "equator");
    ExpectVector(device, BuiltinIndex::kAmbientGround, Vector4f(0.1f, 0.0f, 0.2f, 1.0f), "ground");
    ExpectVector(device, BuiltinIndex::kIndirectSpecColor, Vector4f(0.0f, 0.0f, 0.0f, 1.0f), "specular");
    ExpectVector(device, BuiltinIndex::kShadowColor, Vector4f(0.6f, 0.5f, 0.4f, 1.0f), "shadow");
}

TEST(ForwardLights, WithoutSettingsNoFogAndBlackAmbient)
{
    auto owned = std::make_unique<GfxDevice>();
    GfxDevice& device = *owned;
    ShaderPassContext context;
    context.keywords.Enable(GetOrCreateShaderKeyword("FOG_EXP2"));
    SetupSceneLighting(nullptr, device, context);
    ExpectVector(device, BuiltinIndex::kFogStart, Vector4f(1e4f, 1e4f, 1e4f, 1e4f), "start");
    ExpectVector(device, BuiltinIndex::kFogEnd, Vector4f(2e4f, 2e4f, 2e4f, 2e4f), "end");
    ExpectVector(device, BuiltinIndex::kFogParams, Vector4f(0, 0, 0, 0), "params");
    ExpectVector(device, BuiltinIndex::kLightModelAmbient, Vector4f(0, 0, 0, 0), "ambient");
    EXPECT_FALSE(context.keywords.IsEnabled(GetOrCreateShaderKeyword("FOG_EXP2")));
    SceneLightingEnvironment environment;
    environment.ambientSH[0] = 5.0f;
    CaptureSceneLighting(nullptr, environment);
    for (float c : environment.ambientSH)
        EXPECT_EQ(c, 0.0f);
}

TEST(ForwardLights, AmbientHarmonicsObjectsStartFrom)
{
    // Flat ambient of pure red: the constant red term alone (1 is 1 in
    // linear space too), both directional terms zero.
    ObjectPtr<RenderSettings> s = FreshSettings();
    s->m_AmbientMode = kAmbientFlat;
    s->m_AmbientSkyColor = {1.0f, 0.0f, 0.0f, 1.0f};
    s->Apply();
    SceneLightingEnvironment environment;
    CaptureSceneLighting(s.get(), environment);
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(environment.ambientSH[i], i == 0 ? 1.0f : 0.0f, 1e-6f) << i;
}

TEST(ForwardLights, MainLightOfALayer)
{
    ActiveLights lights;
    lights.lights.push_back(ActiveLight());
    lights.lights.push_back(ActiveLight());
    lights.lights[0].type = kLightDirectional;
    lights.lights[0].cullingMask = ~(1u << 9);
    const struct
    {
        uint8_t hasMain;
        uint8_t cookie;
        uint32_t layer;
        bool wantMain;
    } cases[] = {
        {1, 0, 0, true},
        {1, 0, 31, true},
        // The light's mask leaves layer 9 out.
        {1, 0, 9, false},
        // A cookie keeps a light from being the main light.
        {1, 1, 0, false},
        {0, 0, 0, false},
        // Layers past 31 belong to no mask.
        {1, 0, 32, false},
    };
    for (const auto& c : cases)
    {
        lights.hasMainLight = c.hasMain;
        lights.lights[0].hasCookie = c.cookie;
        EXPECT_EQ(FindForwardMainLight(&lights, c.layer), c.wantMain ? &lights.lights[0] : nullptr)
            << int(c.hasMain) << int(c.cookie) << " " << c.layer;
    }
    EXPECT_EQ(FindForwardMainLight(nullptr, 0), nullptr);
    ActiveLights none;
    none.hasMainLight = 1;
    EXPECT_EQ(FindForwardMainLight(&none, 0), nullptr);
}

TEST(ForwardLights, BaseLightPositionAndColour)
{
    SharedLightData data(kMemDefault);
    data.type = kLightDirectional;
    // Pointing down and away: forward (0, -0.5, -0.866).
    data.renderData.type = kLightDirectional;
    data.renderData.positionOrDirection = Vector4f(0.0f, -0.5f, -0.866f, 0.0f);
    data.renderData.color = {0.5f, 0.4f, 0.2f, 1.0f};
    ActiveLight main;
    main.light = &data;
    main.type = kLightDirectional;
    ObjectLightBlock block = {};
    block.mainLight = &main;
    block.mainLightFade = 0.5f;
    auto owned = std::make_unique<GfxDevice>();
    GfxDevice& device = *owned;
    SetupForwardBaseLights(block, device);
    ExpectVector(device, BuiltinIndex::kWorldSpaceLightPos0, Vector4f(0.0f, 0.5f, 0.866f, 0.0f), "position");
    ExpectVector(device, BuiltinIndex::kLightColor0, Vector4f(0.25f, 0.2f, 0.1f, 0.5f), "colour");
    // No main light: both zero.
    block.mainLight = nullptr;
    SetupForwardBaseLights(block, device);
    ExpectVector(device, BuiltinIndex::kWorldSpaceLightPos0, Vector4f(0, 0, 0, 0), "no position");
    ExpectVector(device, BuiltinIndex::kLightColor0, Vector4f(0, 0, 0, 0), "no colour");
    main.light = nullptr;
}

// A directional light without a cookie binds no light texture and leaves
// the light matrix as it was; with two vertex lights, lanes 2 and 3 keep
// attenuation 1 and colour 0.
TEST(ForwardLights, NoCookieNoTextureAndUnusedVertexLanes)
{
    auto owned = std::make_unique<GfxDevice>();
    GfxDevice& device = *owned;
    SharedLightData sun(kMemDefault);
    sun.type = kLightDirectional;
    sun.renderData.type = kLightDirectional;
    sun.renderData.positionOrDirection = Vector4f(0, 0, 1, 0);
    sun.renderData.color = {1, 1, 1, 1};
    sun.hasCookie = false;
    ActiveLight active;
    active.light = &sun;
    active.type = kLightDirectional;
    Matrix4x4f sentinel;
    sentinel.MakeScale(Vector3f(7, 7, 7));
    const int32_t matrix = FindBuiltinMatrixParam("orvex_WorldToLight");
    ASSERT_GE(matrix, 0);
    device.SetBuiltinMatrixParam(matrix, sentinel);
    ShaderPassContext context;
    SetupForwardAddLight(active, 1.0f, device, context);
    EXPECT_FALSE(context.properties.HasProperty(FastPropertyName("_LightTexture0")));
    EXPECT_EQ(device.GetBuiltinMatrixParam(matrix).Get(0, 0), 7.0f);
    active.light = nullptr;

    SharedLightData a(kMemDefault), b(kMemDefault);
    for (SharedLightData* d : {&a, &b})
    {
        d->type = kLightPoint;
        d->range = 5.0f;
        d->renderData.type = kLightPoint;
        d->renderData.positionOrDirection = Vector4f(1, 2, 3, 1);
        d->renderData.color = {0.5f, 0.5f, 0.5f, 1};
    }
    ActiveLight la, lb;
    la.light = &a;
    lb.light = &b;
    alignas(ObjectLightBlock) uint8_t storage[sizeof(ObjectLightBlock) + 2 * (sizeof(void*) + sizeof(float))] = {};
    auto* block = reinterpret_cast<ObjectLightBlock*>(storage);
    block->vertexLightCount = 2;
    block->lastPixelLightFade = 1.0f;
    block->lastVertexLightFade = 1.0f;
    const ActiveLight* pointers[2] = {&la, &lb};
    const float fades[2] = {1.0f, 1.0f};
    std::memcpy(storage + sizeof(ObjectLightBlock), pointers, sizeof pointers);
    std::memcpy(storage + sizeof(ObjectLightBlock) + sizeof pointers, fades, sizeof fades);
    SetupForwardBaseLights(*block, device);
    // 25 / 5^2 = 1 for the two used lanes too.
    ExpectVector(device, FindBuiltinVectorParam("orvex_4LightAtten0"), Vector4f(1, 1, 1, 1), "attenuation");
    ExpectVector(device, FindBuiltinVectorParam("orvex_4LightPosX0"), Vector4f(1, 1, 0, 0), "x");
    ExpectVector(device, FindBuiltinVectorParam("orvex_LightColor0") + 2, Vector4f(0, 0, 0, 0), "colour 2");
    ExpectVector(device, FindBuiltinVectorParam("orvex_LightColor0") + 3, Vector4f(0, 0, 0, 0), "colour 3");
    ExpectVector(device, FindBuiltinVectorParam("orvex_LightColor0") + 1, Vector4f(0.5f, 0.5f, 0.5f, 1), "colour 1");
    la.light = lb.light = nullptr;
}

TEST(ForwardLights, LightScissorRectanglesInViewportPixels)
{
    struct Case
    {
        float rect[4];
        RectInt viewport;
        bool offset;
        RectInt want;
    };
    const Case cases[] = {
        // 0.25 x 200 = 50 and 0.5 x 100 = 50 from the viewport's origin (10,
        // 20): (60, 70), 0.5 x 200 = 100 by 0.25 x 100 = 25.
        {{0.25f, 0.5f, 0.5f, 0.25f}, {10, 20, 200, 100}, true, {60, 70, 100, 25}},
        // The same without the origin.
        {{0.25f, 0.5f, 0.5f, 0.25f}, {10, 20, 200, 100}, false, {50, 50, 100, 25}},
        // x = 0.1234 x 64 = 7.898: floor(8.398) = 8; its right edge
        // trunc(7.898 + 32 + 0.5) = 40: width 32. y = 0.3 x 64 = 19.2: 19;
        // trunc(19.2 + 6.4 + 0.5) = 26: height 7.
        {{0.1234f, 0.3f, 0.5f, 0.1f}, {0, 0, 64, 64}, true, {8, 19, 32, 7}},
        // The whole view.
        {{0, 0, 1, 1}, {0, 0, 64, 48}, true, {0, 0, 64, 48}},
    };
    for (const Case& c : cases)
    {
        const RectInt got = ComputeLightScissorRect(c.rect, c.viewport, c.offset);
        EXPECT_EQ(got, c.want) << got.x << " " << got.y << " " << got.width << " " << got.height;
    }
}

TEST(ForwardLights, ModuleFillsTheLoopServices)
{
    RegisterForwardLightingServices();
    const ForwardLightingServices& services = GetForwardLightingServices();
    EXPECT_EQ(services.findMainLight, &FindForwardMainLight);
}
} // namespace

// ---- what the deferred paths take of the camera's light records

namespace
{
// Records of visible lights over one shared data each; the references the
// records would hold are not taken, so the records let go of them first.
struct RecordList
{
    SharedLightData data[2]{SharedLightData(kMemDefault), SharedLightData(kMemDefault)};
    ActiveLights lights;
    RecordList() { RegisterForwardLightingServices(); }
    ~RecordList()
    {
        for (ActiveLight& a : lights.lights)
            a.light = nullptr;
    }
    void Add(int32_t type, int32_t bakeMode, int32_t occlusionMaskChannel)
    {
        const size_t i = lights.lights.size();
        data[i].type = type;
        ActiveLight a;
        a.light = &data[i];
        a.type = type;
        a.visible = 1;
        a.bakeMode = bakeMode;
        a.occlusionMaskChannel = occlusionMaskChannel;
        lights.lights.push_back(a);
    }
};

TEST(DeferredLightRecords, TheMainLightFlagSaysTheMainLightMixesWithShadowsBakedIntoTheLightmaps)
{
    // Bake modes: 0 real-time, 1 mixed; a shadow mask channel of -1 means
    // the lightmaps hold the light's shadows.
    const struct
    {
        const char* what;
        uint8_t hasMainLight;
        int32_t mainBakeMode, mainChannel;
        bool withMixedPointLight; // a second record: mixed, no channel
        bool want;
    } cases[] = {
        {"real-time main light", 1, 0, -1, false, false},
        {"mixed main light, shadows in the lightmaps", 1, 1, -1, false, true},
        {"mixed main light with a shadow mask channel", 1, 1, 2, false, false},
        // The first record is a directional light the list does not take
        // as main: the flag follows the main light only.
        {"no main light", 0, 1, -1, false, false},
        {"real-time main light beside a mixed point light", 1, 0, -1, true, false},
    };
    for (const auto& c : cases)
    {
        RecordList r;
        r.Add(kLightDirectional, c.mainBakeMode, c.mainChannel);
        if (c.withMixedPointLight)
            r.Add(kLightPoint, 1, -1);
        r.lights.hasMainLight = c.hasMainLight;
        dynamic_array<DeferredLight> list(kMemTempAlloc);
        ListDeferredLights(&r.lights, list);
        ASSERT_EQ(list.size(), size_t(c.withMixedPointLight ? 2 : 1)) << c.what;
        EXPECT_EQ(DeferredMainLightMixedBaked(list), c.want) << c.what;
    }
}

TEST(DeferredLightRecords, ALightsPassModeIsItsBakeModeAndItsShadowMaskKeywordsFollowItsChannel)
{
    // 0 real-time: one pass over every deferred pixel; 1 mixed: one pass
    // over what has no baked lighting; 2 baked: two passes. The channel
    // goes with the light to its shadow-mask keywords; without quality
    // settings the shadow-mask mode is 0 (plain shadow mask).
    for (int32_t bakeMode : {0, 1, 2})
        for (int32_t channel : {-1, 1})
        {
            RecordList r;
            r.Add(kLightPoint, bakeMode, channel);
            dynamic_array<DeferredLight> list(kMemTempAlloc);
            ListDeferredLights(&r.lights, list);
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].mixedMode, bakeMode) << bakeMode << " " << channel;
            EXPECT_EQ(list[0].shadowmaskChannel, channel) << bakeMode << " " << channel;
            EXPECT_EQ(list[0].plainShadowmask, 1) << bakeMode << " " << channel;
        }
}
} // namespace

namespace
{
// A view turning the world a quarter about Z (x' = -y, y' = x) and moving it
// by (1, 2, -10).
Matrix4x4f QuarterTurnView()
{
    return Matrix4x4f(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, -10, 1);
}

LightRenderData RenderData(int32_t type, Vector4f position, Vector4f axis, float spotAngle, float range,
                           ColorRGBAf color)
{
    LightRenderData d;
    d.type = type;
    d.positionOrDirection = position;
    d.secondVector = axis;
    d.spotAngle = spotAngle;
    d.range = range;
    d.attenuation = type == kLightDirectional ? 0.0f : 25.0f / (range * range);
    d.color = color;
    return d;
}

// Vertex-lit constants in the view's space. The spot of 90 degrees at
// (3, 4, 5) along +Z, range 5: at (-4, 3, 5) + (1, 2, -10) = (-3, 5, -5),
// its axis back towards it (0, 0, -1), cone (cos 45, 1 / (cos 22.5 - cos
// 45) = 4.6131), factor 25 / 25 and range squared 25. The directional light
// along +X: towards it -(0, 1, 0). The point light of range 2 at the origin:
// at (1, 2, -10), no cone (-1, 1), factor 6.25, range squared 4. Unused
// slots are black at (0, 0, 1, 0); the parameters the count, then (0, 1, 0).
TEST(ForwardLights, VertexLitConstantsInViewSpace)
{
    const LightRenderData spot =
        RenderData(kLightSpot, {3, 4, 5, 1}, {0, 0, 1, 0}, 90.0f, 5.0f, {0.2f, 0.3f, 0.4f, 1.0f});
    const LightRenderData sun = RenderData(kLightDirectional, {1, 0, 0, 0}, {1, 0, 0, 0}, -1.0f, 10.0f, {1, 1, 1, 1});
    const LightRenderData lamp = RenderData(kLightPoint, {0, 0, 0, 1}, {1, 0, 0, 0}, -1.0f, 2.0f, {0.5f, 0, 0, 1});
    auto owned = std::make_unique<GfxDevice>();
    GfxDevice& device = *owned;
    device.SetViewMatrix(QuarterTurnView());
    const int32_t spotKeyword = GetOrCreateShaderKeyword("SPOT"), pointKeyword = GetOrCreateShaderKeyword("POINT");
    ShaderKeywordSet keywords;
    const LightRenderData lights[3] = {spot, sun, lamp};
    SetVertexLitLightConstants(3, lights, device, &keywords);
    const int32_t color = FindBuiltinVectorParam("orvex_LightColor0"),
                  position = FindBuiltinVectorParam("orvex_LightPosition0"),
                  direction = FindBuiltinVectorParam("orvex_SpotDirection0"),
                  atten = FindBuiltinVectorParam("orvex_LightAtten0"),
                  params = FindBuiltinVectorParam("orvex_VertexLightParams");
    ExpectVector(device, color, Vector4f(0.2f, 0.3f, 0.4f, 1.0f), "spot colour");
    ExpectVector(device, position, Vector4f(-3, 5, -5, 1), "spot position");
    ExpectVector(device, direction, Vector4f(0, 0, -1, 0), "spot direction");
    EXPECT_NEAR(device.GetBuiltinVectorParam(atten).x, 0.7071068f, 1e-5f);
    EXPECT_NEAR(device.GetBuiltinVectorParam(atten).y, 4.6131f, 1e-3f);
    EXPECT_NEAR(device.GetBuiltinVectorParam(atten).z, 1.0f, 1e-5f);
    EXPECT_NEAR(device.GetBuiltinVectorParam(atten).w, 25.0f, 1e-5f);
    ExpectVector(device, position + 1, Vector4f(0, -1, 0, 0), "sun direction");
    ExpectVector(device, direction + 1, Vector4f(0, 0, 1, 0), "sun: no cone axis");
    ExpectVector(device, atten + 1, Vector4f(-1, 1, 0, 100), "sun attenuation");
    ExpectVector(device, position + 2, Vector4f(1, 2, -10, 1), "lamp position");
    ExpectVector(device, atten + 2, Vector4f(-1, 1, 6.25f, 4), "lamp attenuation");
    for (int32_t i = 3; i < 8; ++i)
    {
        ExpectVector(device, color + i, Vector4f(0, 0, 0, 0), "unused colour");
        ExpectVector(device, position + i, Vector4f(0, 0, 1, 0), "unused position");
    }
    ExpectVector(device, params, Vector4f(3, 0, 1, 0), "parameters");
    EXPECT_TRUE(keywords.IsEnabled(spotKeyword));
    EXPECT_FALSE(keywords.IsEnabled(pointKeyword));
    // The kind: a spot among them, else a point, else none; no lights clear
    // every slot.
    struct Case
    {
        const char* what;
        std::vector<LightRenderData> lights;
        bool spot, point;
    };
    const Case cases[] = {
        {"sun and lamp", {sun, lamp}, false, true}, {"sun alone", {sun}, false, false}, {"none", {}, false, false}};
    for (const Case& c : cases)
    {
        SetVertexLitLightConstants(int32_t(c.lights.size()), c.lights.data(), device, &keywords);
        EXPECT_EQ(keywords.IsEnabled(spotKeyword), c.spot) << c.what;
        EXPECT_EQ(keywords.IsEnabled(pointKeyword), c.point) << c.what;
        EXPECT_EQ(device.GetBuiltinVectorParam(params).x, float(c.lights.size())) << c.what;
    }
    for (int32_t i = 0; i < 8; ++i)
        ExpectVector(device, color + i, Vector4f(0, 0, 0, 0), "cleared colour");
}

// A block's vertex lights take their colour times the light's fade and its
// factor, with alpha 1: (0.5, 0.25, 1) x 0.5 x 0.8.
TEST(ForwardLights, VertexLitColoursTakeTheFadeAndTheFactor)
{
    SharedLightData data(kMemDefault);
    data.renderData = RenderData(kLightPoint, {0, 0, 0, 1}, {1, 0, 0, 0}, -1.0f, 2.0f, {0.5f, 0.25f, 1.0f, 0.3f});
    ActiveLight active;
    active.light = &data;
    active.fade = 0.5f;
    alignas(ObjectLightBlock) uint8_t storage[sizeof(ObjectLightBlock) + sizeof(void*) + sizeof(float)] = {};
    auto* block = reinterpret_cast<ObjectLightBlock*>(storage);
    block->vertexLightCount = 1;
    block->lastVertexLightFade = 1.0f;
    const ActiveLight* pointer = &active;
    std::memcpy(storage + sizeof(ObjectLightBlock), &pointer, sizeof pointer);
    const float factor = 0.8f;
    std::memcpy(storage + sizeof(ObjectLightBlock) + sizeof(void*), &factor, sizeof factor);
    auto owned = std::make_unique<GfxDevice>();
    GfxDevice& device = *owned;
    device.SetViewMatrix(QuarterTurnView());
    SetupVertexLitLights(*block, device);
    ExpectVector(device, FindBuiltinVectorParam("orvex_LightColor0"), Vector4f(0.2f, 0.1f, 0.4f, 1.0f), "colour");
    active.light = nullptr;
}
} // namespace

namespace
{
// The light's rectangles (0.25, 0.5, 0.5, 0.25) and (0, 0, 0.5, 0.5) in a
// viewport of 200 x 100 at (40, 20): the first at (40 + 50, 20 + 50), 100 x
// 25; the second at (40, 20), 100 x 50. On the double-wide target (400
// wide) the origin counts half, 20 across: (70, 70) and (20 + 200, 20).
TEST(ForwardLights, LightScissorTakesTheEyesRectangles)
{
    ActiveLight light;
    const float rects[2][4] = {{0.25f, 0.5f, 0.5f, 0.25f}, {0, 0, 0.5f, 0.5f}};
    std::memcpy(light.screenRect, rects, sizeof rects);
    auto owned = std::make_unique<GfxDevice>();
    GfxDevice& device = *owned;
    struct Case
    {
        const char* what;
        bool useCurrentEye;
        int32_t currentEye;
        RectInt want;
    };
    const Case cases[] = {
        {"the first", false, 1, {90, 70, 100, 25}},
        {"the current eye, the right", true, 1, {40, 20, 100, 50}},
        {"the current eye, the left", true, 0, {90, 70, 100, 25}},
    };
    const RectInt viewport{40, 20, 200, 100};
    for (const Case& c : cases)
    {
        device.DisableScissor();
        SetLightScissorRect(light, c.useCurrentEye, c.currentEye, viewport, true, 400, device);
        EXPECT_TRUE(device.IsScissorEnabled()) << c.what;
        EXPECT_EQ(device.GetScissorRect(), c.want) << c.what;
    }
    device.SetSinglePassStereo(1);
    SetLightScissorRect(light, false, 0, viewport, true, 400, device);
    const RectInt left = device.GetStereoSupport().eyeScissor[0], right = device.GetStereoSupport().eyeScissor[1];
    EXPECT_EQ(left, (RectInt{70, 70, 100, 25}));
    EXPECT_EQ(right, (RectInt{220, 20, 100, 50}));
    device.SetSinglePassStereo(0);
    // The end of the light: the saved rectangle again, or no scissor.
    EndLightScissor(true, RectInt{1, 2, 3, 4}, device);
    EXPECT_EQ(device.GetScissorRect(), (RectInt{1, 2, 3, 4}));
    EndLightScissor(false, RectInt{1, 2, 3, 4}, device);
    EXPECT_FALSE(device.IsScissorEnabled());
}
} // namespace
