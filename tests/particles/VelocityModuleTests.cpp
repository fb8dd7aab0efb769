// Velocity over lifetime: the forms of the three axes, the change of axes,
// the catch-up of particles born aged, and the bounds it adds.
#include <gtest/gtest.h>

#include "engine/core/math/AABB.h"
#include "engine/particles/modules/VelocityModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
Matrix4x4f QuarterTurnAboutZ()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f;
    m.Get(1, 0) = 1.0f;
    m.Get(0, 1) = -1.0f;
    m.Get(1, 1) = 0.0f;
    return m;
}

struct VelocityCase
{
    const char* name;
    int space;          // the system's simulation space
    bool inWorld;       // the module's axes
    bool turnedEmitter; // the emitter turned a quarter about z
    Vector3f scale;     // the emitter scale
    Vector3f value;     // constant x, y, z
    Vector3f expected;  // animated velocity after one update
};
} // namespace

TEST(VelocityModule, ConstantsReachTheSimulationThroughTheRightAxes)
{
    const Vector3f one(1, 1, 1);
    const VelocityCase cases[] = {
        {"reset values add nothing", kParticleSpaceLocal, false, false, one, {0, 0, 0}, {0, 0, 0}},
        {"local in local", kParticleSpaceLocal, false, true, one, {2, 0, -1}, {2, 0, -1}},
        {"local axes of a world system turn with the emitter",
         kParticleSpaceWorld,
         false,
         true,
         one,
         {1, 0, 0},
         {0, 1, 0}},
        {"world in world takes the scale", kParticleSpaceWorld, true, false, {2, 3, 4}, {1, 1, 1}, {2, 3, 4}},
        // The inverse of a quarter turn carries world x to local -y, after the scale.
        {"world axes of a local system", kParticleSpaceLocal, true, true, {2, 1, 1}, {1, 0, 0}, {0, -2, 0}},
    };
    for (const VelocityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(4, 30.0f);
        rows.settings.moveWithTransform = c.space;
        rows.state.emitterScale = c.scale;
        if (c.turnedEmitter)
        {
            rows.state.emitterMatrix = QuarterTurnAboutZ();
            Matrix4x4f::InvertGeneral(rows.state.emitterMatrix, rows.state.emitterInverseMatrix);
        }
        VelocityModule m;
        m.inWorldSpace = c.inWorld;
        m.x.SetMode(kMinMaxCurveConstant, c.value.x);
        m.y.SetMode(kMinMaxCurveConstant, c.value.y);
        m.z.SetMode(kMinMaxCurveConstant, c.value.z);
        m.Update(rows.settings, rows.state, rows.p, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rows.At(kParticleAnimatedVelocityX, i), c.expected.x, 1e-5f);
            EXPECT_NEAR(rows.At(kParticleAnimatedVelocityY, i), c.expected.y, 1e-5f);
            EXPECT_NEAR(rows.At(kParticleAnimatedVelocityZ, i), c.expected.z, 1e-5f);
            EXPECT_EQ(rows.At(kParticlePositionX, i), 0.0f);
        }
    }
}

