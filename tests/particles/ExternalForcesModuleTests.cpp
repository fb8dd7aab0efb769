// The external forces module: wind strength over time, directional and
// spherical pushes on the velocities, the bounds test that skips a source out
// of reach, and the records copied from the listed wind sources.
#include <gtest/gtest.h>

#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ExternalForcesModule.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

TEST(ExternalForces, TheStrengthPulsesAboutItsMain)
{
    // main x (1 + pulse x (cos t + cos 0.375 t + cos 0.05 t) x 0.333), t = T pi f.
    const struct
    {
        float main, pulse, frequency, time, want;
    } rows[] = {
        {2.0f, 0.0f, 1.0f, 3.0f, 2.0f},
        {1.0f, 1.0f, 1.0f, 0.0f, 1.999f},
        // t = pi: cos pi = -1, cos 0.375 pi = 0.382683, cos 0.05 pi = 0.987688.
        {3.0f, 0.5f, 1.0f, 1.0f, 3.0f * (1.0f + 0.5f * (-1.0f + 0.382683f + 0.987688f) * 0.333f)},
    };
    for (const auto& r : rows)
    {
        WindSource s;
        s.main = r.main;
        s.pulseMagnitude = r.pulse;
        s.pulseFrequency = r.frequency;
        EXPECT_NEAR(WindStrengthAt(s, r.time), r.want, 1e-5f) << r.time;
    }
}

TEST(ExternalForces, SourcesPushTheVelocitiesOfAWorldSpaceSystem)
{
    // Strength 2 x multiplier 0.5 = 1 per second, steps of 0.1 s. Particles at
    // x = 0, 2, 4 and 8; a spherical source of radius 4 at the origin pulls
    // with (1 - (d / 4)^2): nothing at its centre, three quarters at d = 2,
    // nothing at and beyond its radius.
    struct Row
    {
        const char* name;
        WindRecord record;
        float want[4][3];
    } rows[] = {
        {"directional", {{0, 0, 0}, {0, 0, 2}, 0, 0, 2.0f}, {{0, 0, 0.2f}, {0, 0, 0.2f}, {0, 0, 0.2f}, {0, 0, 0.2f}}},
        {"spherical", {{0, 0, 0}, {0, 0, 1}, 1, 4, 2.0f}, {{0, 0, 0}, {-0.075f, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"spherical out of reach", {{100, 0, 0}, {0, 0, 1}, 1, 4, 2.0f}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"another mode", {{0, 0, 0}, {0, 0, 1}, 7, 4, 2.0f}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        ExternalForcesModule m;
        m.enabled = true;
        m.multiplier = 0.5f;
        ParticleSystemSettings settings;
        settings.moveWithTransform = kParticleSpaceWorld;
        ParticleSystemState state;
        state.bounds = MinMaxBounds({0, -1, -1}, {8, 1, 1});
        state.windRecords.push_back(r.record);
        ParticleStorage p;
        p.Resize(4);
        const float xs[4] = {0, 2, 4, 8};
        for (size_t i = 0; i < 4; ++i)
            p.Get(kParticlePositionX)[i] = xs[i];
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        m.Update(settings, state, p, 0, 4, dt);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(p.Get(kParticleVelocityX)[i], r.want[i][0], 1e-6f) << i;
            EXPECT_NEAR(p.Get(kParticleVelocityY)[i], r.want[i][1], 1e-6f) << i;
            EXPECT_NEAR(p.Get(kParticleVelocityZ)[i], r.want[i][2], 1e-6f) << i;
        }
    }
}

TEST(ExternalForces, ALocalSystemFeelsTheSourceInItsOwnSpace)
{
    // The emitter at x = 10: world-to-local moves the source at the world
    // origin to x = -10, and a particle at local x = -8 (d = 2 of radius 4)
    // is pulled along -x by three quarters of dt x strength.
    ExternalForcesModule m;
    m.enabled = true;
    ParticleSystemSettings settings;
    ParticleSystemState state;
    state.emitterInverseMatrix.SetPosition(Vector3f(-10, 0, 0));
    state.bounds = MinMaxBounds({-9, -1, -1}, {-7, 1, 1});
    state.windRecords.push_back({{0, 0, 0}, {0, 0, 1}, 1, 4, 1.0f});
    ParticleStorage p;
    p.Resize(1);
    p.Get(kParticlePositionX)[0] = -8.0f;
    const float dt[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    m.Update(settings, state, p, 0, 1, dt);
    EXPECT_NEAR(p.Get(kParticleVelocityX)[0], -0.15f, 1e-6f);
}

TEST(ExternalForces, ListedSourcesBecomeRecordsOfTheirTransform)
{
    SystemHolder h("Wind");
    h.transform().SetPosition({1, 2, 3});
    h.transform().SetLocalScale({1, 1, 2});
    WindSource source;
    source.gameObject = &h.go();
    source.mode = 1;
    source.radius = 6.0f;
    source.main = 2.0f;
    source.pulseMagnitude = 0.0f;
    GetWindSourceList().push_back(&source);
    dynamic_array<WindRecord> records(kMemTempAlloc);
    ExternalForcesModule::FillWindRecords(5.0f, records);
    GetWindSourceList().clear();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(records[0].forward, Vector3f(0, 0, 2)); // the third column keeps its scale
    EXPECT_EQ(records[0].mode, 1);
    EXPECT_EQ(records[0].radius, 6.0f);
    EXPECT_FLOAT_EQ(records[0].strength, 2.0f);
    // No sources, no records.
    ExternalForcesModule::FillWindRecords(5.0f, records);
    EXPECT_TRUE(records.empty());
}

// A script's Simulate reads the wind sources itself: no frame's begin step
// is needed before it. Strength 2 along +z over 0.1 s gives 0.2.
TEST(ExternalForces, AScriptsSimulateFeelsTheWindWithoutAFrame)
{
    SystemHolder wind("Wind");
    WindSource source;
    source.gameObject = &wind.go();
    source.mode = 0;
    source.main = 2.0f;
    source.pulseMagnitude = 0.0f;
    GetWindSourceList().push_back(&source);
    SystemHolder h;
    MakePlain(h.ps());
    h.ps().GetSettings().moveWithTransform = kParticleSpaceWorld;
    h.ps().GetModules().emission.enabled = false;
    h.ps().GetModules().externalForces.enabled = true;
    ParticleStorage& p = h.ps().GetStorage();
    p.Resize(1);
    h.ps().Simulate(0.1f, false, false);
    GetWindSourceList().clear();
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_NEAR(p.Get(kParticleVelocityZ)[0], 0.2f, 1e-5f);
    EXPECT_NEAR(p.Get(kParticleVelocityX)[0], 0.0f, 1e-6f);
}
