// Shadow map setup: map sizes, cascade splits and grids, frustum slices and
// the fit of a cascade's light view, each against hand-worked values.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/shadows/ShadowMapSetup.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
struct SizeCase
{
    const char* name;
    int32_t type;
    int32_t width, height;
    float rectWidth, rectHeight;
    int32_t shift, custom;
    int32_t maxTexture, memoryMB;
    int32_t expected;
};

TEST(ShadowMapSetupTest, MapSizesFollowTheLightTheScreenAndTheDevice)
{
    const SizeCase cases[] = {
        // 640 x 3.8 = 2432 -> 4096, the large-memory directional limit with shift 0.
        {"directional", 1, 640, 480, 1, 1, 0, 0, 8192, 512, 4096},
        // Below 480 MB the directional limit with shift 0 is 2048.
        {"directional small memory", 1, 640, 480, 1, 1, 0, 0, 8192, 256, 2048},
        // 4096 >> 1 = 2048, the limit with a shift.
        {"directional shifted", 1, 640, 480, 1, 1, 1, 0, 8192, 512, 2048},
        // 4 x 3.8 = 15 -> 16, below the directional floor of 32.
        {"directional floor", 1, 4, 4, 1, 1, 0, 0, 8192, 512, 32},
        // A custom 300 -> 512, limited only by the device.
        {"directional custom", 1, 640, 480, 1, 1, 0, 300, 8192, 512, 512},
        // The device's 1024 caps the 4096.
        {"device limit", 1, 640, 480, 1, 1, 0, 0, 1024, 512, 1024},
        // max(640 x 0.25, 480 x 0.5) = 240, x 2 = 480 -> 512.
        {"spot", 0, 640, 480, 0.25f, 0.5f, 0, 0, 8192, 512, 512},
        // max(0.64, 0.48) pixels -> 0 -> 1, below the floor of 16.
        {"spot floor", 0, 640, 480, 0.001f, 0.001f, 0, 0, 8192, 512, 16},
        // 640 -> 1024, the large-memory point limit.
        {"point", 2, 640, 480, 1, 1, 0, 0, 8192, 512, 1024},
        // Below 480 MB points stop at 512.
        {"point small memory", 2, 640, 480, 1, 1, 0, 0, 8192, 256, 512},
        {"area", 3, 640, 480, 1, 1, 0, 0, 8192, 512, 128},
    };
    for (const SizeCase& c : cases)
    {
        ShadowMapDeviceLimits limits;
        limits.maxRenderTextureSize = c.maxTexture;
        limits.maxCubemapSize = c.maxTexture;
        limits.graphicsMemoryMB = c.memoryMB;
        EXPECT_EQ(
            CalculateShadowMapSize(c.type, c.width, c.height, c.rectWidth, c.rectHeight, c.shift, c.custom, limits),
            c.expected)
            << c.name;
    }
}

TEST(ShadowMapSetupTest, MaxSizesOfEachKind)
{
    ShadowMapDeviceLimits big;
    ShadowMapDeviceLimits small;
    small.graphicsMemoryMB = 100;
    // kind, custom, shift, large memory, small memory
    const int32_t cases[][5] = {
        {0, 0, 0, 2048, 1024}, {1, 0, 0, 4096, 2048},  {1, 0, 2, 2048, 1024},
        {2, 0, 0, 1024, 512},  {1, 64, 0, 8192, 8192}, {7, 0, 0, 8192, 8192},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MaxShadowMapSize(c[0], c[1], c[2], big), c[3]) << c[0];
        EXPECT_EQ(MaxShadowMapSize(c[0], c[1], c[2], small), c[4]) << c[0];
    }
}

struct SplitCase
{
    const char* name;
    bool directional, orthographic, tierCascades;
    int32_t count;
    float nearClip, distance;
    int32_t expectedCount;
    float distances[5];
    float fractions[5];
};

