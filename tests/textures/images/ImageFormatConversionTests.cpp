#include <gtest/gtest.h>

#include <cstring>

#include "engine/textures/images/ImageFormatConversion.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
TEST(ImageFormatConversion, UncompressedSlicesConvertThroughTheBlitter)
{
    // Two 2x1 slices of BGRA8 UNorm into RGBA8 UNorm: bytes swap B and R.
    const uint8_t source[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t destination[16] = {};
    ConvertImage(kFormatB8G8R8A8_UNorm, source, sizeof source, kFormatR8G8B8A8_UNorm, destination, 2, 1, 2);
    const uint8_t expected[16] = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16};
    EXPECT_EQ(std::memcmp(destination, expected, 16), 0);
    // No slices: nothing written.
    uint8_t untouched[16];
    std::memset(untouched, 0x55, sizeof untouched);
    ConvertImage(kFormatB8G8R8A8_UNorm, source, sizeof source, kFormatR8G8B8A8_UNorm, untouched, 2, 1, 0);
    for (uint8_t b : untouched)
        EXPECT_EQ(b, 0x55);
    // A source shorter than its second slice converts only the first.
    std::memset(untouched, 0x55, sizeof untouched);
    ConvertImage(kFormatB8G8R8A8_UNorm, source, 12, kFormatR8G8B8A8_UNorm, untouched, 2, 1, 2);
    EXPECT_EQ(untouched[0], 3);
    EXPECT_EQ(untouched[8], 0x55);
}

TEST(ImageFormatConversion, CompressedSourcesDecodeOneImage)
{
    // One ETC2 block of the individual mode: pixel (0,0) is (255, 138, 2).
    const uint8_t block[8] = {0xF0, 0x84, 0x0F, 0x1C, 0x10, 0x00, 0x10, 0x02};
    uint8_t out[64] = {};
    ConvertImage(kFormatRGB_ETC2_UNorm, block, sizeof block, kFormatR8G8B8A8_UNorm, out, 4, 4, 1);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 138);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[3], 255);
}

TEST(ImageFormatConversion, NormalMapsRebuildTheirZ)
{
    struct Case
    {
        uint8_t x, y, z;
    };
    // z = sqrt(1 - fx^2 - fy^2) * 255 truncated, fx = x/255*2-1.
    const Case cases[] = {{128, 128, 254}, {255, 128, 0}, {200, 100, 202}};
    for (const Case& c : cases)
    {
        uint8_t pixel[4] = {9, c.y, 9, c.x};
        ImageReference image(1, 1, 4, kTexFormatRGBA32, pixel);
        UnpackNormalMapImage(image);
        EXPECT_EQ(pixel[0], c.x);
        EXPECT_EQ(pixel[1], c.y);
        EXPECT_EQ(pixel[2], c.z) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(pixel[3], 255);
    }
}
} // namespace
