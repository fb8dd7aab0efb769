// Trails: the rings in the storage (growth in order, moving with their
// particles), recording by distance, expiry by the trail lifetime, the
// per-particle ratio, dead particles, the ribbons' vertices, texture
// coordinates and colours, and particles that stay for their trails.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/math/LineStrip.h"
#include "engine/particles/geometry/ParticleTrailGeometry.h"
#include "engine/particles/modules/ColorBySpeedModule.h"
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/TrailModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
std::vector<float> RingXs(const ParticleStorage& p, size_t i)
{
    std::vector<float> xs;
    for (uint32_t k = 0; k < p.TrailCount(i); ++k)
        xs.push_back(p.TrailPoint(i, k)[0]);
    return xs;
}

void SetPosition(ModuleRows& rows, size_t i, float x, float y = 0.0f)
{
    rows.At(kParticlePositionX, i) = x;
    rows.At(kParticlePositionY, i) = y;
    rows.At(kParticlePositionZ, i) = 0.0f;
}
} // namespace

TEST(TrailRings, AFullRingOfFourGrowsToEightInOrderAndRingsFollowTheirParticles)
{
    ParticleStorage p;
    p.Resize(2);
    p.EnableTrails();
    EXPECT_EQ(p.TrailCapacity(), 4u);
    // Particle 0 wraps first: 0..3, drop the oldest, add 4 (in the slot of 0).
    for (int k = 0; k < 4; ++k)
        p.PushTrailPoint(0, float(k), 0, 0, 0);
    p.DropOldestTrailPoint(0);
    p.PushTrailPoint(0, 4.0f, 0, 0, 0);
    p.PushTrailPoint(1, 10.0f, 0, 0, 0);
    EXPECT_EQ(RingXs(p, 0), (std::vector<float>{1, 2, 3, 4}));
    p.PushTrailPoint(0, 5.0f, 0, 0, 0); // full: every ring doubles
    EXPECT_EQ(p.TrailCapacity(), 8u);
    EXPECT_EQ(RingXs(p, 0), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(RingXs(p, 1), (std::vector<float>{10}));
    EXPECT_EQ(p.TrailVertexCount(), size_t(2 * 5 + 4 + 2 * 1 + 4));
    // The last particle moves into a killed one's row with its ring; a new row starts empty.
    p.Kill(0);
    EXPECT_EQ(RingXs(p, 0), (std::vector<float>{10}));
    size_t added = 0;
    const size_t first = p.BeginAppend(1, 100, added);
    p.EndAppend(first, 1, added);
    EXPECT_EQ(p.Count(), 2u);
    EXPECT_EQ(p.TrailCount(1), 0u);
}

TEST(TrailModule, PointsAreRecordedOnceTheParticleMovedFarEnoughAndExpireWithTheTrailLifetime)
{
    ModuleRows rows(1, 10.0f, 2.0f); // a start lifetime of 2 s
    TrailModule m;
    m.enabled = true;
    m.lifetime.SetMode(kMinMaxCurveConstant, 0.5f); // points live 0.5 x 2 = 1 s
    const Matrix4x4f I = Matrix4x4f::identity;
    SetPosition(rows, 0, 0.0f);
    m.RecordPoints(rows.p, 0, 0.25f, false, I);
    m.RecordPoints(rows.p, 0, 0.25f, false, I); // standing still: still one point
    EXPECT_EQ(rows.p.TrailCount(0), 1u);
    SetPosition(rows, 0, 0.15f); // within minVertexDistance 0.2
    m.RecordPoints(rows.p, 0, 0.25f, false, I);
    EXPECT_EQ(rows.p.TrailCount(0), 1u);
    SetPosition(rows, 0, 0.5f);
    m.RecordPoints(rows.p, 0, 0.25f, false, I); // trail time 1.0
    EXPECT_EQ(RingXs(rows.p, 0), (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(rows.p.TrailNewest(0)[3], 1.0f);
    // The first point (time 0.25) goes once the trail time passes 1.25.
    m.RecordPoints(rows.p, 0, 0.25f, false, I); // 1.25: kept
    EXPECT_EQ(rows.p.TrailCount(0), 2u);
    m.RecordPoints(rows.p, 0, 0.125f, false, I); // 1.375: dropped
    EXPECT_EQ(RingXs(rows.p, 0), (std::vector<float>{0.5f}));
    // A dead particle records nothing; its points still expire.
    rows.At(kParticleAgePercent, 0) = 100.0f;
    SetPosition(rows, 0, 5.0f);
    m.RecordPoints(rows.p, 0, 0.5f, false, I); // 1.875: 1.0 + 1 still ahead
    EXPECT_EQ(RingXs(rows.p, 0), (std::vector<float>{0.5f}));
    m.RecordPoints(rows.p, 0, 0.25f, false, I); // 2.125: gone
    EXPECT_EQ(rows.p.TrailCount(0), 0u);
}

// With the size pass run this step the trail lifetime follows the particle's
// current size, else its start size.
TEST(TrailModule, SizeAffectsLifetimeTakesTheCurrentSizeOnceTheSizePassRan)
{
    for (const bool current : {false, true})
    {
        SCOPED_TRACE(current ? "current size 0.25" : "start size 1");
        ModuleRows rows(1, 10.0f, 2.0f);
        if (current)
        {
            rows.p.Enable(kParticleGroupCurrentSize);
            rows.At(kParticleCurrentSizeX, 0) = 0.25f;
        }
        TrailModule m;
        m.enabled = true;
        m.sizeAffectsLifetime = true; // points live 1 x size x 2 s: 0.5 s or 2 s
        const Matrix4x4f I = Matrix4x4f::identity;
        SetPosition(rows, 0, 0.0f);
        m.RecordPoints(rows.p, 0, 0.25f, false, I); // point at 0.25
        SetPosition(rows, 0, 1.0f);
        m.RecordPoints(rows.p, 0, 0.75f, false, I); // trail time 1.0
        const std::vector<float> expected = current ? std::vector<float>{1.0f} : std::vector<float>{0.0f, 1.0f};
        EXPECT_EQ(RingXs(rows.p, 0), expected);
    }
}

TEST(TrailModule, RatioGivesTrailsToTheSameShareOfParticlesAllTheirLives)
{
    const size_t n = 2000;
    ModuleRows rows(n, 10.0f, 100.0f);
    TrailModule m;
    m.enabled = true;
    m.ratio = 0.5f;
    m.minVertexDistance = 0.0f;
    std::vector<bool> chosen(n);
    size_t withTrails = 0;
    for (int step = 0; step < 3; ++step)
    {
        for (size_t i = 0; i < n; ++i)
            SetPosition(rows, i, float(step));
        m.RecordPoints(rows.p, 0, 0.1f, false, Matrix4x4f::identity);
        withTrails = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const bool has = rows.p.TrailCount(i) > 0;
            if (step == 0)
                chosen[i] = has;
            EXPECT_EQ(rows.p.TrailCount(i), has ? uint32_t(step + 1) : 0u);
            EXPECT_EQ(has, chosen[i]);
            withTrails += has;
        }
    }
    EXPECT_GT(withTrails, n * 45 / 100);
    EXPECT_LT(withTrails, n * 55 / 100);
    // Ratio 0: nothing new is recorded, old points still expire.
    m.ratio = 0.0f;
    m.lifetime.SetMode(kMinMaxCurveConstant, 0.001f);
    m.RecordPoints(rows.p, 0, 1.0f, false, Matrix4x4f::identity);
    EXPECT_EQ(rows.p.TrailVertexCount(), 0u);
}

TEST(TrailModule, StoredChecksAndAWorldSpaceChangeClearingTheRings)
{
    TrailModule m;
    m.ratio = 1.5f;
    m.lifetime.SetMode(kMinMaxCurveConstant, 3.0f);
    m.minVertexDistance = -1.0f;
    m.widthOverTrail.SetMode(kMinMaxCurveConstant, -2.0f);
    m.CheckConsistency();
    EXPECT_EQ(m.ratio, 1.0f);
    EXPECT_EQ(m.lifetime.GetScalar(), 1.0f);
    EXPECT_EQ(m.minVertexDistance, 0.0f);
    EXPECT_EQ(m.widthOverTrail.GetScalar(), 0.0f);
    ModuleRows rows(1, 10.0f);
    m.Reset();
    m.RecordPoints(rows.p, 0, 0.1f, false, Matrix4x4f::identity);
    EXPECT_EQ(rows.p.TrailCount(0), 1u);
    m.clearRequested = true; // as a read that changed worldSpace leaves it
    m.worldSpace = true;
    Matrix4x4f toWorld = Matrix4x4f::identity;
    toWorld.Get(0, 3) = 7.0f;
    m.RecordPoints(rows.p, 0, 0.1f, false, toWorld);
    EXPECT_EQ(RingXs(rows.p, 0), (std::vector<float>{7.0f}));
    EXPECT_FALSE(m.clearRequested);
}

namespace
{
// One particle at x = 3 with recorded points at x = 2, 1, 0 (newest first),
// drawn by a camera 10 units back on z.
struct RibbonFixture
{
    ModuleRows rows{1, 50.0f};
    TrailModule trail;
    ColorModule color;
    ColorBySpeedModule colorBySpeed;
    ParticleTrailJobData job;
    dynamic_array<uint8_t> out = dynamic_array<uint8_t>(kMemTempAlloc);

    RibbonFixture()
    {
        trail.enabled = true;
        rows.p.EnableTrails();
        for (float x : {0.0f, 1.0f, 2.0f})
            rows.p.PushTrailPoint(0, x, 0, 0, 0);
        SetPosition(rows, 0, 3.0f);
        rows.At(kParticleSizeX, 0) = 0.5f;
        rows.p.Colors()[0] = 0xFF0000FFu;
        job.toCamera.Get(2, 3) = -10.0f;
        job.cameraToWorld.Get(2, 3) = 10.0f;
        job.pointsInWorld = true;
    }
    std::vector<TrailVertex> Run()
    {
        const uint32_t n = GenerateParticleTrails(rows.p, trail, job, &color, &colorBySpeed, out);
        std::vector<TrailVertex> v(n);
        std::memcpy(v.data(), out.data(), n * sizeof(TrailVertex));
        return v;
    }
};
} // namespace

TEST(TrailRibbon, ThreeRecordedPositionsGiveFourPointsAndTenVertices)
{
    RibbonFixture f;
    const std::vector<TrailVertex> v = f.Run();
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(std::memcmp(&v[0], &v[1], sizeof(TrailVertex)), 0);
    EXPECT_EQ(std::memcmp(&v[8], &v[9], sizeof(TrailVertex)), 0);
    // Half the width (size 0.5) on each side; the side of a ribbon along +x
    // seen from +z is -y for v = 1.
    const float expected[10][3] = {{3, -0.25f, 0}, {3, -0.25f, 0}, {3, 0.25f, 0},  {2, -0.25f, 0}, {2, 0.25f, 0},
                                   {1, -0.25f, 0}, {1, 0.25f, 0},  {0, -0.25f, 0}, {0, 0.25f, 0},  {0, 0.25f, 0}};
    const float vs[10] = {1, 1, 0, 1, 0, 1, 0, 1, 0, 0};
    for (int k = 0; k < 10; ++k)
    {
        SCOPED_TRACE(k);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v[k].position[c], expected[k][c], 1e-4f);
        EXPECT_EQ(v[k].uv[1], vs[k]);
        EXPECT_EQ(v[k].color, 0xFF0000FFu); // the particle's colour, white tints
    }
}

TEST(TrailRibbon, TextureCoordinatesPerMode)
{
    // Points 1 unit apart: the first vertex of each point is 0, 3, 5 and 7.
    const struct
    {
        int32_t mode;
        float u[4];
    } cases[] = {{kTrailTextureStretch, {0, 1.0f / 3, 2.0f / 3, 1}},
                 {kTrailTextureTile, {0, 1, 2, 3}},
                 {kTrailTextureDistributePerSegment, {0, 1.0f / 3, 2.0f / 3, 1}},
                 {kTrailTextureRepeatPerSegment, {0, 1, 2, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        RibbonFixture f;
        f.trail.textureMode = c.mode;
        const std::vector<TrailVertex> v = f.Run();
        const int firstOf[4] = {0, 3, 5, 7};
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(v[firstOf[j]].uv[0], c.u[j], 1e-5f);
    }
}

TEST(TrailRibbon, WithoutParticleColourTheRibbonIsLifetimeTimesTrailColourOnWhite)
{
    RibbonFixture f;
    f.trail.inheritParticleColor = false;
    f.trail.colorOverLifetime.minColor = f.trail.colorOverLifetime.maxColor = ColorRGBAf(1, 128.0f / 255.0f, 1, 1);
    f.trail.colorOverTrail.minColor = f.trail.colorOverTrail.maxColor = ColorRGBAf(128.0f / 255.0f, 1, 1, 1);
    // Lifetime on white: (255 x 256) >> 8 = 255 and (255 x 129) >> 8 = 128;
    // then the trail colour (128, 255, ...) x (base + 1) >> 8 = (128, 128, 255, 255).
    const std::vector<TrailVertex> v = f.Run();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(ColorRGBA32::FromUInt32(v[0].color), ColorRGBA32(128, 128, 255, 255));
    // Width over the trail narrows the ribbon toward its end (ramp 1 to 0).
    MakeRamp(f.trail.widthOverTrail, 1.0f, 0.0f, 1.0f);
    const std::vector<TrailVertex> w = f.Run();
    EXPECT_NEAR(w[2].position[1] - w[0].position[1], 0.5f, 1e-4f);
    EXPECT_NEAR(w[9].position[1] - w[7].position[1], 0.0f, 1e-4f);
    // Lighting data: 52-byte vertices with the camera's back axis as normal.
    f.trail.generateLightingData = true;
    EXPECT_EQ(TrailVertexStride(f.trail), 52u);
    EXPECT_EQ(GenerateParticleTrails(f.rows.p, f.trail, f.job, &f.color, &f.colorBySpeed, f.out), 10u);
    EXPECT_EQ(f.out.size(), 10u * 52u);
}

// A ribbon that inherits its particle's colour takes the stored colour
// through the colour module's and then the colour-by-speed module's
// one-particle forms, each rounding down: (c x (g + 1)) >> 8 per channel.
// The particle (200, 100, 0, 255) under a lifetime colour (200, 255, 50, 128)
// gives (157, 100, 0, 128); a speed colour (128, 64, 255, 255) on top gives
// (79, 25, 0, 128). Switched off, a module leaves the colour as it was.
TEST(TrailRibbon, AnInheritedColourPassesThroughTheColourModulesOneParticleForms)
{
    const struct
    {
        const char* what;
        bool color, colorBySpeed;
        ColorRGBA32 expected;
    } cases[] = {
        {"no colour module", false, false, ColorRGBA32(200, 100, 0, 255)},
        {"lifetime colour", true, false, ColorRGBA32(157, 100, 0, 128)},
        {"lifetime then speed colour", true, true, ColorRGBA32(79, 25, 0, 128)},
        {"speed colour alone", false, true, ColorRGBA32(100, 25, 0, 255)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RibbonFixture f;
        f.rows.p.Colors()[0] = ColorRGBA32(200, 100, 0, 255).AsUInt32();
        f.color.enabled = c.color;
        f.color.gradient.SetMode(kMinMaxGradientColor);
        f.color.gradient.minColor = f.color.gradient.maxColor =
            ColorRGBAf(200.0f / 255.0f, 1.0f, 50.0f / 255.0f, 128.0f / 255.0f);
        f.colorBySpeed.enabled = c.colorBySpeed;
        f.colorBySpeed.gradient.SetMode(kMinMaxGradientColor);
        f.colorBySpeed.gradient.minColor = f.colorBySpeed.gradient.maxColor =
            ColorRGBAf(128.0f / 255.0f, 64.0f / 255.0f, 1.0f, 1.0f);
        const std::vector<TrailVertex> v = f.Run();
        ASSERT_EQ(v.size(), 10u);
        // White lifetime and trail colours leave the base as it is.
        for (const TrailVertex& vertex : v)
            EXPECT_EQ(ColorRGBA32::FromUInt32(vertex.color), c.expected);
    }
}

TEST(TrailModule, WithoutDieWithParticlesADeadParticleStaysUntilItsTrailIsEmpty)
{
    for (bool die : {true, false})
    {
        SCOPED_TRACE(die);
        SystemHolder h;
        MakePlain(h.ps());
        ParticleSystem& ps = h.ps();
        TestClock().maximum = 1.0f;
        ps.GetSettings().looping = false;
        ps.GetSettings().lengthInSec = 0.15f; // one particle, in the first step
        ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 0.5f);
        ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 1.0f);
        ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 10.0f);
        TrailModule& trail = ps.GetModules().trail;
        trail.enabled = true;
        trail.dieWithParticles = die;
        trail.minVertexDistance = 0.0f;
        ps.Play();
        size_t alive = 0;
        float lived = 0.0f;
        for (int frame = 0; frame < 20; ++frame)
        {
            TestClock().now += 0.1;
            ps.Update(0, 0, 0.1f);
            if (ps.GetParticleCount() > 0)
                lived = float(frame + 1) * 0.1f;
            alive = ps.GetParticleCount();
        }
        EXPECT_EQ(alive, 0u);
        // One particle born in the first step dies at 0.5 s or, kept for its
        // trail (lifetime 1 x 0.5 s), once its last point is 0.5 s old.
        if (die)
            EXPECT_NEAR(lived, 0.5f, 0.11f);
        else
            EXPECT_GT(lived, 0.75f);
    }
}

TEST(TrailModule, TheSystemsBoundsReachBackThroughTheRecordedPoints)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    TestClock().maximum = 1.0f;
    ps.GetSettings().looping = false;
    ps.GetSettings().lengthInSec = 0.15f; // one particle, in the first step
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 5.0f);
    ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 2.0f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 10.0f);
    ps.GetModules().trail.enabled = true;
    ps.Play();
    for (int frame = 0; frame < 10; ++frame)
    {
        TestClock().now += 0.1;
        ps.Update(0, 0, 0.1f);
    }
    const ParticleStorage& p = ps.GetStorage();
    ASSERT_EQ(p.Count(), 1u);
    ASSERT_GT(p.TrailCount(0), 2u);
    // The particle moves along the start direction; its oldest point lies well behind it.
    const float* oldest = p.TrailPoint(0, 0);
    const Vector3f now(p.Get(kParticlePositionX)[0], p.Get(kParticlePositionY)[0], p.Get(kParticlePositionZ)[0]);
    const Vector3f back(oldest[0], oldest[1], oldest[2]);
    ASSERT_GT(Magnitude(now - back), 1.0f);
    const MinMaxBounds& b = ps.GetState().bounds;
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_LE(b.m_Min[k], back[k] + 1e-5f);
        EXPECT_GE(b.m_Max[k], back[k] - 1e-5f);
    }
}

TEST(TrailRings, RingsStopGrowingAtTheLargestCapacityAndDropTheirOldestPoints)
{
    ParticleStorage p;
    p.Resize(1);
    for (int k = 0; k < 5000; ++k)
        p.PushTrailPoint(0, float(k), 0, 0, 0);
    // Doubling from 4 stops at 4096; the newest 4096 points (904 .. 4999) stay.
    EXPECT_EQ(p.TrailCapacity(), 4096u);
    EXPECT_EQ(p.TrailCount(0), 4096u);
    EXPECT_EQ(p.TrailPoint(0, 0)[0], 904.0f);
    EXPECT_EQ(p.TrailNewest(0)[0], 4999.0f);
}
