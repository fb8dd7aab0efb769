// Force over lifetime: the per-step velocity change with each lane's own
// step, fixed and per-frame random forces, the closed-form catch-up of
// particles born aged, and the displacement bounds.
#include <gtest/gtest.h>

#include "engine/core/math/AABB.h"
#include "engine/particles/modules/ForceModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

// Runs two updates with a different step in each lane, so a shared step or a replaced velocity
// would show. The rows are 40 % through life, where the z ramp evaluated as a curve would give 2
// rather than 5.
TEST(ForceModule, AConstantForceAddsForceTimesEachLanesStep)
{
    ModuleRows rows(4, 40.0f);
    ForceModule m;
    m.y.SetMode(kMinMaxCurveConstant, -9.81f);
    MakeRamp(m.z, 0.0f, 1.0f, 5.0f); // with x constant, z acts as its constant 5
    for (size_t i = 0; i < 4; ++i)
        rows.SetVelocity(i, 1, 2, 0);
    // Lane 2 has a step of 0 and must keep its velocity. Lane 3 ends at y = 2 - 2 x 9.81 x 0.2 =
    // -1.924 and z = 2 x 5 x 0.2 = 2.
    const float dt[4] = {0.1f, 0.05f, 0.0f, 0.2f};
    m.Update(rows.settings, rows.state, rows.p, 0, 4, dt);
    m.Update(rows.settings, rows.state, rows.p, 0, 4, dt);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rows.At(kParticleVelocityX, i), 1.0f, 1e-6f);
        EXPECT_NEAR(rows.At(kParticleVelocityY, i), 2.0f - 2.0f * 9.81f * dt[i], 1e-5f);
        EXPECT_NEAR(rows.At(kParticleVelocityZ, i), 2.0f * 5.0f * dt[i], 1e-5f);
        // The force builds up in the lasting velocity; the animated velocity stays untouched.
        EXPECT_EQ(rows.At(kParticleAnimatedVelocityY, i), 0.0f);
    }
}

// With constants 0 and 1 and a step of 1 s, the velocity gained in one update equals the random
// number drawn. A fixed force repeats its draw, so pass 2 expects twice the value of pass 1; a
// per-frame force has to differ between passes.
TEST(ForceModule, RandomForcesAreFixedPerParticleUnlessDrawnPerFrame)
{
    const float dt[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ModuleRows rows(4);
    ForceModule m;
    for (MinMaxCurve* c : {&m.x, &m.y, &m.z})
    {
        c->SetMode(kMinMaxCurveTwoConstants, 1.0f);
        c->SetMinScalar(0.0f);
    }
    for (int pass = 1; pass <= 2; ++pass)
    {
        m.Update(rows.settings, rows.state, rows.p, 0, 4, dt);
        for (size_t i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(rows.At(ParticleFloatStream(kParticleVelocityX + k), i),
                            float(pass) * NthRandom(100u + uint32_t(i), kParticleRandomForce, k), 1e-5f);
    }

    // Per frame: the module's four lanes, three draws per group, new every update.
    ModuleRows fresh(4);
    m.randomizePerFrame = true;
    m.ResetRandom(77u);
    // A second generator with the module's seed predicts its draws. It must advance exactly as the
    // module does: four lanes for x, then y, then z, once per update.
    XorShiftRandom4 expected;
    expected.Seed(77u);
    float first[3][4];
    for (int pass = 0; pass < 2; ++pass)
    {
        float draws[3][4];
        for (auto& d : draws)
            expected.NextFloat(d);
        m.Update(fresh.settings, fresh.state, fresh.p, 0, 4, dt);
        for (size_t i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
            {
                float& v = fresh.At(ParticleFloatStream(kParticleVelocityX + k), i);
                EXPECT_NEAR(v, draws[k][i], 1e-6f);
                if (pass == 0)
                    first[k][i] = v;
                else
                    EXPECT_NE(v, first[k][i]);
                // Clearing the velocity leaves the next pass with that update's draw alone, not a
                // sum.
                v = 0.0f;
            }
    }
}

// Ages are set directly and UpdateCatchUp is called once, so velocity and position must come from
// the whole age lived. The ramp case gives v = 2 x 2 x 0.5^2 = 1 and y = 4 x 2/3 x 0.125 = 0.333.
TEST(ForceModule, CatchUpAddsTheExactIntegralsOfTheAgeLived)
{
    struct Case
    {
        const char* name;
        bool ramp;
        float agePercent, lifetime;
        float velocity, displacement; // along y
    } cases[] = {
        // F tau and F tau^2 / 2 at tau = 25 % of 4 s = 1 s.
        {"constant", false, 25.0f, 4.0f, -9.81f, -9.81f / 2.0f},
        // F(a) = 4 a: L * 2 a^2 and L^2 * 2/3 a^3 at a = 0.5, L = 2.
        {"ramp", true, 50.0f, 2.0f, 1.0f, 4.0f * (2.0f / 3.0f) * 0.125f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(4, c.agePercent, c.lifetime);
        ForceModule m;
        if (c.ramp)
        {
            // The mode of x decides how the other axes are read, so x needs curve mode for the
            // ramp on y to count, though its own force is 0.
            m.x.SetMode(kMinMaxCurveCurve, 0.0f);
            MakeRamp(m.y, 0.0f, 1.0f, 4.0f);
            MakeRamp(m.z, 0.0f, 1.0f, 0.0f);
        }
        else
            m.y.SetMode(kMinMaxCurveConstant, -9.81f);
        m.UpdateCatchUp(rows.settings, rows.state, rows.p, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rows.At(kParticleVelocityY, i), c.velocity, 1e-4f);
            EXPECT_NEAR(rows.At(kParticlePositionY, i), c.displacement, 1e-4f);
            EXPECT_NEAR(rows.At(kParticlePositionX, i), 0.0f, 1e-6f);
        }
    }
}

// Particles are born at different moments within a single 1 s update and, with start speed 0, move
// by the force alone. One of age 0.5 s must have velocity -1 and y = -0.25.
TEST(ForceModule, CatchUpEmissionOfASystemMatchesTheClosedForm)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 4.0f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 10.0f);
    ForceModule& f = ps.GetModules().force;
    f.enabled = true;
    f.y.SetMode(kMinMaxCurveConstant, -2.0f);
    ps.Play();
    TestClock().now += 1.0f;
    ps.Update(kParticleUpdateAnalytic, 0, 1.0f);
    // Without a particle the loop below would check nothing.
    ASSERT_GT(ps.GetParticleCount(), 0u);
    const ParticleStorage& p = ps.GetStorage();
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const float tau = p.Get(kParticleAgePercent)[i] * 0.01f * 4.0f;
        EXPECT_NEAR(p.Get(kParticleVelocityY)[i], -2.0f * tau, 1e-4f);
        EXPECT_NEAR(p.Get(kParticlePositionY)[i], -tau * tau, 1e-4f);
    }
}

