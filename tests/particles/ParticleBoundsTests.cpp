// Bounds, prewarm and the catch-up after culling.
#include <gtest/gtest.h>

#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace particle_test;

TEST(ParticleBounds, OneParticleWidenedBySevenTenthsOfItsSize)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetState().isProcedural = 0;
    ParticleStorage& s = ps.GetStorage();
    s.Resize(1);
    s.Get(kParticlePositionX)[0] = 1;
    s.Get(kParticlePositionY)[0] = 2;
    s.Get(kParticlePositionZ)[0] = 3;
    ps.UpdateBounds();
    const MinMaxBounds& b = ps.GetState().bounds;
    EXPECT_NEAR(b.m_Min.x, 0.29f, 1e-5f);
    EXPECT_NEAR(b.m_Min.y, 1.29f, 1e-5f);
    EXPECT_NEAR(b.m_Min.z, 2.29f, 1e-5f);
    EXPECT_NEAR(b.m_Max.x, 1.71f, 1e-5f);
    EXPECT_NEAR(b.m_Max.z, 3.71f, 1e-5f);
}

TEST(ParticleBounds, AProceduralSystemCoversItsWholeTravel)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetState().isProcedural = 1;
    ps.GetStorage().Resize(1);
    // Lifetime 5 and speed 5: z from 0 to 25, then the size margin of 0.71.
    ps.UpdateBounds();
    const MinMaxBounds& b = ps.GetState().bounds;
    EXPECT_NEAR(b.m_Min.z, -0.71f, 1e-5f);
    EXPECT_NEAR(b.m_Max.z, 25.71f, 1e-4f);
    EXPECT_NEAR(b.m_Max.x, 0.71f, 1e-5f);
}

TEST(ParticleBounds, AnEmptyWorldSpaceSystemSitsOnItsEmitter)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetSettings().moveWithTransform = kParticleSpaceWorld;
    h.transform().SetPosition(Vector3f(10, 0, 0));
    ps.UpdateEmitterTransform();
    ps.UpdateBounds();
    const AABB world = ps.GetWorldBounds();
    EXPECT_NEAR(world.m_Center.x, 10.0f, 1e-6f);
    // 1e-5 on either side, as far as floats near 10 can tell (a step of 9.5e-7).
    EXPECT_NEAR(world.m_Extent.x, 1e-5f, 1e-6f);
}

TEST(ParticlePrewarm, ALoopingSystemSimulatesOneLifetimeFromItsCycleEnd)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().fixed = 0.02f;
    ParticleSystem& ps = h.ps();
    ps.GetSettings().prewarm = true;
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 2.0f);
    float simulate = 0.0f;
    ASSERT_TRUE(ps.Prewarm(0.0f, simulate));
    // h = 0 - 2 - 0 = -2 wraps to m = 3; s = 2.
    EXPECT_NEAR(simulate, 2.0f, 1e-6f);
    EXPECT_NEAR(ps.GetState().time, 3.0f, 1e-6f);
}

TEST(ParticlePrewarm, PlayFillsAPrewarmedSystem)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().fixed = 0.02f;
    ParticleSystem& ps = h.ps();
    ps.GetSettings().prewarm = true;
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 2.0f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 50.0f);
    ps.Play();
    // Two seconds of 50 per second, as one lifetime holds: about 100.
    EXPECT_NEAR(double(ps.GetParticleCount()), 100.0, 3.0);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_GE(ps.GetUpdateListIndex(), 0);
}

TEST(ParticlePrewarm, AnImpossibleDurationReportsAndLeavesTheSystemCleared)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetSettings().prewarm = true;
    ps.GetSettings().lengthInSec = 100000.0f;
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 1e7f);
    // The lifetime check would clamp 1e7 to 100000 on a read; set directly,
    // the skipped window of 1e7 s is beyond a float's step of 0.02.
    LogCapture log;
    float simulate = -1.0f;
    EXPECT_FALSE(ps.Prewarm(0.0f, simulate));
    EXPECT_NE(log.Take().find("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' "
                              "is likely a too large value."),
              std::string::npos);
}

TEST(ParticlePrewarm, APlayWhosePrewarmFailsLeavesTheSystemStopped)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetSettings().prewarm = true;
    ps.GetSettings().looping = true;
    ps.GetSettings().lengthInSec = 100000.0f;
    // Two constants: the checks clamp the larger scalar only, so the range
    // keeps its 1e7 and the prewarm cannot skip that far in float steps.
    MinMaxCurve& lifetime = ps.GetModules().initial.startLifetime;
    lifetime.SetMode(kMinMaxCurveTwoConstants, 1.0f);
    lifetime.SetMinScalar(1e7f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 50.0f);
    LogCapture log;
    ps.Play();
    for (int i = 0; i < 3; ++i)
    {
        TestClock().now += 0.1;
        ps.Update(0, 0, 0.1f);
    }
    EXPECT_EQ(ps.GetParticleCount(), 0u);
    EXPECT_TRUE(ps.GetState().stopped);
    EXPECT_TRUE(ps.GetState().stopEmitting);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(ps.GetUpdateListIndex(), -1);
    size_t reports = 0;
    for (const std::string& m : log.messages)
        reports += m.find("Precision issue while prewarming particle system") != std::string::npos;
    EXPECT_EQ(reports, 1u);
}

