// The planes bounding a light's shadow casters, worked by hand for a box
// view: x and y within [-1, 1], z within [0, 10] (an orthographic camera
// whose clip space maps to (x, y, 5 + 5 z)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/GI/shadows/ShadowCasterPlanes.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Plane.h"

namespace
{
const Plane kBox[6] = {
    Plane({1, 0, 0}, 1.0f),  Plane({-1, 0, 0}, 1.0f), Plane({0, 1, 0}, 1.0f),
    Plane({0, -1, 0}, 1.0f), Plane({0, 0, 1}, 0.0f),  Plane({0, 0, -1}, 10.0f),
};

ShadowCasterPlaneInput BoxInput(bool directional, const Vector3f& light)
{
    ShadowCasterPlaneInput in;
    in.orthographic = true;
    in.cameraPlanes = kBox;
    in.clipToWorld = Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 5, 1);
    in.cameraPosition = {0, 0, 0};
    in.directional = directional;
    in.lightVector = light;
    return in;
}

void ExpectPlanes(const ShadowCasterPlanes& got, const std::vector<Plane>& expected, const char* name)
{
    ASSERT_EQ(got.count, static_cast<int32_t>(expected.size())) << name;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(got.planes[i].normal.x, expected[i].normal.x, 1e-5f) << name << " plane " << i;
        EXPECT_NEAR(got.planes[i].normal.y, expected[i].normal.y, 1e-5f) << name << " plane " << i;
        EXPECT_NEAR(got.planes[i].normal.z, expected[i].normal.z, 1e-5f) << name << " plane " << i;
        EXPECT_NEAR(got.planes[i].d, expected[i].d, 1e-4f) << name << " plane " << i;
    }
}

TEST(ShadowCasterPlanesTest, HandWorkedBoxViews)
{
    const float r17 = std::sqrt(17.0f);
    const float r164 = std::sqrt(164.0f);
    struct Case
    {
        const char* name;
        bool directional;
        Vector3f light;
        int excluded;
        std::vector<Plane> planes;
    };
    const Case cases[] = {
        // Light travelling down: only the bottom plane faces it. The
        // silhouette edges bottom/left and bottom/right give the side planes
        // again, extruded upwards (edge (0, 0, 1) x light (0, -1, 0) = (1, 0, 0),
        // turned to the planes' normal sum); bottom/near and bottom/far give
        // the near and far planes.
        {"directional down",
         true,
         {0, -1, 0},
         -1,
         {Plane({0, 1, 0}, 1), Plane({1, 0, 0}, 1), Plane({-1, 0, 0}, 1), Plane({0, 0, 1}, 0), Plane({0, 0, -1}, 10)}},
        {"directional down without near",
         true,
         {0, -1, 0},
         4,
         {Plane({0, 1, 0}, 1), Plane({1, 0, 0}, 1), Plane({-1, 0, 0}, 1), Plane({0, 0, -1}, 10)}},
        // A point light at (0, 5, 5) above the top plane (distance -4): five
        // planes face it; the top's edges with right, left, near and far give
        // planes through the light: right/top (0, 0, 1) x ((0, 5, 5) - (1, 1, 0))
        // = (-4, -1, 0); top/left (4, -1, 0) after turning; near/top
        // (-2, 0, 0) x (-1, 4, 5) = (0, 10, -8) turned to (0, -10, 8); far/top
        // (-2, 0, 0) x (-1, 4, -5) = (0, -10, -8). Each distance puts the first
        // end point (and so the light) on the plane.
        {"point above",
         false,
         {0, 5, 5},
         -1,
         {Plane({1, 0, 0}, 1), Plane({-1, 0, 0}, 1), Plane({0, 1, 0}, 1), Plane({0, 0, 1}, 0), Plane({0, 0, -1}, 10),
          Plane(Vector3f(-4, -1, 0) / r17, 5 / r17), Plane(Vector3f(4, -1, 0) / r17, 5 / r17),
          Plane(Vector3f(0, -10, 8) / r164, 10 / r164), Plane(Vector3f(0, -10, -8) / r164, 90 / r164)}},
        // Within 0.01 outside the top plane: kept, moved through the light
        // (d 1 + 0.005), and no silhouette edge forms with it.
        {"point in the top plane's band",
         false,
         {0, 1.005f, 5},
         -1,
         {Plane({1, 0, 0}, 1), Plane({-1, 0, 0}, 1), Plane({0, 1, 0}, 1), Plane({0, -1, 0}, 1.005f),
          Plane({0, 0, 1}, 0), Plane({0, 0, -1}, 10)}},
        // Travelling up, a hair towards the far plane: the top and far planes
        // face it. Side silhouettes right/top and top/left give the side
        // planes; near/top gives the near plane and far/bottom the far plane
        // again. The far plane's edges with left and right run along y, as
        // the light does: their normals (1e-7 long) make no plane.
        {"directional along the far side edges",
         true,
         {0, 1, 1e-7f},
         -1,
         {Plane({0, -1, 0}, 1), Plane({0, 0, -1}, 10), Plane({-1, 0, 0}, 1), Plane({1, 0, 0}, 1), Plane({0, 0, 1}, 0),
          Plane({0, 0, -1}, 10)}},
    };
    for (const Case& c : cases)
    {
        ShadowCasterPlaneInput in = BoxInput(c.directional, c.light);
        if (c.excluded >= 0)
            in.excluded[c.excluded] = 1;
        ShadowCasterPlanes out;
        CalculateShadowCasterCullingPlanes(in, out);
        ExpectPlanes(out, c.planes, c.name);
    }
}

