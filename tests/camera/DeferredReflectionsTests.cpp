// What the deferred shading path decides about reflections and the ambient
// without a device: the order the probes are drawn in, the blend its
// G-buffer objects take while the probes are drawn over them, and the
// ambient colour it hands the shaders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/camera/renderloops/DeferredReflections.h"
#include "engine/camera/renderloops/DeferredShading.h"

namespace
{
TEST(DeferredReflectionsTest, ProbesDrawByImportanceThenLargestBoxFirst)
{
    struct Case
    {
        const char* name;
        int32_t importanceA;
        Vector3f extentsA;
        int32_t importanceB;
        Vector3f extentsB;
        bool aFirst, bFirst;
    };
    const Case cases[] = {
        // The less important probe first, whatever its size.
        {"importance", 0, {1, 1, 1}, 1, {9, 9, 9}, true, false},
        {"importance reversed", 2, {9, 9, 9}, 1, {1, 1, 1}, false, true},
        // Equal importance: the bigger box (size 2 x extents) first. Sizes
        // (4, 4, 4) and (2, 2, 8): squared lengths 48 and 72.
        {"size", 1, {2, 2, 2}, 1, {1, 1, 4}, false, true},
        {"size reversed", 1, {1, 1, 4}, 1, {2, 2, 2}, true, false},
        // Equal on both: neither goes first.
        {"equal", 1, {1, 2, 3}, 1, {3, 2, 1}, false, false},
    };
    for (const Case& c : cases)
    {
        ProbeShaderData da{}, db{};
        da.importance = c.importanceA;
        db.importance = c.importanceB;
        const DeferredReflectionProbe a{{{0, 0, 0}, c.extentsA}, &da};
        const DeferredReflectionProbe b{{{5, 0, 0}, c.extentsB}, &db};
        EXPECT_EQ(CompareReflectionProbes(a, b), c.aFirst) << c.name;
        EXPECT_EQ(CompareReflectionProbes(b, a), c.bFirst) << c.name;
    }
}

TEST(DeferredReflectionsTest, TheGBufferObjectsTakeTheBlackCubeWithNoDecode)
{
    // Without the builtin textures the cube is none; the rest is zero
    // either way, so the objects' passes add nothing of their own.
    const ReflectionProbeBlend blend = DeferredReflectionsObjectBlend();
    EXPECT_EQ(blend.cube0.m_ID, blend.cube1.m_ID);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(blend.hdr0[i], 0.0f);
        EXPECT_EQ(blend.hdr1[i], 0.0f);
    }
    EXPECT_EQ(blend.blendFactor, 0.0f);
}

TEST(DeferredReflectionsTest, TheAmbientIsLinearInLinearColourSpaceOnly)
{
    struct Case
    {
        const char* name;
        float in, linear;
    };
    const Case cases[] = {
        // Up to 0.04045 a straight line: 0.02 / 12.92 = 0.001548.
        {"dark", 0.02f, 0.0015480f},
        {"the knee", 0.04045f, 0.0031308f},
        // Below 1 the curve: ((0.5 + 0.055) / 1.055)^2.4 = 0.52607^2.4 =
        // exp(2.4 x ln 0.52607) = exp(2.4 x -0.64232) = exp(-1.54157) = 0.21404.
        {"mid", 0.5f, 0.21404f},
        // Exactly 1 stays 1; above it a plain power: 2^2.2 = 4.5948.
        {"one", 1.0f, 1.0f},
        {"bright", 2.0f, 4.5948f},
    };
    for (const Case& c : cases)
    {
        const Vector4f got = ComputeDeferredAmbient(Vector4f(c.in, c.in, c.in, 0.25f), true);
        EXPECT_NEAR(got.x, c.linear, 1e-4f) << c.name;
        EXPECT_NEAR(got.y, c.linear, 1e-4f) << c.name;
        EXPECT_NEAR(got.z, c.linear, 1e-4f) << c.name;
        // Alpha is no colour.
        EXPECT_EQ(got.w, 0.25f) << c.name;
        const Vector4f gamma = ComputeDeferredAmbient(Vector4f(c.in, c.in, c.in, 0.25f), false);
        EXPECT_EQ(gamma.x, c.in) << c.name;
    }
}
} // namespace
