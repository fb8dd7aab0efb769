// The halo list's records and each halo's colour fade and strip, worked by hand.
#include <gtest/gtest.h>

#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/LightHaloList.h"

namespace
{
TEST(LightHaloList, HandlesFollowTheLastRecordAndUpdatesFindTheirRecord)
{
    LightHaloList list;
    EXPECT_EQ(list.AddHalo(), 1) << "an empty list starts at 1";
    EXPECT_EQ(list.AddHalo(), 2);
    EXPECT_EQ(list.AddHalo(), 3);
    const LightHalo* fresh = list.Find(2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->size, 1.0f);
    EXPECT_EQ(fresh->layerMask, 1u);
    EXPECT_TRUE(fresh->color == ColorRGBA32(0, 0, 0, 255));
    list.UpdateHalo(2, nullptr, ColorRGBA32(10, 20, 30, 40), 1u << 9, 2.5f);
    EXPECT_TRUE(list.Find(2)->color == ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(list.Find(2)->layerMask, 1u << 9);
    EXPECT_EQ(list.Find(2)->size, 2.5f);
    // Unknown handles change nothing.
    list.UpdateHalo(7, nullptr, ColorRGBA32(1, 1, 1, 1), 1, 1);
    list.DeleteHalo(7);
    EXPECT_EQ(list.size(), 3u);
    // Deleting the last record lets its handle come back; the others keep theirs.
    list.DeleteHalo(3);
    EXPECT_EQ(list.AddHalo(), 3);
    list.DeleteHalo(1);
    EXPECT_EQ(list.Find(1), nullptr);
    EXPECT_EQ(list.AddHalo(), 4);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE(list.ShouldRender());
    list.Clear();
    EXPECT_FALSE(list.ShouldRender());
    // A render in a replacement shader draws no halos.
    list.AddHalo();
    CameraCullingResults results;
    EXPECT_TRUE(list.ShouldRender(&results));
    static const int kSomeShader = 0;
    results.replacementShader = &kSomeShader;
    EXPECT_FALSE(list.ShouldRender(&results));
    EXPECT_TRUE(list.ShouldRender(nullptr));
}

TEST(LightHaloList, TheColourFadesInBetweenOnceAndTwiceTheSize)
{
    const ColorRGBA32 c(200, 100, 50, 255);
    struct Case
    {
        const char* what;
        float z;
        ColorRGBA32 expected;
    };
    // Size 2. At -z = 4 and beyond: whole. At -z = 2: f = floor(0.5) + 1 =
    // 1, every channel x 1 / 256 (0 but for 255 -> 0). At -z = 3 (1.5 size):
    // f = floor(127.5 + 0.5) + 1 = 129: 200 x 129 >> 8 = 100, 100 -> 50,
    // 50 -> 25, 255 -> 128.
    const Case cases[] = {
        {"far", -10.0f, c},
        {"at twice the size", -4.0f, c},
        {"at the size", -2.0f, ColorRGBA32(0, 0, 0, 0)},
        {"at one and a half", -3.0f, ColorRGBA32(100, 50, 25, 128)},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(FadeHaloColor(c, k.z, 2.0f, false) == k.expected) << k.what;
    // The linear colour space takes red, green and blue out of sRGB: 100 /
    // 255 = 0.392 -> ((0.392 + 0.055) / 1.055)^2.4 = 0.1274, 32; alpha stays.
    const ColorRGBA32 linear = FadeHaloColor(ColorRGBA32(100, 100, 100, 100), -10.0f, 2.0f, true);
    EXPECT_TRUE(linear == ColorRGBA32(32, 32, 32, 100))
        << int(linear.r) << " " << int(linear.g) << " " << int(linear.b) << " " << int(linear.a);
}

TEST(LightHaloList, AHaloIsAStripOfTwentyOneVerticesRoundItsCentre)
{
    HaloVertex v[kHaloVertexCount];
    const ColorRGBA32 c(1, 2, 3, 4);
    BuildHaloVertices(Vector3f(1, 2, -10), 3.0f, c, v);
    // The centre sits 0.333 x 3 = 0.999 towards the camera, at both ends twice.
    for (int i : {0, 1, 3, 17, 19, 20})
    {
        EXPECT_FLOAT_EQ(v[i].x, 1.0f) << i;
        EXPECT_FLOAT_EQ(v[i].y, 2.0f) << i;
        EXPECT_FLOAT_EQ(v[i].z, -9.001f) << i;
        EXPECT_EQ(v[i].u, 0.5f) << i;
        EXPECT_EQ(v[i].v, 0.5f) << i;
    }
    // The ring, every other vertex from the third: R0 (left middle), R1
    // (bottom left), ... R7 (top left), R0 again.
    const float ring[9][4] = {{-2, 2, 0, 0.5f}, {-2, -1, 0, 0},  {1, -1, 0.5f, 0}, {4, -1, 1, 0},   {4, 2, 1, 0.5f},
                              {4, 5, 1, 1},     {1, 5, 0.5f, 1}, {-2, 5, 0, 1},    {-2, 2, 0, 0.5f}};
    for (int k = 0; k < 9; ++k)
    {
        const HaloVertex& r = v[2 + 2 * k];
        EXPECT_FLOAT_EQ(r.x, ring[k][0]) << k;
        EXPECT_FLOAT_EQ(r.y, ring[k][1]) << k;
        EXPECT_FLOAT_EQ(r.z, -10.0f) << k;
        EXPECT_EQ(r.u, ring[k][2]) << k;
        EXPECT_EQ(r.v, ring[k][3]) << k;
    }
    for (const HaloVertex& x : v)
        EXPECT_TRUE(x.color == c);
}
} // namespace
