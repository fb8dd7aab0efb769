// A camera's light culling: which lights become active, the main light, the
// record order, the offscreen fade, and the references the records hold.
#include <gtest/gtest.h>

#include "Runtime/GI/lights/LightCulling.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "tests/Runtime/GI/GITestSupport.h"

namespace
{
using gitest::LightFixture;

// A box view: x and y within [-10, 10], z within [0, 100], normals inwards.
struct BoxView
{
    Plane planes[6] = {
        Plane({1, 0, 0}, 10.0f),  Plane({-1, 0, 0}, 10.0f), Plane({0, 1, 0}, 10.0f),
        Plane({0, -1, 0}, 10.0f), Plane({0, 0, 1}, 0.0f),   Plane({0, 0, -1}, 100.0f),
    };
    LightCullingParameters Parameters(uint32_t mask = 0xFFFFFFFFu) const
    {
        LightCullingParameters p;
        p.cullingPlanes = planes;
        p.cullingPlaneCount = 6;
        p.cullingMask = mask;
        p.eyePosition = {0, 0, 0};
        p.viewDirection = {0, 0, 1};
        p.nearDistance = 0.3f;
        p.farDistance = 100.0f;
        p.shadowDistance = 50.0f;
        return p;
    }
};

TEST(LightCulling, WhichLightsAreActive)
{
    struct Case
    {
        int32_t type;
        float intensity, range, spotAngle;
        int32_t mask;
        uint32_t lightLayers, cameraLayers;
        bool want;
    };
    const Case cases[] = {
        {kLightPoint, 0.0009f, 10.0f, 30.0f, 0, ~0u, ~0u, false},
        {kLightPoint, 0.001f, 10.0f, 30.0f, 0, ~0u, ~0u, true},
        // Baked only: never active; a mask of 0 reads as realtime.
        {kLightPoint, 1.0f, 10.0f, 30.0f, 0x20002, ~0u, ~0u, false},
        {kLightPoint, 1.0f, 10.0f, 30.0f, 4, ~0u, ~0u, true},
        {kLightSpot, 1.0f, 10.0f, 0.0005f, 0, ~0u, ~0u, false},
        {kLightPoint, 1.0f, 0.0f, 30.0f, 0, ~0u, ~0u, false},
        {kLightDirectional, 1.0f, 0.0f, 30.0f, 0, ~0u, ~0u, true},
        {kLightPoint, 1.0f, 10.0f, 30.0f, 0, 1u << 9, ~(1u << 9), false},
        {kLightArea, 1.0f, 10.0f, 30.0f, 0, ~0u, ~0u, false},
    };
    for (const Case& c : cases)
    {
        SharedLightData d(kMemDefault);
        d.Reset();
        d.type = c.type;
        d.intensity = c.intensity;
        d.range = c.range;
        d.spotAngle = c.spotAngle;
        d.bakingOutput.lightmappingMask = c.mask;
        d.cullingMask = c.lightLayers;
        EXPECT_EQ(IsLightActiveForCamera(d, c.cameraLayers), c.want) << c.type << " " << c.intensity << " " << c.range;
    }
}

TEST_F(LightFixture, MainLightIsTheMostImportantDirectionalLight)
{
    Light* a = MakeLight(kLightDirectional, {0, 0, 0});
    Light* b = MakeLight(kLightDirectional, {0, 0, 0});
    Light* c = MakeLight(kLightDirectional, {0, 0, 0});
    // Equal importance: the first wins.
    const Light* equal[2] = {a, b};
    EXPECT_EQ(FindMainLightIndex(equal, 2), 0);
    // Shadows multiply the importance by 16: 0.1 x 16 beats 1.
    c->SetIntensity(0.1f);
    c->SetShadowType(1);
    const Light* three[3] = {a, b, c};
    EXPECT_EQ(FindMainLightIndex(three, 3), 2);
    // A light that is not important is never main.
    c->SetRenderMode(kLightRenderNotImportant);
    EXPECT_EQ(FindMainLightIndex(three, 3), 0);
    const Light* onlyC[1] = {c};
    EXPECT_EQ(FindMainLightIndex(onlyC, 1), -1);
}

TEST_F(LightFixture, CullingOrdersTheRecordsAndFadesNearbyLights)
{
    BoxView view;
    Light* sunA = MakeLight(kLightDirectional, {0, 0, 0});
    sunA->SetIntensity(0.5f);
    Light* sunB = MakeLight(kLightDirectional, {0, 0, 0});
    // Point lights of range 4: inside; 1.5 radii outside (x = 10 + 6); 2 radii outside.
    Light* inside = MakeLight(kLightPoint, {0, 0, 20});
    inside->SetRange(4.0f);
    Light* near = MakeLight(kLightPoint, {16, 0, 20});
    near->SetRange(4.0f);
    Light* far = MakeLight(kLightPoint, {18, 0, 20});
    far->SetRange(4.0f);
    // A spot light of range 2 just inside: its radius is 2 / cos(15).
    Light* spot = MakeLight(kLightSpot, {0, 0, 30});
    spot->SetRange(2.0f);

    ActiveLights out;
    CullLights(view.Parameters(), out);
    ASSERT_EQ(out.lights.size(), 5u);
    EXPECT_EQ(out.hasMainLight, 1);
    EXPECT_EQ(out.numDirLights, 2);
    EXPECT_EQ(out.numSpotLights, 1);
    EXPECT_EQ(out.numPointLights, 1);
    EXPECT_EQ(out.numOffScreenSpotLights, 0);
    EXPECT_EQ(out.numOffScreenPointLights, 1);
    // The brighter sun first, then the other in list order, spots, points, offscreen.
    EXPECT_EQ(out.lights[0].light, sunB->GetSharedDataPtr());
    EXPECT_EQ(out.lights[1].light, sunA->GetSharedDataPtr());
    EXPECT_EQ(out.lights[2].light, spot->GetSharedDataPtr());
    EXPECT_FLOAT_EQ(out.lights[2].boundingSphere[3], 2.0f * 1.0352762f);
    EXPECT_EQ(out.lights[3].light, inside->GetSharedDataPtr());
    EXPECT_EQ(out.lights[3].visible, 1);
    EXPECT_EQ(out.lights[3].fade, 1.0f);
    EXPECT_EQ(out.lights[4].light, near->GetSharedDataPtr());
    EXPECT_EQ(out.lights[4].visible, 0);
    EXPECT_EQ(out.lights[4].offscreen, 1);
    // 1 - (6 - 4) / 4.
    EXPECT_FLOAT_EQ(out.lights[4].fade, 0.5f);
    // Directional records cover the screen; luminance = intensity x (0.3 + 0.59 + 0.11).
    EXPECT_EQ(out.lights[0].screenRect[0][2], 1.0f);
    EXPECT_FLOAT_EQ(out.lights[1].luminance, 0.5f);
    // The inside light at depth 20, radius 4: within shadow range 50, crossing neither plane.
    EXPECT_EQ(out.lights[3].isInShadowRange, 1);
    EXPECT_EQ(out.lights[3].intersectsNear, 0);
    EXPECT_EQ(out.lights[3].intersectsFar, 0);
    (void)far;
}

TEST_F(LightFixture, RecordsHoldTheSharedDataAcrossAnEdit)
{
    BoxView view;
    Light* light = MakeLight(kLightPoint, {0, 0, 5});
    SharedLightData* before = light->GetSharedDataPtr();
    {
        ActiveLights out;
        CullLights(view.Parameters(), out);
        ASSERT_EQ(out.lights.size(), 1u);
        EXPECT_EQ(before->GetRefCount(), 2);
        light->SetColor({0.0f, 1.0f, 0.0f, 1.0f});
        // The record still sees the colour it was culled with.
        EXPECT_EQ(out.lights[0].light->color.r, 1.0f);
        EXPECT_NE(light->GetSharedDataPtr(), before);
        EXPECT_EQ(before->GetRefCount(), 1);
    }
    EXPECT_EQ(light->GetSharedDataPtr()->GetRefCount(), 1);
}

// Screen rectangles through an orthographic view of x and y within [-10,
// 10] (NDC = world / 10, w = 1) from the origin along +Z, near 0.3.
TEST_F(LightFixture, LocalLightsScreenRectangles)
{
    BoxView view;
    LightCullingParameters p = view.Parameters();
    p.viewProjection.MakeIdentity();
    p.viewProjection.Get(0, 0) = 0.1f;
    p.viewProjection.Get(1, 1) = 0.1f;
    p.viewProjection.Get(2, 2) = 0.01f;
    p.hasViewProjection = true;
    struct Case
    {
        const char* what;
        Vector3f position;
        float range;
        bool shows;
        float rect[4];
    };
    const Case cases[] = {
        // The cube x in [1, 3], y in [-1, 1]: NDC x [0.1, 0.3], y [-0.1,
        // 0.1]: (1.1 / 2, 0.9 / 2, 0.2 / 2, 0.2 / 2).
        {"ahead", {2, 0, 20}, 1, true, {0.55f, 0.45f, 0.1f, 0.1f}},
        // x in [8, 12] runs past the view's edge: NDC [0.8, 1].
        {"at the edge", {10, 0, 20}, 2, true, {0.9f, 0.4f, 0.1f, 0.2f}},
        // Wholly behind the near plane: nothing shows.
        {"behind", {0, 0, -5}, 1, false, {0, 0, 0, 0}},
        // Across the near plane: what lies in front of it shows, the cube's
        // full square (x, y in [-1, 1]).
        {"across the near plane", {0, 0, 0.5f}, 1, true, {0.45f, 0.45f, 0.1f, 0.1f}},
    };
    for (const Case& c : cases)
    {
        Light* light = MakeLight(kLightPoint, c.position);
        light->SetRange(c.range);
        float rect[4];
        EXPECT_EQ(CalculateLightScreenRect(p, light->GetSharedData(), rect), c.shows) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rect[i], c.rect[i], 1e-5f) << c.what << " " << i;
    }
    // A spot light of 60 degrees and range 10 at the origin looking along
    // +Z: its square at 10 has half-size 10 tan 30 = 5.774, NDC 0.5774: the
    // rectangle from 0.2113 over 0.5774.
    Light* spot = MakeLight(kLightSpot, {0, 0, 0});
    spot->SetRange(10.0f);
    spot->SetSpotAngle(60.0f);
    float rect[4];
    ASSERT_TRUE(CalculateLightScreenRect(p, spot->GetSharedData(), rect));
    EXPECT_NEAR(rect[0], 0.2113f, 1e-3f);
    EXPECT_NEAR(rect[1], 0.2113f, 1e-3f);
    EXPECT_NEAR(rect[2], 0.5774f, 1e-3f);
    EXPECT_NEAR(rect[3], 0.5774f, 1e-3f);
}

