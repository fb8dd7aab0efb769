/*
 * Checks the geometry built around view frustums: corners and depth slices, enclosing spheres,
 * clipping of eight-corner volumes and the pyramid of a spot light. The shapes are simple enough
 * to work out by hand. Corner arrays hold the near face in entries 0 to 3 and the far face in 4 to
 * 7, with matching corners four apart, and slicing relies on that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/math/FrustumGeometry.h"
#include "engine/core/math/Matrix4x4.h"

TEST(FrustumGeometry, CornersAndSlices)
{
    Matrix4x4f proj, inv;
    proj.MakePerspective(90.0f, 1.0f, 1.0f, 9.0f);
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(proj, inv));
    Vector3f c[kFrustumCornerCount];
    CalculateFrustumCorners(inv, c);
    // At 90 degrees and aspect 1 the half width equals the depth: 1 at the near plane and 9 at the
    // far plane.
    const Vector3f expected[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-9, -9, -9}, {9, -9, -9}, {9, 9, -9}, {-9, 9, -9}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[i][k], expected[i][k], 1e-3f) << i;

    Vector3f s[kFrustumCornerCount];
    // The fractions run linearly in depth from near to far: 1 + 0.25 x 8 = 3 and 1 + 0.5 x 8 = 5.
    // At depth 5 the half width is also 5.
    SliceFrustumCorners(c, 0.25f, 0.5f, s);
    EXPECT_NEAR(s[0].z, -3.0f, 1e-3f);
    EXPECT_NEAR(s[6].x, 5.0f, 1e-3f);
}

TEST(FrustumGeometry, BoundingSpheres)
{
    // A cube: the diagonal sphere is already minimal.
    const Vector3f cube[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    Sphere s = BoundingSphereOfPoints(cube);
    EXPECT_NEAR(s.radius, std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(Magnitude(s.center), 0.0f, 1e-6f);

    // A wide, shallow slice: no diagonal sphere covers it; the minimal one must.
    const Vector3f wide[8] = {{-1, -1, 0},   {1, -1, 0},   {1, 1, 0},   {-1, 1, 0},
                              {-10, -10, 1}, {10, -10, 1}, {10, 10, 1}, {-10, 10, 1}};
    s = BoundingSphereOfPoints(wide);
    for (const Vector3f& p : wide)
        EXPECT_LE(Magnitude(p - s.center), s.radius * 1.0001f);
    // The far face has a half diagonal of sqrt(10² + 10²) = 14.14. A sphere centered on that face
    // also covers the small near face.
    EXPECT_NEAR(s.radius, std::sqrt(200.0f), 0.05f); // the far face decides

    // The four points on the unit circle fix the sphere; the fifth lies inside and must not move
    // or enlarge it.
    const Vector3f pts[5] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 0.5f}};
    s = MinimalEnclosingSphere(pts, 5);
    EXPECT_NEAR(s.radius, 1.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(s.center), 0.0f, 1e-5f);
}

TEST(FrustumGeometry, ClippingAndPyramid)
{
    const Vector3f cube[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    dynamic_array<Vector3f> out;
    // The bounds cover 0 to 2 in x and y, so a quarter of the cube remains: 0 to 1 in x and y, and
    // its full depth in z.
    ClipPointsAgainstExtrudedBounds(cube, {0, 0, 1}, MinMaxBounds({0, 0, -5}, {2, 2, 5}), out);
    ASSERT_FALSE(out.empty());
    MinMaxBounds got;
    for (const Vector3f& p : out)
        got.Encapsulate(p);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(got.m_Min[k], k == 2 ? -1.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(got.m_Max[k], 1.0f, 1e-4f);
    }
    // An oblique direction: a small box far along it still meets the cube.
    ClipPointsAgainstExtrudedBounds(cube, {1, 1, 1}, MinMaxBounds({9.5f, 9.5f, 9.5f}, {10.5f, 10.5f, 10.5f}), out);
    EXPECT_FALSE(out.empty());
    for (const Vector3f& p : out)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs(p[k]), 1.0001f);
    ClipPointsAgainstExtrudedBounds(cube, {0, 0, 1}, MinMaxBounds({5, 5, -1}, {6, 6, 1}), out);
    // out still held points from the call before, so an empty result also shows that old contents
    // are dropped.
    EXPECT_TRUE(out.empty());

    // One square face at z = 0, half of it behind the plane x >= 0.
    const Vector3f face[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const int counts[1] = {4};
    const float inf = std::numeric_limits<float>::infinity();
    // The order is min x, min y, max x, max y. Starting from inverted infinities lets the first
    // point replace every limit.
    float bounds[4] = {inf, inf, -inf, -inf};
    ClipAndProjectFaceBounds(face, counts, 1, Plane({1, 0, 0}, 0), Matrix4x4f::identity, bounds);
    EXPECT_FLOAT_EQ(bounds[0], 0.0f);
    EXPECT_FLOAT_EQ(bounds[1], -1.0f);
    EXPECT_FLOAT_EQ(bounds[2], 1.0f);
    EXPECT_FLOAT_EQ(bounds[3], 1.0f);

    Matrix4x4f light;
    light.MakeTranslation({0, 5, 0});
    Vector3f pyramid[5];
    MakeSpotLightPyramid(light, 4.0f, 2.0f, pyramid);
    EXPECT_EQ(pyramid[0], Vector3f(0, 5, 0));
    // The apex is the light's position. The base lies 4 further along +z, with corners 2 to either
    // side in x and y; entries 1 and 3 are opposite corners.
    EXPECT_EQ(pyramid[1], Vector3f(-2, 3, 4));
    EXPECT_EQ(pyramid[3], Vector3f(2, 7, 4));
}
