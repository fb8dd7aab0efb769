// Wind zones: a directional and a spherical zone's wind at chosen points,
// their sum by mode, the global wind, and the zones joining the wind source
// list that the particles' external forces read.
#include "engine/particles/wind/WindZone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/Quaternion.h"
#include "engine/particles/modules/ExternalForcesModule.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
void ExpectVector(const Vector3f& got, const Vector3f& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(WindZone, DirectionalAndSphericalZonesGiveTheirWindAtChosenPoints)
{
    // A directional zone turned a quarter about y: its forward axis (0, 0, 1)
    // becomes (1, 0, 0); strength 3 everywhere.
    SystemHolder east("East");
    east.transform().SetRotation(AxisAngleToQuaternion({0, 1, 0}, 1.5707964f));
    WindZone directional(&east.go());
    directional.mode = kWindZoneDirectional;
    directional.main = 3.0f;
    // A spherical zone of radius 5 at (10, 0, 0), strength 2.
    SystemHolder ball("Ball");
    ball.transform().SetPosition({10, 0, 0});
    WindZone spherical(&ball.go());
    spherical.mode = kWindZoneSpherical;
    spherical.radius = 5.0f;
    spherical.main = 2.0f;

    struct Case
    {
        const char* what;
        const WindZone* zone;
        AABB target;
        bool reaches;
        Vector3f direction;
        float strength;
    } cases[] = {
        {"directional at the origin", &directional, AABB({0, 0, 0}, {1, 1, 1}), true, {1, 0, 0}, 3.0f},
        {"directional far away", &directional, AABB({-50, 7, 3}, {0, 0, 0}), true, {1, 0, 0}, 3.0f},
        // Towards (13, 0 + 2 / 2, 0) from (10, 0, 0): (3, 1, 0) / sqrt(10).
        {"spherical, inside", &spherical, AABB({13, 0, 0}, {1, 2, 1}), true, {0.9486833f, 0.3162278f, 0}, 2.0f},
        // The box's nearest point (14, 0, 0) lies 4 away: 1 - 16 / 25 > 0.
        {"spherical, box reaching in", &spherical, AABB({16, 0, 0}, {2, 0, 0}), true, {1, 0, 0}, 2.0f},
        // Nearest point 5 away: 1 - 25 / 25 = 0, nothing.
        {"spherical, at the radius", &spherical, AABB({15, 0, 0}, {0, 0, 0}), false, {0, 0, 0}, 0.0f},
        {"spherical, beyond", &spherical, AABB({0, 0, 0}, {1, 1, 1}), false, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        Vector3f direction(0, 0, 0);
        float strength = 0.0f;
        ASSERT_EQ(c.zone->ComputeWind(c.target, &direction, &strength), c.reaches) << c.what;
        if (!c.reaches)
            continue;
        ExpectVector(direction, c.direction, c.what);
        EXPECT_FLOAT_EQ(strength, c.strength) << c.what;
    }

    // Sums by mode at a point both reach: the directional (3, 0, 0), the spherical 2 x (1, 0, 0).
    const AABB target({12, 0, 0}, {0, 0, 0});
    ExpectVector(ComputeWindAtPoint(GetWindZoneList(), target, kWindZoneDirectional), {3, 0, 0}, "directional sum");
    ExpectVector(ComputeWindAtPoint(GetWindZoneList(), target, kWindZoneSpherical), {2, 0, 0}, "spherical sum");
    // The global wind is the directional zones' and is cached per update time.
    GetWindManager().Update(1.0f);
    ExpectVector(GetWindManager().GetGlobalWind(), {3, 0, 0}, "global wind");
    directional.main = 5.0f;
    ExpectVector(GetWindManager().GetGlobalWind(), {3, 0, 0}, "same update time");
    GetWindManager().Update(2.0f);
    ExpectVector(GetWindManager().GetGlobalWind(), {5, 0, 0}, "next update");
}

TEST(WindZone, ZonesAreWindSourcesWhileTheyLive)
{
    SystemHolder holder("Zone");
    holder.transform().SetPosition({1, 2, 3});
    {
        WindZone zone(&holder.go());
        zone.mode = kWindZoneSpherical;
        zone.radius = 6.0f;
        zone.main = 2.0f;
        zone.pulseMagnitude = 0.0f;
        ASSERT_EQ(GetWindZoneList().size(), 1u);
        dynamic_array<WindRecord> records(kMemTempAlloc);
        ExternalForcesModule::FillWindRecords(5.0f, records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].position, Vector3f(1, 2, 3));
        EXPECT_EQ(records[0].mode, 1);
        EXPECT_FLOAT_EQ(records[0].strength, 2.0f);
    }
    EXPECT_TRUE(GetWindZoneList().empty());
    EXPECT_TRUE(GetWindSourceList().empty());
}
} // namespace
