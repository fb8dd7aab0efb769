// Rotation by speed, size over lifetime and size by speed: the speed range
// map, the factor per form and axis, the order of the size pass, and the
// range checks after a read.
#include <gtest/gtest.h>

#include "engine/particles/modules/RotationBySpeedModule.h"
#include "engine/particles/modules/SizeBySpeedModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

using namespace particle_test;

// The four speeds cover a point inside the range, one above it, its lower end and a quarter of the
// way up. Speed 5 over (0, 10) sits at 0.5 on the ramp, times the scalar 2 gives 1; speed 20 is
// held at the end of the curve and gives 2 rather than 4.
TEST(RotationBySpeedModule, TheSpeedPicksThePointOnTheCurve)
{
    struct Case
    {
        float speed, expected; // with the ramp 0..1 x 2 over range (0, 10)
    } cases[] = {{5.0f, 1.0f}, {20.0f, 2.0f}, {0.0f, 0.0f}, {2.5f, 0.5f}};
    ModuleRows rows(4);
    rows.p.Enable(kParticleGroupAngularVelocity);
    for (size_t i = 0; i < 4; ++i)
    {
        // The speed is split evenly between the velocity and the animated velocity, so the
        // expected values come out only if the module measures the sum of both. Using one alone
        // would see 2.5 instead of 5 and give 0.5 instead of 1.
        rows.SetVelocity(i, 0, 0, cases[i].speed * 0.5f);
        rows.At(kParticleAnimatedVelocityZ, i) = cases[i].speed * 0.5f;
        // A marker value: without separate axes the module must turn particles about z only and
        // leave x as it was.
        rows.At(kParticleAngularVelocityX, i) = 7.0f;
    }
    RotationBySpeedModule m;
    m.range = Vector2f(0.0f, 10.0f);
    MakeRamp(m.curve, 0.0f, 1.0f, 2.0f);
    // Always randomised: every particle turns the negative way.
    m.Update(rows.p, 1.0f, 0, 4);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rows.At(kParticleAngularVelocityZ, i), -cases[i].expected, 1e-5f) << cases[i].speed;
        EXPECT_EQ(rows.At(kParticleAngularVelocityX, i), 7.0f);
    }
    // The reset value turns at pi/4 whatever the speed.
    RotationBySpeedModule plain;
    // Clears the first module's result so that the check below sees the second module's turn
    // alone.
    for (size_t i = 0; i < 4; ++i)
        rows.At(kParticleAngularVelocityZ, i) = 0.0f;
    plain.Update(rows.p, 1.0f, 0, 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(rows.At(kParticleAngularVelocityZ, i), -0.7853982f, 1e-6f);
}

