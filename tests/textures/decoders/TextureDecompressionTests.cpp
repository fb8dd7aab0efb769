#include <gtest/gtest.h>

#include <astcenc.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/Console.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/decoders/ETCDecoders.h"
#include "engine/textures/decoders/TextureDecompression.h"

// Blocks are built by hand from the block layouts; each expected colour is
// worked out from the fields written into the block.
namespace
{
struct Pixel
{
    int x, y;
    uint8_t r, g, b, a;
};

struct BlockCase
{
    const char* what;
    int format;
    std::vector<uint8_t> bytes;
    std::vector<Pixel> pixels;
};

TEST(ETCDecoders, BlockModesDecodeToTheColoursTheirFieldsGive)
{
    const BlockCase cases[] = {
        // Individual: left (F,8,0) table 0, right (0,4,F) table 7, no flip.
        {"individual",
         kTexFormatETC2RGB,
         {0xF0, 0x84, 0x0F, 0x1C, 0x10, 0x00, 0x10, 0x02},
         {{0, 0, 255, 138, 2, 255}, {0, 1, 255, 144, 8, 255}, {2, 0, 47, 115, 255, 255}, {3, 0, 0, 0, 72, 255}}},
        // Differential: (10,31,0) and (11,27,0), tables 1 and 2, flipped.
        {"differential",
         kTexFormatETC1RGB,
         {0x51, 0xFC, 0x00, 0x2B, 0x00, 0x00, 0x00, 0x00},
         {{3, 1, 87, 255, 5, 255}, {0, 2, 99, 231, 9, 255}}},
        // T mode: C1 (A,3,C), C2 (8,8,8), distance 16; indices 0..3 along row 0.
        {"T",
         kTexFormatETC2RGB,
         {0xF2, 0x3C, 0x88, 0x87, 0x11, 0x00, 0x10, 0x10},
         {{0, 0, 170, 51, 204, 255},
          {1, 0, 152, 152, 152, 255},
          {2, 0, 136, 136, 136, 255},
          {3, 0, 120, 120, 120, 255}}},
        // Planar: red ramps along x, green along y, blue 0.
        {"planar",
         kTexFormatETC2RGB,
         {0x00, 0x00, 0x04, 0x7F, 0x00, 0x00, 0x1F, 0xC0},
         {{0, 0, 0, 0, 0, 255}, {1, 2, 64, 128, 0, 255}, {3, 3, 191, 191, 0, 255}}},
        // Punch-through, opaque bit clear: index 0 is the base colour, index 2
        // transparent black, index 1 the +b modifier.
        {"punchthrough",
         kTexFormatETC2RGBA1,
         {0x51, 0xFC, 0x00, 0x29, 0x00, 0x10, 0x00, 0x04},
         {{0, 0, 82, 255, 0, 255}, {1, 0, 0, 0, 0, 0}, {0, 2, 119, 251, 29, 255}}},
        // RGBA8: EAC alpha base 100, multiplier 2, table 13, indices 7 except
        // pixel 0 (index 3); colour half as the differential case.
        {"rgba8",
         kTexFormatETC2RGBA8,
         {0x64, 0x2D, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x51, 0xFC, 0x00, 0x2B, 0x00, 0x00, 0x00, 0x00},
         {{0, 0, 87, 255, 5, 80}, {2, 3, 99, 231, 9, 118}}},
        // Multiplier 0: every alpha is the base.
        {"rgba8 multiplier 0",
         kTexFormatETC2RGBA8,
         {0x2A, 0x0D, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x51, 0xFC, 0x00, 0x2B, 0x00, 0x00, 0x00, 0x00},
         {{0, 0, 87, 255, 5, 42}, {3, 3, 99, 231, 9, 42}, {1, 2, 99, 231, 9, 42}}},
    };
    for (const BlockCase& c : cases)
    {
        uint8_t out[4 * 4 * 4];
        std::memset(out, 0x55, sizeof out);
        ASSERT_TRUE(DecompressTextureData(c.format, kTexFormatRGBA32, 4, 4, c.bytes.data(), c.bytes.size(), 4, 4, out))
            << c.what;
        for (const Pixel& p : c.pixels)
        {
            const uint8_t* q = out + (p.y * 4 + p.x) * 4;
            EXPECT_EQ(q[0], p.r) << c.what << " (" << p.x << "," << p.y << ")";
            EXPECT_EQ(q[1], p.g) << c.what << " (" << p.x << "," << p.y << ")";
            EXPECT_EQ(q[2], p.b) << c.what << " (" << p.x << "," << p.y << ")";
            EXPECT_EQ(q[3], p.a) << c.what << " (" << p.x << "," << p.y << ")";
        }
    }
}

TEST(ETCDecoders, PartialBlocksWriteOnlyInsideTheDestination)
{
    // 5x3 has 2x1 blocks; the second block writes one column of three rows.
    const uint8_t blocks[16] = {0xF0, 0x84, 0x0F, 0x1C, 0, 0, 0, 0, 0xF0, 0x84, 0x0F, 0x1C, 0, 0, 0, 0};
    uint8_t out[5 * 3 * 4 + 16];
    std::memset(out, 0x55, sizeof out);
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2RGB, kTexFormatRGBA32, 5, 3, blocks, sizeof blocks, 5, 3, out));
    for (int y = 0; y < 3; ++y)
    {
        const uint8_t* p = out + (y * 5 + 4) * 4; // column 4 = left half of block 2
        EXPECT_EQ(p[0], 255) << y;
        EXPECT_EQ(p[1], 138) << y;
        EXPECT_EQ(p[3], 255) << y;
    }
    for (int i = 5 * 3 * 4; i < int(sizeof out); ++i)
        EXPECT_EQ(out[i], 0x55) << i;

    // 8x6 decoded into a destination 4 pixels wide: the second block column writes nothing.
    std::vector<uint8_t> eight(4 * 8, 0);
    uint8_t narrow[4 * 6 * 4 + 8];
    std::memset(narrow, 0x55, sizeof narrow);
    ASSERT_TRUE(
        DecompressTextureData(kTexFormatETC2RGB, kTexFormatRGBA32, 8, 6, eight.data(), eight.size(), 4, 6, narrow));
    for (int i = 4 * 6 * 4; i < int(sizeof narrow); ++i)
        EXPECT_EQ(narrow[i], 0x55);
}

