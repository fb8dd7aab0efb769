// Forward shadows against a fake shadow system that records what it is
// asked. Expected values are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/shaders/ShaderPassContext.h"
#include "tests/camera/FakeShadowSystem.h"

namespace
{
using namespace shadowfake;

// Fixture for the tests below. GoogleTest builds a new fixture object for each test, so records,
// flags and fade values put into the loop by one test never reach the next.
class ForwardShadowsTest : public FakeShadowTest
{
protected:
    void SetUp() override
    {
        FakeShadowTest::SetUp();
        // The loop holds a pointer to the fixture's context, not a copy, so what a test changes in
        // m_Context later is what the loop sees.
        m_Loop.context = &m_Context;
    }
    ForwardShaderRenderLoop m_Loop{kMemTempJobAlloc};
};

// With an identity world-to-camera a light at z = -30 sits 30 units deep.
TEST_F(ForwardShadowsTest, ReceiverRecordsSkipLightsBeyondTheShadowDistanceAndMergeBounds)
{
    // The arguments are the light's type, instance ID, z and range. The depth test takes the
    // nearest point the light reaches, its depth minus its range.
    const FakeLight spotFar = MakeLight(kShadowLightSpot, 1, -30, 10);     // 30 - 10 = 20 > 15: skipped
    const FakeLight pointNear = MakeLight(kShadowLightPoint, 2, -30, 20);  // 30 - 20 = 10 <= 15: kept
    const FakeLight sun = MakeLight(kShadowLightDirectional, 3, -1000, 0); // never skipped
    // The point light returns after the sun has added its own record, so the merge has to find a
    // record by its light; comparing with the last record alone would give three.
    const struct
    {
        const FakeLight* light;
        Vector3f mn, mx;
    } objects[] = {
        {&spotFar, {0, 0, 0}, {1, 1, 1}},
        {&pointNear, {0, 0, 0}, {1, 1, 1}},
        {&sun, {-1, -1, -1}, {0, 0, 0}},
        {&pointNear, {-2, 0.5f, 0}, {0.5f, 3, 0.5f}},
    };
    dynamic_array<LightShadowRecord> records(kMemTempJobAlloc);
    for (const auto& o : objects)
        AddShadowReceiverBounds(o.mn, o.mx, AsLight(*o.light), Matrix4x4f::identity, records, 15.0f);
    // Four calls leave two records, in the order their lights were first kept: the spot light adds
    // none, and the second point light call widens an existing one.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].light, AsLight(pointNear));
    EXPECT_EQ(records[1].light, AsLight(sun));
    // Two objects lit by the point light: one record covering both boxes.
    const Vector3f mn = records[0].receiverMin, mx = records[0].receiverMax;
    // Component by component, the minimum of (0, 0, 0) and (-2, 0.5, 0) is (-2, 0, 0), and the
    // maximum of (1, 1, 1) and (0.5, 3, 0.5) is (1, 3, 1).
    EXPECT_EQ(mn.x, -2.0f);
    EXPECT_EQ(mn.y, 0.0f);
    EXPECT_EQ(mn.z, 0.0f);
    EXPECT_EQ(mx.x, 1.0f);
    EXPECT_EQ(mx.y, 3.0f);
    EXPECT_EQ(mx.z, 1.0f);
    // Gathering receivers fills in the light and its bounds alone. The texture, caster data and
    // mask ownership stay empty until the prepare and render steps.
    EXPECT_EQ(records[0].shadowTexture.id.m_ID, 0);
    EXPECT_EQ(records[0].casterData, nullptr);
    EXPECT_EQ(records[0].ownsMask, 0);
}

// The main light's shadow region: the fake's sphere at (1, 2, 3) with radius
// 10, or, without a sphere, the results' shadow-culling planes (here x >= 0
// alone; zero planes keep everything).
TEST_F(ForwardShadowsTest, TheMainShadowRegionIsTheSphereOrElseTheCullingPlanes)
{
    CameraCullingResults results;
    for (Plane& p : results.parameters.shadowCullingPlanes)
        p = Plane(Vector3f(0, 0, 0), 0.0f);
    // With this plane a box is out when it lies wholly behind x = 0. A box centred at x = -0.5
    // with half size 1 still reaches x = 0.5 and is kept.
    results.parameters.shadowCullingPlanes[0] = Plane(Vector3f(1, 0, 0), 0.0f);
    // The sphere test measures to the nearest point of the box: centre z 13.4 less 0.5 is 12.9,
    // which is 9.9 from z = 3 and inside, while 14 less 0.5 is 10.5 away and outside. The box at x
    // = -4 is wholly behind the plane yet kept, so a sphere replaces the planes and is not
    // combined with them.
    const struct
    {
        const char* what;
        bool sphere;
        Vector3f center;
        float extent;
        bool inside;
    } cases[] = {
        {"at the sphere's centre", true, {1, 2, 3}, 1, true},
        {"9.9 from the centre at its near face", true, {1, 2, 13.4f}, 0.5f, true},
        {"10.5 away at its near face", true, {1, 2, 14}, 0.5f, false},
        {"beyond x = 0 but in the sphere", true, {-4, 2, 3}, 1, true},
        {"planes: in front of x = 0", false, {0.5f, 50, 50}, 0.25f, true},
        {"planes: behind x = 0", false, {-5, 2, 3}, 1, false},
        {"planes: straddling x = 0", false, {-0.5f, 2, 3}, 1, true},
    };
    for (const auto& c : cases)
    {
        // The unary plus turns each captureless lambda into a plain function pointer. Two lambdas
        // have different types, so without it the conditional would have no common type to assign
        // to the service.
        GetShadowSystemServices().getShadowFadeParameters =
            c.sphere ? +[](const void*, Vector3f& center, bool& flag, float& L, float& D)
            {
                center = Vector3f(1, 2, 3);
                flag = true;
                L = 20.0f;
                D = 10.0f;
            }
                     : +[](const void*, Vector3f& center, bool& flag, float& L, float& D)
            {
                center = Vector3f(0, 0, 0);
                flag = false;
                L = D = 20.0f;
            };
        const AABB bounds(c.center, Vector3f(c.extent, c.extent, c.extent));
        EXPECT_EQ(IsInMainShadowRegion(&results, bounds), c.inside) << c.what;
    }
    // The last case left the service without a sphere, and this box is wholly behind x = 0, so it
    // is the null results that make it count as inside.
    EXPECT_TRUE(IsInMainShadowRegion(nullptr, AABB(Vector3f(-5, 0, 0), Vector3f(1, 1, 1)))) << "no culling results";
}

// x is 1 - strength and y is far / L, or infinity once D is zero or negative. In each row w = 1 -
// D z, so z d + w reaches 1 at d = D: in the first row 0.25 d - 1.5 is 0 at distance 6 and 1 at
// 10. Without a positive D, z is 0 and w is 1, which makes the sum 1 at every distance.
TEST(ForwardShadowData, ShadowDataForFadeDistances)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float far, strength, L, D;
        Vector4f expected;
    } cases[] = {
        {100, 0.75f, 20, 10, {0.25f, 5, 0.25f, -1.5f}},
        {100, 0.75f, 20, 0, {0.25f, inf, 0, 1}},
        {100, 1.0f, 20, -3, {0, inf, 0, 1}},
        {50, 0.5f, 10, 2, {0.5f, 5, 0.5f, 0}},
    };
    for (const auto& c : cases)
    {
        const Vector4f s = ComputeShadowData(c.far, c.strength, c.L, c.D);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(s[i], c.expected[i]) << "D " << c.D << " component " << i;
    }
}

