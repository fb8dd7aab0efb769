// Shape sampling, one row per shape and mode, with distribution checks at a
// fixed seed, the loop modes' advance, and the shape's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ShapeModule.h"

namespace
{
constexpr float kPi = 3.14159265f;

// One particle after emission: p is its position and d its velocity. The start velocity has length
// 1, so d can be checked as a direction.
struct Sample
{
    Vector3f p, d;
};

// Emits n particles from a shape at the origin (start values: origin, +z).
std::vector<Sample> EmitFrom(ShapeModule& shape, size_t n, uint32_t seed = 42, bool reseed = true)
{
    // Tests that follow a loop across several emissions pass false, so the shape goes on from
    // where Update left it.
    if (reseed)
        shape.ResetRandom(seed);
    ParticleStorage s;
    s.Resize(n);
    // Fills every row the storage has, though only the first n are read back below.
    for (size_t i = 0; i < s.Rows(); ++i)
    {
        s.Get(kParticlePositionX)[i] = s.Get(kParticlePositionY)[i] = s.Get(kParticlePositionZ)[i] = 0.0f;
        s.Get(kParticleVelocityX)[i] = s.Get(kParticleVelocityY)[i] = 0.0f;
        s.Get(kParticleVelocityZ)[i] = 1.0f;
    }
    // Both states are new in each call, so whatever carries over from one emission to the next
    // lives in the shape itself.
    ParticleSystemState state;
    EmissionState emission;
    shape.Emit(state, s, emission, Matrix4x4f::identity, 0, true, n);
    std::vector<Sample> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({{s.Get(kParticlePositionX)[i], s.Get(kParticlePositionY)[i], s.Get(kParticlePositionZ)[i]},
                       {s.Get(kParticleVelocityX)[i], s.Get(kParticleVelocityY)[i], s.Get(kParticleVelocityZ)[i]}});
    return out;
}

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

TEST(ShapeSampling, SphereSurfaceAndVolume)
{
    ShapeModule shape;
    shape.type = kShapeSphere;
    shape.radius.value = 2.0f;
    // With no thickness all particles lie on the surface, at distance 2 from the centre.
    shape.radiusThickness = 0.0f;
    for (const Sample& s : EmitFrom(shape, 400))
        EXPECT_NEAR(Length(s.p), 2.0f, 2e-3f);
    shape.radiusThickness = 1.0f;
    const std::vector<Sample> v = EmitFrom(shape, 4000);
    size_t inner = 0;
    float smallest = 10.0f;
    for (const Sample& s : v)
    {
        // Dividing by the radius of 2 gives r as a share of the radius, the form in which the
        // limits below are worked out.
        const float r = Length(s.p) / 2.0f;
        smallest = std::min(smallest, r);
        inner += r < 0.5f;
    }
    // r^3 uniform in [0.01, 1]: the smallest r is 0.01^(1/3) = 0.215; below
    // 0.5 lie (0.125 - 0.01) / 0.99 = 11.6 % of the particles.
    EXPECT_GE(smallest, 0.215f - 0.01f);
    // For 4000 independent draws the share has a standard deviation of about sqrt(0.116 x 0.884 /
    // 4000) = 0.005, so 0.02 leaves room for about four of them.
    EXPECT_NEAR(double(inner) / 4000.0, 0.116, 0.02);
}

TEST(ShapeSampling, HemisphereNeverBelowItsBase)
{
    ShapeModule shape;
    shape.type = kShapeHemisphere;
    for (const Sample& s : EmitFrom(shape, 400))
    {
        // Position and direction are both held to z >= 0 without a tolerance, so even a rounding
        // error below the base fails.
        EXPECT_GE(s.p.z, 0.0f);
        EXPECT_GE(s.d.z, 0.0f);
    }
}

TEST(ShapeSampling, BoxShellAndEdgeStayOnTheirParts)
{
    ShapeModule shape;
    shape.type = kShapeBox;
    // The scale is the box's full size, so the half sizes checked below are 1, 2 and 3.
    shape.m_Scale = Vector3f(2, 4, 6);
    for (const Sample& s : EmitFrom(shape, 400))
    {
        EXPECT_LE(std::fabs(s.p.x), 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(s.p.y), 2.0f + 1e-5f);
        EXPECT_LE(std::fabs(s.p.z), 3.0f + 1e-5f);
        // A box volume leaves the direction at the start value, +z.
        EXPECT_NEAR(s.d.z, 1.0f, 1e-5f);
    }
    // A unit cube has its faces at -0.5 and 0.5 on each axis, which lets one test count the faces
    // a point touches.
    shape.m_Scale = Vector3f(1, 1, 1);
    for (int type : {kShapeBoxShell, kShapeBoxEdge})
    {
        shape.type = type;
        for (const Sample& s : EmitFrom(shape, 200))
        {
            int onFace = 0;
            // Counts the coordinates that lie on a face: (0.5, 0.2, -0.1) gives 1, a point on the
            // shell, and (0.5, -0.5, 0.1) gives 2, a point on an edge. A corner would give 3 and
            // fail for both types.
            for (float c : {s.p.x, s.p.y, s.p.z})
                onFace += std::fabs(std::fabs(c) - 0.5f) < 1e-6f;
            EXPECT_EQ(onFace, type == kShapeBoxShell ? 1 : 2) << s.p.x << " " << s.p.y << " " << s.p.z;
        }
    }
}

TEST(ShapeSampling, ConeRimMovesAtTheFullAngle)
{
    ShapeModule shape;
    shape.type = kShapeCone;
    // Keeps the particles on the rim, where the whole cone angle is expected. The radius is not
    // set, so the distance of 1 checked below rests on the module's default.
    shape.radiusThickness = 0.0f;
    shape.angle = 30.0f;
    for (const Sample& s : EmitFrom(shape, 200))
    {
        EXPECT_NEAR(std::sqrt(s.p.x * s.p.x + s.p.y * s.p.y), 1.0f, 2e-3f);
        EXPECT_NEAR(s.p.z, 0.0f, 1e-6f);
        // The direction leaves the axis at 30 degrees: z = cos 30.
        EXPECT_NEAR(s.d.z / Length(s.d), 0.8660254f, 2e-3f);
    }
}

TEST(ShapeSampling, CircleIsUniformInDistance)
{
    ShapeModule shape;
    shape.type = kShapeCircle;
    shape.radius.value = 2.0f;
    shape.radiusThickness = 1.0f;
    double sum = 0.0;
    // Both start outside the possible range of distances, so the first sample replaces them.
    float lo = 10.0f, hi = 0.0f;
    const std::vector<Sample> v = EmitFrom(shape, 4000);
    for (const Sample& s : v)
    {
        // The disc lies in the plane z = 0, checked below, so the length is the distance from the
        // centre within the disc.
        const float d = Length(s.p);
        sum += d;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        EXPECT_NEAR(s.p.z, 0.0f, 1e-6f);
    }
    // Uniform on [0.01, 2]: mean 1.005.
    EXPECT_GE(lo, 0.01f - 1e-4f);
    EXPECT_LE(hi, 2.0f + 1e-3f);
    // This mean tells uniform distance from uniform area: a disc of radius 2 filled evenly by area
    // would average about 4/3. The mean of 4000 uniform draws strays by about 0.009, well within
    // 0.04.
    EXPECT_NEAR(sum / 4000.0, 1.005, 0.04);
}

TEST(ShapeSampling, LoopAdvancesAQuarterTurnPerQuarterSecond)
{
    ShapeModule shape;
    shape.type = kShapeCircle;
    shape.radiusThickness = 0.0f;
    shape.arc.mode = kMultiModeLoop;
    ParticleSystemSettings settings;
    ParticleSystemState state;
    // Seeded once here; the emissions below pass false for reseed, so between them only Update
    // moves the arc on.
    shape.ResetRandom(3);
    // With the default full arc and speed, 0.25 s is 90 degrees, so the points are those at 90,
    // 180 and 270 degrees. The time advances before each emission, so the start at (1, 0) is not
    // among them.
    const float expected[3][2] = {{0, 1}, {-1, 0}, {0, -1}};
    for (const auto& e : expected)
    {
        shape.Update(settings, state, 0.25f);
        const Sample s = EmitFrom(shape, 1, 3, false)[0];
        EXPECT_NEAR(s.p.x, e[0], 2e-3f);
        EXPECT_NEAR(s.p.y, e[1], 2e-3f);
    }
}

TEST(ShapeSampling, PingPongReachesTheFarEndAfterHalfASecond)
{
    ShapeModule shape;
    shape.type = kShapeCircle;
    shape.radiusThickness = 0.0f;
    shape.arc.mode = kMultiModePingPong;
    // Half a turn puts the two ends at (1, 0) and (-1, 0), so x alone tells them apart.
    shape.arc.value = 180.0f;
    ParticleSystemSettings settings;
    ParticleSystemState state;
    shape.ResetRandom(3);
    shape.Update(settings, state, 0.5f);
    Sample s = EmitFrom(shape, 1, 3, false)[0];
    EXPECT_NEAR(s.p.x, -1.0f, 2e-3f);
    // The second half second brings the arc back from 180 degrees to 0; a mode that stopped at the
    // far end would still give x = -1.
    shape.Update(settings, state, 0.5f);
    s = EmitFrom(shape, 1, 3, false)[0];
    EXPECT_NEAR(s.p.x, 1.0f, 2e-3f);
}

TEST(ShapeSampling, BurstSpreadSpacesOneCall)
{
    ShapeModule shape;
    shape.type = kShapeCircle;
    shape.radiusThickness = 0.0f;
    shape.arc.mode = kMultiModeBurstSpread;
    // All four must come from one call, since the spacing is the arc divided by the particles of
    // that call: 360 / 4 = 90 degrees. The end at 360 is left out, as it would fall on the first
    // particle.
    const std::vector<Sample> v = EmitFrom(shape, 4);
    const float angles[4] = {0, kPi / 2, kPi, 3 * kPi / 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[i].p.x, std::cos(angles[i]), 2e-3f);
        EXPECT_NEAR(v[i].p.y, std::sin(angles[i]), 2e-3f);
    }
}