// Over 2 s the factor is 2^2 / 2 = 2, so x forces from -1 to 3 reach -2 to 6. The upper y bound is
// 0, not -19.62, because the box has to include the start point.
TEST(ForceModule, DisplacementBoundsAreTheSecondIntegralRangeTimesTimeSquared)
{
    ForceModule m;
    m.x.SetMode(kMinMaxCurveTwoConstants, 3.0f);
    m.x.SetMinScalar(-1.0f);
    m.y.SetMode(kMinMaxCurveConstant, -9.81f);
    MinMaxBounds b;
    m.GetDisplacementBounds(b, Matrix4x4f::identity, 2.0f);
    EXPECT_FLOAT_EQ(b.m_Min.x, -2.0f);
    EXPECT_FLOAT_EQ(b.m_Max.x, 6.0f);
    EXPECT_FLOAT_EQ(b.m_Min.y, -19.62f);
    EXPECT_FLOAT_EQ(b.m_Max.y, 0.0f);
    EXPECT_FLOAT_EQ(b.m_Min.z, 0.0f);
    EXPECT_FLOAT_EQ(b.m_Max.z, 0.0f);
}

TEST(ForceModule, AProceduralSystemsBoundsCoverTheVelocityAndForceTravel)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ParticleModuleSet& m = ps.GetModules();
    m.initial.startLifetime.SetMode(kMinMaxCurveConstant, 2.0f);
    m.initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    m.velocity.enabled = true;
    m.velocity.x.SetMode(kMinMaxCurveConstant, 3.0f);
    m.force.enabled = true;
    m.force.y.SetMode(kMinMaxCurveConstant, -1.0f);
    // No update moves the particle, so the travel in the box has to come from the module curves.
    ps.GetState().isProcedural = 1;
    ps.GetStorage().Resize(1);
    ps.UpdateBounds();
    // Over 2 s: x 0..6 from the velocity, y -1/2 x 2^2 = -2..0 from the force,
    // each widened by 0.71 of the start size 1.
    const MinMaxBounds& b = ps.GetState().bounds;
    EXPECT_NEAR(b.m_Min.x, -0.71f, 1e-5f);
    EXPECT_NEAR(b.m_Max.x, 6.71f, 1e-4f);
    EXPECT_NEAR(b.m_Min.y, -2.71f, 1e-4f);
    EXPECT_NEAR(b.m_Max.y, 0.71f, 1e-5f);
}