TEST(TextureDecompression, RefusesShortDataAndFormatsWithoutADecoder)
{
    std::vector<uint8_t> source(31, 0);
    uint8_t out[8 * 8 * 4];
    std::memset(out, 0x55, sizeof out);
    struct Case
    {
        int format, w, h;
        size_t size;
    };
    const Case cases[] = {
        {kTexFormatETC2RGB, 8, 8, 31},                                 // 4 blocks of 8 bytes need 32
        {kTexFormatETC2RGBA8, 4, 4, 15},                               // one 16-byte block
        {kTexFormatASTCRGBA4x4, 8, 4, 31}, {kTexFormatDXT1, 4, 4, 31}, // no decoder
        {kTexFormatETC2RGB, 0, 4, 31},     {kTexFormatETC2RGB, 100000, 1, 31},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DecompressTextureData(c.format, kTexFormatRGBA32, c.w, c.h, source.data(), c.size, 8, 8, out))
            << c.format;
    for (uint8_t b : out)
        ASSERT_EQ(b, 0x55);
}

TEST(TextureDecompression, ASTCDataFromTheCodecDecodesToItsColour)
{
    // A 12x12 image of one colour, compressed by the codec at 10x10 blocks
    // (2x2 blocks); decoding gives the colour back in every pixel.
    const int w = 12, h = 12, edge = 10;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 200;
        pixels[i + 1] = 40;
        pixels[i + 2] = 90;
        pixels[i + 3] = 255;
    }
    astcenc_config config;
    ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FAST, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    void* slices[1] = {pixels.data()};
    astcenc_image image{w, h, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> blocks(4 * 16);
    ASSERT_EQ(astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);

    std::vector<uint8_t> out(size_t(w) * h * 4, 0);
    ASSERT_TRUE(DecompressTextureData(kTexFormatASTCRGBA10x10, kTexFormatRGBA32, w, h, blocks.data(), blocks.size(), w,
                                      h, out.data()));
    for (size_t i = 0; i < out.size(); i += 4)
    {
        EXPECT_NEAR(out[i], 200, 1);
        EXPECT_NEAR(out[i + 1], 40, 1);
        EXPECT_NEAR(out[i + 2], 90, 1);
        EXPECT_EQ(out[i + 3], 255);
    }
}
} // namespace

