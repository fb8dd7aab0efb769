/*
 * Checks color conversion to bytes and to linear space, colors made from a temperature, and the
 * building of spherical harmonics lighting. The conversions run through tables of limit values,
 * including NaN and input above 1. The lighting test first builds one directional light, then adds
 * it to a second set with different weights, so the later sums depend on the earlier steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/math/Color.h"
#include "engine/core/math/SphericalHarmonics.h"

TEST(Color, ToBytesClampsScalesAndRoundsHalfUp)
{
    struct Case
    {
        float in;
        uint8_t out;
    } cases[] = {{0.0f, 0},   {1.0f, 255},   {1.5f, 255},        {-0.2f, 0},
                 {0.5f, 128}, {0.499f, 127}, {1.0f / 255.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    // Worked: 0.5 x 255 = 127.5 goes up to 128, while 0.499 x 255 = 127.2 gives 127. NaN has to
    // end as 0.
    for (const Case& c : cases)
        EXPECT_EQ(ColorRGBAf(c.in, 0, 0, 1).ToBytes().r, c.out) << c.in;
    EXPECT_EQ(ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f).ToBytes(), ColorRGBA32(51, 102, 153, 204));
    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).AsUInt32(), 0x04030201u);
}

TEST(Color, GammaToLinearTable)
{
    struct Case
    {
        float in, out;
    } cases[] = {{0.0f, 0.0f},
                 {0.04045f, 0.04045f / 12.92f},
                 {0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)},
                 {1.0f, 1.0f},
                 {2.0f, std::pow(2.0f, 2.2f)}};
    // 0.04045 is the last input on the linear part of the sRGB curve; input above 1 follows a
    // plain 2.2 power instead.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GammaToLinearSpace(c.in), c.out);
    // A literal value, so the check does not merely repeat the formula used in the table.
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.2140f, 1e-4f);
}

TEST(Color, TemperatureRunsFromRedToBlue)
{
    const ColorRGBAf warm = ColorTemperatureToRGB(2000.0f);
    const ColorRGBAf daylight = CorrelatedColorTemperatureToRGB(6500.0f);
    const ColorRGBAf cold = ColorTemperatureToRGB(20000.0f);
    EXPECT_FLOAT_EQ(warm.r, 1.0f);
    EXPECT_LT(warm.b, 0.3f);
    EXPECT_FLOAT_EQ(cold.b, 1.0f);
    EXPECT_LT(cold.r, 0.8f);
    // 6500 K sits close to the sRGB white point (the locus runs a little below D65).
    EXPECT_GT(daylight.r, 0.9f);
    EXPECT_GT(daylight.g, 0.9f);
    EXPECT_GT(daylight.b, 0.9f);
    // Temperatures below the range give the same color as 1000 K.
    EXPECT_EQ(ColorTemperatureToRGB(-5.0f), ColorTemperatureToRGB(1000.0f));
}

TEST(SphericalHarmonics, DirectionalLightAndAccumulation)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight({0, 1, 0}, {1.0f, 0.5f, 0.0f});
    // Coefficient 1 is the y term: 0.488603 * 2.956793 for full red.
    EXPECT_NEAR(sh.GetCoefficient(0, 1), 0.488603f * 2.956793f, 1e-5f);
    EXPECT_NEAR(sh.GetCoefficient(1, 1), 0.5f * 0.488603f * 2.956793f, 1e-5f);
    EXPECT_EQ(sh.GetCoefficient(2, 1), 0.0f);
    EXPECT_EQ(sh.GetCoefficient(0, 3), 0.0f); // no x term for a light along y
    EXPECT_GT(sh.Evaluate({0, 1, 0}).r, sh.Evaluate({0, -1, 0}).r);

    SphericalHarmonicsL2 total;
    total.AddAmbient({0.1f, 0.2f, 0.3f});
    SphericalHarmonicsL2::AddWeighted(total, sh, 0.5f);
    EXPECT_NEAR(total.GetCoefficient(0, 0), 0.1f + 0.5f * 0.282095f * 2.956793f, 1e-5f);
    // The light has no blue, so only the ambient 0.3 is left here.
    EXPECT_NEAR(total.GetCoefficient(2, 0), 0.3f, 1e-6f);
    SphericalHarmonicsL2::Add(total, sh);
    // The light was added at weight 0.5 and now once more in full, hence 1.5.
    EXPECT_NEAR(total.GetCoefficient(0, 1), 1.5f * 0.488603f * 2.956793f, 1e-5f);
}