// A spread snaps the arc to steps of spread x arc; one finer than a float can
// count (a denormal from stored data) places continuously, never at NaN.
TEST(ShapeSampling, ArcSpreadSnapsAndAVanishingSpreadPlacesContinuously)
{
    struct Case
    {
        int32_t mode;
        float spread;
        // True where the spread is 0.25: a quarter of the default full arc is 90 degrees, so only
        // four places are possible.
        bool snapsToQuarters;
    };
    // The reciprocal of 5.6e-45, about 1.8e44, overflows a float to infinity, and infinity times
    // zero is NaN. 1e-30 is an ordinary float, but its 1e30 steps are still far more than an
    // integer can count.
    const Case cases[] = {
        {kMultiModeRandom, 0.25f, true},         {kMultiModeBurstSpread, 0.25f, true},
        {kMultiModeRandom, 5.60519e-45f, false}, {kMultiModeLoop, 5.60519e-45f, false},
        {kMultiModeBurstSpread, 1e-30f, false},  {kMultiModePingPong, 1e-30f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " spread " << c.spread);
        ShapeModule shape;
        shape.type = kShapeCircle;
        shape.radiusThickness = 0.0f;
        shape.arc.mode = c.mode;
        shape.arc.spread = c.spread;
        for (const Sample& s : EmitFrom(shape, 64))
        {
            // Comes before the distance check and stops the test at the first bad particle, so a
            // NaN is reported as such.
            ASSERT_TRUE(std::isfinite(s.p.x) && std::isfinite(s.p.y));
            EXPECT_NEAR(Length(s.p), 1.0f, 2e-3f);
            // On the unit circle |x| + |y| is 1 only on the axes; at 45 degrees it would be 1.414.
            // The sum thus proves a quarter turn without asking which one.
            if (c.snapsToQuarters)
            {
                // Quarter turns: (1, 0), (0, 1), (-1, 0), (0, -1).
                EXPECT_NEAR(std::fabs(s.p.x) + std::fabs(s.p.y), 1.0f, 2e-3f);
            }
        }
    }
}

