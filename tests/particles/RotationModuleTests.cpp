// Rotation over lifetime: the rate per form and axis, the turning sense
// shared with the start rotation, the start advance of particles created
// aged, and the turning of a running system.
#include <gtest/gtest.h>

#include "engine/particles/modules/RotationModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
// Pi / 4 radians per second, the rate a module has when its curve is left at the reset values.
constexpr float kQuarterPi = 0.7853982f;

float Sign(uint32_t seed, float randomize)
{
    // The comparison is strict, so a randomize of 1 turns every particle back, even one whose draw
    // is exactly 1. The draw depends only on the seed, so a particle keeps its direction for life.
    return NthRandom(seed, kParticleRandomRotationSign, 0) > randomize ? 1.0f : -1.0f;
}
} // namespace

TEST(RotationModule, RatesByFormAndAxisInTheParticlesSense)
{
    struct Case
    {
        const char* name;
        int form; // 0 reset values, 1 two constants 1..3, 2 ramp x 2, 3 separate axes 1, 2, 3
        float randomize;
    } cases[] = {
        {"default pi/4 about z", 0, 0.0f}, {"all turned back when the direction is always randomised", 0, 1.0f},
        {"two constants", 1, 0.5f},        {"ramp at a quarter of the life", 2, 0.0f},
        {"separate axes", 3, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(8, 25.0f);
        rows.p.Enable(kParticleGroupAngularVelocity);
        // X starts at 5 to show that the module adds to the angular velocity instead of replacing
        // it: with separate axes the result is 5 + 1 or 5 - 1, and otherwise it stays 5.
        for (size_t i = 0; i < 8; ++i)
            rows.At(kParticleAngularVelocityX, i) = 5.0f;
        RotationModule m;
        if (c.form == 1)
        {
            m.curve.SetMode(kMinMaxCurveTwoConstants, 3.0f);
            m.curve.SetMinScalar(1.0f);
        }
        else if (c.form == 2)
            MakeRamp(m.curve, 0.0f, 1.0f, 2.0f);
        else if (c.form == 3)
        {
            m.separateAxes = true;
            m.x.SetMode(kMinMaxCurveConstant, 1.0f);
            m.y.SetMode(kMinMaxCurveConstant, 2.0f);
            // With separate axes the main curve serves as the z axis.
            m.curve.SetMode(kMinMaxCurveConstant, 3.0f);
        }
        m.Update(rows.p, c.randomize, 0, 8);
        for (size_t i = 0; i < 8; ++i)
        {
            const uint32_t seed = 100u + uint32_t(i);
            const float s = Sign(seed, c.randomize);
            if (c.randomize == 1.0f)
            {
                EXPECT_EQ(s, -1.0f);
            }
            const float r = NthRandom(seed, kParticleRandomRotation, 0);
            // Expected z rates, indexed by form. Two constants blend as 1 + (3 - 1) x r, and the
            // ramp from 0 to 1 times 2 gives 0.5 at 25 % of the life.
            const float z[4] = {kQuarterPi, 1.0f + 2.0f * r, 0.5f, 3.0f};
            EXPECT_NEAR(rows.At(kParticleAngularVelocityZ, i), s * z[c.form], 1e-5f);
            EXPECT_NEAR(rows.At(kParticleAngularVelocityX, i), c.form == 3 ? 5.0f + s : 5.0f, 1e-5f);
            EXPECT_NEAR(rows.At(kParticleAngularVelocityY, i), c.form == 3 ? 2.0f * s : 0.0f, 1e-5f);
        }
    }
}

TEST(RotationModule, ParticlesCreatedAgedStartTurnedByTheirAge)
{
    // A constant 2 per second over 25 % of 4 s: 2 radians, in the particle's sense.
    for (float randomize : {0.0f, 1.0f})
    {
        ModuleRows rows(4, 25.0f, 4.0f);
        RotationModule m;
        m.curve.SetMode(kMinMaxCurveConstant, 2.0f);
        m.AdvanceStartRotation(rows.p, randomize, 0, 4);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(rows.At(kParticleRotationZ, i), 2.0f * Sign(100u + uint32_t(i), randomize), 1e-5f);
    }
    // Two constants: the same rate as the step update, over 1 s of life.
    ModuleRows rows(4, 50.0f, 2.0f);
    RotationModule m;
    m.curve.SetMode(kMinMaxCurveTwoConstants, 3.0f);
    m.curve.SetMinScalar(1.0f);
    m.AdvanceStartRotation(rows.p, 0.0f, 0, 4);
    rows.p.Enable(kParticleGroupAngularVelocity);
    m.Update(rows.p, 0.0f, 0, 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(rows.At(kParticleRotationZ, i), rows.At(kParticleAngularVelocityZ, i), 1e-5f);
}

TEST(RotationModule, ARunningSystemTurnsByTheRateTimesTheAge)
{
    SystemHolder h;
    MakePlain(h.ps());
    // Raises the clock's maximum above the 0.25 s frames used below; its default is 0.03.
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    // Without a start rotation, the whole angle comes from the module.
    ps.GetModules().initial.startRotation.SetMode(kMinMaxCurveConstant, 0.0f);
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 5.0f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 10.0f);
    ps.GetModules().rotation.enabled = true;
    ps.Play();
    for (int frame = 0; frame < 3; ++frame)
    {
        TestClock().now += 0.25f;
        ps.Update(0, 0, 0.25f);
    }
    // With no particles the loop below would pass without checking anything.
    ASSERT_GT(ps.GetParticleCount(), 0u);
    const ParticleStorage& p = ps.GetStorage();
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        // Age in seconds from the percentage; the 5 must match the start lifetime set above. At 10
        // % the age is 0.5 s and the angle about 0.393.
        const float age = p.Get(kParticleAgePercent)[i] * 0.01f * 5.0f;
        // The absolute value is compared because the turning direction can differ from particle to
        // particle.
        EXPECT_NEAR(std::fabs(p.Get(kParticleRotationZ)[i]), kQuarterPi * age, 1e-4f);
    }
}