TEST(VelocityModule, TwoConstantsGiveEachParticleOneSteadyValueAndXsModeRulesTheOthers)
{
    ModuleRows rows(8, 10.0f);
    VelocityModule m;
    m.x.SetMode(kMinMaxCurveTwoConstants, 3.0f);
    m.x.SetMinScalar(1.0f);
    MakeRamp(m.y, 0.0f, 1.0f, 5.0f); // read as its constant 5 in x's form
    m.z.SetMode(kMinMaxCurveConstant, 0.0f);
    m.Update(rows.settings, rows.state, rows.p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        const float r = NthRandom(100u + uint32_t(i), kParticleRandomVelocity, 0);
        EXPECT_NEAR(rows.At(kParticleAnimatedVelocityX, i), 1.0f + 2.0f * r, 1e-5f);
        EXPECT_NEAR(rows.At(kParticleAnimatedVelocityY, i), 5.0f, 1e-5f);
        // A later step at another age draws the same value again.
        rows.At(kParticleAnimatedVelocityX, i) = 0.0f;
        rows.At(kParticleAgePercent, i) = 90.0f;
    }
    m.Update(rows.settings, rows.state, rows.p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(rows.At(kParticleAnimatedVelocityX, i),
                    1.0f + 2.0f * NthRandom(100u + uint32_t(i), kParticleRandomVelocity, 0), 1e-5f);
}

TEST(VelocityModule, CatchUpMovesAgedParticlesByWhatTheyLived)
{
    struct Case
    {
        const char* name;
        int form; // 0 constant 2, 1 ramp 0..1 x 4, 2 stepped keys without the fast path
        float agePercent, lifetime, velocity, distance;
    } cases[] = {
        // 0.5 s of a 1 s life at 2 units/s.
        {"constant", 0, 50.0f, 1.0f, 2.0f, 1.0f},
        // 4 t at t = 0.5; the integral 2 t^2 = 0.5 of normalised time, times 2 s.
        {"ramp", 1, 50.0f, 2.0f, 2.0f, 1.0f},
        // Flat-tangent keys 0, 1, 0, 1 a quarter apart: each quarter averages 0.5,
        // so half the life covers 0.25, times 4 s.
        {"general curve", 2, 50.0f, 4.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(4, c.agePercent, c.lifetime);
        VelocityModule m;
        if (c.form == 0)
            m.x.SetMode(kMinMaxCurveConstant, 2.0f);
        else if (c.form == 1)
            MakeRamp(m.x, 0.0f, 1.0f, 4.0f);
        else
        {
            m.x.SetMode(kMinMaxCurveCurve, 1.0f);
            const Keyframe keys[] = {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 0.0f}, {0.75f, 1.0f}};
            m.x.EditMaxCurve().Assign(keys, keys + 4);
            m.x.RebuildPolynomials();
            ASSERT_FALSE(m.x.HasFastPath());
        }
        m.CatchUpEmitted(rows.settings, rows.state, rows.p, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rows.At(kParticlePositionX, i), c.distance, 1e-4f);
            EXPECT_NEAR(rows.At(kParticleAnimatedVelocityX, i), c.velocity, 1e-4f);
            EXPECT_EQ(rows.At(kParticlePositionY, i), 0.0f);
        }
    }
}

TEST(VelocityModule, BoundsReachTheRangeTimesTheTime)
{
    VelocityModule m;
    m.x.SetMode(kMinMaxCurveTwoConstants, 3.0f);
    m.x.SetMinScalar(-1.0f);
    m.y.SetMode(kMinMaxCurveConstant, 3.0f);
    MinMaxBounds b;
    m.AddBounds(b, Matrix4x4f::identity, 2.0f);
    EXPECT_FLOAT_EQ(b.m_Min.x, -2.0f);
    EXPECT_FLOAT_EQ(b.m_Max.x, 6.0f);
    EXPECT_FLOAT_EQ(b.m_Min.y, 0.0f);
    EXPECT_FLOAT_EQ(b.m_Max.y, 6.0f);
    // World axes: the box turns with the matrix (its translation dropped).
    m.inWorldSpace = true;
    Matrix4x4f turn = QuarterTurnAboutZ();
    turn.SetPosition(Vector3f(50, 50, 50));
    m.AddBounds(b, turn, 2.0f);
    EXPECT_NEAR(b.m_Min.y, -2.0f, 1e-5f);
    EXPECT_NEAR(b.m_Max.y, 6.0f, 1e-5f);
    EXPECT_NEAR(b.m_Min.x, -6.0f, 1e-5f);
    EXPECT_NEAR(b.m_Max.x, 0.0f, 1e-5f);
}

TEST(VelocityModule, EmittedParticlesCarryTheVelocityOfTheirPartOfTheStep)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 4.0f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 10.0f);
    VelocityModule& v = ps.GetModules().velocity;
    v.enabled = true;
    v.x.SetMode(kMinMaxCurveConstant, 2.0f);
    ps.Play();
    TestClock().now += 0.5f;
    ps.Update(0, 0, 0.5f);
    ASSERT_GT(ps.GetParticleCount(), 0u);
    // Each particle has moved 2 units per second of its own age.
    const ParticleStorage& p = ps.GetStorage();
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const float age = p.Get(kParticleAgePercent)[i] * 0.01f * 4.0f;
        EXPECT_NEAR(p.Get(kParticlePositionX)[i], 2.0f * age, 1e-4f);
    }
}
