/*
 * Pins down key defaults, the repair of gradients with too few keys, evaluation in blend and fixed
 * mode, and the merged evaluation table. Colour and alpha keys share one array: the rgb of an
 * entry belongs to the colour key and its a to the alpha key, each with its own times and count.
 * Times are 16-bit fractions where 65535 means 1.0. ThreeColors builds the gradient that the
 * evaluation and table tests share, with mode 0 blending and mode 1 picking a key.
 */
#include <gtest/gtest.h>

#include "engine/core/curves/Gradient.h"

TEST(Gradient, DefaultIsOpaqueWhiteAndEnsureTwoFillsIn)
{
    const Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_Mode, 0);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_AlphaTimes[1], 65535);
    EXPECT_EQ(g.m_Keys[1], ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(g.m_Keys[2], ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(g.m_ColorTimes[7], 0);
    EXPECT_EQ(g.EvaluateBytes(0.37f), ColorRGBA32(255, 255, 255, 255));

    struct Case
    {
        uint8_t colorCount, alphaCount;
    } cases[] = {{0, 0}, {1, 3}, {3, 1}, {2, 2}};
    for (const Case& c : cases)
    {
        Gradient r;
        r.m_Keys[0] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
        r.m_Keys[1] = ColorRGBAf(0.5f, 0.6f, 0.7f, 0.8f);
        // 100 and 200 differ from the 0 and 65535 that a repair writes, so a rewritten time can't
        // be mistaken for an untouched one.
        r.m_ColorTimes[0] = r.m_AlphaTimes[0] = 100;
        r.m_ColorTimes[1] = r.m_AlphaTimes[1] = 200;
        r.m_NumColorKeys = c.colorCount;
        r.m_NumAlphaKeys = c.alphaCount;
        // The two repairs are independent. With counts {1, 3} entry 1 takes its rgb from entry 0
        // (0.1, 0.2, 0.3) while its alpha stays 0.8 and the alpha times stay 100 and 200.
        r.EnsureTwoColorKeys();
        r.EnsureTwoAlphaKeys();
        EXPECT_EQ(r.m_NumColorKeys, std::max<uint8_t>(2, c.colorCount));
        EXPECT_EQ(r.m_NumAlphaKeys, std::max<uint8_t>(2, c.alphaCount));
        const bool colorFixed = c.colorCount < 2, alphaFixed = c.alphaCount < 2;
        EXPECT_EQ(r.m_Keys[1].r, colorFixed ? 0.1f : 0.5f);
        EXPECT_EQ(r.m_Keys[1].b, colorFixed ? 0.3f : 0.7f);
        EXPECT_EQ(r.m_ColorTimes[0], colorFixed ? 0 : 100);
        EXPECT_EQ(r.m_ColorTimes[1], colorFixed ? 65535 : 200);
        EXPECT_EQ(r.m_Keys[1].a, alphaFixed ? 0.4f : 0.8f);
        EXPECT_EQ(r.m_AlphaTimes[1], alphaFixed ? 65535 : 200);
    }
}

namespace
{
// Red at 0, blue at 0.5, green at 1; alpha 0 at 0.25 and 1 at 0.75.
Gradient ThreeColors(int mode)
{
    Gradient g;
    g.m_Keys[0] = ColorRGBAf(1, 0, 0, 0);
    g.m_Keys[1] = ColorRGBAf(0, 0, 1, 1);
    g.m_Keys[2] = ColorRGBAf(0, 1, 0, 0);
    g.m_ColorTimes[0] = 0;
    g.m_ColorTimes[1] = 32768;
    g.m_ColorTimes[2] = 65535;
    g.m_AlphaTimes[0] = 16384;
    // One unit past 0.25, since 0.25 * 65535 is 16383.75. A lookup at 0.25 therefore still falls
    // before the first alpha key and gives alpha 0 in both modes.
    g.m_AlphaTimes[1] = 49151;
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 2;
    g.m_Mode = mode;
    return g;
}
} // namespace

TEST(Gradient, BlendAndFixedEvaluation)
{
    const Gradient blend = ThreeColors(0);
    const Gradient fixed = ThreeColors(1);
    const float times[4] = {0.0f, 0.25f, 0.6f, 1.0f};
    ColorRGBA32 b[4], f[4], byMode[4];
    blend.Evaluate4BlendBytes(times, b);
    fixed.Evaluate4FixedBytes(times, f);
    // Blend: halfway red to blue at 0.25; 32768/65535 is a hair above 0.5, so blue
    // falls just short of 127.5 and red just above it.
    EXPECT_EQ(b[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(b[1], ColorRGBA32(128, 0, 127, 0));
    EXPECT_EQ(b[2], ColorRGBA32(0, 51, 204, 179)); // (0.6 - 0.5) / 0.5 toward green; alpha 0.35/0.5
    EXPECT_EQ(b[3], ColorRGBA32(0, 255, 0, 255));
    // Fixed: the first key at or after the time.
    EXPECT_EQ(f[0], ColorRGBA32(255, 0, 0, 0));
    // At 0.25 the next colour key is blue at 0.5. At 0.6 it is green at 1, and the next alpha key
    // is the opaque one at 0.75; at 1.0 no alpha key follows, so the last one holds.
    EXPECT_EQ(f[1], ColorRGBA32(0, 0, 255, 0));
    EXPECT_EQ(f[2], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(f[3], ColorRGBA32(0, 255, 0, 255));

    blend.Evaluate4Bytes(times, byMode);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(byMode[i], b[i]);
    fixed.Evaluate4Bytes(times, byMode);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(byMode[i], f[i]);
    EXPECT_EQ(fixed.EvaluateBytes(0.6f), f[2]);

    // A key count read from a file beyond 8 must not run off the arrays.
    Gradient hostile = ThreeColors(0);
    hostile.m_NumColorKeys = 200;
    hostile.m_NumAlphaKeys = 255;
    EXPECT_EQ(hostile.GetColorKeyCount(), 8);
    (void)hostile.EvaluateBytes(0.9f);
}

TEST(Gradient, EvaluationTable)
{
    GradientEvaluationTable table;
    ThreeColors(0).PrepareEvaluationTable(table);
    // Times 0, 0.25, 0.5, 0.75, 1 merged; then 1.0 appended.
    ASSERT_EQ(table.count, 6);
    EXPECT_EQ(table.times[0], 0.0f);
    EXPECT_FLOAT_EQ(table.times[1], 16384.0f / 65535.0f);
    EXPECT_EQ(table.times[5], 1.0f);
    EXPECT_EQ(table.reciprocalSpans[0], 0.0f); // empty first span
    EXPECT_FLOAT_EQ(table.reciprocalSpans[1], 65535.0f / 16384.0f);
    EXPECT_EQ(table.colors[0], ColorRGBA32(255, 0, 0, 0));

    ThreeColors(1).PrepareEvaluationTable(table);
    EXPECT_FLOAT_EQ(table.times[1], 16383.0f / 65535.0f); // lowered by one unit
    EXPECT_FLOAT_EQ(table.times[4], 65534.0f / 65535.0f);
}
