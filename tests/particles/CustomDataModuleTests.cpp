// The custom data module: its checks, vector streams written component by
// component over the rows asked for, and colour streams over every particle.
#include <gtest/gtest.h>

#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/modules/CustomDataModule.h"

namespace
{
void FillParticles(ParticleStorage& p, size_t n)
{
    p.Resize(n);
    p.Enable(kParticleGroupCustomData0);
    p.Enable(kParticleGroupCustomData1);
    for (size_t i = 0; i < n; ++i)
    {
        p.Seeds()[i] = uint32_t(1000 + 17 * i);
        p.Get(kParticleAgePercent)[i] = 40.0f;
        for (int k = 0; k < 4; ++k)
        {
            p.Get(ParticleFloatStream(kParticleCustomData0X + k))[i] = 9.0f;
            p.Get(ParticleFloatStream(kParticleCustomData1X + k))[i] = 9.0f;
        }
    }
}
} // namespace

TEST(CustomDataModule, ComponentCountsStayBetweenOneAndFour)
{
    const struct
    {
        int32_t stored, kept;
    } rows[] = {{0, 1}, {-3, 1}, {2, 2}, {4, 4}, {7, 4}};
    for (const auto& r : rows)
    {
        CustomDataModule m;
        m.vectorComponentCount[1] = r.stored;
        m.CheckConsistency();
        EXPECT_EQ(m.vectorComponentCount[1], r.kept) << r.stored;
    }
}

TEST(CustomDataModule, AVectorStreamWritesItsComponentsOverTheRowsAskedFor)
{
    // Stream 0 as a vector of 2: component 0 random between 0 and 1 (the
    // particle's own fraction for that component, the same at every age),
    // component 1 the constant 3.5; components 2 and 3 keep what they held,
    // and rows outside [4, 8) are not touched.
    CustomDataModule m;
    m.enabled = true;
    m.mode[0] = kCustomDataVector;
    m.vectorComponentCount[0] = 2;
    m.vector[0][0].SetMode(kMinMaxCurveTwoConstants, 1.0f);
    m.vector[0][0].SetMinScalar(0.0f);
    m.vector[0][1].SetMode(kMinMaxCurveConstant, 3.5f);
    ParticleStorage p;
    FillParticles(p, 10);
    m.Update(p, 4, 8);
    for (size_t i = 0; i < 10; ++i)
    {
        const bool inRange = i >= 4 && i < 8;
        const float fraction = XorShiftRandom::FirstFloat(uint32_t(1000 + 17 * i) + 0x73A7F7BBu);
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0X)[i], inRange ? fraction : 9.0f) << i;
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0Y)[i], inRange ? 3.5f : 9.0f) << i;
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0Z)[i], 9.0f) << i;
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0W)[i], 9.0f) << i;
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData1X)[i], 9.0f) << i; // stream 1 is off
    }
    // Older, the random component keeps its value.
    for (size_t i = 0; i < 10; ++i)
        p.Get(kParticleAgePercent)[i] = 90.0f;
    const float before = p.Get(kParticleCustomData0X)[5];
    m.Update(p, 4, 8);
    EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0X)[5], before);
}

TEST(CustomDataModule, AColourStreamFillsItsChannelsForEveryParticle)
{
    // Stream 1 between transparent black and opaque white: every channel is
    // the particle's colour fraction (offset 0x73A7F7BA - 1), for all ten
    // particles although the call covers rows 0 to 3 only.
    CustomDataModule m;
    m.enabled = true;
    m.mode[1] = kCustomDataColor;
    m.color[1].SetMode(kMinMaxGradientTwoColors);
    m.color[1].minColor = ColorRGBAf(0, 0, 0, 0);
    m.color[1].maxColor = ColorRGBAf(1, 1, 1, 1);
    m.mode[0] = kCustomDataColor;
    m.color[0].SetMode(kMinMaxGradientColor);
    m.color[0].maxColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    ParticleStorage p;
    FillParticles(p, 10);
    m.Update(p, 0, 4);
    for (size_t i = 0; i < 10; ++i)
    {
        const float r = XorShiftRandom::FirstFloat(uint32_t(1000 + 17 * i) + 0x73A7F7B9u);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p.Get(ParticleFloatStream(kParticleCustomData1X + k))[i], r, 1e-6f) << i << " " << k;
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0X)[i], 0.25f);
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0Y)[i], 0.5f);
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0Z)[i], 0.75f);
        EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0W)[i], 1.0f);
    }
}