TEST_F(ForwardShadowsTest, ShadowConstantsOffsetsAndTheMissingTexture)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext context;
    const FakeLight point = MakeLight(kShadowLightPoint, 4, 2, 8);
    // These two values are normally filled in by RenderForwardShadowMaps. This test skips that
    // call, so it sets them by hand; D = 0 selects the infinite form of the shadow data.
    m_Loop.shadows.fadeL = 20.0f;
    m_Loop.shadows.fadeD = 0.0f;

    // Clearing the changed mark first lets the check after the call prove that a binding without a
    // texture returns before writing a single built-in constant.
    device.ClearBuiltinParamsChanged();
    EXPECT_FALSE(
        SetLightShadowConstants(m_Loop, AsLight(point), ShadowTextureBinding(), Matrix4x4f::identity, context));
    EXPECT_FALSE(device.IsBuiltinParamsChanged());

    ShadowTextureBinding texture;
    texture.id = TextureID{31};
    texture.width = 1024;
    texture.height = 512;
    Matrix4x4f w2s = Matrix4x4f::identity;
    // Element 12 is the x translation. The 3 marks the matrix, so finding it in the device
    // constant shows that the caller's matrix arrived there.
    w2s.m_Data[12] = 3.0f;
    ASSERT_TRUE(SetLightShadowConstants(m_Loop, AsLight(point), texture, w2s, context));
    const Vector4f o0 = device.GetBuiltinVectorParam(FindBuiltinVectorParam("_ShadowOffsets0"));
    const Vector4f o3 = device.GetBuiltinVectorParam(FindBuiltinVectorParam("_ShadowOffsets3"));
    // The offsets are half a texel each way: 0.5 / 1024 = 0.00048828125 across and 0.5 / 512 =
    // 0.0009765625 down. The unequal sides would expose a swap of width and height.
    EXPECT_EQ(o0, Vector4f(-0.00048828125f, -0.0009765625f, 0, 0));
    EXPECT_EQ(o3, Vector4f(0.00048828125f, 0.0009765625f, 0, 0));
    // The light's position fills xyz and the inverse of its range fills w: 1 / 8 = 0.125.
    EXPECT_EQ(device.GetBuiltinVectorParam(FindBuiltinVectorParam("_LightPositionRange")), Vector4f(0, 0, 2, 0.125f));
    const Vector4f data = device.GetBuiltinVectorParam(FindBuiltinVectorParam("_LightShadowData"));
    EXPECT_EQ(data, Vector4f(0.25f, std::numeric_limits<float>::infinity(), 0, 1));
    EXPECT_EQ(device.GetBuiltinVectorParam(FindBuiltinVectorParam("orvex_LightmapFade")), data);
    EXPECT_EQ(device.GetBuiltinMatrixParam(FindBuiltinMatrixParam("orvex_WorldToShadow0")).m_Data[12], 3.0f);
    TextureID bound;
    int32_t dimension = 0;
    // Unlike the constants, the shadow map is bound through the pass context's properties, so it
    // is looked up there and not on the device.
    ASSERT_TRUE(context.properties.GetTexture(FastPropertyName("_ShadowMapTexture"), &bound, &dimension));
    EXPECT_EQ(bound.m_ID, 31);
}

