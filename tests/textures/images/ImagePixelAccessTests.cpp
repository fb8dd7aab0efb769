#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/textures/images/ImagePixelAccess.h"
#include "engine/textures/images/ImageRecords.h"
#include <astcenc.h>

namespace
{
TEST(ImagePixelAccess, SetPixelWrapsOrClampsOutOfRangeCoordinates)
{
    struct Case
    {
        int x;
        bool clamp;
        int written;
    };
    const Case cases[] = {{-1, false, 3}, {-1, true, 0}, {-5, false, 3}, {6, false, 2}, {6, true, 3}};
    for (const Case& c : cases)
    {
        uint8_t row[4] = {};
        ImageReference image(4, 1, 4, kTexFormatAlpha8, row);
        SetImageReferencePixel(image, c.x, 0, c.clamp, true, ColorRGBAf(0, 0, 0, 1));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row[i], i == c.written ? 255 : 0) << c.x << " " << c.clamp;
    }
}

TEST(ImagePixelAccess, LayoutsPackAndUnpack)
{
    uint8_t argb[4];
    PackColorToPixel(argb, ColorRGBAf(1, 0.5f, 0.25f, 0), kTexFormatARGB32);
    EXPECT_EQ(argb[0], 0);
    EXPECT_EQ(argb[1], 255);
    EXPECT_EQ(argb[2], 128);
    EXPECT_EQ(argb[3], 64);

    const uint8_t white565[2] = {0xFF, 0xFF};
    EXPECT_EQ(UnpackPixelToColor32(white565, kTexFormatRGB565), ColorRGBA32(255, 255, 255, 255));
    const uint8_t grey565[2] = {0x10, 0x84}; // 0x8410: R 16, G 32, B 16
    EXPECT_EQ(UnpackPixelToColor32(grey565, kTexFormatRGB565), ColorRGBA32(132, 130, 132, 255));

    uint8_t floats[16];
    const ColorRGBAf c(0.125f, -2.0f, 7.5f, 0.75f);
    PackColorToPixel(floats, c, kTexFormatARGBFloat);
    EXPECT_EQ(UnpackPixelToColor(floats, kTexFormatARGBFloat), c);

    const uint8_t alpha = 77;
    EXPECT_EQ(UnpackPixelToColor32(&alpha, kTexFormatAlpha8), ColorRGBA32(255, 255, 255, 77));

    uint8_t half[8];
    PackColorToPixel(half, ColorRGBAf(0.5f, 2.0f, -1.0f, 1.0f), kTexFormatRGBAHalf);
    EXPECT_EQ(UnpackPixelToColor(half, kTexFormatRGBAHalf), ColorRGBAf(0.5f, 2.0f, -1.0f, 1.0f));

    // RGB9E5: 1.0 and 0.5 are exact with a shared exponent.
    uint8_t e5[4];
    PackColorToPixel(e5, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), kTexFormatRGB9e5Float);
    EXPECT_EQ(UnpackPixelToColor(e5, kTexFormatRGB9e5Float), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
}

TEST(ImagePixelAccess, RectangleReadsCheckBoundsAndFormats)
{
    std::vector<uint8_t> rgba(4 * 2 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i);
    ImagePixelData image{rgba.data(), int64_t(rgba.size()), 4, 2, kTexFormatRGBA32};
    ColorRGBA32 out[4];
    ASSERT_TRUE(GetImagePixels32(image, 2, 1, 2, 1, out));
    EXPECT_EQ(out[0], ColorRGBA32(24, 25, 26, 27)); // pixel (2, 1) starts at byte (1 * 4 + 2) * 4
    EXPECT_EQ(out[1], ColorRGBA32(28, 29, 30, 31));
    EXPECT_FALSE(GetImagePixels32(image, -1, 0, 5, 1, out));
    EXPECT_FALSE(GetImagePixels32(image, 0, 0, 0, 1, out));

    // R8 is read pixel by pixel only through single-pixel access.
    const uint8_t r8[4] = {};
    ImagePixelData red{r8, 4, 2, 2, kTexFormatR8};
    EXPECT_FALSE(GetImagePixels32(red, 0, 0, 1, 1, out));
    // DXT5 has no decoder.
    std::vector<uint8_t> dxt(16);
    ImagePixelData compressed{dxt.data(), 16, 4, 4, kTexFormatDXT5};
    EXPECT_FALSE(GetImagePixels32(compressed, 0, 0, 4, 4, out));

    // ETC2: a block of the individual mode reads its decoded colour.
    const uint8_t block[8] = {0xF0, 0x84, 0x0F, 0x1C, 0x10, 0x00, 0x10, 0x02};
    ImagePixelData etc{block, 8, 4, 4, kTexFormatETC2RGB};
    ASSERT_TRUE(GetImagePixels32(etc, 0, 0, 1, 1, out));
    EXPECT_EQ(out[0], ColorRGBA32(255, 138, 2, 255));
}

