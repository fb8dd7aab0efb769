#include <gtest/gtest.h>

#include <vector>

#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
TEST(ImageBlit, CopiesAndConvertsTheOverlappingRectangle)
{
    // 3 x 2 RGB24 source into a 2 x 3 ARGB32 destination: the 2 x 2 overlap converts.
    std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::vector<uint8_t> destination(2 * 3 * 4, 0xEE);
    ImageReference from(3, 2, 9, kTexFormatRGB24, source.data());
    ImageReference to(2, 3, 8, kTexFormatARGB32, destination.data());
    ASSERT_TRUE(BlitImage(from, to, kImageBlitCopy));
    const std::vector<uint8_t> expected = {255, 1,  2,  3,  255,  4,    5,    6,    255,  10,   11,   12,
                                           255, 13, 14, 15, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(destination, expected);

    // The flipped form reads the source bottom-up.
    std::vector<uint8_t> copy(18, 0);
    ImageReference same(3, 2, 9, kTexFormatRGB24, copy.data());
    ASSERT_TRUE(BlitImageFlipped(from, same, kImageBlitCopy));
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.begin() + 9),
              std::vector<uint8_t>(source.begin() + 9, source.end()));
}

std::vector<uint8_t> RedChannel(const std::vector<uint8_t>& argb)
{
    std::vector<uint8_t> red;
    for (size_t i = 1; i < argb.size(); i += 4)
        red.push_back(argb[i]);
    return red;
}

TEST(ImageBlit, ScalingSamplesTheExpectedColumns)
{
    struct Case
    {
        std::vector<uint8_t> sourceRed;
        int32_t destinationWidth;
        int32_t mode;
        std::vector<uint8_t> expectedRed;
    };
    // Worked by hand from the 16.16 positions: 2 -> 4 bilinear steps by 0x5555
    // from 0 (8-bit weights, truncating); 5 -> 1 starts at 0x20000; point
    // sampling starts half a step in.
    const Case cases[] = {
        {{0, 255}, 4, kImageBlitBilinear, {0, 84, 169, 254}},
        {{10, 20, 30, 40, 50}, 1, kImageBlitBilinear, {30}},
        {{10, 20, 30}, 7, kImageBlitPoint, {10, 10, 20, 20, 20, 30, 30}},
        {{10, 20, 30, 40}, 2, kImageBlitPoint, {20, 40}},
        {{0, 255}, 2, kImageBlitBilinear, {0, 255}}, // equal sizes copy
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> source;
        for (uint8_t r : c.sourceRed)
            source.insert(source.end(), {255, r, 0, 0});
        std::vector<uint8_t> destination(size_t(c.destinationWidth) * 4, 0);
        ImageReference from(int32_t(c.sourceRed.size()), 1, int32_t(source.size()), kTexFormatARGB32, source.data());
        ImageReference to(c.destinationWidth, 1, int32_t(destination.size()), kTexFormatARGB32, destination.data());
        ASSERT_TRUE(BlitImage(from, to, c.mode));
        EXPECT_EQ(RedChannel(destination), c.expectedRed);
    }
}

TEST(ImageBlit, ScalingAcrossFormats)
{
    // RGB565 2 x 2 (white, black / black, white) into RGBA32 4 x 4 bilinearly,
    // worked in RGBA32. Upscaling steps by 0x5555 from 0, so the last column
    // and row sit at fraction 0xFFFF (weight 255 of 256): the far corner is
    // ((255 x 255) >> 8) x 255 >> 8 = 253, the near ones exact.
    std::vector<uint16_t> source565 = {0xFFFF, 0x0000, 0x0000, 0xFFFF};
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    ImageReference from(2, 2, 4, kTexFormatRGB565, source565.data());
    ImageReference to(4, 4, 16, kTexFormatRGBA32, rgba.data());
    ASSERT_TRUE(BlitImage(from, to, kImageBlitBilinear));
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 12, rgba.begin() + 16), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(rgba.end() - 4, rgba.end()), (std::vector<uint8_t>{253, 253, 253, 255}));

    // Half bilinear: 1.0 and 2.0 give 1.5 half way.
    std::vector<uint16_t> halves = {0x3C00, 0x3C00, 0x3C00, 0x3C00, 0x4000, 0x4000, 0x4000, 0x4000};
    std::vector<uint16_t> wider(12, 0);
    ImageReference halfFrom(2, 1, 16, kTexFormatRGBAHalf, halves.data());
    ImageReference halfTo(3, 1, 24, kTexFormatRGBAHalf, wider.data());
    ASSERT_TRUE(BlitImage(halfFrom, halfTo, kImageBlitBilinear));
    EXPECT_EQ(wider[0], 0x3C00);
    EXPECT_EQ(wider[4], 0x3E00);
    EXPECT_EQ(wider[8], 0x4000);

    // Different float formats cannot be scaled: the destination is untouched.
    std::vector<float> rgbaF(4 * 4, 0.5f), rgF(2 * 2, 7.0f);
    ImageReference floatFrom(2, 2, 32, kTexFormatRGBAFloat, rgbaF.data());
    ImageReference floatTo(1, 2, 8, kTexFormatRGFloat, rgF.data());
    EXPECT_FALSE(BlitImage(floatFrom, floatTo, kImageBlitBilinear));
    EXPECT_EQ(rgF, std::vector<float>(4, 7.0f));
}

TEST(ImageBlit, AtOffsetClipsToTheDestination)
{
    struct Case
    {
        int32_t x, y;
        std::vector<uint8_t> expected; // 3 x 3 Alpha8 destination
    };
    // 2 x 2 source: 1 2 / 3 4.
    const Case cases[] = {
        {0, 0, {1, 2, 0, 3, 4, 0, 0, 0, 0}},
        {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {-1, -1, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {INT32_MAX, INT32_MAX, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {INT32_MIN, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    std::vector<uint8_t> source = {1, 2, 3, 4};
    ImageReference from(2, 2, 2, kTexFormatAlpha8, source.data());
    for (const Case& c : cases)
    {
        std::vector<uint8_t> destination(9, 0);
        ImageReference to(3, 3, 3, kTexFormatAlpha8, destination.data());
        EXPECT_TRUE(BlitImageAtOffset(from, to, c.x, c.y));
        EXPECT_EQ(destination, c.expected) << c.x << "," << c.y;
    }
}
} // namespace