namespace
{
// One PVRTC block word (little-endian): modulation low, colours high (A in
// the top half, B with the mode bit in the bottom half).
std::vector<uint8_t> PvrtcBlocks(uint32_t modulation, uint32_t colours, int count)
{
    std::vector<uint8_t> out;
    for (int b = 0; b < count; ++b)
        for (int i = 0; i < 8; ++i)
            out.push_back(uint8_t((i < 4 ? modulation >> (8 * i) : colours >> (8 * (i - 4))) & 0xFF));
    return out;
}

TEST(PVRTCDecoder, UniformAndPunchThroughBlocks)
{
    struct Case
    {
        const char* what;
        int format, w, h;
        uint32_t modulation, colours;
        int x, y;
        uint8_t rgba[4];
    };
    // Opaque 5-bit red 31 interpolates to 16 x 31 = 496, halved 248, widened to 255.
    const Case cases[] = {
        {"4bpp uniform", kTexFormatPVRTC4bppRGB, 4, 4, 0, 0xFC00FC00, 2, 1, {255, 0, 0, 255}},
        {"4bpp 8x8", kTexFormatPVRTC4bppRGBA, 8, 8, 0, 0xFC00FC00, 7, 7, {255, 0, 0, 255}},
        // Mode bit set and modulation value 2 everywhere: transparent.
        {"4bpp punch-through", kTexFormatPVRTC4bppRGBA, 4, 4, 0xAAAAAAAA, 0xFC00FC01, 1, 1, {255, 0, 0, 0}},
        // 2 bpp, 1-bit modulation 0: colour A, opaque green.
        {"2bpp uniform", kTexFormatPVRTC2bppRGB, 16, 8, 0, 0x83E083E0, 9, 5, {0, 255, 0, 255}},
        // 2 bpp with stored values: rows 0 and 2 weight 8 (white B), rows 1
        // and 3 weight 0 (black A); bit 20 asks for vertical averaging.
        {"2bpp stored", kTexFormatPVRTC2bppRGB, 16, 8, 0x00FF00FF, 0x8000FFFF, 0, 0, {255, 255, 255, 255}},
        {"2bpp vertical", kTexFormatPVRTC2bppRGB, 16, 8, 0x00FF00FF, 0x8000FFFF, 1, 0, {0, 0, 0, 255}},
        {"2bpp vertical 2", kTexFormatPVRTC2bppRGB, 16, 8, 0x00FF00FF, 0x8000FFFF, 0, 1, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> blocks = PvrtcBlocks(c.modulation, c.colours, 4);
        std::vector<uint8_t> out(size_t(c.w) * c.h * 4, 0x55);
        ASSERT_TRUE(DecompressTextureData(c.format, kTexFormatRGBA32, c.w, c.h, blocks.data(), blocks.size(), c.w, c.h,
                                          out.data()))
            << c.what;
        const uint8_t* p = &out[(size_t(c.y) * c.w + c.x) * 4];
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(p[ch], c.rgba[ch]) << c.what << " channel " << ch;
    }
    // The 2x2-block minimum needs 32 bytes even for a 4x4 image.
    const std::vector<uint8_t> shortData = PvrtcBlocks(0, 0xFC00FC00, 3);
    std::vector<uint8_t> out(64, 0);
    EXPECT_FALSE(
        DecompressTextureData(kTexFormatPVRTC4bppRGB, kTexFormatRGBA32, 4, 4, shortData.data(), 24, 4, 4, out.data()));
    EXPECT_FALSE(
        DecompressTextureData(kTexFormatPVRTC4bppRGB, kTexFormatRGBA32, 6, 4, shortData.data(), 24, 6, 4, out.data()));
}
} // namespace

namespace
{
std::string gConsoleText;
void KeepConsoleText(void*, const char* text, size_t length)
{
    gConsoleText.append(text, length);
}
} // namespace

TEST(TextureDecompression, TheWarningNamesTheFormatsFamily)
{
    struct WarningCase
    {
        int format;
        const char* text;
    };
    const WarningCase cases[] = {
        {10, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {33, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {36, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {41, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {47, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {24, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n"},
        {27, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {60, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"},
        {37, "WARNING: Compressed texture format (37) is not supported, decompressing texture\n"},
    };
    for (const WarningCase& c : cases)
    {
        gConsoleText.clear();
        SetConsolePrintHook(&KeepConsoleText);
        PrintDecompressionWarning(c.format);
        SetConsolePrintHook(nullptr);
        EXPECT_EQ(gConsoleText, c.text) << "format " << c.format;
    }
}

TEST(TextureDecompression, DevicesDecompressThroughTheseDecoders)
{
    // What a device uses to decompress on upload: the family warning and the
    // decoders, the decoded image as wide as the source.
    const GfxTextureDecompression& d = GetGfxTextureDecompression();
    EXPECT_EQ(d.printWarning, &PrintDecompressionWarning);
    ASSERT_NE(d.decompress, nullptr);
    const uint8_t blocks[16] = {0x40, 0x80, 0xC0, 0x00, 0, 0, 0, 0, 0x40, 0x80, 0xC0, 0x00, 0, 0, 0, 0};
    uint8_t viaDevice[8 * 4 * 4] = {}, direct[8 * 4 * 4] = {};
    ASSERT_TRUE(d.decompress(kTexFormatETC2RGB, kTexFormatRGBA32, 8, 4, blocks, sizeof blocks, viaDevice));
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2RGB, kTexFormatRGBA32, 8, 4, blocks, sizeof blocks, 8, 4, direct));
    EXPECT_EQ(std::memcmp(viaDevice, direct, sizeof direct), 0);
    // Nothing is decoded for a format without a decoder.
    EXPECT_FALSE(d.decompress(kTexFormatRGBA32, kTexFormatRGBA32, 4, 4, blocks, sizeof blocks, viaDevice));
}
