// A camera's light culling: which lights become active, the main light, the
// record order, the offscreen fade, and the references the records hold.
#include <gtest/gtest.h>

#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/core/jobs/JobSystem.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/LogCapture.h"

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
    ASSERT_EQ(results.visibleLights.lights.size(), 1u);
    EXPECT_EQ(results.visibleLights.lights[0].light, ahead->GetSharedDataPtr());
    EXPECT_EQ(results.visibleLights.numPointLights, 1);
    // Both point lights were tested against the view, in the list's order,
    // with their spheres (a point light's radius is its range).
    ASSERT_EQ(results.perLightCullingData.size(), 2u);
    const float spheres[2][4] = {{0, 0, 10, 2}, {0, 0, -10, 2}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(results.perLightCullingData[size_t(i)][k], spheres[i][k]) << i << "," << k;
    ASSERT_EQ(results.visibleLightIndices.size(), 1u);
    EXPECT_EQ(results.visibleLightIndices[0], 0);
    // Culling lights keeps the shadow-culling record: the quality level's
    // projection and its shadow distance, capped by the far plane (100).
    ASSERT_NE(results.shadowCullingData, nullptr);
    const ShadowQualityValues quality = GetShadowQuality();
    EXPECT_EQ(results.shadowCullingData->shadowProjection, quality.shadowProjection);
    EXPECT_FLOAT_EQ(results.shadowCullingData->shadowDistance,
                    quality.shadowDistance < 100.0f ? quality.shadowDistance : 100.0f);
    // The record's reference is the second on the light's data until the results go.
    EXPECT_EQ(ahead->GetSharedDataPtr()->GetRefCount(), 2);
    (void)behind;
}
} // namespace