// A light found in the camera's cache is neither culled nor rendered again
// and, being directional outside stereo, renders no new mask; a light not in
// the cache is culled against its grown bounds, rendered, masked and stored.
TEST_F(ForwardShadowsTest, CachedLightsAreNotCulledOrRenderedAgain)
{
    const FakeLight cachedSun = MakeLight(kShadowLightDirectional, 7, 0, 0);
    const FakeLight freshSun = MakeLight(kShadowLightDirectional, 8, 0, 0, 2);
    ShadowMapCacheEntry entry;
    entry.texture.id = TextureID{77};
    entry.texture.width = 256;
    entry.texture.height = 256;
    // The cache is keyed by the light's instance ID, so this entry belongs to cachedSun (7), and
    // freshSun (8) finds none.
    m_Fake.cache[7] = entry;

    m_Loop.shadows.mainShadow.receiverMin = Vector3f(0, 0, 0);
    m_Loop.shadows.mainShadow.receiverMax = Vector3f(1, 1, 1);
    LightShadowRecord extra = MakeEmptyLightShadowRecord();
    extra.light = AsLight(freshSun);
    extra.receiverMin = Vector3f(-1, -1, -1);
    extra.receiverMax = Vector3f(2, 2, 2);
    m_Loop.shadows.additionalShadows.push_back(extra);

    const ActiveLight* main = PrepareForwardShadowCasters(m_Loop, AsLight(cachedSun), nullptr);
    EXPECT_EQ(main, AsLight(cachedSun));
    EXPECT_EQ(m_Loop.shadows.mainShadow.casterData, nullptr);
    EXPECT_EQ(m_Loop.shadows.mainShadow.shadowTexture.id.m_ID, 77);
    // One cull for two lights: the cached one takes its texture from the entry and gets no caster
    // data. The bounds handed to the cull reach 0.01 beyond the receivers, from -1 to -1.01 and
    // from 2 to 2.01.
    ASSERT_EQ(m_Fake.culledBounds.size(), 1u);
    EXPECT_FLOAT_EQ(m_Fake.culledBounds[0].first.x, -1.01f);
    EXPECT_FLOAT_EQ(m_Fake.culledBounds[0].second.z, 2.01f);

    ShaderPassContext context;
    // Switched on beforehand so that the keyword loop further down shows the render clearing it,
    // not merely leaving it off.
    context.keywords.Enable(kShadowsSoft);
    m_Fake.calls.clear();
    RenderForwardShadowMaps(m_Loop, main, 2, nullptr, context);
    // All of these calls come from freshSun. Its map is texture 500, the mask made from that map
    // is 900, and outside stereo it is the mask that goes into the cache under ID 8.
    const std::vector<std::string> expected = {
        "map 32", "camera state 0", "cascades", "mask of 500", "store 8 texture 900", "camera state 6",
    };
    EXPECT_EQ(m_Fake.calls, expected);
    EXPECT_EQ(m_Loop.shadows.mainShadow.shadowTexture.id.m_ID, 77);
    EXPECT_EQ(m_Loop.shadows.additionalShadows[0].shadowTexture.id.m_ID, 900);
    EXPECT_EQ(m_Loop.flags & 1, 1);
    for (int32_t bit = 5; bit <= 10; ++bit)
        EXPECT_FALSE(context.keywords.IsEnabled(bit)) << bit;

    ReleaseForwardShadowResources(m_Loop);
    // One release, not two, because the cached main light never had caster data.
    EXPECT_EQ(m_Fake.releasedCasters, 1);
    EXPECT_EQ(m_Loop.shadows.additionalShadows[0].casterData, nullptr);
    EXPECT_EQ(m_Fake.masksReleased, 0); // outside stereo the cache keeps the mask
}

