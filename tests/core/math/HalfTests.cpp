#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/math/Half.h"

TEST(Half, FloatToHalfBoundaryTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float denormMin = std::ldexp(1.0f, -24);
    struct Case
    {
        float in;
        uint16_t out;
    } cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, // exact tie: away from zero
        {1.0f + std::ldexp(1.0f, -12), 0x3C00}, // below the tie: down
        {-(1.0f + std::ldexp(1.0f, -11)), 0xBC01},
        {65504.0f, 0x7BFF},
        {65519.99f, 0x7BFF}, // rounds to the largest finite half
        {65520.0f, 0x7C00},  // the tie above 65504 rounds into infinity
        {1e10f, 0x7C00},
        {-1e10f, 0xFC00},
        {inf, 0x7C00},
        {-inf, 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},             // smallest normal
        {std::ldexp(1.0f, -14) - denormMin, 0x03FF}, // largest denormal
        {denormMin, 0x0001},
        {1.5f * denormMin, 0x0002}, // tie between denormals: away from zero
        {1.49f * denormMin, 0x0001},
        {-denormMin, 0x8001},
        // Exponent below -24 gives zero: [2^-25, 2^-24) does not round up to the
        // smallest denormal, not even 0.99 * 2^-24.
        {std::ldexp(1.0f, -25), 0x0000},
        {0.99f * denormMin, 0x0000},
        {-std::ldexp(1.0f, -25), 0x8000},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.in), c.out) << std::hexfloat << c.in;
}

TEST(Half, NaNStaysNaNWithItsSign)
{
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    // A signalling-style NaN whose top ten mantissa bits are all zero.
    const float low = std::bit_cast<float>(0xFF800001u);
    struct Case
    {
        float in;
        uint16_t out;
    } cases[] = {{quiet, 0x7F00}, {-quiet, 0xFF00}, {low, 0xFD00}, {std::bit_cast<float>(0x7F812000u), 0x7D09}};
    for (const Case& c : cases)
    {
        const uint16_t h = FloatToHalf(c.in);
        EXPECT_EQ(h, c.out);
        EXPECT_TRUE(std::isnan(HalfToFloat(h)));
    }
}

TEST(Half, EveryHalfSurvivesTheRoundTripExactly)
{
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        const float f = HalfToFloat(static_cast<uint16_t>(h));
        const bool isNaN = (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0;
        if (isNaN)
        {
            ASSERT_TRUE(std::isnan(f)) << h;
            continue;
        }
        ASSERT_EQ(FloatToHalf(f), h) << std::hex << h;
    }
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x3555), 0.333251953125f);
}

TEST(Half, RebuildingTheTableKeepsResults)
{
    const uint16_t before = FloatToHalf(0.1f);
    BuildFloatToHalfTable();
    EXPECT_EQ(FloatToHalf(0.1f), before);
    EXPECT_EQ(FloatToHalfTable()[127].shift, 13u);
}