// A light inside the planes that shows nowhere on screen is kept offscreen at
// full strength; one that shows carries its rectangle.
TEST_F(LightFixture, ALightThatShowsNowhereOnScreenIsOffscreenAtFullStrength)
{
    BoxView view;
    LightCullingParameters p = view.Parameters();
    p.viewProjection.MakeIdentity();
    p.viewProjection.Get(0, 0) = 0.1f;
    p.viewProjection.Get(1, 1) = 0.1f;
    p.hasViewProjection = true;
    // Behind the near plane (0.3) yet within the box's planes (z >= 0 there
    // is met by the sphere's reach): range 0.25 at z = 0.02.
    Light* hidden = MakeLight(kLightPoint, {0, 0, 0.02f});
    hidden->SetRange(0.25f);
    Light* shown = MakeLight(kLightPoint, {2, 0, 20});
    shown->SetRange(1.0f);
    ActiveLights out;
    CullLights(p, out);
    ASSERT_EQ(out.lights.size(), 2u);
    EXPECT_EQ(out.numPointLights, 1);
    EXPECT_EQ(out.numOffScreenPointLights, 1);
    EXPECT_EQ(out.lights[0].light, shown->GetSharedDataPtr());
    EXPECT_FLOAT_EQ(out.lights[0].screenRect[0][0], 0.55f);
    EXPECT_EQ(out.lights[1].light, hidden->GetSharedDataPtr());
    EXPECT_EQ(out.lights[1].visible, 0);
    EXPECT_EQ(out.lights[1].fade, 1.0f);
}

