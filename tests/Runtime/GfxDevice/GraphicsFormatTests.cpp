#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"

namespace
{
struct NameCase
{
    GraphicsFormat format;
    const char* name;
};

TEST(GraphicsFormat, DisplayNamesFollowComponentsSizeAndKind)
{
    const NameCase cases[] = {
        {0, "None"},
        {1, "R8 sRGB"},
        {8, "RGBA8 UNorm"},
        {12, "RGBA8 SNorm"},
        {15, "RGB8 UInt"},
        {36, "RGBA16 SInt"},
        {46, "RG16 SFloat"},
        {52, "RGBA32 SFloat"},
        {53, "R5G6B5 UNorm"},
        {59, "RGB9E5 UFloat"},
        {61, "Alpha8 UNorm"},
        {63, "BGR8 sRGB"},
        {73, "B5G6B5 UNorm"},
        {86, "ARGB32 SFloat"},
        {89, "D24 UInt S8 UInt"},
        {92, "S8 UInt"},
        {94, "RGB Compressed DXT1 UNorm"},
        {103, "RGB Compressed BC6H UFloat"},
        {120, "RGBA Compressed ETC2 punchthrough sRGB"},
        {125, "R Compressed EAC SNorm"},
        {139, "RGBA Compressed ASTC12X12 UNorm"},
        {140, "YUV"},
        {143, "RGBA4"},
        {145, "YUV"},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(GetFormatName(c.format).c_str(), c.name) << c.format;
}

TEST(GraphicsFormat, KindQueriesReadTheRowFlags)
{
    EXPECT_TRUE(IsNonNormalizedFormat(0));
    EXPECT_TRUE(IsNonNormalizedFormat(49));
    EXPECT_FALSE(IsNonNormalizedFormat(5));
    EXPECT_FALSE(IsNonNormalizedFormat(1));
    EXPECT_TRUE(IsFloat32Format(90));
    EXPECT_FALSE(IsFloat32Format(59));
    EXPECT_TRUE(IsHalfFormat(48));
    EXPECT_FALSE(IsHalfFormat(52));
    EXPECT_TRUE(IsAlphaOnlyFormat(61));
    EXPECT_TRUE(IsAlphaOnlyFormat(62));
    EXPECT_FALSE(IsAlphaOnlyFormat(5));
    EXPECT_TRUE(IsDepthFormat(143));
    EXPECT_TRUE(IsStencilFormat(92));
    EXPECT_FALSE(IsDepthFormat(92));
    EXPECT_TRUE(IsSRGBFormat(128));
    EXPECT_FALSE(IsSRGBFormat(129));
    // The compressed group is exactly 93..139.
    for (GraphicsFormat f = 0; f < kGraphicsFormatCount; ++f)
        EXPECT_EQ(IsCompressedFormat(f), f >= 93 && f <= 139) << f;
}

TEST(GraphicsFormat, MinimumDimensionAndImageSizes)
{
    EXPECT_EQ(GetFormatMinimumDimension(107), 16u);
    EXPECT_EQ(GetFormatMinimumDimension(109), 8u);
    EXPECT_EQ(GetFormatMinimumDimension(117), 4u);
    EXPECT_EQ(GetFormatMinimumDimension(94), 1u);
    struct SizeCase
    {
        int32_t w, h;
        GraphicsFormat f;
        int64_t bytes;
    };
    // ETC2 is sized at 4 bits per pixel over the image: 6x6 -> 144 bits -> 18
    // bytes; at 2x2 the 4x4 minimum gives 8.
    const SizeCase cases[] = {
        {6, 6, 119, 18}, {2, 2, 119, 8}, {8, 8, 108, 64}, {6, 6, 94, 32},  {3, 5, 8, 60},     {1, 1, 94, 8},
        {1, 1, 117, 8},  {0, 16, 8, 0},  {4, 4, 0, 0},    {5, 5, 115, 32}, {10, 10, 137, 16}, {11, 10, 137, 32},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(ComputeGraphicsFormatImageSize(c.w, c.h, c.f), c.bytes) << c.w << "x" << c.h << " " << c.f;
    EXPECT_EQ(ComputeGraphicsFormatVolumeSize(4, 4, 3, 8), 192);
}

TEST(GraphicsFormat, FallbackChainsEndAtNoneWithinFourSteps)
{
    EXPECT_EQ(GetGraphicsFormatDesc(48).fallbackFormat, 52);
    EXPECT_EQ(GetGraphicsFormatDesc(52).fallbackFormat, 0);
    for (GraphicsFormat f = 37; f <= 44; ++f)
        EXPECT_EQ(GetGraphicsFormatDesc(f).fallbackFormat, 0) << f;
    for (GraphicsFormat f = 0; f < kGraphicsFormatCount; ++f)
    {
        GraphicsFormat g = f;
        int steps = 0;
        while (g != 0 && steps <= 4)
        {
            g = GraphicsFormat(GetGraphicsFormatDesc(g).fallbackFormat);
            ++steps;
        }
        EXPECT_EQ(g, 0u) << "chain from " << f;
    }
}

TEST(GraphicsFormat, TextureFormatMapAndBackAgree)
{
    EXPECT_EQ(GetGraphicsFormat(4, false), 8u);
    EXPECT_EQ(GetGraphicsFormat(4, true), 4u);
    EXPECT_EQ(GetGraphicsFormat(7, true), 53u); // no sRGB variant: linear entry
    EXPECT_EQ(GetGraphicsFormat(56, false), 133u);
    EXPECT_EQ(GetGraphicsFormat(38, false), 0u);
    EXPECT_EQ(GetGraphicsFormat(64, false), 0u);
    EXPECT_EQ(GraphicsFormatToTextureFormat(8), 4);
    EXPECT_EQ(GraphicsFormatToTextureFormat(94), 10);
    EXPECT_EQ(GraphicsFormatToTextureFormat(5), 63);
    EXPECT_EQ(GetSampleCountCapability(2).sampleCount, 4);
    EXPECT_EQ(GetSampleCountCapability(3).capabilityBit, 6);
}

// A device given a graphics format uploads the texture format behind it:
// the sRGB rows lead back to the texture format whose sRGB entry they are.
TEST(GraphicsFormat, TheTextureFormatBehindAnUploadFormat)
{
    struct Case
    {
        GraphicsFormat format;
        int32_t textureFormat;
    } cases[] = {
        {8, 4},              // R8G8B8A8 UNorm: RGBA32
        {4, 4},              // its sRGB row
        {85, 5},             // A8R8G8B8 UNorm: ARGB32
        {84, 5},             // its sRGB row
        {1, 63},             // R8 sRGB: R8, whose row names no texture format
        {2, 62},             // R8G8 sRGB: RG16
        {117, 34},           // ETC RGB: ETC_RGB4, not its crunched form 60
        {118, 45},           // ETC2 RGB sRGB: ETC2 RGB, though ETC_RGB4 shares it
        {129, 48},           // ASTC 4x4: the RGB form, which the RGBA one shares
        {94, 10},            // DXT1: not its crunched form 28
        {87, 0},             // D16: no texture uploads as depth
        {0, 0},    {146, 0}, // past the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTextureFormatOfUpload(c.format), c.textureFormat) << c.format;
}

TEST(GraphicsCapsFormats, FallbackWalkFindsTheFirstCapableFormat)
{
    GraphicsCaps caps;
    // 62 -> 61 -> 8 -> 0; only 8 can be sampled.
    caps.formatUsage[8] = kFormatUsageSample;
    EXPECT_EQ(caps.GetCompatibleFormat(62, kFormatUsageSample), 8u);
    EXPECT_TRUE(caps.IsFormatSampleSupported(62, 1));
    EXPECT_FALSE(caps.IsFormatSampleSupported(62, 0));
    EXPECT_FALSE(caps.IsFormatSampleSupported(62, 2));
    EXPECT_TRUE(caps.IsFormatSampleSupported(8, 0));
    // Nothing renders: no format in the chain, and format 0 is never capable.
    EXPECT_EQ(caps.GetCompatibleFormat(62, kFormatUsageRender), 0u);
    EXPECT_FALSE(caps.IsFormatSupported(62, 0, 1));
    EXPECT_EQ(caps.GetCompatibleFormat(0, kFormatUsageSample), 0u);
    // Usage kinds 0..3 test bits 3..6.
    caps.formatUsage[52] = 1u << 5;
    EXPECT_TRUE(caps.IsFormatSupported(48, 2, 1));
    EXPECT_FALSE(caps.IsFormatSupported(48, 1, 1));
    EXPECT_FALSE(caps.IsFormatSupported(48, 2, 0));
}
} // namespace