TEST(ParticleCulling, ACulledLoopingSystemCatchesUpWithinOneCycle)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().now = 100.0;
    ParticleSystem& ps = h.ps();
    ps.Play();
    ASSERT_TRUE(ps.GetState().isProcedural);
    ps.BecameInvisible();
    EXPECT_TRUE(ps.GetState().culled);
    EXPECT_EQ(ps.GetUpdateListIndex(), -1);
    TestClock().now = 112.5;
    ps.BecameVisible();
    // 12.5 s away with a duration of 5: 2.5 s are simulated.
    EXPECT_FALSE(ps.GetState().culled);
    EXPECT_NEAR(ps.GetState().time, 2.5f, 1e-3f);
    EXPECT_GE(ps.GetUpdateListIndex(), 0);
}

TEST(ParticleCulling, ASystemThatIsNotProceduralIsNeverCulled)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetModules().collision.enabled = true;
    ps.Play();
    EXPECT_FALSE(ps.GetState().isProcedural);
    ps.BecameInvisible();
    EXPECT_FALSE(ps.GetState().culled);
}

TEST(ParticlePrewarm, AnExtremeCatchUpEndsInBoundedSteps)
{
    // A lifetime of 100000 s at a simulation speed of 0.001 asks for 1e8 s of
    // prewarm: the steps grow so that it ends (at most 100000 of them).
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().fixed = 0.02f;
    ParticleSystem& ps = h.ps();
    ps.GetSettings().prewarm = true;
    ps.GetSettings().simulationSpeed = 0.001f;
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 100000.0f);
    ps.GetModules().initial.maxNumParticles = 16;
    ps.GetModules().collision.enabled = true; // stepped, not analytic
    ps.Play();
    EXPECT_EQ(ps.GetParticleCount(), 16u);
}

// The size margin (0.71 of the largest start size) grows with what the size
// modules can make of a particle, and with a light's reach: one particle of
// start size 1 at the origin.
TEST(ParticleBounds, TheSizeMarginFollowsTheSizeModulesAndTheLightsReach)
{
    const struct
    {
        const char* what;
        float sizeMax, bySpeedMax;
        bool separate, lights;
        float margin;
    } rows[] = {
        {"size over lifetime up to 3", 3, 0, false, false, 2.13f},
        {"its largest axis counts", 2, 0, true, false, 0.71f * 4},
        {"and by speed, times both", 3, 2, false, false, 0.71f * 6},
        // No template: a reach of 1 x the range scalar 2.5.
        {"a light", 0, 0, false, true, 0.71f * 2.5f},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.what);
        SystemHolder h;
        MakePlain(h.ps());
        ParticleSystem& ps = h.ps();
        ParticleModuleSet& m = ps.GetModules();
        ps.GetState().isProcedural = 0;
        if (r.sizeMax > 0)
        {
            m.size.enabled = true;
            m.size.separateAxes = r.separate;
            m.size.curve.SetMode(kMinMaxCurveConstant, r.separate ? 1.0f : r.sizeMax);
            m.size.y.SetMode(kMinMaxCurveConstant, r.sizeMax * 2);
            m.size.z.SetMode(kMinMaxCurveConstant, 0.5f);
        }
        if (r.bySpeedMax > 0)
        {
            m.sizeBySpeed.enabled = true;
            m.sizeBySpeed.curve.SetMode(kMinMaxCurveConstant, r.bySpeedMax);
        }
        if (r.lights)
        {
            m.lights.enabled = true;
            m.lights.rangeCurve.SetMode(kMinMaxCurveConstant, 2.5f);
        }
        ParticleStorage& s = ps.GetStorage();
        s.Resize(1);
        s.Get(kParticlePositionX)[0] = 0;
        s.Get(kParticlePositionY)[0] = 0;
        s.Get(kParticlePositionZ)[0] = 0;
        ps.UpdateBounds();
        EXPECT_NEAR(ps.GetState().bounds.m_Max.x, r.margin, 1e-5f);
        EXPECT_NEAR(ps.GetState().bounds.m_Min.y, -r.margin, 1e-5f);
    }
}
