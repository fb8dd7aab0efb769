// The sky's meshes and projection, worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GI/scene/Skybox.h"

namespace
{
TEST(Skybox, CubeFacesInPassOrder)
{
    const std::vector<SkyboxCubeVertex>& cube = GetSkyboxCubeVertices();
    ASSERT_EQ(cube.size(), 36u);
    struct Case
    {
        int face;
        float c0[3], c2[3];
    };
    // Each face's first vertex is its c0 at (0, 1), its third its c2 at (1, 0).
    const Case cases[] = {
        {0, {-1, 1, 1}, {1, -1, 1}},   {1, {1, 1, -1}, {-1, -1, -1}}, {2, {1, 1, 1}, {1, -1, -1}},
        {3, {-1, 1, -1}, {-1, -1, 1}}, {4, {-1, 1, -1}, {1, 1, 1}},   {5, {-1, -1, 1}, {1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        const SkyboxCubeVertex& first = cube[size_t(c.face) * 6];
        const SkyboxCubeVertex& third = cube[size_t(c.face) * 6 + 2];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(first.position[k], c.c0[k]) << c.face;
            EXPECT_EQ(third.position[k], c.c2[k]) << c.face;
        }
        EXPECT_EQ(first.uv[0], 0.0f);
        EXPECT_EQ(first.uv[1], 1.0f);
        EXPECT_EQ(third.uv[0], 1.0f);
        EXPECT_EQ(third.uv[1], 0.0f);
        // The second triangle starts again at c0 and goes on from c2.
        EXPECT_EQ(std::memcmp(&cube[size_t(c.face) * 6 + 3], &first, sizeof first), 0) << c.face;
        EXPECT_EQ(std::memcmp(&cube[size_t(c.face) * 6 + 4], &third, sizeof third), 0) << c.face;
    }
    for (const SkyboxCubeVertex& v : cube)
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
}

TEST(Skybox, SphereVerticesLieOnTheUnitSphere)
{
    const std::vector<SkyboxSphereVertex>& sphere = GetSkyboxSphereVertices();
    ASSERT_EQ(sphere.size() % 3, 0u);
    // Three uniform rounds make 8 x 4^3 = 512 triangles; the horizon rounds add more.
    EXPECT_GT(sphere.size() / 3, 512u);
    size_t nearHorizon = 0;
    for (const SkyboxSphereVertex& v : sphere)
    {
        const float length =
            std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] + v.position[2] * v.position[2]);
        EXPECT_NEAR(length, 1.0f, 1e-5f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(v.direction[k], v.position[k]);
        if (std::fabs(v.position[1]) <= 0.25f)
            ++nearHorizon;
    }
    // Finer near the horizon: more than a third of the vertices lie within
    // 0.25 of it, a band holding a quarter of the sphere's area.
    EXPECT_GT(nearHorizon * 3, sphere.size());
}

TEST(Skybox, ProjectionIsMadeInfinite)
{
    // Orthographic: identity, then (2,2) = e - 1, (2,3) = 0.01 near (e - 2),
    // (3,2) = -1 with e = 1e-6; near 0.5.
    Matrix4x4f anything;
    anything.MakeZero();
    const Matrix4x4f o = ComputeSkyboxProjection(anything, true, 0.5f, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ(o.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(o.Get(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(o.Get(2, 2), 1e-6f - 1.0f);
    EXPECT_FLOAT_EQ(o.Get(2, 3), 0.005f * (1e-6f - 2.0f));
    EXPECT_FLOAT_EQ(o.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(o.Get(3, 3), 1.0f);
    // Perspective, 90 degrees, aspect 1: the x and y scales stay 1 and the
    // last row becomes (0, 0, -1, 0).
    Matrix4x4f p;
    p.MakePerspective(90.0f, 1.0f, 0.5f, 100.0f);
    const Matrix4x4f s = ComputeSkyboxProjection(p, false, 0.5f, 100.0f, 1.0f);
    EXPECT_NEAR(s.Get(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(s.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.Get(2, 2), 1e-6f - 1.0f);
    EXPECT_FLOAT_EQ(s.Get(2, 3), 0.005f * (1e-6f - 2.0f));
    EXPECT_FLOAT_EQ(s.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(s.Get(3, 3), 0.0f);
}
} // namespace