TEST_F(LightFixture, CameraLayersLeaveMaskedLightsOut)
{
    BoxView view;
    Light* masked = MakeLight(kLightPoint, {0, 0, 5});
    masked->SetCullingMask(1u << 9);
    MakeLight(kLightPoint, {0, 0, 6});
    ActiveLights out;
    CullLights(view.Parameters(~(1u << 9)), out);
    ASSERT_EQ(out.lights.size(), 1u);
    EXPECT_NE(out.lights[0].light, masked->GetSharedDataPtr());
    CullLights(view.Parameters(), out);
    EXPECT_EQ(out.lights.size(), 2u);
}
} // namespace

namespace
{
// A camera's own culling asks lighting for its active lights.
TEST_F(LightFixture, ACameraCullsTheLightListIntoItsActiveLights)
{
    GameObject* eye = MakeObject("camera", {0, 0, 0});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    camera->SetFov(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    // In front of the camera (it looks along +Z), and far behind it (more than
    // two radii outside the near plane).
    Light* ahead = MakeLight(kLightPoint, {0, 0, 10});
    ahead->SetRange(2.0f);
    Light* behind = MakeLight(kLightPoint, {0, 0, -10});
    behind->SetRange(2.0f);
    CameraCullingResults results;
    camera->Cull(results);
    ASSERT_NE(results.activeLights, nullptr);
    ASSERT_EQ(results.activeLights->lights.size(), 1u);
    EXPECT_EQ(results.activeLights->lights[0].light, ahead->GetSharedDataPtr());
    EXPECT_EQ(results.activeLights->numPointLights, 1);
    // The record's reference is the second on the light's data until the results go.
    EXPECT_EQ(ahead->GetSharedDataPtr()->GetRefCount(), 2);
    (void)behind;
}
} // namespace
