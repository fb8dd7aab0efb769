/*
 * Checks the two resize entry points, BlitImageResized and ResizeImage, on images laid over plain
 * vectors. Uniform images must come out byte for byte the same when grown, shrunk or passed
 * through a wider working format, while a format with no working format must be refused. A striped
 * float image then shows that shrinking does not overshoot the range of its input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/textures/images/ImageRecords.h"
#include "engine/textures/images/ImageResize.h"

namespace
{
TEST(ImageResize, UniformImagesKeepTheirColourThroughEveryPath)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> texel;
        int w, h, dw, dh;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, {10, 200, 30, 128}, 2, 2, 5, 5}, // grows: B-spline
        {kTexFormatRGBA32, {10, 200, 30, 128}, 8, 8, 3, 3}, // shrinks: Mitchell
        {kTexFormatRGB565, {0x00, 0xF8}, 4, 4, 2, 2},       // through RGB24
        {kTexFormatARGB4444, {0x8F, 0xF0}, 4, 4, 3, 3},     // through ARGB32
        {kTexFormatAlpha8, {77}, 6, 2, 3, 1},
    };
    for (const Case& c : cases)
    {
        const size_t bpp = c.texel.size();
        std::vector<uint8_t> src(size_t(c.w) * c.h * bpp), dst(size_t(c.dw) * c.dh * bpp + 16, 0);
        // Repeats the texel over the whole image. Any weighted mean of equal pixels is that pixel,
        // so an exact compare works even after filtering.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = c.texel[i % bpp];
        ImageReference s(c.w, c.h, int32_t(c.w * bpp), c.format, src.data());
        ImageReference d(c.dw, c.dh, int32_t(c.dw * bpp), c.format, dst.data());
        ASSERT_TRUE(BlitImageResized(s, d)) << c.format;
        for (size_t i = 0; i < size_t(c.dw) * c.dh * bpp; ++i)
            EXPECT_EQ(dst[i], c.texel[i % bpp]) << c.format << " byte " << i;
    }
}

TEST(ImageResize, FormatsWithoutAWorkingFormatAreLeftAlone)
{
    std::vector<uint8_t> src(16, 9), dst(4, 0);
    // The source holds 9 and the destination 0, so even a partial write before the refusal would
    // be seen.
    ImageReference s(4, 4, 4, kTexFormatR8, src.data());
    ImageReference d(2, 2, 2, kTexFormatR8, dst.data());
    EXPECT_FALSE(BlitImageResized(s, d));
    for (uint8_t b : dst)
        EXPECT_EQ(b, 0);
}

TEST(ImageResize, ShrinkingFloatImagesNeverRingBelowZero)
{
    // Alternating 0 and 1 columns shrunk 8 -> 3: the lifted kernel has no
    // negative lobes, so no output goes below 0 or above 1, and a uniform
    // 0.5 stays 0.5.
    std::vector<float> src(8 * 2 * 3), dst(3 * 1 * 3, -7.0f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                src[size_t((y * 8 + x) * 3 + c)] = x % 2 ? 1.0f : 0.0f;
    ImageReference s(8, 2, 8 * 12, kTexFormatRGBFloat, src.data());
    ImageReference d(3, 1, 3 * 12, kTexFormatRGBFloat, dst.data());
    ASSERT_TRUE(ResizeImage(s, d, false));
    // The destination started at -7, so an element that was never written fails the lower bound
    // too.
    for (float v : dst)
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    // Refilling keeps the vector's storage, so the records s and d still point at valid pixels and
    // can be used again.
    std::fill(src.begin(), src.end(), 0.5f);
    ASSERT_TRUE(ResizeImage(s, d, false));
    for (float v : dst)
        EXPECT_NEAR(v, 0.5f, 1e-5f);
}
} // namespace