TEST_F(ForwardShadowsTest, WithoutLightsOnlyTheKeywordsAreClearedAndTheFadeConstantsSet)
{
    ShaderPassContext context;
    // These stand for keywords left on by earlier drawing. They must go even when no light casts a
    // shadow, or later draws would pick shadow variants with no map behind them.
    context.keywords.Enable(kShadowsScreen);
    context.keywords.Enable(kShadowsSplitSpheres);
    m_Fake.calls.clear();
    RenderForwardShadowMaps(m_Loop, nullptr, 0, nullptr, context);
    EXPECT_TRUE(m_Fake.calls.empty());
    EXPECT_EQ(m_Loop.flags & 1, 0);
    EXPECT_FALSE(context.keywords.IsEnabled(kShadowsScreen));
    EXPECT_FALSE(context.keywords.IsEnabled(kShadowsSplitSpheres));
    // The fake's sphere centre (1, 2, 3) fills xyz, and w is 1 because a sphere is in use.
    EXPECT_EQ(GetGfxDevice().GetBuiltinVectorParam(FindBuiltinVectorParam("orvex_ShadowFadeCenterAndType")),
              Vector4f(1, 2, 3, 1));
    // The loop keeps both distances because SetLightShadowConstants reads them later for each
    // light's shadow data.
    EXPECT_EQ(m_Loop.shadows.fadeL, 20.0f);
    EXPECT_EQ(m_Loop.shadows.fadeD, 10.0f);
}

TEST_F(ForwardShadowsTest, DrawStateSetsKeywordsForATextureAndClearsWithout)
{
    const FakeLight sun = MakeLight(kShadowLightDirectional, 1, 0, 0, 2);
    const FakeLight point = MakeLight(kShadowLightPoint, 2, 0, 5, 1);
    LightShadowRecord withMap = MakeEmptyLightShadowRecord();
    withMap.shadowTexture.id = TextureID{12};
    withMap.shadowTexture.width = withMap.shadowTexture.height = 512;
    const LightShadowRecord without = MakeEmptyLightShadowRecord();
    m_Loop.shadows.shadowProjection = 1;
    m_Loop.flags = 8; // soft shadows usable
    ShaderPassContext context;
    // One state serves all the cases in turn, so each call must also undo the keywords of the one
    // before. The last row relies on this: it has no texture and has to clear the three that the
    // third row set.
    ShadowDrawState state{&context, &m_Loop, 0};
    const struct
    {
        const FakeLight* light;
        const LightShadowRecord* record;
        bool screenSpace;
        bool active;
        // Listed in ascending bit order, since the loop below collects the enabled bits from 5 to
        // 10 and compares the two vectors element by element.
        std::vector<int32_t> keywords;
    } cases[] = {
        {&sun, &withMap, true, true, {kShadowsScreen, kShadowsSoft, kShadowsSplitSpheres}},
        {&point, &withMap, false, true, {kShadowsCube}},
        {&sun, &withMap, false, true, {kShadowsDepth, kShadowsSoft, kShadowsSplitSpheres}},
        {&sun, &without, true, false, {}},
    };
    for (const auto& c : cases)
    {
        ApplyLightShadowState(state, AsLight(*c.light), *c.record, c.screenSpace);
        EXPECT_EQ(state.active != 0, c.active);
        std::vector<int32_t> on;
        for (int32_t bit = 5; bit <= 10; ++bit)
            if (context.keywords.IsEnabled(bit))
                on.push_back(bit);
        EXPECT_EQ(on, c.keywords) << c.light->desc.instanceID;
    }
}
} // namespace