TEST(CustomDataModule, AResetModuleWritesNothing)
{
    CustomDataModule m;
    EXPECT_FALSE(m.enabled);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m.mode[i], kCustomDataOff);
        EXPECT_EQ(m.vectorComponentCount[i], 4);
        EXPECT_EQ(m.color[i].maxColor, ColorRGBAf(1, 1, 1, 1));
    }
    m.enabled = true;
    ParticleStorage p;
    FillParticles(p, 4);
    m.Update(p, 0, 4);
    EXPECT_FLOAT_EQ(p.Get(kParticleCustomData0X)[0], 9.0f);
}

// Colour streams from gradients: a random colour from a black-to-white
// gradient gives each particle one grey level (the gradient at its own
// random fraction) that stays as it ages; a gradient of fixed keys gives the
// colour of the first key at or after the age, unblended.
TEST(CustomDataModule, ColourStreamsFromGradients)
{
    CustomDataModule m;
    m.enabled = true;
    m.mode[0] = kCustomDataColor;
    m.color[0].SetMode(kMinMaxGradientRandomColor);
    Gradient& grey = m.color[0].EditMaxGradient();
    grey.m_Keys[0] = ColorRGBAf(0, 0, 0, 1);
    grey.m_Keys[1] = ColorRGBAf(1, 1, 1, 1);
    m.mode[1] = kCustomDataColor;
    m.color[1].SetMode(kMinMaxGradientGradient);
    Gradient& steps = m.color[1].EditMaxGradient();
    steps.m_Mode = 1;
    steps.m_NumColorKeys = 3;
    const ColorRGBAf red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    steps.m_Keys[0] = red;
    steps.m_Keys[1] = green;
    steps.m_Keys[2] = blue;
    steps.m_ColorTimes[0] = uint16_t(0.3f * 65535.0f);
    steps.m_ColorTimes[1] = uint16_t(0.7f * 65535.0f);
    steps.m_ColorTimes[2] = 65535;
    ParticleStorage p;
    FillParticles(p, 4);
    const struct
    {
        float age;
        ColorRGBAf want;
    } rows[] = {{20, red}, {40, green}, {69, green}, {95, blue}};
    for (size_t i = 0; i < 4; ++i)
        p.Get(kParticleAgePercent)[i] = rows[i].age;
    float levels[4];
    for (int pass = 0; pass < 2; ++pass)
    {
        m.Update(p, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " particle " << i);
            const float r = XorShiftRandom::FirstFloat(uint32_t(1000 + 17 * i) + 0x73A7F7BAu);
            const float level = p.Get(kParticleCustomData0X)[i];
            EXPECT_NEAR(level, r, 1e-3f);
            EXPECT_EQ(p.Get(kParticleCustomData0Y)[i], level);
            EXPECT_EQ(p.Get(kParticleCustomData0Z)[i], level);
            EXPECT_NEAR(p.Get(kParticleCustomData0W)[i], 1.0f, 1e-6f);
            if (pass == 0)
            {
                levels[i] = level;
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(p.Get(ParticleFloatStream(kParticleCustomData1X + k))[i], rows[i].want[k], 1e-6f) << k;
            }
            else
            {
                EXPECT_EQ(level, levels[i]);
            }
        }
        // Older: the grey levels stay.
        for (size_t i = 0; i < 4; ++i)
            p.Get(kParticleAgePercent)[i] = 99.0f;
    }
}