TEST(ImagePixelAccess, BilinearBlendsTheFourTaps)
{
    // 2x1 Alpha8: alphas 0 and 255; u = 0.5 lands on pixel 1's left edge
    // (fx = 1.0), u = 0.25 halfway between the two pixels (fx = 0.5).
    const uint8_t pixels[2] = {0, 255};
    ImagePixelData image{pixels, 2, 2, 1, kTexFormatAlpha8};
    EXPECT_FLOAT_EQ(GetImagePixelBilinear(image, true, true, 0.25f, 0.0f).a, 0.5f);
    EXPECT_FLOAT_EQ(GetImagePixelBilinear(image, true, true, 0.5f, 0.0f).a, 1.0f);
    // With repeat, the tap right of pixel 1 is pixel 0.
    EXPECT_FLOAT_EQ(GetImagePixelBilinear(image, false, true, 0.75f, 0.0f).a, 0.5f);
}

TEST(ImagePixelAccess, RectangleWritesCheckInOrder)
{
    uint8_t data[4 * 4] = {};
    const ColorRGBAf colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}};
    EXPECT_TRUE(SetImagePixels(data, 2, 2, kTexFormatRGBA32, 0, 0, 2, 2, 4, colors));
    EXPECT_EQ(data[4 + 1], 255);
    EXPECT_EQ(data[12 + 3], 0);
    EXPECT_FALSE(SetImagePixels(data, 2, 2, kTexFormatRGBA32, 0, 0, 2, 2, 3, colors));
    EXPECT_FALSE(SetImagePixels(data, 2, 2, kTexFormatRGBA32, 1, 0, 2, 2, 4, colors));
    EXPECT_FALSE(SetImagePixels(data, 2, 2, kTexFormatR8, 0, 0, 1, 1, 4, colors));
    EXPECT_FALSE(SetImagePixels(data, 2, 2, kTexFormatETC2RGB, 0, 0, 1, 1, 4, colors));
}
TEST(ImagePixelAccess, CompressedPixelsAreDecodedFromTheBlocksThatHoldThem)
{
    // 8x8 ETC2 of four individual-mode blocks with every pixel index 0 (table
    // 0, modifier +2): base 4-bit colours widen by x 17, so 0 -> 2, 15 -> 255.
    // Blocks row by row: grey, red, green, blue.
    const uint8_t etcBlocks[32] = {0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x00, 0, 0, 0, 0, 0,
                                   0x00, 0xFF, 0x00, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0, 0, 0, 0, 0};
    const ImagePixelData etc{etcBlocks, 32, 8, 8, kTexFormatETC2RGB};
    const ColorRGBAf blue = GetImagePixel(etc, true, true, 5, 6);
    EXPECT_FLOAT_EQ(blue.r, 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(blue.b, 1.0f);
    ColorRGBA32 out[4];
    ASSERT_TRUE(GetImagePixels32(etc, 3, 3, 2, 2, out)); // one pixel of each block
    EXPECT_EQ(out[0], ColorRGBA32(2, 2, 2, 255));
    EXPECT_EQ(out[1], ColorRGBA32(255, 2, 2, 255));
    EXPECT_EQ(out[2], ColorRGBA32(2, 255, 2, 255));
    EXPECT_EQ(out[3], ColorRGBA32(2, 2, 255, 255));

    // PVRTC decodes as a whole image: one pixel of it reads, as does the
    // whole rectangle, but not a part. 8x8 4 bpp, four opaque red blocks.
    std::vector<uint8_t> pvrtc;
    for (int b = 0; b < 4; ++b)
        for (uint8_t v : {0, 0, 0, 0, 0x00, 0xFC, 0x00, 0xFC})
            pvrtc.push_back(v);
    const ImagePixelData red{pvrtc.data(), int64_t(pvrtc.size()), 8, 8, kTexFormatPVRTC4bppRGB};
    const ColorRGBAf one = GetImagePixel(red, false, false, 5, 3);
    EXPECT_FLOAT_EQ(one.r, 1.0f);
    EXPECT_FLOAT_EQ(one.g, 0.0f);
    std::vector<ColorRGBA32> whole(64);
    EXPECT_TRUE(GetImagePixels32(red, 0, 0, 8, 8, whole.data()));
    EXPECT_EQ(whole[63], ColorRGBA32(255, 0, 0, 255));
    EXPECT_FALSE(GetImagePixels32(red, 0, 0, 4, 8, whole.data()));

    // ASTC 10x10 blocks: a 20x10 image, left block one colour, right another;
    // pixel (15, 7) lies in the second block of the first block row.
    const int w = 20, h = 10, edge = 10;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[0] = x < 10 ? 200 : 10;
            p[1] = 40;
            p[2] = x < 10 ? 10 : 220;
            p[3] = 255;
        }
    astcenc_config config;
    ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FAST, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    void* slices[1] = {pixels.data()};
    astcenc_image image{unsigned(w), unsigned(h), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> astcBlocks(2 * 16);
    ASSERT_EQ(astcenc_compress_image(context, &image, &swizzle, astcBlocks.data(), astcBlocks.size(), 0),
              ASTCENC_SUCCESS);
    astcenc_context_free(context);
    const ImagePixelData astc{astcBlocks.data(), int64_t(astcBlocks.size()), w, h, kTexFormatASTCRGBA10x10};
    ColorRGBA32 right;
    ASSERT_TRUE(GetImagePixels32(astc, 15, 7, 1, 1, &right));
    EXPECT_NEAR(right.r, 10, 2);
    EXPECT_NEAR(right.b, 220, 2);
    const ColorRGBAf left = GetImagePixel(astc, true, true, 2, 9);
    EXPECT_NEAR(left.r, 200.0f / 255.0f, 0.01f);
}
} // namespace