// A shape scaled past what a float can square (1e31, from stored data) still
// starts its particles in unit directions, never NaN.
TEST(ShapeSampling, AHugeScaleKeepsUnitDirections)
{
    ShapeModule shape;
    shape.type = kShapeSphere;
    // 1.9e31 squared is about 3.6e62, beyond the float maximum of about 3.4e38, so a length taken
    // by plain squaring would be infinite.
    shape.m_Scale = {1.9e31f, 1.0f, 1.0f};
    for (const Sample& s : EmitFrom(shape, 16))
    {
        // Only directions are checked here; positions may be as large as the scale.
        ASSERT_TRUE(std::isfinite(s.d.x) && std::isfinite(s.d.y) && std::isfinite(s.d.z));
        EXPECT_NEAR(Length(s.d), 1.0f, 1e-3f);
    }
}

TEST(ShapeSampling, LegacyTypesLeaveTheStartValues)
{
    ShapeModule shape;
    for (int type : {1, 3, 7, 9, 11})
    {
        shape.type = type;
        for (const Sample& s : EmitFrom(shape, 8))
        {
            // Compared exactly, since the values set before emission should come back untouched
            // and not recomputed.
            EXPECT_EQ(Length(s.p), 0.0f);
            EXPECT_EQ(s.d.z, 1.0f);
        }
    }
}

