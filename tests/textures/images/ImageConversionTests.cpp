// PNG, JPEG and EXR through the conversion wrappers: encode and decode round
// trips, the fallback image, and the refusals.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/images/ImageConversion.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// The texture starts with one known format and size, which a later decode may replace. The check
// is an EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a
// function that returns one.
ObjectPtr<Texture2D> NewTexture(int32_t w, int32_t h, int32_t format)
{
    ObjectPtr<Texture2D> t = MakeObject<Texture2D>();
    t->Reset();
    EXPECT_TRUE(t->InitTexture(w, h, format, 0, 1, 1));
    return t;
}

// Reads the whole texture as 32-bit colours whatever its format. The buffer is sized from the
// texture's current dimensions, so call it after the load or decode whose result is wanted.
std::vector<ColorRGBA32> Pixels(Texture2D& t)
{
    std::vector<ColorRGBA32> out(size_t(t.GetDataWidth()) * size_t(t.GetDataHeight()));
    EXPECT_TRUE(t.GetPixels32(0, 0, t.GetDataWidth(), t.GetDataHeight(), 0, 0, out.data()));
    return out;
}

TEST(ImageConversion, PngRoundTripKeepsPixelsAndRowOrder)
{
    ObjectPtr<Texture2D> source = NewTexture(3, 2, kTexFormatRGBA32);
    uint8_t* bytes = source->GetSharedData()->GetData();
    // 3 x 2 pixels of 4 bytes; the largest value is 23 * 10 = 230, so nothing wraps and all bytes
    // differ.
    for (int i = 0; i < 24; ++i)
        bytes[i] = uint8_t(i * 10);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeTextureToImage(*source, png, kImageKindPNG, 0));
    // A PNG begins with an 8-byte signature and a 25-byte header chunk, 33 bytes in total. The
    // colour type follows the chunk's length and name (8 bytes), width and height (8) and bit
    // depth (1), which puts it at 8 + 17 = 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[25], 6); // colour type RGBA in the header chunk

    // Starts at a different size and in another channel order, so the checks below show that the
    // load replaces both.
    ObjectPtr<Texture2D> loaded = NewTexture(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(LoadImageIntoTexture(*loaded, png.data(), png.size(), 0, false));
    EXPECT_EQ(loaded->GetTextureFormat(), kTexFormatARGB32);
    ASSERT_EQ(loaded->GetDataWidth(), 3);
    ASSERT_EQ(loaded->GetDataHeight(), 2);
    const std::vector<ColorRGBA32> got = Pixels(*loaded);
    // Pixel i began at source byte i * 4, so its red is i * 40: pixel 5 must read (200, 210, 220,
    // 230). A swapped row or channel order would change these values.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i],
                  ColorRGBA32(uint8_t(i * 40), uint8_t(i * 40 + 10), uint8_t(i * 40 + 20), uint8_t(i * 40 + 30)))
            << i;
}

TEST(ImageConversion, RgbTexturesEncodeWithoutAlphaAndDecodeOpaque)
{
    ObjectPtr<Texture2D> source = NewTexture(2, 2, kTexFormatRGB24);
    std::memset(source->GetSharedData()->GetData(), 90, 12);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeTextureToImage(*source, png, kImageKindPNG, 0));
    EXPECT_EQ(png[25], 2); // colour type RGB
    ObjectPtr<Texture2D> loaded = NewTexture(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(DecodeImageIntoTexture(*loaded, png.data(), png.size(), 0, false));
    EXPECT_EQ(Pixels(*loaded)[3], ColorRGBA32(90, 90, 90, 255));
}

// Supplies a greyscale file, a kind that the textures encoded in these tests do not produce.
std::vector<uint8_t> GreyPng()
{
    // A 2x1 8-bit grey PNG written directly with libpng: values 30 and 200.
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n)
        {
            // A lambda passed as a C callback cannot capture, so the output vector travels through
            // libpng's I/O pointer. libpng may call this many times, and each call appends.
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    // At 8 bits and one channel, a row of two pixels is exactly the two bytes passed to
    // png_write_row. The header has to be written before the row, and png_write_end closes the
    // file after it.
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    uint8_t row[2] = {30, 200};
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ImageConversion, GreyPngIntoArgbReadsOpaqueEqualChannels)
{
    const std::vector<uint8_t> png = GreyPng();
    ObjectPtr<Texture2D> loaded = NewTexture(4, 4, kTexFormatARGB32);
    ASSERT_TRUE(DecodeImageIntoTexture(*loaded, png.data(), png.size(), 0, false));
    const std::vector<ColorRGBA32> got = Pixels(*loaded);
    // Two pixels instead of the initial 16 show that the texture took the file's 2 x 1 size.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], ColorRGBA32(30, 30, 30, 255));
    EXPECT_EQ(got[1], ColorRGBA32(200, 200, 200, 255));
}

