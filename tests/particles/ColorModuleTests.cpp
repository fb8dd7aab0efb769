// Colour over lifetime and colour by speed: the exact byte product, the
// gradient's ends by age and by speed, steady random mixes, the order of the
// two in the frame's colour buffer, and the drawn vertices.
#include <gtest/gtest.h>

#include "engine/particles/geometry/ParticleGeometry.h"
#include "engine/particles/modules/ColorBySpeedModule.h"
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/ModuleSupport.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

using namespace particle_test;

namespace
{
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return ColorRGBA32(r, g, b, a).AsUInt32();
}

// Transparent black at 0 to opaque white at 1.
void BlackToWhite(MinMaxGradient& g)
{
    g.SetMode(kMinMaxGradientGradient);
    Gradient& k = g.EditMaxGradient();
    k.m_Keys[0] = ColorRGBAf(0, 0, 0, 0);
    k.m_Keys[1] = ColorRGBAf(1, 1, 1, 1);
}
} // namespace

TEST(ColorModules, ChannelsMultiplyRoundedToNearest)
{
    struct Case
    {
        uint32_t stored, tint, expected;
    } cases[] = {
        {Rgba(200, 100, 50, 255), Rgba(255, 0, 51, 255), Rgba(200, 0, 10, 255)},
        // 100 x 128 / 255 = 50.2; 1 x 254 / 255 = 0.996.
        {Rgba(100, 1, 255, 0), Rgba(128, 254, 255, 255), Rgba(50, 1, 255, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiplyColorBytes(c.stored, c.tint), c.expected);
}

TEST(ColorModules, LifetimeColourRunsFromTheGradientsStartToItsEnd)
{
    ModuleRows rows(3);
    rows.At(kParticleAgePercent, 0) = 0.0f;
    rows.At(kParticleAgePercent, 1) = 100.0f;
    rows.At(kParticleAgePercent, 2) = 100.0f;
    ColorModule m;
    uint32_t colors[3] = {Rgba(200, 100, 50, 255), Rgba(200, 100, 50, 255), Rgba(7, 8, 9, 10)};
    // The reset gradient is white to white: nothing changes.
    m.Apply(rows.p, colors);
    EXPECT_EQ(colors[0], Rgba(200, 100, 50, 255));
    BlackToWhite(m.gradient);
    m.Apply(rows.p, colors);
    EXPECT_EQ(colors[0], Rgba(0, 0, 0, 0));
    EXPECT_EQ(colors[1], Rgba(200, 100, 50, 255));
    EXPECT_EQ(colors[2], Rgba(7, 8, 9, 10));
}

TEST(ColorModules, TwoColoursKeepOneMixForTheWholeLife)
{
    ModuleRows rows(4);
    ColorModule m;
    m.gradient.SetMode(kMinMaxGradientTwoColors);
    m.gradient.minColor = ColorRGBAf(0, 0, 0, 0);
    m.gradient.maxColor = ColorRGBAf(1, 1, 1, 1);
    uint32_t young[4], old[4];
    for (size_t i = 0; i < 4; ++i)
        young[i] = old[i] = 0xFFFFFFFFu;
    m.Apply(rows.p, young);
    for (size_t i = 0; i < 4; ++i)
        rows.At(kParticleAgePercent, i) = 95.0f;
    m.Apply(rows.p, old);
    for (size_t i = 0; i < 4; ++i)
    {
        const float r = NthRandom(100u + uint32_t(i), kParticleRandomColor, 0);
        EXPECT_EQ(young[i], BlendColorBytes(ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), r).AsUInt32());
        EXPECT_EQ(old[i], young[i]);
    }
}

TEST(ColorModules, SpeedColourMapsTheRangeAndClampsOutsideIt)
{
    struct Case
    {
        float speed;
        uint32_t expected;
    } cases[] = {
        {3.0f, Rgba(0, 0, 0, 0)},         // below the range: the colour at 0
        {5.0f, Rgba(0, 0, 0, 0)},         // its start
        {12.0f, Rgba(200, 100, 50, 255)}, // past its end: white leaves it
        {10.0f, Rgba(200, 100, 50, 255)}, // its end
    };
    ColorBySpeedModule m;
    BlackToWhite(m.gradient);
    m.range = Vector2f(5.0f, 10.0f);
    ModuleRows rows(4);
    uint32_t colors[4];
    for (size_t i = 0; i < 4; ++i)
    {
        // Speed split between the stored and the module-added velocity.
        rows.SetVelocity(i, 0, 0.6f * cases[i].speed, 0);
        rows.At(kParticleAnimatedVelocityY, i) = 0.4f * cases[i].speed;
        colors[i] = Rgba(200, 100, 50, 255);
    }
    m.Apply(rows.p, colors);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(colors[i], cases[i].expected) << cases[i].speed;
}

TEST(ColorModules, TheBufferIsStoredTimesLifetimeTimesSpeedAndTheStoredColourStays)
{
    SystemHolder h;
    ParticleModuleSet& m = h.ps().GetModules();
    ModuleRows rows(2);
    rows.p.Colors()[0] = Rgba(255, 255, 255, 255);
    rows.p.Colors()[1] = Rgba(100, 100, 100, 100);
    m.color.enabled = true;
    m.color.gradient.SetMode(kMinMaxGradientColor);
    m.color.gradient.maxColor = ColorRGBAf(0.2f, 1.0f, 1.0f, 1.0f); // 51
    m.colorBySpeed.enabled = true;
    m.colorBySpeed.gradient.SetMode(kMinMaxGradientColor);
    m.colorBySpeed.gradient.maxColor = ColorRGBAf(0.2f, 0.0f, 1.0f, 1.0f);
    dynamic_array<uint32_t> buffer(kMemTempAlloc);
    m.PrepareRenderColors(rows.p, buffer);
    ASSERT_EQ(buffer.size(), 2u);
    // 255 x 51 / 255 = 51, then 51 x 51 / 255 = 10.2; 100 x 51 / 255 = 20, then 4.
    EXPECT_EQ(buffer[0], Rgba(10, 0, 255, 255));
    EXPECT_EQ(buffer[1], Rgba(4, 0, 100, 100));
    EXPECT_EQ(rows.p.Colors()[0], Rgba(255, 255, 255, 255));

    ParticleGeometryJobData job;
    job.storage = &rows.p;
    job.modules = &m;
    job.count = 2;
    job.maxSize = 1e30f;
    PrepareParticleColors(job);
    GenerateParticleQuads(job);
    // Two particles ask for four quads: 16 vertices.
    ASSERT_EQ(job.vertices.size(), 16u);
    EXPECT_EQ(job.vertices[0].color, Rgba(10, 0, 255, 255));
    EXPECT_EQ(job.vertices[7].color, Rgba(4, 0, 100, 100));
}

TEST(ColorModules, ASpeedRangeOfNoWidthLoadsJustBelowItsEnd)
{
    auto ps = MakeObject<ParticleSystem>();
    ps->GetModules().colorBySpeed.range = Vector2f(5.0f, 5.0f);
    auto back = MakeObject<ParticleSystem>();
    ReadObject(*back, WriteObject(*ps));
    EXPECT_FLOAT_EQ(back->GetModules().colorBySpeed.range.x, 4.999f);
    EXPECT_FLOAT_EQ(back->GetModules().colorBySpeed.range.y, 5.0f);
}

// One particle's colour by speed (what a particle light takes) rounds each
// channel as (c x (g + 1)) >> 8, where the buffer form rounds to nearest:
// c = 1 by g = 254 gives 0 there and 1 here; a white colour changes nothing;
// a channel of 0 clears it in both.
TEST(ColorModules, OneParticlesSpeedColourRoundsDownwardsWhereTheBufferRoundsToNearest)
{
    const struct
    {
        ColorRGBAf tint;
        uint32_t stored, one, buffer;
    } cases[] = {
        {ColorRGBAf(254.0f / 255.0f, 1, 1, 1), Rgba(1, 200, 3, 255), Rgba(0, 200, 3, 255), Rgba(1, 200, 3, 255)},
        {ColorRGBAf(1, 1, 1, 1), Rgba(1, 7, 128, 9), Rgba(1, 7, 128, 9), Rgba(1, 7, 128, 9)},
        {ColorRGBAf(0, 1, 1, 1), Rgba(255, 1, 254, 255), Rgba(0, 1, 254, 255), Rgba(0, 1, 254, 255)},
    };
    for (const auto& c : cases)
    {
        ColorBySpeedModule m;
        m.gradient.Reset(kMinMaxGradientColor);
        m.gradient.maxColor = c.tint;
        ModuleRows rows(1);
        rows.SetVelocity(0, 0, 2.0f, 0);
        uint32_t buffer[4] = {c.stored, 0, 0, 0};
        m.Apply(rows.p, buffer);
        EXPECT_EQ(buffer[0], c.buffer) << std::hex << c.stored;
        uint32_t one = c.stored;
        m.ApplyToParticle(rows.p.ReadParticle(0), one);
        EXPECT_EQ(one, c.one) << std::hex << c.stored;
    }
}

// Reset leaves the gradient mode with white colours and both gradients (a
// second one that exists included) the default two white keys.
TEST(ColorModules, SpeedColourResetGivesTheDefaultGradients)
{
    ColorBySpeedModule m;
    m.gradient.SetMode(kMinMaxGradientTwoGradients);
    m.gradient.EditMaxGradient().m_Keys[0] = ColorRGBAf(0, 0, 0, 0);
    m.gradient.EditMinGradient().m_Keys[1] = ColorRGBAf(0.5f, 0, 0, 1);
    m.gradient.minColor = ColorRGBAf(0, 0, 0, 0);
    m.range = Vector2f(3, 4);
    m.enabled = true;
    m.Reset();
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.range.x, 0.0f);
    EXPECT_EQ(m.range.y, 1.0f);
    EXPECT_EQ(m.gradient.GetState(), kMinMaxGradientGradient);
    EXPECT_EQ(m.gradient.minColor.r, 1.0f);
    EXPECT_EQ(m.gradient.minColor.a, 1.0f);
    for (const Gradient* g : {m.gradient.GetMaxGradient(), m.gradient.GetMinGradient()})
    {
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetColorKeyCount(), 2);
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(g->m_Keys[k].r, 1.0f);
            EXPECT_EQ(g->m_Keys[k].g, 1.0f);
            EXPECT_EQ(g->m_Keys[k].b, 1.0f);
            EXPECT_EQ(g->m_Keys[k].a, 1.0f);
        }
    }
}

