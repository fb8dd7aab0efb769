/*
 * Checks the arithmetic behind texture formats, mip chains and image buffers against values worked
 * out by hand. Answers that depend on the device read the global capabilities, which CapsScope
 * overrides for one test or one table row. The mip and padding tests run on small local arrays,
 * where the neighbouring bytes show how far a write went. The image tests follow the buffer an
 * Image owns through changes of size and format, while ImageReference merely describes memory that
 * the test holds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/TextureSettings.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// The destructor resets the capabilities as a whole, so fields that a test sets by hand after
// making this object are undone with it.
struct CapsScope
{
    explicit CapsScope(int npot, bool compressedPOT = false)
    {
        GetGfxCaps().npotTextureSupport = npot;
        GetGfxCaps().compressedTexturesNeedPOT = compressedPOT;
    }
    ~CapsScope() { ResetGfxCaps(); }
};

TEST(TextureFormat, SizesValidityAndPredicates)
{
    EXPECT_EQ(GetBytesPerPixel(1002), 2);
    EXPECT_EQ(GetBytesPerPixel(1000), 4);
    EXPECT_EQ(GetRowBytes(10, 23), 120);
    EXPECT_EQ(GetBytesPerPixelIfUncompressed(10), 0);
    EXPECT_EQ(GetBytesPerPixelIfUncompressed(6), 16);
    for (int f : {28, 29, 37, 40, 0, 64, 1000})
        EXPECT_FALSE(IsValidTextureFormat(f)) << f;
    for (int f : {1, 27, 30, 41, 59, 60, 63})
        EXPECT_TRUE(IsValidTextureFormat(f)) << f;
    // Format 60 is valid but not compressed, while 28 counts as compressed although the validity
    // check above refuses it. The two predicates are independent, so a caller that needs both must
    // ask both.
    EXPECT_FALSE(IsCompressedTextureFormat(60));
    EXPECT_TRUE(IsCompressedTextureFormat(28));
    EXPECT_EQ(GetBlockSize(30), 1);
    EXPECT_EQ(GetBlockSize(47), 4);
    EXPECT_EQ(GetMinimumTextureSize(31), 16);
    EXPECT_EQ(GetMinimumTextureSize(61), 8);
    EXPECT_EQ(GetMinimumTextureSize(54), 1);
    EXPECT_TRUE(HasAlphaChannel(9));
    EXPECT_FALSE(HasAlphaChannel(3));
    EXPECT_TRUE(IsEXREncodableFormat(22));
    EXPECT_FALSE(IsEXREncodableFormat(21));
    EXPECT_TRUE(IsReadPixelsFormat(1, 11));
    EXPECT_FALSE(IsReadPixelsFormat(1, 4));
    // The side with the larger ratio decides: 256 needs three halvings to reach 32, 64 needs one,
    // and the answer is 3. A destination larger than the source gives level 0, not a negative one.
    EXPECT_EQ(ComputeMipReadLevel(256, 64, 32, 32), 3);
    EXPECT_EQ(ComputeMipReadLevel(16, 16, 64, 64), 0);
}

TEST(TextureFormat, GpuSizeFollowsNonPowerOfTwoSupport)
{
    struct Case
    {
        int npot;
        int size;
        bool mipmapped;
        int format;
        int expected;
    };
    // Format 10 turns 5 into 8 even with full support for odd sizes. Format 4 keeps 5 at support
    // levels 1 and 2 and is padded at 0. At level 1 mipmaps make the difference: 100 becomes 128
    // with them and stays 100 without.
    const Case cases[] = {
        {2, 5, false, 10, 8}, {0, 5, false, 10, 8},   {2, 5, false, 4, 5},    {1, 5, false, 4, 5},
        {0, 5, false, 4, 8},  {2, 100, true, 4, 100}, {1, 100, true, 4, 128}, {1, 100, false, 4, 100},
    };
    for (const Case& c : cases)
    {
        CapsScope caps(c.npot);
        EXPECT_EQ(GetGPUTextureSize(c.size, c.mipmapped, c.format), c.expected)
            << c.npot << " " << c.size << " " << c.format;
    }
    CapsScope caps(1, true);
    // 12 is already a multiple of four, so the step to 16 comes from the compressed power-of-two
    // flag.
    EXPECT_EQ(GetGPUTextureSize(12, false, 10), 16);
}

TEST(TextureFormat, FloatFormatsLoseFilteringWhereTheDeviceCannotFilterThem)
{
    CapsScope caps(2);
    // The two flags are set to opposite values, which shows that formats 17 and 20 each follow
    // their own flag.
    GetGfxCaps().hasHalfFloatLinearFiltering = false;
    GetGfxCaps().hasFloatLinearFiltering = true;
    GLTextureSettings half, full, bytes;
    ValidateTextureSettingsForFormat(half, 17);
    ValidateTextureSettingsForFormat(full, 20);
    ValidateTextureSettingsForFormat(bytes, 4);
    EXPECT_EQ(half.m_FilterMode, kTexFilterNearest);
    EXPECT_EQ(full.m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(bytes.m_FilterMode, kTexFilterBilinear);
}

TEST(ImageMipChain, CountsAndSizes)
{
    EXPECT_EQ(ComputeMipCount(256, 64, 1), 9);
    EXPECT_EQ(ComputeMipCount(1, 1, 1), 1);
    EXPECT_EQ(ComputeMipCount(0, 0, 0), 0);
    // A zero side does not end the count while another side is left: 5, 2, 1 makes three levels.
    EXPECT_EQ(ComputeMipCount(0, 5, 0), 3);
    struct Case
    {
        int w, h, format;
        int64_t bytes;
    };
    // Partial units round up: 5x5 in format 10 takes 2 x 2 blocks of 8 bytes, and in format 34 the
    // 25 pixels at half a byte each, 12.5, become 13. The 2x2 row in format 34 is held at a
    // minimum of 8. A zero side gives 0.
    const Case cases[] = {
        {5, 5, 10, 32},   {8, 8, 31, 32}, {2, 2, 34, 8}, {5, 5, 34, 13}, {5, 5, 47, 25},
        {13, 13, 58, 64}, {3, 2, 21, 12}, {3, 2, 3, 18}, {0, 4, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeImageSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " " << c.format;
    EXPECT_EQ(ComputeMipChainSize(4, 4, 4, 3), 64 + 16 + 4);
    // The height stops at 1 while the width goes on: 4x2, 2x1 and 1x1 pixels of 3 bytes.
    EXPECT_EQ(ComputeFullMipChainSize(4, 2, 3), 24 + 6 + 3);
    EXPECT_EQ(ComputeMipLevelSize(8, 2, 4, 2), 2 * 1 * 4);
}

TEST(ImageMipChain, VolumeChainAveragesSlicePairs)
{
    // 2x2x2 RGBA32: slice 0 all 10, slice 1 all 30 (alpha 200 and 100); level 1
    // is one pixel, the average of both slices' (uniform) colours.
    uint8_t data[2 * 2 * 2 * 4 + 4] = {};
    for (int i = 0; i < 4; ++i)
    {
        uint8_t* p0 = data + i * 4;
        uint8_t* p1 = data + 16 + i * 4;
        p0[0] = p0[1] = p0[2] = 10;
        p0[3] = 200;
        p1[0] = p1[1] = p1[2] = 30;
        p1[3] = 101;
    }
    // Level 1 starts right after the two slices, at byte 32. Each colour channel there is (10 +
    // 30) / 2 = 20.
    CreateMipMap(data, sizeof data, 2, 2, 2, kTexFormatRGBA32);
    EXPECT_EQ(data[32], 20);
    EXPECT_EQ(data[33], 20);
    EXPECT_EQ(data[35], 150); // (200 + 101) >> 1 truncates
}

TEST(ImageMipChain, TwoDimensionalChainShrinksAndRespectsTheBuffer)
{
    // 4x1 Alpha8 with uniform 80: every level stays 80.
    uint8_t data[4 + 2 + 1] = {80, 80, 80, 80, 0, 0, 0};
    CreateMipMap(data, sizeof data, 4, 1, 1, kTexFormatAlpha8);
    EXPECT_EQ(data[4], 80);
    EXPECT_EQ(data[5], 80);
    EXPECT_EQ(data[6], 80);
    // A buffer one byte short of the chain is left alone.
    uint8_t shortData[6] = {80, 80, 80, 80, 7, 7};
    CreateMipMap(shortData, sizeof shortData, 4, 1, 1, kTexFormatAlpha8);
    // Level 1 alone would have fitted into bytes 4 and 5, but the size is checked for the whole
    // chain, so not even that level is written.
    EXPECT_EQ(shortData[4], 7);
}

TEST(ImageMipChain, PaddingRepeatsTheLastColumnAndRow)
{
    uint8_t pixels[3 * 3] = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    ImageReference image(3, 3, 3, kTexFormatAlpha8, pixels);
    // The 2 and 2 give the part already filled. The far corner, index 8, takes the last filled
    // pixel, 4.
    PadImageEdges(image, 2, 2);
    const uint8_t expected[9] = {1, 2, 2, 3, 4, 4, 3, 4, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
    // Block rows: a 4x4 DXT1 source (one block) into 8x8 with clearing.
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 8x8 needs 2 x 2 blocks of 8 bytes, 32 in all. The 0xAA fill makes sure that the zeros found
    // after the first block were written by the call.
    uint8_t dest[32];
    std::memset(dest, 0xAA, sizeof dest);
    CopyBlockRowsWithPadding(kTexFormatDXT1, block, 4, 4, dest, 8, 8, true);
    EXPECT_EQ(dest[0], 1);
    EXPECT_EQ(dest[7], 8);
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(dest[i], 0) << i;
}

TEST(ImageRecord, ReformatKeepsTheBufferWhileTheNewPixelsFit)
{
    // 4x4 RGBA32: 64 bytes + 4. 8x2 Alpha8 needs 16 + 1: kept; with `exact`
    // only the same size keeps it. 8x8 RGBA32 (256 + 4) grows.
    Image image(4, 4, kTexFormatRGBA32);
    uint8_t* first = image.GetImageData();
    ASSERT_NE(first, nullptr);
    image.Reformat(8, 2, kTexFormatAlpha8, false);
    EXPECT_EQ(image.GetImageData(), first);
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetFormat(), kTexFormatAlpha8);
    EXPECT_EQ(image.GetRowBytes(), 8);
    // Back to 4x4 RGBA32 (64 + 4) is measured against the 8x2 description
    // (16 + 1): a new buffer of the new size.
    image.Reformat(4, 4, kTexFormatRGBA32, false);
    // The address is not compared here, since a new allocation may land where the old one was.
    // Writing the last byte checks that the buffer has its full size instead.
    ASSERT_NE(image.GetImageData(), nullptr);
    image.GetImageData()[4 * 16 - 1] = 1;
    image.Reformat(8, 8, kTexFormatRGBA32, false);
    EXPECT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetRowBytes(), 32);
    image.GetImageData()[8 * 32 - 1] = 1; // the whole new image is writable

    Image exact(4, 4, kTexFormatRGBA32);
    exact.Reformat(2, 2, kTexFormatRGBA32, true); // 16 + 4 differs from 64 + 4
    EXPECT_NE(exact.GetImageData(), nullptr);
    EXPECT_EQ(exact.GetRowBytes(), 8);

    // A block-compressed description has no pixels.
    exact.Reformat(4, 4, kTexFormatDXT1, false);
    EXPECT_FALSE(exact.HasPixels());
    // And an image made without pixels gets them when reformatted to a valid one.
    Image none(8, 8, 1001);
    EXPECT_FALSE(none.HasPixels());
    none.Reformat(2, 2, kTexFormatRGBA32, false);
    EXPECT_TRUE(none.HasPixels());
}

TEST(ImageRecord, ReformatFromTakesTheSourcesSizeFormatAndPixels)
{
    uint8_t pixels[2 * 1 * 3] = {10, 20, 30, 40, 50, 60};
    ImageReference source(2, 1, 6, kTexFormatRGB24, pixels);
    // Starts smaller than the source and in another format, so size, format and buffer all have to
    // change.
    Image copy(1, 1, kTexFormatAlpha8);
    copy.ReformatFrom(source, false);
    ASSERT_TRUE(copy.HasPixels());
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(copy.GetHeight(), 1);
    EXPECT_EQ(copy.GetFormat(), kTexFormatRGB24);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy.GetImageData()[i], pixels[i]) << i;
    // From itself: nothing changes.
    uint8_t* before = copy.GetImageData();
    // Source and destination are one object. Giving up the buffer before reading from it would
    // lose the pixels, so the same address and the last byte, 60, must both survive.
    copy.ReformatFrom(copy, true);
    EXPECT_EQ(copy.GetImageData(), before);
    EXPECT_EQ(copy.GetImageData()[5], 60);
}
} // namespace
