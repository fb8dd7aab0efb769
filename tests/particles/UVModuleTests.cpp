// The texture sheet module: its checks, and the sheet value each particle
// gets (the place of its frame along the whole sheet) in grid mode, whole
// sheet and single row.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/UVModule.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

TEST(UVModuleChecks, CountsAndFractionsAreBroughtIntoRange)
{
    struct Row
    {
        const char* name;
        float cycles;
        int32_t tilesY, rowIndex, animationType;
        float frameScalar, flipU;
        float wantCycles;
        int32_t wantTilesY, wantRow, wantType;
        float wantFrame, wantFlipU;
    } rows[] = {
        {"whole cycles", 2.7f, 3, 0, 0, 0.5f, 0.5f, 2.0f, 3, 0, 0, 0.5f, 0.5f},
        {"at least one cycle", 0.0f, 3, 0, 0, 0.5f, 0.0f, 1.0f, 3, 0, 0, 0.5f, 0.0f},
        {"row within the rows", 1.0f, 3, 5, 0, 0.5f, 0.0f, 1.0f, 3, 2, 0, 0.5f, 0.0f},
        {"no rows become one", 1.0f, 0, 4, 0, 0.5f, 0.0f, 1.0f, 1, 0, 0, 0.5f, 0.0f},
        {"the last frame without wrapping", 1.0f, 1, 0, 3, 1.0f, 1.5f, 1.0f, 1, 0, 1, 0.9999f, 1.0f},
        {"a NaN cycle count", NAN, 1, 0, -2, -1.0f, NAN, 1.0f, 1, 0, 0, 0.0f, 0.0f},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        UVModule m;
        m.cycles = r.cycles;
        m.tilesY = r.tilesY;
        m.rowIndex = r.rowIndex;
        m.animationType = r.animationType;
        m.frameOverTime.SetMode(kMinMaxCurveConstant, r.frameScalar);
        m.flipU = r.flipU;
        m.CheckConsistency();
        EXPECT_EQ(m.cycles, r.wantCycles);
        EXPECT_EQ(m.tilesY, r.wantTilesY);
        EXPECT_EQ(m.rowIndex, r.wantRow);
        EXPECT_EQ(m.animationType, r.wantType);
        EXPECT_FLOAT_EQ(m.frameOverTime.GetScalar(), r.wantFrame);
        EXPECT_EQ(m.flipU, r.wantFlipU);
    }
}

TEST(UVModuleChecks, AResetModuleRampsThroughOneCycleOfTheWholeSheet)
{
    UVModule m;
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.frameOverTime.GetState(), kMinMaxCurveCurve);
    EXPECT_FLOAT_EQ(m.frameOverTime.GetScalar(), 0.9999f);
    EXPECT_EQ(m.uvChannelMask, -1);
    EXPECT_TRUE(m.randomRow);
    ASSERT_EQ(m.sprites.size(), 1u);
    EXPECT_EQ(m.sprites[0].sprite, 0);
}

TEST(UVModuleSheet, EachParticleGetsThePlaceOfItsFrame)
{
    // P = start frame + cycles x frame over time at the particle's age; the
    // value is frac(P), or in single-row mode rowStart + g frac(P) with g the
    // share of one row (tilesX / (tilesX tilesY)).
    struct Row
    {
        const char* name;
        int32_t tilesX, tilesY, animationType, rowIndex;
        bool curve; // frame over time as the reset ramp, else the constant below
        float frame, start, cycles, agePercent;
        float want;
    } rows[] = {
        {"constants", 1, 1, 0, 0, false, 0.5f, 0.25f, 1.0f, 30.0f, 0.75f},
        {"two cycles wrap", 1, 1, 0, 0, false, 0.5f, 0.0f, 2.0f, 30.0f, 0.0f},
        {"the ramp at half the lifetime", 4, 2, 0, 0, true, 0.0f, 0.0f, 1.0f, 50.0f, 0.49995f},
        {"row 1 of 4 x 2 at frame 0", 4, 2, 1, 1, false, 0.0f, 0.0f, 1.0f, 10.0f, 0.5f},
        {"row 1 of 4 x 2 half way", 4, 2, 1, 1, false, 0.5f, 0.0f, 1.0f, 10.0f, 0.75f},
        {"row 0 of 4 x 2 half way", 4, 2, 1, 0, false, 0.5f, 0.0f, 1.0f, 10.0f, 0.25f},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        UVModule m;
        m.enabled = true;
        m.tilesX = r.tilesX;
        m.tilesY = r.tilesY;
        m.animationType = r.animationType;
        m.rowIndex = r.rowIndex;
        m.randomRow = false;
        m.cycles = r.cycles;
        if (!r.curve)
            m.frameOverTime.SetMode(kMinMaxCurveConstant, r.frame);
        m.startFrame.SetMode(kMinMaxCurveConstant, r.start);
        ParticleStorage p;
        p.Resize(3);
        for (size_t i = 0; i < 3; ++i)
        {
            p.Get(kParticleAgePercent)[i] = r.agePercent;
            p.Seeds()[i] = uint32_t(100 + i);
        }
        dynamic_array<float> values(kMemTempAlloc);
        m.ComputeSheetValues(p, values);
        ASSERT_GE(values.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(values[i], r.want, 1e-5f) << i;
    }
}

TEST(UVModuleSheet, ARandomRowIsDrawnPerParticle)
{
    // Four rows of two tiles: g = 1/4; the row is floor(4 r) of the particle's
    // row random, and frame 0 puts each particle at the start of its row.
    UVModule m;
    m.enabled = true;
    m.tilesX = 2;
    m.tilesY = 4;
    m.animationType = 1;
    m.frameOverTime.SetMode(kMinMaxCurveConstant, 0.0f);
    ParticleStorage p;
    p.Resize(8);
    for (size_t i = 0; i < 8; ++i)
        p.Seeds()[i] = uint32_t(7 * i + 1);
    dynamic_array<float> values(kMemTempAlloc);
    m.ComputeSheetValues(p, values);
    for (size_t i = 0; i < 8; ++i)
    {
        const float row = std::floor(4.0f * XorShiftRandom::FirstFloat(uint32_t(7 * i + 1) + 0xAF502044u));
        EXPECT_FLOAT_EQ(values[i], std::min(row, 3.0f) * 0.25f) << i;
    }
}