TEST(ShadowMapSetupTest, CascadeSplitDistancesAndFractions)
{
    const SplitCase cases[] = {
        // One cascade: (near, distance), then each slot 1.01 times the last.
        {"one",
         true,
         false,
         true,
         1,
         0.3f,
         50.0f,
         1,
         {0.3f, 50.0f, 50.5f, 51.005f, 51.51505f},
         {0, 1, 1.01f, 1.0201f, 1.030301f}},
        // Two: 1 + 40 x 0.25 = 11.
        {"two",
         true,
         false,
         true,
         2,
         1.0f,
         41.0f,
         2,
         {1.0f, 11.0f, 41.0f, 41.41f, 41.8241f},
         {0, 0.25f, 1, 1.01f, 1.0201f}},
        // Four: 1 + 100 x (0.1, 0.25, 0.5) = 11, 26, 51.
        {"four", true, false, true, 4, 1.0f, 101.0f, 4, {1.0f, 11.0f, 26.0f, 51.0f, 101.0f}, {0, 0.1f, 0.25f, 0.5f, 1}},
        {"tier without cascades",
         true,
         false,
         false,
         4,
         1.0f,
         101.0f,
         1,
         {1.0f, 101.0f, 102.01f, 103.0301f, 104.060401f},
         {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"orthographic camera",
         true,
         true,
         true,
         4,
         1.0f,
         101.0f,
         1,
         {1.0f, 101.0f, 102.01f, 103.0301f, 104.060401f},
         {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"spot light",
         false,
         false,
         true,
         4,
         1.0f,
         101.0f,
         1,
         {1.0f, 101.0f, 102.01f, 103.0301f, 104.060401f},
         {0, 1, 1.01f, 1.0201f, 1.030301f}},
    };
    for (const SplitCase& c : cases)
    {
        ShadowSplitSettings s;
        s.directional = c.directional;
        s.orthographicCamera = c.orthographic;
        s.tierUsesCascades = c.tierCascades;
        s.qualityCascadeCount = c.count;
        s.cascade2Split = 0.25f;
        s.cascade4Split[0] = 0.1f;
        s.cascade4Split[1] = 0.25f;
        s.cascade4Split[2] = 0.5f;
        s.nearClip = c.nearClip;
        s.shadowDistance = c.distance;
        const ShadowSplits splits = ComputeShadowSplits(s);
        EXPECT_EQ(splits.cascadeCount, c.expectedCount) << c.name;
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(splits.distances[i], c.distances[i], 1e-3f) << c.name << " distance " << i;
            EXPECT_NEAR(splits.fractions[i], c.fractions[i], 1e-5f) << c.name << " fraction " << i;
        }
    }
}

TEST(ShadowMapSetupTest, CascadeGrids)
{
    // count, columns, rows, records; three cascades fall back to one cell.
    const int32_t cases[][4] = {{1, 1, 1, 1}, {2, 2, 1, 2}, {3, 1, 1, 1}, {4, 2, 2, 4}, {0, 1, 1, 1}};
    for (const auto& c : cases)
    {
        const ShadowCascadeGrid g = ComputeShadowCascadeGrid(c[0]);
        EXPECT_EQ(g.columns, c[1]) << c[0];
        EXPECT_EQ(g.rows, c[2]) << c[0];
        EXPECT_EQ(g.records, c[3]) << c[0];
    }
}

TEST(ShadowMapSetupTest, FrustumSliceCorners)
{
    // 90 degrees: half height = distance, half width = 2 x that at aspect 2;
    // the camera sits at (10, 0, 0) looking down -z.
    Matrix4x4f cameraToWorld;
    cameraToWorld.MakeTranslation({10, 0, 0});
    Vector3f corners[8];
    ComputeFrustumSliceCorners(cameraToWorld, 90.0f, 2.0f, 1.0f, 3.0f, corners);
    const Vector3f expected[8] = {{8, -1, -1}, {12, -1, -1}, {12, 1, -1}, {8, 1, -1},
                                  {4, -3, -3}, {16, -3, -3}, {16, 3, -3}, {4, 3, -3}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(corners[i].z, expected[i].z, 1e-4f) << i;
    }
}

// A light shining straight down: right +x, up +z, forward -y.
Matrix4x4f DownLight()
{
    return Matrix4x4f(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
}

struct FitFixture
{
    // Casters within (-1, 0, -1)..(1, 2, 1); the points a box (-3, 0, -2)..(5.2, 2, 2.4).
    Vector3f points[8];
    ShadowCascadeFitInput input;
    FitFixture()
    {
        AABB box({1.1f, 1.0f, 0.2f}, {4.1f, 1.0f, 2.2f});
        box.GetCorners(points);
        input.lightToWorld = DownLight();
        input.casterBounds = MinMaxBounds({-1, 0, -1}, {1, 2, 1});
        input.points = points;
        input.pointCount = 8;
        input.cascadeWidth = 16;
        input.cascadeHeight = 8;
    }
};

TEST(ShadowMapSetupTest, CascadeFitFramesSnapsAndProjects)
{
    FitFixture f;
    const ShadowCascadeFit fit = FitShadowCascade(f.input);
    ASSERT_TRUE(fit.enabled);
    // Caster centre (0, 1, 0), radius sqrt(3): the frame sits 1.2 sqrt(3) = 2.0785 above it.
    EXPECT_NEAR(fit.framePosition.y, 3.0784610f, 1e-4f);
    // Light x spans 8.2, light y (world z) 4.4, depth (world y) 2.
    EXPECT_NEAR(fit.sizeX, 8.2f, 1e-4f);
    EXPECT_NEAR(fit.sizeY, 4.4f, 1e-4f);
    EXPECT_NEAR(fit.sizeZ, 2.0f, 1e-4f);
    EXPECT_NEAR(fit.texelWidth, 0.5125f, 1e-5f);
    EXPECT_NEAR(fit.texelHeight, 0.55f, 1e-5f);
    // Box centre (1.1, 1, 0.2): x snaps by fmod(1.1, 0.5125) = 0.075 to 1.025,
    // z by fmod(0.2, 0.55) = 0.2 to 0; half depth 1 backs off 1.2 upwards.
    EXPECT_NEAR(fit.viewPosition.x, 1.025f, 1e-4f);
    EXPECT_NEAR(fit.viewPosition.y, 2.2f, 1e-4f);
    EXPECT_NEAR(fit.viewPosition.z, 0.0f, 1e-4f);
    EXPECT_NEAR(fit.projectionNear, 0.1f, 1e-5f);
    EXPECT_NEAR(fit.projectionFar, 2.3f, 1e-5f);

    // Through the view (x - 1.025, z, y - 2.2), the box (+-4.1, +-2.2, -0.1..-2.3)
    // and the bias, world points land at these shadow coordinates.
    struct
    {
        Vector3f world;
        Vector3f shadow;
    } const cases[] = {
        {{1.025f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {{5.125f, 2.1f, 2.2f}, {1.0f, 1.0f, 0.0f}},
        {{-3.075f, -0.1f, -2.2f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        const Vector3f s = fit.worldToShadow.MultiplyPoint3(c.world);
        EXPECT_NEAR(s.x, c.shadow.x, 1e-4f);
        EXPECT_NEAR(s.y, c.shadow.y, 1e-4f);
        EXPECT_NEAR(s.z, c.shadow.z, 1e-4f);
    }

    // Reversed depth turns the depth around: 1 at the near plane, 0 at the far one.
    f.input.reversedDepth = true;
    const ShadowCascadeFit reversed = FitShadowCascade(f.input);
    for (const auto& c : cases)
        EXPECT_NEAR(reversed.worldToShadow.MultiplyPoint3(c.world).z, 1.0f - c.shadow.z, 1e-4f);

    // The lower right cell of a 2 x 2 grid: (u / 2 + 1/2, v / 2 + 1/2).
    const Matrix4x4f placed = PlaceCascadeInGrid(fit.worldToShadow, ComputeShadowCascadeGrid(4), 1, 1);
    const Vector3f centre = placed.MultiplyPoint3({1.025f, 1.0f, 0.0f});
    EXPECT_NEAR(centre.x, 0.75f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.75f, 1e-4f);
    EXPECT_NEAR(centre.z, 0.5f, 1e-4f);
}

TEST(ShadowMapSetupTest, CascadesPadByTenTexelsOnlyWhenThereAreSeveral)
{
    FitFixture f;
    f.input.cascadeCount = 2;
    const ShadowCascadeFit fit = FitShadowCascade(f.input);
    ASSERT_TRUE(fit.enabled);
    // 8.2 + 8.2 / 16 x 10 = 13.325; 4.4 + 4.4 / 8 x 10 = 9.9.
    EXPECT_NEAR(fit.sizeX, 13.325f, 1e-4f);
    EXPECT_NEAR(fit.sizeY, 9.9f, 1e-4f);
    EXPECT_NEAR(fit.texelWidth, 13.325f / 16.0f, 1e-5f);
}

TEST(ShadowMapSetupTest, CascadesWithoutVolumeStayDisabled)
{
    const Vector3f samePoint[2] = {{1, 1, 1}, {1, 1, 1}};
    struct
    {
        const char* name;
        bool emptyCasters;
        int32_t pointCount;
        const Vector3f* points;
    } const cases[] = {
        {"no points", false, 0, nullptr},
        {"empty caster bounds", true, 8, nullptr},
        {"no volume", false, 2, samePoint},
    };
    for (const auto& c : cases)
    {
        FitFixture f;
        if (c.emptyCasters)
            f.input.casterBounds = MinMaxBounds();
        else
        {
            f.input.points = c.points;
            f.input.pointCount = c.pointCount;
        }
        const ShadowCascadeFit fit = FitShadowCascade(f.input);
        EXPECT_FALSE(fit.enabled) << c.name;
        Matrix4x4f identity;
        identity.MakeIdentity();
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(fit.worldToShadow, identity, 0.0f)) << c.name;
    }
}
} // namespace

namespace
{
TEST(ShadowMapSetupTest, CascadeEndFractions)
{
    // 90 degrees, aspect 1, near 1, far 100: the far corner (100, 100, -100)
    // gives r = (100 sqrt 3 / 100)^2 = 3 and k = 0.4 x 0.5 = 0.2, so stable fit
    // has a = (0.2 + sqrt(0.04 + 3 x 0.6)) / 3 = 0.518822.
    Matrix4x4f projection;
    projection.MakePerspective(90.0f, 1.0f, 1.0f, 100.0f);
    struct
    {
        int32_t projection;
        float distance;
        float expected;
    } const cases[] = {
        {0, 50.0f, 49.0f / 99.0f},                      // (50 - 1) / 99
        {1, 50.0f, (50.0f * 0.518822f - 1.0f) / 99.0f}, // 0.251930
        {0, 1.0f, 0.0f},                                // no depth left: no cascade
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ComputeCascadeEndFraction(c.projection, projection, false, 90.0f, 1.0f, 100.0f, c.distance),
                    c.expected, 1e-5f)
            << c.projection << " " << c.distance;
}

TEST(ShadowMapSetupTest, ShadowCullSpheres)
{
    struct
    {
        int32_t projection;
        bool orthographic;
        float fov;
        Vector3f center;
        float radius;
        bool used;
    } const cases[] = {
        // k = 0.4 x (1 - 90 / 180) = 0.2: 10 ahead, radius 40.
        {1, false, 90.0f, {0, 0, 10}, 40.0f, true},
        // k = 0.4: 20 ahead, radius 30.
        {1, true, 90.0f, {0, 0, 20}, 30.0f, true},
        // 1 - 200 / 180 < 0: k = 0.
        {1, false, 200.0f, {0, 0, 0}, 50.0f, true},
        {0, false, 90.0f, {0, 0, 0}, 1.0e15f, false},
    };
    for (const auto& c : cases)
    {
        const ShadowCullSphere s =
            ComputeShadowCullSphere(c.projection, {0, 0, 0}, {0, 0, 1}, c.orthographic, c.fov, 50);
        EXPECT_NEAR(s.center.z, c.center.z, 1e-4f);
        EXPECT_NEAR(s.radius, c.radius, c.radius * 1e-6f);
        EXPECT_EQ(s.used, c.used);
    }
}

// What a camera hands its light culling: the sphere from its eye, view
// direction and shadow distance, with the flag set for stable fit only.
TEST(ShadowMapSetupTest, TheCamerasCullingParametersCarryTheShadowSphere)
{
    struct
    {
        const char* what;
        int32_t projection;
        bool orthographic;
        float fov;
        Vector3f center;
        float radius;
        bool enabled;
    } const cases[] = {
        // k = 0.4 x (1 - 60 / 180) = 0.26667 of 30: 8 along (0, 1, 0) from
        // (1, 2, 3), radius 22.
        {"stable, perspective", 1, false, 60.0f, {1, 10, 3}, 22.0f, true},
        // k = 0.4: 12 ahead, radius 18.
        {"stable, orthographic", 1, true, 60.0f, {1, 14, 3}, 18.0f, true},
        {"close fit", 0, false, 60.0f, {1, 2, 3}, 1.0e15f, false},
    };
    for (const auto& c : cases)
    {
        LightCullingParameters p;
        p.eyePosition = {1, 2, 3};
        p.viewDirection = {0, 1, 0};
        p.shadowDistance = 30.0f;
        SetupShadowCullSphere(p, c.projection, c.orthographic, c.fov);
        EXPECT_NEAR(p.shadowCullingSphereCenter.x, c.center.x, 1e-4f) << c.what;
        EXPECT_NEAR(p.shadowCullingSphereCenter.y, c.center.y, 1e-4f) << c.what;
        EXPECT_NEAR(p.shadowCullingSphereCenter.z, c.center.z, 1e-4f) << c.what;
        EXPECT_NEAR(p.shadowCullingSphereRadius, c.radius, c.radius * 1e-6f) << c.what;
        EXPECT_EQ(p.shadowCullingSphereEnabled, c.enabled) << c.what;
    }
}

// Soft shadows push casters 3.65 times as far along their normals, only
// when every condition for them holds.
TEST(ShadowMapSetupTest, TheNormalBiasGrowsOnlyUnderSoftShadows)
{
    struct
    {
        const char* what;
        int32_t lightType;
        bool capable;
        bool disabled;
        bool cascades;
        int32_t quality;
        float distance;
        float expected;
    } const cases[] = {
        {"soft light, soft quality, cascades", 2, true, false, true, 2, 50.0f, 3.65f},
        {"hard light", 1, true, false, true, 2, 50.0f, 1.0f},
        {"tier without cascades", 2, true, false, false, 2, 50.0f, 1.0f},
        {"quality hard only", 2, true, false, true, 1, 50.0f, 1.0f},
        {"no shadow distance", 2, true, false, true, 2, 0.0f, 1.0f},
        {"device without the soft capability", 2, false, false, true, 2, 50.0f, 1.0f},
        {"device that switches soft shadows off", 2, true, true, true, 2, 50.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowNormalBiasScale(c.lightType, c.capable, c.disabled, c.cascades, c.quality, c.distance),
                  c.expected)
            << c.what;
    // The capability is bit 7 of the shader capabilities.
    GraphicsCaps caps;
    caps.shaderCaps = 0x7F;
    EXPECT_FALSE(DeviceHasSoftShadowCapability(caps));
    caps.shaderCaps = 0x80;
    EXPECT_TRUE(DeviceHasSoftShadowCapability(caps));
}

// Only a native shadow map (format 3) is filtered, and only where the device
// filters it, cascades are used or the light is soft.
TEST(ShadowMapSetupTest, OnlyANativeShadowMapThatIsSampledAcrossTexelsIsFiltered)
{
    struct
    {
        const char* what;
        int32_t format;
        bool deviceFilters;
        bool cascades;
        int32_t shadowType;
        int32_t expected;
    } const cases[] = {
        {"native map, device filtering", 3, true, false, 1, 1},
        {"native map, cascades", 3, false, true, 1, 1},
        {"native map, soft light", 3, false, false, 2, 1},
        {"native map, hard light, nothing else", 3, false, false, 1, 0},
        {"plain depth map, everything on", 1, true, true, 2, 0},
        {"distance cube in floats", 14, true, true, 2, 0},
        {"distance cube in ARGB32", 0, true, true, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowMapFilterMode(c.format, c.deviceFilters, c.cascades, c.shadowType), c.expected) << c.what;
}

// Elements 1..16 in column-major order: the flip negates m20, m21, m22 and
// m23 (stored at 2, 6, 10 and 14) and leaves every other element as it was.
TEST(ShadowMapSetupTest, FlippingAMatrixsDepthNegatesItsThirdRowOnly)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i + 1);
    for (bool flip : {false, true})
    {
        Matrix4x4f out;
        FlipMatrixDepth(flip, m, out);
        for (int i = 0; i < 16; ++i)
        {
            const bool thirdRow = i % 4 == 2;
            EXPECT_EQ(out.m_Data[i], flip && thirdRow ? -float(i + 1) : float(i + 1)) << flip << " element " << i;
        }
    }
}

// A spot's bias of 0.05: doubled on a -1..1 depth range, negated on reversed depth.
TEST(ShadowMapSetupTest, ASpotsDepthBiasFollowsTheDevicesDepth)
{
    EXPECT_EQ(SpotShadowDepthBias(0.05f, false, false), 0.05f);
    EXPECT_EQ(SpotShadowDepthBias(0.05f, true, false), 0.1f);
    EXPECT_EQ(SpotShadowDepthBias(0.05f, false, true), -0.05f);
}

// The matrices of cascades that are not drawn: all zero, except element 14
// (row 2 of the last column, the z offset) at 1 on reversed depth.
TEST(ShadowMapSetupTest, UnusedCascadeMatricesAreZeroButForTheFarPlaneOnReversedDepth)
{
    for (bool reversed : {false, true})
    {
        const Matrix4x4f m = UnusedWorldToShadow(reversed);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m.m_Data[i], i == 14 && reversed ? 1.0f : 0.0f) << reversed << " element " << i;
    }
}

// A spot's map: the native shadow map (3) only where the device has native
// shadow maps and draws into format 3, else the depth texture (1).
TEST(ShadowMapSetupTest, SpotAndDirectionalMapsAreNativeShadowMapsWhereTheDeviceHasThem)
{
    const struct
    {
        bool native;
        bool renders3;
        int32_t expected;
    } cases[] = {{true, true, 3}, {true, false, 1}, {false, true, 1}, {false, false, 1}};
    for (const auto& c : cases)
    {
        GraphicsCaps caps;
        caps.hasNativeShadowMaps = c.native;
        caps.renderTextureFormatCaps[1] = kFormatUsageRender;
        caps.renderTextureFormatCaps[3] = c.renders3 ? kFormatUsageRender : 0u;
        EXPECT_EQ(ChooseShadowMapFormat(caps), c.expected) << "native " << c.native << ", renders 3 " << c.renders3;
    }
}

// A spot's world-to-shadow matrix over a 90 degree view (identity view, near
// 1, far 10): the near plane's centre (0, 0, -1) lands at depth 0 and the far
// plane's (0, 0, -10) at 1, or 1 and 0 on reversed depth; (0.5, 0, -2) lies a
// quarter of the way right in the view (0.5 / 2), at u = 0.625 either way.
TEST(ShadowMapSetupTest, ASpotsWorldToShadowMatrixTurnsItsDepthOnReversedDepth)
{
    Matrix4x4f view, projection;
    view.MakeIdentity();
    projection.MakePerspective(90.0f, 1.0f, 1.0f, 10.0f);
    const struct
    {
        Vector3f point;
        float u, depth, reversedDepth;
    } cases[] = {{{0, 0, -1}, 0.5f, 0.0f, 1.0f}, {{0, 0, -10}, 0.5f, 1.0f, 0.0f}, {{0.5f, 0, -2}, 0.625f, -1, -1}};
    for (bool reversed : {false, true})
    {
        const Matrix4x4f m = SpotWorldToShadow(view, projection, reversed);
        for (const auto& c : cases)
        {
            float v[4];
            for (int r = 0; r < 4; ++r)
                v[r] = m.Get(r, 0) * c.point.x + m.Get(r, 1) * c.point.y + m.Get(r, 2) * c.point.z + m.Get(r, 3);
            EXPECT_NEAR(v[0] / v[3], c.u, 1e-5f) << reversed << " z " << c.point.z;
            EXPECT_NEAR(v[1] / v[3], 0.5f, 1e-5f) << reversed << " z " << c.point.z;
            const float depth = reversed ? c.reversedDepth : c.depth;
            if (depth >= 0.0f)
            {
                EXPECT_NEAR(v[2] / v[3], depth, 1e-5f) << reversed << " z " << c.point.z;
            }
        }
    }
}

// A point light's cube format over recorded capabilities.
TEST(ShadowMapSetupTest, PointLightCubeFormatsFallBackInOrder)
{
    struct
    {
        const char* what;
        bool inARGB32;
        std::vector<int32_t> renderable;
        int32_t expected;
    } const cases[] = {
        {"ARGB32 device", true, {0, 14}, 0},
        {"ARGB32 device without it", true, {14, 12, 15}, -1},
        {"single float first", false, {0, 15, 12, 14}, 14},
        {"two floats next", false, {0, 15, 12}, 12},
        {"single half last", false, {0, 15}, 15},
        {"no float format", false, {0, 2}, -1},
    };
    for (const auto& c : cases)
    {
        GraphicsCaps caps;
        caps.pointShadowsInARGB32 = c.inARGB32;
        std::fill(std::begin(caps.renderTextureFormatCaps), std::end(caps.renderTextureFormatCaps), 0u);
        for (int32_t f : c.renderable)
            caps.renderTextureFormatCaps[f] = kFormatUsageRender;
        EXPECT_EQ(ChoosePointLightShadowFormat(caps), c.expected) << c.what;
    }
}
} // namespace

namespace
{
// Only renderers 2, 13, 18 and 22 keep the tier's preference for 32-bit
// shadow maps; the OpenGL ES (8, 11) and Metal (16) renderers always get the
// 16-bit depth buffer.
TEST(ShadowMapDepthBitsTest, OnlyTheRenderersThatKeepThePreferenceGetTheDeeperBuffer)
{
    const struct
    {
        bool prefer;
        int32_t renderer;
        int32_t expected;
    } cases[] = {{true, 2, 2}, {true, 13, 2}, {true, 18, 2}, {true, 22, 2},  {true, 11, 1},
                 {true, 8, 1}, {true, 16, 1}, {false, 2, 1}, {false, 22, 1}, {false, 11, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseShadowMapDepthBits(c.prefer, c.renderer), c.expected)
            << "prefer " << c.prefer << ", renderer " << c.renderer;
}
} // namespace

namespace
{
// The light travels along +z (identity frame); the camera volume is the box
// x, y within +-50, z from 0 to `far`. Split spheres: z 0 to 10, 10 to 50 and
// 50 to 100 on the axis. A caster's ray along +z leaves through the far
// plane head on (sine 1, so nothing is added): its drawn-out sphere runs from
// its centre to z = far.
TEST(StableFitCasterCascadesTest, ACastersDrawnOutSphereMeetsTheSplitSpheresOnItsWay)
{
    auto box = [](float far, Plane out[6])
    {
        out[0] = Plane({1, 0, 0}, 50.0f);
        out[1] = Plane({-1, 0, 0}, 50.0f);
        out[2] = Plane({0, 1, 0}, 50.0f);
        out[3] = Plane({0, -1, 0}, 50.0f);
        out[4] = Plane({0, 0, 1}, 0.0f);
        out[5] = Plane({0, 0, -1}, far);
    };
    Matrix4x4f light;
    light.MakeIdentity();
    const Vector4f spheres[3] = {Vector4f(0, 0, 5, 5), Vector4f(0, 0, 30, 20), Vector4f(0, 0, 75, 25)};
    const bool all[3] = {true, true, true};
    const bool secondOff[3] = {true, false, true};
    struct Case
    {
        const char* what;
        Vector3f centre;
        float far;
        const bool* enabled;
        uint32_t mask;
    };
    const Case cases[] = {
        {"near the camera: all three on its way", {0, 0, 10}, 100.0f, all, 7u},
        {"beyond the first two", {0, 0, 60}, 100.0f, all, 4u},
        {"to the side of every sphere", {30, 0, 10}, 100.0f, all, 0u},
        {"wholly inside the first, which ends the scan", {0, 0, 5}, 8.0f, all, 1u},
        {"a disabled cascade is left out", {0, 0, 10}, 100.0f, secondOff, 5u},
    };
    for (const Case& c : cases)
    {
        Plane planes[6];
        box(c.far, planes);
        EXPECT_EQ(StableFitCasterCascades(c.centre, 1.0f, light, planes, spheres, c.enabled, 3), c.mask) << c.what;
    }
}
} // namespace

namespace
{
// A 90-degree square view from the origin down -z, sliced from 1 to 10: the
// near corners are (+-1, +-1, -1), the far ones (+-10, +-10, -10). Neither
// diagonal's sphere holds every corner, so the smallest sphere is the far
// face's circumcircle: centre (0, 0, -10), radius sqrt(200) = 14.1421; it
// holds the near corners (distance sqrt(83) = 9.11). The cascade reaches
// 10 + 14.1421 = 24.1421 from the camera unless the shadow distance is
// shorter. (The corners' mean (0, 0, -5.5) with its farthest corner at
// sqrt(220.25) = 14.84 is a wider sphere.)
TEST(StableCascadeSphereTest, TheSmallestSphereAroundTheSliceSetsTheCascadesReach)
{
    const Vector3f corners[8] = {{-1, -1, -1},    {1, -1, -1},    {1, 1, -1},    {-1, 1, -1},
                                 {-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10}};
    Matrix4x4f worldToCamera;
    worldToCamera.MakeIdentity();
    struct Case
    {
        const char* what;
        float shadowDistance;
        float farDistance;
    };
    const Case cases[] = {
        {"the sphere's reach", 30.0f, 24.1421f},
        {"cut at the shadow distance", 20.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        const StableCascadeSphere s = FitStableCascadeSphere(corners, worldToCamera, c.shadowDistance);
        EXPECT_NEAR(s.center.x, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(s.center.y, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(s.center.z, -10.0f, 1e-3f) << c.what;
        EXPECT_NEAR(s.radius, 14.1421f, 1e-3f) << c.what;
        EXPECT_NEAR(s.farDistance, c.farDistance, 1e-3f) << c.what;
    }
    // The reach is measured along the camera's view: seen from a camera at
    // (0, 0, 5), whose world-to-camera matrix moves z by -5, the centre lies
    // 15 ahead and the cascade reaches 15 + 14.1421.
    Matrix4x4f moved;
    moved.MakeTranslation({0, 0, -5});
    EXPECT_NEAR(FitStableCascadeSphere(corners, moved, 100.0f).farDistance, 29.1421f, 1e-3f);
}
} // namespace

namespace
{
// Shadows need render textures (format 0), depth textures and native depth
// maps on the device; any one missing turns them off.
TEST(ShadowDeviceSupportTest, EveryCapabilityShadowsNeedMustBePresent)
{
    struct Case
    {
        const char* what;
        bool renderTextures, depthTextures, depthMaps;
        bool supported;
    };
    const Case cases[] = {
        {"all present", true, true, true, true},
        {"no render textures", false, true, true, false},
        {"no depth textures", true, false, true, false},
        {"no native depth maps", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.renderTextureFormatCaps[0] = c.renderTextures ? kFormatUsageRender : 0u;
        caps.hasDepthTextures = c.depthTextures;
        caps.hasNativeShadowMap = c.depthMaps;
        EXPECT_EQ(DeviceCapsSupportShadows(caps), c.supported) << c.what;
    }
}
} // namespace

namespace
{
// The mask of a stereo camera takes the eye texture's size scaled by the
// viewport (floor(f x size + 0.5)), a 2D array of its slices when the eye
// texture is one (dimension 5); without stereo or an eye texture the
// screen's size (-1 x -1).
TEST(ScreenSpaceShadowTargetTest, AStereoCamerasMaskFollowsTheEyeTexture)
{
    StereoEyeTextureDesc flat;
    flat.width = 1280;
    flat.height = 720;
    StereoEyeTextureDesc layered = flat;
    layered.dimension = 5;
    layered.slices = 2;
    struct Case
    {
        const char* what;
        bool stereo;
        float vw, vh;
        const StereoEyeTextureDesc* eye;
        int32_t width, height;
        bool array;
        int32_t slices;
    };
    const Case cases[] = {
        {"not stereo", false, 1.0f, 1.0f, &flat, -1, -1, false, 1},
        {"stereo without an eye texture", true, 1.0f, 1.0f, nullptr, -1, -1, false, 1},
        {"the whole eye texture", true, 1.0f, 1.0f, &flat, 1280, 720, false, 1},
        // 0.5 x 1280 = 640; 0.3 x 720 = 216.
        {"a part of it", true, 0.5f, 0.3f, &flat, 640, 216, false, 1},
        // 0.333 x 1280 = 426.24 -> 426; 0.6667 x 720 = 480.02 -> 480.
        {"rounded to the nearest", true, 0.333f, 0.6667f, &flat, 426, 480, false, 1},
        {"an array eye texture", true, 1.0f, 1.0f, &layered, 1280, 720, true, 2},
    };
    for (const Case& c : cases)
    {
        const ScreenSpaceShadowTarget t = ChooseScreenSpaceShadowTarget(c.stereo, c.vw, c.vh, c.eye);
        EXPECT_EQ(t.width, c.width) << c.what;
        EXPECT_EQ(t.height, c.height) << c.what;
        EXPECT_EQ(t.array, c.array) << c.what;
        EXPECT_EQ(t.slices, c.slices) << c.what;
    }
}
} // namespace