// One particle's colour over lifetime takes its age from its record, (start
// lifetime - remaining) / start lifetime, 0 without a lifetime, and rounds
// each channel as (c x (g + 1)) >> 8.
TEST(ColorModules, OneParticlesLifetimeColourTakesItsAgeFromItsRecord)
{
    ColorModule m;
    m.enabled = true;
    BlackToWhite(m.gradient);
    const struct
    {
        float start, remaining;
        uint32_t stored, expected;
    } cases[] = {
        // Age 0.75: the gradient gives 191 (0.75 x 255 rounded); 255 x 192 >> 8 = 191.
        {4.0f, 1.0f, Rgba(255, 255, 255, 255), Rgba(191, 191, 191, 191)},
        {4.0f, 4.0f, Rgba(255, 255, 255, 255), Rgba(0, 0, 0, 0)},
        {0.0f, 0.0f, Rgba(255, 255, 255, 255), Rgba(0, 0, 0, 0)},
        {4.0f, 0.0f, Rgba(1, 2, 3, 4), Rgba(1, 2, 3, 4)},
    };
    for (const auto& c : cases)
    {
        ParticleRecord record;
        record.startLifetime = c.start;
        record.remainingLifetime = c.remaining;
        uint32_t color = c.stored;
        m.ApplyToParticle(record, color);
        EXPECT_EQ(color, c.expected) << c.start << " " << c.remaining;
    }
    // c = 1 by g = 254 gives 0 here (the buffer form gives 1).
    m.gradient.Reset(kMinMaxGradientColor);
    m.gradient.maxColor = ColorRGBAf(254.0f / 255.0f, 1, 1, 1);
    uint32_t one = Rgba(1, 9, 9, 9);
    m.ApplyToParticle(ParticleRecord(), one);
    EXPECT_EQ(one, Rgba(0, 9, 9, 9));
}
