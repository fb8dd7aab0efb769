/*
 * Checks ConvertPixelRow one pixel at a time, then the image records and the layout table that
 * describe pixel memory. The conversion tests build raw input bytes, pass them through Convert and
 * compare the raw output, so channel order, rounding and bit packing are all visible. The record
 * tests cover which formats and sizes HasPixels accepts, the storage of an Image and its bottom-up
 * view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/textures/images/ImageRecords.h"
#include "engine/textures/images/PixelConversion.h"

namespace
{
// Converts a single pixel. The output starts as 0xCD, so a byte that the kernel leaves unwritten
// differs from the expected value unless that happens to be 0xCD as well. A refused pair is
// reported here, and the filled buffer is still returned.
std::vector<uint8_t> Convert(int32_t from, int32_t to, std::vector<uint8_t> in, size_t outBytes)
{
    std::vector<uint8_t> out(outBytes, 0xCD);
    PixelRowJob job{out.data(), in.data(), nullptr, 1, 0, 0, 0};
    EXPECT_TRUE(ConvertPixelRow(from, to, job)) << from << " -> " << to;
    return out;
}

// Copies the values in the machine's own byte order, so on a little-endian machine 0x7C00 becomes
// the bytes 00 7C.
template <typename T> std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> b(values.size() * sizeof(T));
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
}

TEST(PixelConversion, IntegerPairsFollowTheChannelRules)
{
    // White becomes luminance 254, not 255, which matches the sum of the results for pure red,
    // green and blue: 76 + 149 + 29. Packed 16-bit pixels are listed low byte first, so {0x00,
    // 0x80} is 0x8000, an ARGB1555 pixel with nothing but its alpha bit set.
    struct Case
    {
        int32_t from, to;
        std::vector<uint8_t> in, expected;
    };
    // Expected bytes worked out by hand from the bit layouts.
    const Case cases[] = {
        {kTexFormatRGB24, kTexFormatLuminance8, {255, 255, 255}, {254}},
        {kTexFormatRGB24, kTexFormatLuminance8, {255, 0, 0}, {76}},
        {kTexFormatRGB24, kTexFormatLuminance8, {0, 255, 0}, {149}},
        {kTexFormatRGB24, kTexFormatLuminance8, {0, 0, 255}, {29}},
        {kTexFormatRGB565, kTexFormatRGB24, {0xFF, 0xFF}, {255, 255, 255}},
        // 0x8410: R 10000 -> 10000100, G 100000 -> 10000010, B 10000 -> 10000100.
        {kTexFormatRGB565, kTexFormatRGB24, {0x10, 0x84}, {132, 130, 132}},
        {kTexFormatAlpha8, kTexFormatARGB32, {0x80}, {0x80, 0, 0, 0}},
        {kTexFormatRGB24, kTexFormatARGB32, {1, 2, 3}, {255, 1, 2, 3}},
        // A 0x7F -> alpha bit 0; R 0xFF -> 11111, G 0x80 -> 10000, B 0x01 -> 0: 0x7E00.
        {kTexFormatARGB32, kTexFormatARGB1555, {0x7F, 0xFF, 0x80, 0x01}, {0x00, 0x7E}},
        {kTexFormatARGB32, kTexFormatARGB4444, {0x7F, 0xFF, 0x80, 0x01}, {0x80, 0x7F}},
        {kTexFormatARGB1555, kTexFormatRGBA32, {0x00, 0x80}, {0, 0, 0, 255}},
        {kTexFormatARGB1555, kTexFormatRGBA32, {0x00, 0x00}, {0, 0, 0, 0}},
        {kTexFormatARGB32, kTexFormatRGBA32, {1, 2, 3, 4}, {2, 3, 4, 1}},
        {kTexFormatBGRA32, kTexFormatABGR32, {1, 2, 3, 4}, {4, 1, 2, 3}},
        {kTexFormatARGB32, kTexFormatABGR32, {1, 2, 3, 4}, {1, 4, 3, 2}},
        {kTexFormatLuminance8, kTexFormatRGB565, {0xFF}, {0xFF, 0xFF}},
        // ARGB4444 0x8421 to RGBA4444: R 4 G 2 B 1 A 8 -> 0x4218.
        {kTexFormatARGB4444, kTexFormatRGBA4444, {0x21, 0x84}, {0x18, 0x42}},
        {kTexFormatBGR24, kTexFormatRGB24, {1, 2, 3}, {3, 2, 1}},
    };
    // The length of the expected bytes also sets the size of the output buffer, so it must equal
    // one pixel of the target format.
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.from, c.to, c.in, c.expected.size()), c.expected) << c.from << " -> " << c.to;
}

TEST(PixelConversion, FloatAndHalfPairs)
{
    // RGBAFloat (-0.2, 1.7, NaN, 0.998): R 0, G 255, B 0, A trunc(0.998 x 255 + 0.5) = 254.
    EXPECT_EQ(Convert(kTexFormatRGBAFloat, kTexFormatARGB32, Bytes<float>({-0.2f, 1.7f, NAN, 0.998f}), 4),
              (std::vector<uint8_t>{254, 0, 255, 0}));
    // Red is 0.5 * 255 + 0.5 = 128 after truncation. The source has no green, blue or alpha, and
    // those read as 1.0, hence 255.
    EXPECT_EQ(Convert(kTexFormatRFloat, kTexFormatARGB32, Bytes<float>({0.5f}), 4),
              (std::vector<uint8_t>{255, 128, 255, 255}));
    // The largest finite half is 65504 and the next step would be 65536. 65520 lies exactly
    // halfway and rounds up to infinity (0x7C00); 65519 rounds down to 65504 (0x7BFF).
    EXPECT_EQ(Convert(kTexFormatRFloat, kTexFormatRHalf, Bytes<float>({65520.0f}), 2), Bytes<uint16_t>({0x7C00}));
    EXPECT_EQ(Convert(kTexFormatRFloat, kTexFormatRHalf, Bytes<float>({65519.0f}), 2), Bytes<uint16_t>({0x7BFF}));
    // 255 -> 1.0 (0x3C00); 1 -> 1/255 = 0.0039216 -> half 0x1C04.
    EXPECT_EQ(Convert(kTexFormatARGB32, kTexFormatRGBAHalf, {255, 1, 255, 0}, 8),
              Bytes<uint16_t>({0x1C04, 0x3C00, 0x0000, 0x3C00}));
    // The source bytes are in A, R, G, B order, so alpha 255 comes first here and 1.0 comes last
    // in the result.
    EXPECT_EQ(Convert(kTexFormatARGB32, kTexFormatRGBAFloat, {255, 0, 255, 0}, 16),
              Bytes<float>({0.0f, 1.0f, 0.0f, 1.0f}));
    // Missing channels become 1.0; alpha moves from the first element to the last.
    EXPECT_EQ(Convert(kTexFormatRGFloat, kTexFormatARGBFloat, Bytes<float>({0.25f, 0.5f}), 16),
              Bytes<float>({1.0f, 0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(Convert(kTexFormatARGBFloat, kTexFormatRGBAFloat, Bytes<float>({0.1f, 0.2f, 0.3f, 0.4f}), 16),
              Bytes<float>({0.2f, 0.3f, 0.4f, 0.1f}));
    // Every half widens exactly, denormals and infinities included.
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        // An exponent of all ones with a nonzero mantissa is a NaN; with a zero mantissa it is an
        // infinity, which stays in the test.
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF))
            continue; // NaN payloads compare unequal
        const std::vector<uint8_t> out = Convert(kTexFormatRHalf, kTexFormatRFloat, Bytes<uint16_t>({uint16_t(h)}), 4);
        float f;
        std::memcpy(&f, out.data(), 4);
        // Rebuilds the value from its fields without the converter. A normal half is (1024 + m) *
        // 2^(e - 25): 0x3C00 has e = 15 and m = 0, giving 1024 / 1024 = 1. With e = 0 there is no
        // implied leading bit, so the smallest step is 2^-24.
        const int e = int((h >> 10) & 31), m = int(h & 0x3FF);
        const float magnitude = e == 31  ? INFINITY
                                : e == 0 ? std::ldexp(float(m), -24)
                                         : std::ldexp(float(1024 + m), e - 25);
        ASSERT_EQ(f, (h & 0x8000) ? -magnitude : magnitude) << std::hex << h;
    }
}

TEST(PixelConversion, FormatsWithoutKernelsAreRefused)
{
    uint8_t in[16] = {}, out[16] = {};
    PixelRowJob job{out, in, nullptr, 1, 0, 0, 0};
    // Each of these must be refused both as source and as target.
    for (int32_t f : {int32_t(kTexFormatR8), int32_t(kTexFormatRG16), int32_t(kTexFormatYUY2),
                      int32_t(kTexFormatRGB9e5Float), 9, 10})
    {
        EXPECT_FALSE(ConvertPixelRow(f, kTexFormatARGB32, job)) << f;
        EXPECT_FALSE(ConvertPixelRow(kTexFormatARGB32, f, job)) << f;
    }
}

TEST(ImageRecords, RecordsAcceptOnlyUsableFormatsAndSizes)
{
    uint8_t pixels[64] = {};
    struct Case
    {
        int32_t width, height, format;
        void* data;
        bool hasPixels;
    };
    // Being usable in a record and having a row kernel are separate matters: Luminance8 converts
    // above but is rejected here, while RG16 is accepted here and has no kernel.
    const Case cases[] = {
        {2, 2, kTexFormatRGBA32, pixels, true},
        {0, 2, kTexFormatRGBA32, pixels, false},
        {2, 0, kTexFormatRGBA32, pixels, false},
        {2, 2, kTexFormatRGBA32, nullptr, false},
        {2, 2, kTexFormatLuminance8, pixels, false},
        {2, 2, 9, pixels, false},
        {2, 2, 10, pixels, false},
        {2, 2, 24, pixels, false},
        {2, 2, kTexFormatARGB1555, pixels, true},
        {2, 2, kTexFormatRG16, pixels, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageReference(c.width, c.height, c.width * 4, c.format, c.data).HasPixels(), c.hasPixels)
            << c.width << "x" << c.height << " format " << c.format;

    Image image(3, 2, kTexFormatRGB24);
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(image.GetRowBytes(), 9);
    // Two rows of 9 bytes make 18 bytes of pixels; the 16 bytes after them must be readable and
    // zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.GetImageData()[18 + i], 0) << i;

    // A bottom-up view reads the rows in reverse order.
    std::memset(image.GetImageData(), 0, 18);
    image.GetRowPtr(0)[0] = 10;
    image.GetRowPtr(1)[0] = 20;
    // The view's negative row size makes its row 0 the image's last row, so the marks 10 and 20
    // appear swapped although no pixel has moved.
    const ImageReference flipped = image.GetFlippedView();
    EXPECT_EQ(flipped.GetRowBytes(), -9);
    EXPECT_EQ(flipped.GetRowPtr(0)[0], 20);
    EXPECT_EQ(flipped.GetRowPtr(1)[0], 10);

    // At 16 bytes per pixel this row would need about 17 billion bytes, far beyond a signed 32-bit
    // count. The constructor must end with an image that has no pixels.
    Image huge(INT32_MAX / 2, 1, kTexFormatRGBAFloat);
    EXPECT_FALSE(huge.HasPixels());
}

TEST(ImageRecords, LayoutsDescribeTheBitFields)
{
    const FormatPixelLayout& rgb565 = GetFormatPixelLayout(kTexFormatRGB565);
    EXPECT_EQ(rgb565.red.mask, 0xF800u);
    EXPECT_EQ(rgb565.green.mask, 0x07E0u);
    EXPECT_EQ(rgb565.blue.mask, 0x001Fu);
    // Zero bits mark a channel that the format does not have.
    EXPECT_EQ(rgb565.alpha.bits, 0);
    const FormatPixelLayout& rgbaHalf = GetFormatPixelLayout(kTexFormatRGBAHalf);
    EXPECT_TRUE(rgbaHalf.isHalf);
    // For a half format the mask names an element, not bits within a packed value: alpha is
    // element 3, so its mask is 1 << 3 = 8.
    EXPECT_EQ(rgbaHalf.alpha.mask, 1u << 3);
    EXPECT_EQ(GetImageBytesPerPixel(kTexFormatYUY2), 2);
    EXPECT_EQ(GetImageBytesPerPixel(kTexFormatRGB9e5Float), 4);
    EXPECT_EQ(GetImageBytesPerPixel(kTexFormatRGBFloat), 12);
}
} // namespace