TEST(ShapeSampling, ARestartWithTheSameSeedReplays)
{
    ShapeModule shape;
    shape.type = kShapeDonut;
    const std::vector<Sample> a = EmitFrom(shape, 12, 77);
    // The same module runs twice, so this also shows that nothing left over from the first run
    // reaches the second once the seed is set again.
    const std::vector<Sample> b = EmitFrom(shape, 12, 77);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].p.x, b[i].p.x);
}

TEST(ShapeBounds, TravelGrowsTheShapeBox)
{
    // One shape with its travel distances, then the box expected from them. In the first row a
    // radius of 2 plus a travel of 3 reaches 5 on every side; in the second a box of half size 1
    // moves by 4 along +z only, so just its upper z grows, to 5.
    struct Row
    {
        int type;
        float radius, angle, scale, randomDirection, lower, upper;
        Vector3f meshCentre, meshExtent;
        float min[3], max[3];
        // What the two distances must hold after the call, which can rewrite them: -3 and -3 come
        // back as 3 and 3 in the row with random directions.
        float wantLower, wantUpper;
    } rows[] = {
        {kShapeSphere, 2, 25, 1, 0, 3, 3, {}, {}, {-5, -5, -5}, {5, 5, 5}, 3, 3},
        {kShapeBox, 1, 25, 2, 0, 4, 4, {}, {}, {-1, -1, -1}, {1, 1, 5}, 4, 4},
        {kShapeSingleSidedEdge, 1, 25, 1, 0, 2, 2, {}, {}, {-1, -0.1f, -0.1f}, {1, 2.1f, 0.1f}, 2, 2},
        // The mesh's own box (-1, -1, -1) to (3, 1, 1), grown by 1 on every side.
        {kShapeMesh, 1, 25, 1, 0, 1, 1, {1, 0, 0}, {2, 1, 1}, {-2, -2, -2}, {4, 2, 2}, 1, 1},
        {kShapeMeshRenderer, 1, 25, 1, 0, 0, 0, {1, 0, 0}, {2, 1, 1}, {-1, -1, -1}, {3, 1, 1}, 0, 0},
        // A cone of angle 0 travels along +z only.
        {kShapeCone, 1, 0, 1, 0, 10, 10, {}, {}, {-1, -1, 0}, {1, 1, 10}, 10, 10},
        // Random directions grow a box on all sides by |U|; negative distances count by their size.
        {kShapeBox, 1, 25, 1, 0.5f, -3, -3, {}, {}, {-3.5f, -3.5f, -3.5f}, {3.5f, 3.5f, 3.5f}, 3, 3},
        // A negative L reaches from L dmax to L dmin around the origin.
        {kShapeSphere, 1, 25, 1, 0, -2, 0, {}, {}, {-2, -2, -2}, {2, 2, 2}, -2, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.type << " L " << r.lower << " U " << r.upper);
        ShapeModule shape;
        shape.type = r.type;
        shape.radius.value = r.radius;
        shape.angle = r.angle;
        shape.randomDirectionAmount = r.randomDirection;
        shape.m_Scale = Vector3f(r.scale, r.scale, r.scale);
        // The box is given by centre and half size: centre (1, 0, 0) with extent (2, 1, 1) runs
        // from (-1, -1, -1) to (3, 1, 1).
        shape.meshBounds = AABB(r.meshCentre, r.meshExtent);
        // The lower corner is in elements 0 to 2 and the upper corner in 3 to 5.
        float box[6] = {0, 0, 0, 0, 0, 0};
        // Passed by reference and changed by the call, so the row's own values are copied first.
        float lo = r.lower, hi = r.upper;
        shape.CalculateBounds(box, Vector3f(1, 1, 1), lo, hi);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(box[i], r.min[i], 1e-5f) << i;
            EXPECT_NEAR(box[i + 3], r.max[i], 1e-5f) << i;
        }
        EXPECT_EQ(lo, r.wantLower);
        EXPECT_EQ(hi, r.wantUpper);
    }
}