// ---------------------------------------------------------------- stereo cameras
namespace
{
// Both are file-level variables because the service is a plain function pointer: the lambda that
// replaces it cannot capture the fixture or a local.
Camera* s_StereoCamera = nullptr;
float s_ViewXAtMap = 0.0f;

// A stereo camera's fresh sun map renders with the render's combined view
// (the context's, which moves the world 3 along x; the camera's own moves
// it none) and the camera's view comes back after it; the cache keeps the
// map (500), the record owns the mask (900), and the release gives the mask
// back. The next list finds the map cached and renders a mask of its own.
TEST_F(ForwardShadowsTest, AStereoCamerasSunMaskIsTheListsAndItsMapTheCaches)
{
    s_StereoCamera = m_Context.camera;
    m_Context.camera->SetStereoEnabled(true);
    m_Context.worldToCamera.MakeTranslation(Vector3f(3, 0, 0));
    // The projection is the camera's own, which leaves the view as the one thing that differs
    // between context and camera.
    m_Context.projection = m_Context.camera->GetProjectionMatrix();
    GetShadowSystemServices().renderShadowMap =
        [](ShadowCasterData*, ShaderPassContext&, int32_t flags, ShadowMapCacheEntry& out)
    {
        // Read while the map is being rendered, the only moment at which the swapped view can be
        // seen; by the time the render returns, the camera has its own view back.
        s_ViewXAtMap = s_StereoCamera->GetWorldToCameraMatrixOnly().m_Data[12];
        s_Fake->calls.push_back("map " + std::to_string(flags));
        out = ShadowMapCacheEntry();
        out.texture.id = TextureID{s_Fake->nextMap++};
        out.texture.width = 1024;
        out.texture.height = 1024;
        return true;
    };
    const FakeLight sun = MakeLight(kShadowLightDirectional, 8, 0, 0);
    // Each pass builds a new loop, as two successive lists would, while the fake's cache lives on
    // between them. That is why the second pass finds the first one's map.
    for (int list = 0; list < 2; ++list)
    {
        ForwardShaderRenderLoop loop{kMemTempJobAlloc};
        loop.context = &m_Context;
        loop.shadows.stereo = CameraIsStereo(*m_Context.camera);
        loop.shadows.mainShadow.receiverMin = Vector3f(0, 0, 0);
        loop.shadows.mainShadow.receiverMax = Vector3f(1, 1, 1);
        const ActiveLight* main = PrepareForwardShadowCasters(loop, AsLight(sun), nullptr);
        ShaderPassContext context;
        m_Fake.calls.clear();
        // No view in this test moves x by -1, so a 3 found afterwards must have been written by
        // this list's own map render.
        s_ViewXAtMap = -1.0f;
        m_Fake.masksReleased = 0;
        RenderForwardShadowMaps(loop, main, 2, nullptr, context);
        const std::vector<std::string> first = {"map 32",      "camera state 0",      "cascades",
                                                "mask of 500", "store 8 texture 500", "camera state 6"};
        // The cached map drops the map and store calls, but the cascades and the mask are done
        // again. A cached sun outside stereo makes none of these calls.
        const std::vector<std::string> again = {"camera state 0", "cascades", "mask of 500", "camera state 6"};
        EXPECT_EQ(m_Fake.calls, list == 0 ? first : again) << "list " << list;
        if (list == 0)
        {
            EXPECT_FLOAT_EQ(s_ViewXAtMap, 3.0f);
        }
        EXPECT_FLOAT_EQ(m_Context.camera->GetWorldToCameraMatrixOnly().m_Data[12], 0.0f) << "list " << list;
        EXPECT_EQ(loop.shadows.mainShadow.shadowTexture.id.m_ID, 900) << "list " << list;
        // The record's texture is now the mask, not the cached map, and this mark is what has the
        // release below give it back. The counter is reset for each list, so 1 means one mask per
        // list.
        EXPECT_EQ(loop.shadows.mainShadow.ownsMask, 1) << "list " << list;
        ReleaseForwardShadowResources(loop);
        EXPECT_EQ(m_Fake.masksReleased, 1) << "list " << list;
        // Releasing the list's mask leaves the cache entry alone: it still holds map 500 for a
        // later list.
        EXPECT_EQ(m_Fake.cache[8].texture.id.m_ID, 500) << "list " << list;
    }
    m_Context.camera->SetStereoEnabled(false);
    // The camera belongs to the fixture's context, so the global pointer is dropped before the
    // fixture goes away.
    s_StereoCamera = nullptr;
}
} // namespace
