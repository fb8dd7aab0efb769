/*
 * Checks the decode vectors chosen by lightmap-style usage mode and colour space, then the
 * clamping of sub-image rectangles. Both tests run tables of inputs against fixed results and need
 * no graphics device.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/textures/decoders/TextureDecodeValues.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Only x gets the wider tolerance, since it can come out of a power curve; the other components
// are constants.
void ExpectVector(const Vector4f& v, float x, float y, float z, float w, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
    EXPECT_FLOAT_EQ(v.w, w) << what;
}

TEST(TextureDecodeValues, ByUsageModeAndColourSpace)
{
    struct Case
    {
        int mode;
        bool linear;
        float x, y, z, w;
    };
    // In linear space the range is raised to the power 2.2: mode 7 gives 2^2.2 = 4.5948 and mode 5
    // gives 5^2.2 = 34.4932, where modes 1 and 2 in gamma space give plain 2 and 5.
    const Case cases[] = {{1, false, 2, 1, 0, 0}, {7, true, 4.5947938f, 1, 0, 0},
                          {2, false, 5, 1, 0, 1}, {5, true, 34.493244f, 2.2f, 0, 1},
                          {4, true, 2, 1, -1, 0}, {0, true, 1, 1, 0, 0},
                          {6, false, 1, 1, 0, 0}};
    for (const Case& c : cases)
        ExpectVector(GetTextureDecodeValues(c.mode, c.linear), c.x, c.y, c.z, c.w, "decode values");
    // With an intensity of 1 the intensity forms give the plain ones; mode 0
    // passes the intensity through (0.5 in sRGB is about 0.2140 linear).
    ExpectVector(GetTextureDecodeValuesWithIntensity(2, true, false, 1.0f), 34.493244f, 2.2f, 0, 1, "mode 2 linear");
    ExpectVector(GetTextureDecodeValuesWithIntensity(1, false, false, 1.0f), 2, 1, 0, 0, "mode 1 gamma");
    ExpectVector(GetTextureDecodeValuesWithIntensity(0, false, true, 0.5f), 0.2140411f, 1, 0, 0, "mode 0 sRGB");
    ExpectVector(GetTextureDecodeValuesWithIntensity(0, false, false, 0.5f), 0.5f, 1, 0, 0, "mode 0 plain");
    // 2 x 0.5 = 1 stays 1 through the curve.
    ExpectVector(GetTextureDecodeValuesWithIntensity(7, true, false, 0.5f), 1, 1, 0, 0, "mode 7 linear");
}

TEST(TextureDecodeValues, SubImagesAreClampedIntoTheImage)
{
    uint8_t pixels[4 * 3] = {};
    ImageReference image(4, 3, 4, kTexFormatAlpha8, pixels);
    struct Case
    {
        int x, y, w, h;
        int ex, ey, ew, eh;
    };
    // A negative start moves to 0 without shortening the width, so x -2 with width 3 still gives
    // 3. A start past the edge stops at the edge: x 9 becomes 4 with width 0.
    const Case cases[] = {
        {1, 1, 2, 1, 1, 1, 2, 1}, {-2, 0, 3, 3, 0, 0, 3, 3}, {3, 2, 5, 5, 3, 2, 1, 1}, {9, 0, 2, 2, 4, 0, 0, 2}};
    for (const Case& c : cases)
    {
        const ImageReference sub = GetSubImage(image, c.x, c.y, c.w, c.h);
        EXPECT_EQ(sub.GetWidth(), c.ew) << c.x;
        EXPECT_EQ(sub.GetHeight(), c.eh) << c.x;
        // The stride stays that of the whole image, because the result points into the same
        // pixels.
        EXPECT_EQ(sub.GetRowBytes(), 4);
        if (c.ew > 0 && c.eh > 0)
        {
            // Pixels are one byte each, so the rectangle at (3, 2) starts at 2 * 4 + 3 = 11, the
            // last byte of the array.
            EXPECT_EQ(sub.GetImageData(), pixels + c.ey * 4 + c.ex) << c.x;
        }
    }
    const ImageReference none = GetSubImage(ImageReference(), 0, 0, 2, 2);
    EXPECT_FALSE(none.HasPixels());
    EXPECT_EQ(none.GetWidth(), 0);
}
} // namespace