TEST(ImageConversion, JpegRoundTripAndTruncation)
{
    // Smooth ramps: red along x, green along y, blue fixed.
    const int w = 64, h = 32;
    ObjectPtr<Texture2D> source = NewTexture(w, h, kTexFormatRGB24);
    uint8_t* bytes = source->GetSharedData()->GetData();
    // The ramps peak at 63 * 4 = 252 and 31 * 8 = 248, so they never wrap; a jump from 255 to 0
    // would be a hard edge that JPEG blurs.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = bytes + (y * w + x) * 3;
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 8);
            p[2] = 50;
        }
    dynamic_array<uint8_t> jpg(kMemTempAlloc);
    ASSERT_TRUE(EncodeTextureToImage(*source, jpg, kImageKindJPG, 95));
    // 0xFF 0xD8 is the marker that starts every JPEG stream.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    // A 2x2 RGBA32 texture is re-created at the file's size in RGB24.
    ObjectPtr<Texture2D> loaded = NewTexture(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(DecodeImageIntoTexture(*loaded, jpg.data(), jpg.size(), 0, false));
    EXPECT_EQ(loaded->GetTextureFormat(), kTexFormatRGB24);
    ASSERT_EQ(loaded->GetDataWidth(), w);
    ASSERT_EQ(loaded->GetDataHeight(), h);
    const std::vector<ColorRGBA32> got = Pixels(*loaded);
    // JPEG is lossy, so each channel may be off by up to 6 levels. Size and format are asserted
    // above because this loop indexes by the expected width and height.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const ColorRGBA32& c = got[size_t(y * w + x)];
            EXPECT_NEAR(c.r, x * 4, 6) << x << "," << y;
            EXPECT_NEAR(c.g, y * 8, 6) << x << "," << y;
            EXPECT_NEAR(c.b, 50, 6) << x << "," << y;
        }
    // Cut inside the scan data: the decoder ends the data itself and still
    // gives an image of the header's size.
    ObjectPtr<Texture2D> truncated = NewTexture(2, 2, kTexFormatRGBA32);
    EXPECT_TRUE(DecodeImageIntoTexture(*truncated, jpg.data(), jpg.size() * 3 / 4, 0, false));
    EXPECT_EQ(truncated->GetDataWidth(), w);
    EXPECT_EQ(truncated->GetTextureFormat(), kTexFormatRGB24);
}

TEST(ImageConversion, UnknownBytesGiveTheQuestionMark)
{
    const uint8_t garbage[5] = {1, 2, 3, 4, 5};
    ObjectPtr<Texture2D> t = NewTexture(2, 2, kTexFormatRGBA32);
    // Bytes of no known image type still return true: the caller gets a valid 8-pixel-wide picture
    // instead of an error, so the return value alone does not tell that the input was an image.
    ASSERT_TRUE(DecodeImageIntoTexture(*t, garbage, sizeof garbage, 0, false));
    ASSERT_EQ(t->GetDataWidth(), 8);
    EXPECT_EQ(t->GetTextureFormat(), kTexFormatRGB24);
    const std::vector<ColorRGBA32> got = Pixels(*t);
    // The index is row * 8 + column, so this is column 3 of row 0, the first R in the pattern.
    EXPECT_EQ(got[0 * 8 + 3], ColorRGBA32(255, 0, 0, 255)); // row 0: WWWRRWWW
    EXPECT_EQ(got[0 * 8 + 0], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(got[7 * 8 + 2], ColorRGBA32(255, 0, 0, 255)); // row 7: WWRRRRWW
    EXPECT_EQ(got[2 * 8 + 3], ColorRGBA32(255, 255, 255, 255));
    // A PNG signature over broken data also falls back.
    const uint8_t brokenPng[8] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    ASSERT_TRUE(DecodeImageIntoTexture(*t, brokenPng, sizeof brokenPng, 0, false));
    EXPECT_EQ(t->GetDataWidth(), 8);
}

TEST(ImageConversion, ExrRoundTripInFloatAndHalf)
{
    // Float textures need the device's word that it samples them.
    GetGfxCaps().textureFormatCaps[kTexFormatRGBAFloat] = kFormatUsageSample;
    ObjectPtr<Texture2D> source = NewTexture(2, 2, kTexFormatRGBAFloat);
    const float values[16] = {0.5f, 1.0f, 2.0f,   1.0f, -1.0f, 0.25f, 8.0f,  0.5f,
                              3.0f, 0.0f, 0.125f, 1.0f, 4.0f,  16.0f, 0.75f, 0.0f};
    std::memcpy(source->GetSharedData()->GetData(), values, sizeof values);
    // All flag values must return the same numbers, and the output containers are created anew in
    // each pass, so nothing carries over from the pass before.
    for (uint32_t flags : {1u, 0u, 2u})
    {
        dynamic_array<uint8_t> exr(kMemTempAlloc);
        ASSERT_TRUE(EncodeTextureToImage(*source, exr, kImageKindEXR, flags)) << flags;
        dynamic_array<float> rgba(kMemTempAlloc);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(DecodeEXRImage(exr.data(), exr.size(), rgba, w, h)) << flags;
        ASSERT_EQ(w, 2);
        // The loop below reads 2 * 2 * 4 = 16 floats, so both dimensions must hold first. For y =
        // 0 it compares rgba[8..15] with values[0..7], the texture's first row.
        ASSERT_EQ(h, 2);
        // The file's first row is the texture's last row; these values are
        // exact in half precision too.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(rgba[size_t((1 - y) * 8 + i)], values[y * 8 + i]) << flags;
    }
    // EXR output is refused for a texture with byte channels.
    ObjectPtr<Texture2D> bytes = NewTexture(2, 2, kTexFormatRGBA32);
    dynamic_array<uint8_t> refused(kMemTempAlloc);
    EXPECT_FALSE(EncodeTextureToImage(*bytes, refused, kImageKindEXR, 0));
    // Pairs with the write through GetGfxCaps() at the top, because those caps are not local to
    // this test.
    ResetGfxCaps();
}

TEST(ImageConversion, CompressedTexturesDoNotEncode)
{
    ObjectPtr<Texture2D> t = NewTexture(4, 4, kTexFormatDXT5);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    EXPECT_FALSE(EncodeTextureToImage(*t, out, kImageKindPNG, 0));
    // A refused encode leaves the output empty as well as returning false.
    EXPECT_TRUE(out.empty());
}
} // namespace