TEST(ShadowCasterPlanesTest, NeverMoreThanTenPlanes)
{
    // A perspective view and lights from every side, directional and point.
    Matrix4x4f projection;
    projection.MakePerspective(60.0f, 1.5f, 0.3f, 50.0f);
    Plane planes[6];
    ExtractFrustumPlanes(projection, planes);
    ShadowCasterPlaneInput in;
    in.orthographic = false;
    in.cameraPlanes = planes;
    Matrix4x4f::InvertGeneral(projection, in.clipToWorld);
    in.farFraction = 0.5f;
    int most = 0;
    for (int directional = 0; directional < 2; ++directional)
        for (int i = 0; i < 64; ++i)
        {
            const float a = static_cast<float>(i) * 0.7f;
            const float b = static_cast<float>(i) * 0.3f;
            const Vector3f v(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
            in.directional = directional != 0;
            in.lightVector = in.directional ? v : v * 80.0f;
            ShadowCasterPlanes out;
            CalculateShadowCasterCullingPlanes(in, out);
            EXPECT_LE(out.count, kMaxShadowCasterPlanes);
            EXPECT_GE(out.count, 1);
            most = std::max(most, out.count);
        }
    // Lights far outside the view see up to three faces and a ring of edges.
    EXPECT_GE(most, 7);
}
} // namespace

namespace
{
// Two cascades of a 90-degree view from the origin along +z (near 1, far
// 100), split at 10, with the light travelling along +z too. The first
// cascade's planes: its far plane moved to z = 10 (it faces the light), and
// the four planes along the light through that face's edges (x and y within
// +-10); the view's own near plane and the side planes are left out. The last
// cascade keeps only its moved near plane, which faces away from the light,
// and the view's far plane is left out: nothing bounds its casters.
TEST(ShadowCasterPlanesTest, EachCascadeBoundsTheCastersThatCanShadowItsSlice)
{
    const float h = std::sqrt(0.5f);
    // Left and right in clip space: the view is turned, so clip x = -1 is world +x.
    const Plane planes[6] = {
        Plane({-h, 0, h}, 0.0f), Plane({h, 0, h}, 0.0f),  Plane({0, h, h}, 0.0f),
        Plane({0, -h, h}, 0.0f), Plane({0, 0, 1}, -1.0f), Plane({0, 0, -1}, 100.0f),
    };
    Matrix4x4f projection, view, worldToClip;
    projection.MakePerspective(90.0f, 1.0f, 1.0f, 100.0f);
    view.MakeIdentity();
    view.Get(0, 0) = -1.0f; // the view looks down its -z: turned half about y
    view.Get(2, 2) = -1.0f;
    MultiplyMatrices4x4(projection, view, worldToClip);
    ShadowCasterPlaneInput input;
    input.orthographic = false;
    input.cameraPlanes = planes;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(worldToClip, input.clipToWorld));
    input.cameraPosition = {0, 0, 0};
    input.directional = true;
    input.lightVector = {0, 0, 1};
    const float distances[3] = {1.0f, 10.0f, 100.0f};
    ShadowCasterPlanes cascades[2];
    CalculateCascadeCasterPlanes(input, 1.0f, 100.0f, distances, 2, cascades);
    EXPECT_EQ(cascades[0].count, 5);
    EXPECT_EQ(cascades[1].count, 0);
    struct Case
    {
        const char* what;
        Vector3f centre;
        bool first;
    };
    const Case cases[] = {
        {"inside the first slice", {0, 0, 5}, true},        {"beyond the split", {0, 0, 50}, false},
        {"to the side of the slice", {30, 0, 5}, false},    {"behind the camera, towards the light", {0, 0, -20}, true},
        {"just within the edge plane", {9.4f, 0, 5}, true},
    };
    for (const Case& c : cases)
    {
        const AABB box(c.centre, {0.5f, 0.5f, 0.5f});
        EXPECT_EQ(AABBInsidePlanes(box, cascades[0].planes, cascades[0].count), c.first) << c.what;
        EXPECT_TRUE(AABBInsidePlanes(box, cascades[1].planes, cascades[1].count)) << c.what;
    }
    // The first cascade reaching 40 (a stable-fit sphere past its split): its
    // far plane moves to z = 40 and its edge planes widen to x, y within +-40.
    const float reach[2] = {40.0f, 100.0f};
    CalculateCascadeCasterPlanes(input, 1.0f, 100.0f, distances, 2, cascades, reach);
    EXPECT_EQ(cascades[0].count, 5);
    const Case reached[] = {
        {"past the split, within the reach", {0, 0, 30}, true},
        {"beyond the reach", {0, 0, 50}, false},
        {"to the side, within the wider edge", {30, 0, 5}, true},
        {"outside the wider edge", {45, 0, 5}, false},
    };
    for (const Case& c : reached)
    {
        const AABB box(c.centre, {0.5f, 0.5f, 0.5f});
        EXPECT_EQ(AABBInsidePlanes(box, cascades[0].planes, cascades[0].count), c.first) << c.what;
    }
}
} // namespace