// The edge spreads one call from -R to R on its x axis, moving along +y; a
// donut of thickness 0 puts every particle on the tube's surface, donut
// radius away from the ring of radius R, moving outwards from the tube's
// centre line; a cone volume of length 0 starts on its base disc.
TEST(ShapeSampling, EdgeDonutAndConeVolumePlacements)
{
    {
        SCOPED_TRACE("edge");
        ShapeModule shape;
        shape.type = kShapeSingleSidedEdge;
        shape.radius.value = 1.0f;
        // Unlike the full circle, the edge has two distinct ends and uses both: three particles
        // over a width of 2 stand 2 / (3 - 1) = 1 apart.
        shape.radius.mode = kMultiModeBurstSpread;
        const std::vector<Sample> v = EmitFrom(shape, 3);
        const float xs[3] = {-1.0f, 0.0f, 1.0f};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(v[size_t(i)].p.x, xs[i], 1e-5f) << i;
            EXPECT_EQ(v[size_t(i)].p.y, 0.0f) << i;
            EXPECT_NEAR(v[size_t(i)].d.y, 1.0f, 1e-5f) << i;
        }
    }
    {
        SCOPED_TRACE("donut");
        ShapeModule shape;
        shape.type = kShapeDonut;
        shape.radius.value = 2.0f;
        // The tube is thinner than the ring, so no particle comes nearer to the z axis than 2 -
        // 0.5 = 1.5.
        shape.donutRadius = 0.5f;
        shape.radiusThickness = 0.0f;
        for (const Sample& s : EmitFrom(shape, 64))
        {
            // The tube's centre line under the particle: radius 2 in the xy plane.
            const float ring = std::sqrt(s.p.x * s.p.x + s.p.y * s.p.y);
            // Guards the divisions by ring in the next step.
            ASSERT_GT(ring, 0.0f);
            // Scales the particle's xy position to the ring's radius. A particle at (2.5, 0, 0)
            // has its centre at (2, 0, 0), so out is (0.5, 0, 0) and the expected direction (1, 0,
            // 0).
            const Vector3f centre(s.p.x / ring * 2.0f, s.p.y / ring * 2.0f, 0.0f);
            const Vector3f out(s.p.x - centre.x, s.p.y - centre.y, s.p.z);
            EXPECT_NEAR(Length(out), 0.5f, 1e-3f);
            // The offset is 0.5 long, so dividing by 0.5 makes it a unit vector to hold against
            // the direction.
            EXPECT_NEAR(s.d.x, out.x / 0.5f, 2e-3f);
            EXPECT_NEAR(s.d.y, out.y / 0.5f, 2e-3f);
            EXPECT_NEAR(s.d.z, out.z / 0.5f, 2e-3f);
        }
    }
    {
        SCOPED_TRACE("cone volume of length 0");
        ShapeModule shape;
        shape.type = kShapeConeVolume;
        shape.radius.value = 1.5f;
        shape.length = 0.0f;
        for (const Sample& s : EmitFrom(shape, 64))
        {
            // Exact, because a volume without length leaves no height to place a particle at.
            EXPECT_EQ(s.p.z, 0.0f);
            // An upper limit only, as the thickness is left at its default and particles may start
            // inside the disc.
            EXPECT_LE(std::sqrt(s.p.x * s.p.x + s.p.y * s.p.y), 1.5f + 1e-4f);
        }
    }
}