TEST(SizeModule, FactorsOverTheLifeNeverBelowZero)
{
    struct Case
    {
        const char* name;
        int form; // 0 reset ramp, 1 ramp 1 down to -1, 2 two constants 0.5..1.5, 3 separate axes 2, 3, 4
        bool size3D;
        float agePercent;
        // With separate axes (form 3) y and z hold the finished sizes instead of factors: 2 x 1.5
        // = 3 and 3 x 4/3 = 4. Without 3D sizes only x is checked, so the other two are
        // placeholders.
        Vector3f expected; // factors of start sizes (1, 2, 3)
    } cases[] = {
        {"reset ramp at birth", 0, false, 0.0f, {0, 0, 0}},
        {"reset ramp at 40 %", 0, true, 40.0f, {0.4f, 0.4f, 0.4f}},
        {"reset ramp at the end", 0, false, 100.0f, {1, 0, 0}},
        {"dips below zero", 1, false, 75.0f, {0, 0, 0}},
        {"separate axes need 3D sizes", 3, false, 50.0f, {2, 0, 0}},
        {"separate axes", 3, true, 50.0f, {2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(4, c.agePercent);
        if (c.size3D)
            rows.p.Enable(kParticleGroupSize3D);
        rows.p.Enable(kParticleGroupCurrentSize);
        for (size_t i = 0; i < 4; ++i)
        {
            rows.At(kParticleSizeX, i) = 1.0f;
            if (c.size3D)
            {
                rows.At(kParticleSizeY, i) = 2.0f;
                rows.At(kParticleSizeZ, i) = 3.0f;
            }
        }
        SizeModule m;
        // The ramp from 1 to -1 stands at 1 - 2 x 0.75 = -0.5 at 75 % of the life, and the size
        // must stop at 0 instead of turning negative.
        if (c.form == 1)
            MakeRamp(m.curve, 1.0f, -1.0f, 1.0f);
        else if (c.form == 3)
        {
            m.separateAxes = true;
            m.curve.SetMode(kMinMaxCurveConstant, 2.0f);
            m.y.SetMode(kMinMaxCurveConstant, 1.5f);
            m.z.SetMode(kMinMaxCurveConstant, 4.0f / 3.0f);
        }
        m.Update(rows.p, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rows.At(kParticleCurrentSizeX, i), c.expected.x, 1e-5f);
            if (c.size3D)
            {
                // The start size is multiplied in here only for the forms that share one factor. x
                // needs no such choice because its start size is 1.
                EXPECT_NEAR(rows.At(kParticleCurrentSizeY, i), c.form == 3 ? c.expected.y : 2.0f * c.expected.y, 1e-5f);
                EXPECT_NEAR(rows.At(kParticleCurrentSizeZ, i), c.form == 3 ? c.expected.z : 3.0f * c.expected.z, 1e-5f);
            }
        }
    }
}

TEST(SizeModule, TwoConstantsShareOneDrawOverTheAxes)
{
    ModuleRows rows(4, 30.0f);
    rows.p.Enable(kParticleGroupSize3D);
    rows.p.Enable(kParticleGroupCurrentSize);
    SizeModule m;
    m.curve.SetMode(kMinMaxCurveTwoConstants, 1.5f);
    m.curve.SetMinScalar(0.5f);
    m.Update(rows.p, 4);
    for (size_t i = 0; i < 4; ++i)
    {
        // The constants 0.5 and 1.5 lie 1 apart, so the size is 0.5 plus the draw itself: a draw
        // of 0.25 gives 0.75. All three axes are compared with the same draw, since one draw per
        // axis would distort the particle's proportions.
        const float f = 0.5f + NthRandom(100u + uint32_t(i), kParticleRandomSize, 0);
        EXPECT_NEAR(rows.At(kParticleCurrentSizeX, i), f, 1e-5f);
        EXPECT_NEAR(rows.At(kParticleCurrentSizeY, i), f, 1e-5f);
        EXPECT_NEAR(rows.At(kParticleCurrentSizeZ, i), f, 1e-5f);
    }
}

TEST(SizeBySpeedModule, SpeedsMapThroughTheRangeOntoTheSizeOrTheLifetimeSize)
{
    struct Case
    {
        float speed, factor; // ramp 0..1 over range (5, 10)
    } cases[] = {{5.0f, 0.0f}, {7.5f, 0.5f}, {12.0f, 1.0f}, {1.0f, 0.0f}};
    for (bool sizeWritten : {false, true})
    {
        ModuleRows rows(4);
        rows.p.Enable(kParticleGroupCurrentSize);
        for (size_t i = 0; i < 4; ++i)
        {
            rows.SetVelocity(i, cases[i].speed, 0, 0);
            rows.At(kParticleSizeX, i) = 2.0f;
            // Set in both passes, so with sizeWritten false the test also proves that a leftover
            // current size is ignored. Speed 7.5 gives 2 x 0.5 = 1 from the start size, but 6 x
            // 0.5 = 3 from the lifetime size.
            rows.At(kParticleCurrentSizeX, i) = 6.0f; // what the lifetime size wrote
        }
        SizeBySpeedModule m;
        m.range = Vector2f(5.0f, 10.0f);
        m.Update(rows.p, 4, sizeWritten);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(rows.At(kParticleCurrentSizeX, i), (sizeWritten ? 6.0f : 2.0f) * cases[i].factor, 1e-5f)
                << cases[i].speed;
    }
    // A constant of -1 gives no size, whatever the speed.
    ModuleRows rows(4);
    rows.p.Enable(kParticleGroupCurrentSize);
    SizeBySpeedModule negative;
    negative.curve.SetMode(kMinMaxCurveConstant, -1.0f);
    negative.Update(rows.p, 4, false);
    EXPECT_EQ(rows.At(kParticleCurrentSizeX, 0), 0.0f);
}

TEST(SizeModules, TheSizePassRunsLifetimeThenSpeedAndFallsBackToTheStartSize)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    ParticleModuleSet& m = ps.GetModules();
    m.initial.startLifetime.SetMode(kMinMaxCurveConstant, 2.0f);
    m.initial.startSize.SetMode(kMinMaxCurveConstant, 3.0f);
    m.initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    m.emission.rateOverTime.SetMode(kMinMaxCurveConstant, 10.0f);
    m.size.enabled = true;
    m.sizeBySpeed.enabled = true;
    // A constant makes the speed factor 0.5 even for these particles, whose start speed is zero.
    m.sizeBySpeed.curve.SetMode(kMinMaxCurveConstant, 0.5f);
    ps.Play();
    TestClock().now += 0.5f;
    ps.Update(0, 0, 0.5f);
    // Without a live particle the loop below would check nothing. The 2 s lifetime also outlasts
    // both steps (0.6 s), so these particles are still there for the second loop.
    ASSERT_GT(ps.GetParticleCount(), 0u);
    const ParticleStorage& p = ps.GetStorage();
    // Start size times the lifetime ramp times the speed factor: at 25 % of the life 3 x 0.25 x
    // 0.5 = 0.375. If the speed pass started from the start size again, the ramp would be lost and
    // the result would be 1.5.
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        EXPECT_NEAR(p.Get(kParticleCurrentSizeX)[i], 3.0f * p.Get(kParticleAgePercent)[i] * 0.01f * 0.5f, 1e-4f);
    // With both modules off, the current size has to return to the start size, not keep the values
    // of the previous step. The reference p still views the system's storage, so it shows the new
    // values after the update.
    m.size.enabled = false;
    m.sizeBySpeed.enabled = false;
    TestClock().now += 0.1f;
    ps.Update(0, 0, 0.1f);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        EXPECT_EQ(p.Get(kParticleCurrentSizeX)[i], 3.0f);
}

TEST(SpeedRanges, ReadsKeepTheRangesAtLeastAThousandthWide)
{
    auto ps = MakeObject<ParticleSystem>();
    // Both ranges are assigned straight to the fields, one reversed and one empty, and reach the
    // second system only through the written data.
    ps->GetModules().sizeBySpeed.range = Vector2f(3.0f, 2.0f);
    ps->GetModules().rotationBySpeed.range = Vector2f(2.0f, 2.0f);
    auto back = MakeObject<ParticleSystem>();
    ReadObject(*back, WriteObject(*ps));
    // The two modules repair their ranges from opposite ends. Size by speed keeps the upper end
    // and lowers the other, so (3, 2) becomes (1.999, 2); rotation by speed keeps the lower end
    // and raises the upper, so (2, 2) becomes (2, 2.001).
    EXPECT_FLOAT_EQ(back->GetModules().sizeBySpeed.range.x, 1.999f);
    EXPECT_FLOAT_EQ(back->GetModules().sizeBySpeed.range.y, 2.0f);
    EXPECT_FLOAT_EQ(back->GetModules().rotationBySpeed.range.x, 2.0f);
    EXPECT_FLOAT_EQ(back->GetModules().rotationBySpeed.range.y, 2.001f);
}