namespace
{
// Gathering: the shadow-flag byte of each local light is 1 only for shadows
// of a non-zero type at full strength; directional lights go to their own
// list. A camera whose scene mask shares no bit with the lights' scenes (a
// light of no scene has every bit) gathers nothing.
TEST_F(LightFixture, GatheringSortsTheLightsAndFlagsTheirShadows)
{
    struct Case
    {
        int32_t shadowType;
        float strength;
        uint8_t want;
    };
    const Case cases[] = {{0, 1.0f, 0}, {1, 0.99f, 0}, {1, 1.0f, 1}, {2, 1.0f, 1}};
    for (const Case& c : cases)
    {
        Light* light = MakeLight(kLightPoint, {0, 0, 5});
        light->SetShadowType(c.shadowType);
        light->SetShadowStrength(c.strength);
    }
    MakeLight(kLightDirectional, {0, 0, 0});
    Light* spot = MakeLight(kLightSpot, {0, 0, 5});
    spot->SetRange(2.0f);
    BoxView view;
    LightCullingContext context;
    GatherLightsForCulling(view.Parameters(), context);
    ASSERT_EQ(context.lights.size(), 5u);
    ASSERT_EQ(context.shadowFlags.size(), 5u);
    EXPECT_EQ(context.directional.size(), 1u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(context.shadowFlags[i], cases[i].want) << i;
    // The spot's sphere: its range over cos 15 degrees.
    EXPECT_FLOAT_EQ(context.spheres[4].w, 2.0f * 1.0352762f);
    LightCullingParameters other = view.Parameters();
    other.sceneCullingMask = 0;
    GatherLightsForCulling(other, context);
    EXPECT_EQ(context.lights.size(), 0u);
    EXPECT_EQ(context.directional.size(), 0u);
}

// Forty point lights along X: the jobs' parts join in list order, the
// visible ones (within the box of x in [-10, 10]) first; those within one
// more radius (range 1) offscreen, with their fades; none scheduled without
// local lights.
TEST_F(LightFixture, TheCullingJobsJoinTheirPartsInListOrder)
{
    BoxView view;
    std::vector<Light*> lights;
    for (int i = 0; i < 40; ++i)
    {
        Light* light = MakeLight(kLightPoint, {-12.0f + 0.6f * float(i), 0, 20});
        light->SetRange(1.0f);
        lights.push_back(light);
    }
    const LightCullingParameters p = view.Parameters();
    LightCullingContext context;
    GatherLightsForCulling(p, context);
    SetupLightCullingParameters(p, context);
    JobTicket ticket;
    ScheduleLightCullingJobs(ticket, p, context);
    WaitForJobTicket(ticket);
    // x = -12 + 0.6 i: within a radius of the planes (d < 1) for x in
    // (-11, 11), i from 2 (x = -10.8) to 38 (x = 10.8); within two radii
    // i = 1 and 39 (x = -11.4, 11.4, d = 1.4): fade 1 - (1.4 - 1) / 1 =
    // 0.6; i = 0 (x = -12, d = 2) is dropped.
    ASSERT_EQ(context.visible.size(), 37u);
    for (size_t k = 0; k < context.visible.size(); ++k)
        EXPECT_EQ(context.visible[k], int32_t(k) + 2);
    ASSERT_EQ(context.offscreen.size(), 2u);
    EXPECT_EQ(context.offscreen[0], 1);
    EXPECT_EQ(context.offscreen[1], 39);
    EXPECT_NEAR(context.fades[1], 0.6f, 1e-4f);
    EXPECT_NEAR(context.fades[39], 0.6f, 1e-4f);
    (void)lights;
    LightCullingContext empty;
    JobTicket none;
    ScheduleLightCullingJobs(none, p, empty);
    EXPECT_TRUE(IsJobTicketComplete(none));
    EXPECT_TRUE(empty.visible.empty());
}

// A spot's record takes its bounds and plane crossings from its pyramid:
// range 10 and 90 degrees (cotangent 1) at depth 10 looking along +Z: apex
// at 10, base corners (+-10, +-10, 20): bounds centre (0, 0, 15), extents
// (10, 10, 5). With the far plane at 15 the base crosses it. At depth 101
// with the far plane at 100 its nearest point lies beyond it: not visible,
// its rectangles zero.
TEST_F(LightFixture, ASpotsRecordComesFromItsPyramid)
{
    Light* spot = MakeLight(kLightSpot, {0, 0, 10});
    spot->SetRange(10.0f);
    spot->SetSpotAngle(90.0f);
    BoxView view;
    LightCullingParameters p = view.Parameters();
    p.farDistance = 15.0f;
    ActiveLights out;
    CullLights(p, out);
    ASSERT_EQ(out.numSpotLights, 1);
    const ActiveLight& a = out.lights[0];
    EXPECT_NEAR(a.bounds.m_Center.z, 15.0f, 1e-4f);
    EXPECT_NEAR(a.bounds.m_Extent.x, 10.0f, 1e-4f);
    EXPECT_NEAR(a.bounds.m_Extent.y, 10.0f, 1e-4f);
    EXPECT_NEAR(a.bounds.m_Extent.z, 5.0f, 1e-4f);
    EXPECT_EQ(a.intersectsFar, 1);
    EXPECT_EQ(a.intersectsNear, 0);
    EXPECT_EQ(a.visible, 1);
    Light* beyond = MakeLight(kLightSpot, {0, 0, 101});
    beyond->SetRange(10.0f);
    spot->SetIntensity(0.0f);
    CullLights(view.Parameters(), out);
    ASSERT_EQ(out.numSpotLights, 1);
    EXPECT_EQ(out.lights[0].light, beyond->GetSharedDataPtr());
    EXPECT_EQ(out.lights[0].visible, 0);
    EXPECT_EQ(out.lights[0].isInShadowRange, 0);
    EXPECT_EQ(out.lights[0].screenRect[0][2], 0.0f);
}

// Shadow range against the shadow-culling sphere: the light (radius 4 at
// depth 20) must reach the sphere and its bounds lie in the volume.
TEST_F(LightFixture, InShadowRangeTakesTheShadowCullingSphere)
{
    Light* light = MakeLight(kLightPoint, {0, 0, 20});
    light->SetRange(4.0f);
    BoxView view;
    struct Case
    {
        const char* what;
        bool enabled;
        Vector3f centre;
        float radius;
        uint8_t want;
    };
    const Case cases[] = {
        {"no sphere", false, {0, 0, 0}, 0, 1},
        {"the sphere around it", true, {0, 0, 22}, 5, 1},
        // Centres 8 apart, radii 4 + 3.
        {"the sphere beside it", true, {8, 0, 20}, 3, 0},
        {"overlapping", true, {6, 0, 20}, 3, 1},
    };
    for (const Case& c : cases)
    {
        LightCullingParameters p = view.Parameters();
        p.shadowCullingSphereEnabled = c.enabled;
        p.shadowCullingSphereCenter = c.centre;
        p.shadowCullingSphereRadius = c.radius;
        ActiveLights out;
        CullLights(p, out);
        ASSERT_EQ(out.lights.size(), 1u) << c.what;
        EXPECT_EQ(out.lights[0].isInShadowRange, c.want) << c.what;
    }
}

// A light whose type is none of the four is reported while the lights are
// gathered, and becomes no record.
TEST_F(LightFixture, ALightOfAnUnknownTypeIsReportedWhileGathering)
{
    Light* light = MakeLight(kLightPoint, {0, 0, 20});
    light->SetRange(4.0f);
    light->GetSharedDataPtr()->type = 5;
    BoxView view;
    LogCapture log;
    ActiveLights out;
    CullLights(view.Parameters(), out);
    EXPECT_EQ(log.messages, std::vector<std::string>{"Unsupported light type"});
    EXPECT_TRUE(out.lights.empty());
}

TEST(LightCulling, BoundsInTheShadowCullingVolume)
{
    const Plane planes[1] = {Plane({0, 0, -1}, 50.0f)}; // z <= 50
    struct Case
    {
        const char* what;
        bool sphere, withPlanes;
        AABB box;
        bool want;
    };
    const Case cases[] = {
        {"neither: everywhere", false, false, AABB({0, 0, 500}, {1, 1, 1}), true},
        {"inside the planes", false, true, AABB({0, 0, 49.5f}, {1, 1, 1}), true},
        {"beyond the planes", false, true, AABB({0, 0, 52}, {1, 1, 1}), false},
        // The sphere of radius 2 at the origin: the centre inside, a box
        // reaching it (its corner region within 2), and one out of reach.
        {"centre inside the sphere", true, false, AABB({1.5f, 0, 0}, {0.1f, 0.1f, 0.1f}), true},
        {"box reaching the sphere", true, false, AABB({3, 0, 0}, {1.5f, 0.5f, 0.5f}), true},
        {"box beyond the sphere", true, false, AABB({4, 0, 0}, {1, 1, 1}), false},
    };
    for (const Case& c : cases)
    {
        LightCullingParameters p;
        p.shadowCullingSphereEnabled = c.sphere;
        p.shadowCullingSphereCenter = {0, 0, 0};
        p.shadowCullingSphereRadius = 2.0f;
        p.shadowCullingPlanes = c.withPlanes ? planes : nullptr;
        p.shadowCullingPlaneCount = c.withPlanes ? 1 : 0;
        EXPECT_EQ(IsBoundsInShadowCullingVolume(p, c.box), c.want) << c.what;
    }
}

// The culling hooks: a hook with user data runs for spots, then points;
// its records land after the visible lights of their type and count among
// them, each with its own reference.
struct HookLog
{
    std::vector<int32_t> types;
    SharedLightData* extra = nullptr;
};
void AddExtraPoint(void* userData, const LightCullingContext&, const LightCullingParameters& p, ActiveLights& extra,
                   int32_t& count, int32_t type)
{
    HookLog& log = *static_cast<HookLog*>(userData);
    log.types.push_back(type);
    if (type == kLightPoint)
        AddVisibleLocalLight(p, *log.extra, extra, count);
}

TEST_F(LightFixture, CullingHooksAddTheirRecordsAfterTheVisibleLightsOfTheirType)
{
    Light* point = MakeLight(kLightPoint, {0, 0, 5});
    Light* spot = MakeLight(kLightSpot, {0, 0, 5});
    Light* offscreen = MakeLight(kLightPoint, {15, 0, 20});
    offscreen->SetRange(4.0f);
    Light* source = MakeLight(kLightPoint, {1, 0, 5});
    source->SetIntensity(0.0f); // the scene leaves it out; the hook brings it
    HookLog log;
    log.extra = source->GetSharedDataPtr();
    RegisterLightCullingHook(&AddExtraPoint, &log);
    BoxView view;
    {
        ActiveLights out;
        CullLights(view.Parameters(), out);
        ASSERT_EQ(out.lights.size(), 4u);
        EXPECT_EQ(log.types, (std::vector<int32_t>{kLightSpot, kLightPoint}));
        EXPECT_EQ(out.numSpotLights, 1);
        EXPECT_EQ(out.numPointLights, 2);
        EXPECT_EQ(out.numOffScreenPointLights, 1);
        EXPECT_EQ(out.lights[0].light, spot->GetSharedDataPtr());
        EXPECT_EQ(out.lights[1].light, point->GetSharedDataPtr());
        EXPECT_EQ(out.lights[2].light, log.extra);
        EXPECT_EQ(out.lights[3].light, offscreen->GetSharedDataPtr());
        EXPECT_EQ(log.extra->GetRefCount(), 2);
    }
    EXPECT_EQ(log.extra->GetRefCount(), 1);
    UnregisterLightCullingHook(&AddExtraPoint, &log);
}

// A stereo view projects each eye through its own matrix: the orthographic
// view of the rectangle test shifted by +-0.5 across for the two eyes
// (NDC x = 0.1 x +- 0.5). The cube of half-size 1 at x = 4 spans [3, 5]:
// [0.8, 1] in the left eye (rectangle from 0.9, 0.1 wide), [-0.2, 0] in the
// right (from 0.4, 0.1 wide). The one at x = -14 spans [-15, -13]: [-1,
// -0.8] in the left eye, beyond the right eye's view.
TEST_F(LightFixture, StereoScreenRectanglesPerEye)
{
    BoxView view;
    LightCullingParameters p = view.Parameters();
    p.hasViewProjection = true;
    p.stereo = true;
    for (int eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f& m = p.stereoViewProjection[eye];
        m.MakeIdentity();
        m.Get(0, 0) = 0.1f;
        m.Get(1, 1) = 0.1f;
        m.Get(2, 2) = 0.01f;
        m.Get(0, 3) = eye == 0 ? 0.5f : -0.5f;
    }
    Light* light = MakeLight(kLightPoint, {4, 0, 20});
    light->SetRange(1.0f);
    float rects[2][4];
    int32_t mask = 0;
    CalculateLightScreenRects(p, light->GetSharedData(), rects, mask);
    EXPECT_EQ(mask, 3);
    EXPECT_NEAR(rects[0][0], 0.9f, 1e-5f);
    EXPECT_NEAR(rects[0][2], 0.1f, 1e-5f);
    EXPECT_NEAR(rects[1][0], 0.4f, 1e-5f);
    EXPECT_NEAR(rects[1][2], 0.1f, 1e-5f);
    Light* left = MakeLight(kLightPoint, {-14, 0, 20});
    left->SetRange(1.0f);
    CalculateLightScreenRects(p, left->GetSharedData(), rects, mask);
    EXPECT_EQ(mask, 1);
    EXPECT_NEAR(rects[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(rects[0][2], 0.1f, 1e-5f);
    EXPECT_EQ(rects[1][2], 0.0f);
}
} // namespace

namespace
{
bool ResolveCookie(InstanceID texture, TextureBindingInfo* info)
{
    if (texture != 77)
        return false;
    info->textureID.m_ID = 99;
    info->dimension = 2;
    return true;
}

// Every record carries its light's cookie binding (resolved from the cookie
// it holds); a light without a cookie binds nothing.
TEST(LightCulling, RecordsCarryTheCookieBinding)
{
    const TextureBindingResolver before = GetTextureBindingResolver();
    SetTextureBindingResolver(&ResolveCookie);
    for (bool cookie : {true, false})
    {
        SharedLightData d(kMemDefault);
        d.type = kLightSpot;
        d.localToWorld.MakeIdentity();
        d.hasCookie = cookie;
        d.cookie = cookie ? 77 : 0;
        d.Precompute();
        ActiveLights extra;
        int32_t count = 0;
        AddVisibleLocalLight(LightCullingParameters(), d, extra, count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(extra.lights[0].hasCookie, cookie ? 1 : 0);
        EXPECT_EQ(extra.lights[0].cookieBinding.textureID.m_ID, cookie ? 99 : 0);
        extra.Clear();
    }
    SetTextureBindingResolver(before);
}
} // namespace

namespace
{
// Scheduled for a camera's results, the local lights are culled in jobs and
// a completion job after them finishes the results: the local records, the
// tested spheres, the shadowed lights and the numbered indices are there
// once the completion ticket is waited for.
TEST_F(LightFixture, TheCompletionJobFinishesTheResultsLightCulling)
{
    BoxView view;
    Light* sun = MakeLight(kLightDirectional, {0, 0, 0});
    sun->SetShadowType(1);
    Light* inside = MakeLight(kLightPoint, {0, 0, 20});
    inside->SetRange(4.0f);
    inside->SetShadowType(2);
    // 1.5 radii outside the x = 10 plane: an offscreen record, no shadows.
    Light* near = MakeLight(kLightPoint, {16, 0, 20});
    near->SetRange(4.0f);
    near->SetShadowType(1);

    CameraCullingResults results;
    results.parameters.renderingPath = 1;
    const LightCullingParameters p = view.Parameters();
    ScheduleCullLights(p, results.visibleLights, &results.perLightCullingData, results.lightCullingTicket,
                       results.lightCullingCompletionTicket, &results, true);
    EXPECT_FALSE(results.lightCullingCompletionTicket.IsEmpty());
    EXPECT_FALSE(results.lightCullingTicket.IsEmpty()) << "two local lights: culling jobs";
    WaitForJobTicket(results.lightCullingCompletionTicket);
    WaitForJobTicket(results.lightCullingTicket);

    const VisibleLightList& lights = results.visibleLights;
    ASSERT_EQ(lights.lights.size(), 3u);
    EXPECT_EQ(lights.lights[0].light, sun->GetSharedDataPtr());
    EXPECT_EQ(lights.lights[1].light, inside->GetSharedDataPtr());
    EXPECT_EQ(lights.lights[2].light, near->GetSharedDataPtr());
    EXPECT_EQ(lights.lights[2].offscreen, 1);
    ASSERT_EQ(results.perLightCullingData.size(), 2u);
    EXPECT_FLOAT_EQ(results.perLightCullingData[1].x, 16.0f);
    EXPECT_FLOAT_EQ(results.perLightCullingData[1].w, 4.0f);
    // The sun and the visible point light cast; the offscreen one does not.
    ASSERT_EQ(results.shadowedLights.size(), 2u);
    EXPECT_EQ(results.shadowedLights[0].lightIndex, 0);
    EXPECT_EQ(results.shadowedLights[1].lightIndex, 1);
    EXPECT_EQ(lights.lights[0].shadowedLightIndex, 0);
    EXPECT_EQ(lights.lights[1].shadowedLightIndex, 1);
    EXPECT_EQ(lights.lights[2].shadowedLightIndex, -1);
    EXPECT_EQ(lights.hasShadowLights, 1);
    ASSERT_EQ(results.visibleLightIndices.size(), 3u);
    EXPECT_EQ(results.visibleLightIndices[2], 2);
}
} // namespace
