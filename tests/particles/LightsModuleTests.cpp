// The lights module: which new particles carry a light (accumulated or
// random ratio), the stored checks, and the instances placed from a
// template: position, range from size and curves, colour and intensity, the
// per-camera limit and the template's type and presence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/Plane.h"
#include "engine/particles/modules/LightsModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
std::vector<int> Bits(const ParticleStorage& p)
{
    std::vector<int> b;
    for (size_t i = 0; i < p.Count(); ++i)
        b.push_back(p.LightBits()[i]);
    return b;
}

// Appends n rows and lets the module assign them.
void Emit(LightsModule& m, ParticleStorage& p, size_t n)
{
    const size_t first = p.Count();
    p.Resize(first + n);
    m.AssignLights(p, first, n);
}

ParticleLightTemplate g_Template;
bool TestTemplate(int32_t id, ParticleLightTemplate& out)
{
    if (id != 42 && id != 43)
        return false;
    out = g_Template;
    return true;
}

struct TemplateScope
{
    TemplateScope()
    {
        g_Template = ParticleLightTemplate();
        SetParticleLightTemplateHook(&TestTemplate);
    }
    ~TemplateScope() { SetParticleLightTemplateHook(nullptr); }
};
} // namespace

TEST(LightsModule, AnAccumulatedRatioCarriesOverFromOneEmissionToTheNext)
{
    // 0.25 per particle: the sum reaches 1 at the 4th and the 8th new particle.
    LightsModule m;
    m.ratio = 0.25f;
    m.randomDistribution = false;
    ParticleStorage p;
    Emit(m, p, 3);
    Emit(m, p, 5);
    EXPECT_EQ(Bits(p), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(LightsModule, ARandomRatioOfOneLightsAllAndZeroLightsNoneWithoutDrawing)
{
    LightsModule m, fresh;
    m.ResetRandom(5u);
    fresh.ResetRandom(5u);
    ParticleStorage p, q;
    m.ratio = 1.0f;
    Emit(m, p, 6);
    EXPECT_EQ(Bits(p), std::vector<int>(6, 1));
    // Ratio 0 draws nothing: afterwards the sequence matches a module that drew 6 only.
    m.ratio = 0.0f;
    Emit(m, p, 4);
    for (size_t i = 6; i < 10; ++i)
        EXPECT_EQ(p.LightBits()[i], 0);
    fresh.ratio = 1.0f;
    Emit(fresh, q, 6);
    m.ratio = fresh.ratio = 0.5f;
    Emit(m, p, 64);
    Emit(fresh, q, 64);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(p.LightBits()[10 + i], q.LightBits()[6 + i]);
    // Bits move with their particles.
    const uint8_t last = p.LightBits()[p.Count() - 1];
    p.Kill(0);
    EXPECT_EQ(p.LightBits()[0], last);
}

TEST(LightsModule, StoredChecksKeepRatioCurvesAndLimitInRange)
{
    LightsModule m;
    m.ratio = 2.0f;
    m.rangeCurve.SetMode(kMinMaxCurveConstant, -1.0f);
    m.intensityCurve.SetMode(kMinMaxCurveConstant, 3.0f);
    m.maxLights = -4;
    m.CheckConsistency();
    EXPECT_EQ(m.ratio, 1.0f);
    EXPECT_EQ(m.rangeCurve.GetScalar(), 0.0f);
    EXPECT_EQ(m.intensityCurve.GetScalar(), 3.0f);
    EXPECT_EQ(m.maxLights, 0);
    m.ratio = -0.5f;
    m.CheckConsistency();
    EXPECT_EQ(m.ratio, 0.0f);
}

TEST(LightsModule, InstancesFollowTheirParticlesWithRangeFromSizeAndCurves)
{
    TemplateScope scope;
    g_Template.type = kParticleLightPoint;
    g_Template.range = 3.0f;
    g_Template.intensity = 2.0f;
    LightsModule m;
    m.enabled = true;
    m.ratio = 1.0f;
    m.light = 42;
    m.intensityCurve.SetMode(kMinMaxCurveConstant, 0.5f);
    ModuleRows rows(5, 50.0f);
    rows.p.EnableLightBits();
    for (size_t i = 0; i < 5; ++i)
    {
        rows.p.LightBits()[i] = i != 1; // particle 1 carries none
        rows.At(kParticlePositionX, i) = float(i);
        rows.At(kParticleSizeX, i) = 2.0f;
        rows.p.Colors()[i] = ColorRGBA32(255, 0, 0, 51).AsUInt32();
    }
    ParticleModuleSet modules;
    m.PrepareTemplate();
    ASSERT_TRUE(m.HasTemplate());
    m.Update(rows.settings, rows.state, modules, rows.p, false);
    ASSERT_EQ(m.ActiveLightCount(), 4u);
    const ParticleLightInstance& L = m.ActiveLights()[1];
    EXPECT_EQ(L.particle, 2u);
    EXPECT_EQ(L.localToWorld.Get(0, 3), 2.0f);
    EXPECT_FLOAT_EQ(L.range, 6.0f);     // 3 x size 2
    EXPECT_FLOAT_EQ(L.intensity, 0.2f); // 0.5 x 2 x alpha 51 / 255
    EXPECT_FLOAT_EQ(L.color.r, 1.0f);
    EXPECT_FLOAT_EQ(L.color.a, 0.2f);
    // The camera's limit: 3 of 4, 0 for no limit; another type takes none.
    dynamic_array<const ParticleLightInstance*> out(kMemTempAlloc);
    m.maxLights = 3;
    EXPECT_EQ(m.GatherLights(kParticleLightPoint, ~0u, out), 3u);
    EXPECT_EQ(out[2]->particle, 3u);
    out.clear();
    m.maxLights = 0;
    EXPECT_EQ(m.GatherLights(kParticleLightPoint, ~0u, out), 4u);
    EXPECT_EQ(m.GatherLights(kParticleLightSpot, ~0u, out), 0u);
    // A range curve of 0 hands out nothing.
    m.rangeCurve.SetMode(kMinMaxCurveConstant, 0.0f);
    m.Update(rows.settings, rows.state, modules, rows.p, false);
    out.clear();
    EXPECT_EQ(m.GatherLights(kParticleLightPoint, ~0u, out), 0u);
}

// A camera takes a light only when its sphere reaches into the view. As in
// the test above, four opaque lights sit at x = 0, 2, 3 and 4 with range 6; one
// culling plane keeps x >= c (normal (1, 0, 0), d = -c), so a light at x lies
// c - x outside it and is kept while 6 > c - x:
//   c = 7.5: 7.5, 5.5, 4.5, 3.5 outside -> particles 2, 3, 4
//   c = 9.5: 9.5, 7.5, 6.5, 5.5 outside -> particle 4
//   c = 10:  10, 8, 7, 6 outside        -> none (touching is not reaching in)
// A template that lights none of the camera's layers, or only in baked
// lighting, gives none at all.
TEST(LightsModule, CamerasTakeOnlyTheLightsWhoseSpheresReachTheirView)
{
    TemplateScope scope;
    g_Template.type = kParticleLightPoint;
    g_Template.range = 3.0f;
    g_Template.cullingMask = 1u << 4;
    LightsModule m;
    m.enabled = true;
    m.ratio = 1.0f;
    m.light = 42;
    m.maxLights = 0;
    ModuleRows rows(5, 50.0f);
    rows.p.EnableLightBits();
    for (size_t i = 0; i < 5; ++i)
    {
        rows.p.LightBits()[i] = i != 1;
        rows.At(kParticlePositionX, i) = float(i);
        rows.At(kParticleSizeX, i) = 2.0f;
        rows.p.Colors()[i] = 0xFFFFFFFFu;
    }
    ParticleModuleSet modules;
    m.PrepareTemplate();
    m.Update(rows.settings, rows.state, modules, rows.p, false);
    ASSERT_EQ(m.ActiveLightCount(), 4u);
    struct Case
    {
        float c;
        std::vector<uint32_t> particles;
    } cases[] = {{7.5f, {2, 3, 4}}, {9.5f, {4}}, {10.0f, {}}, {-100.0f, {0, 2, 3, 4}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.c);
        const Plane plane(Vector3f(1, 0, 0), -c.c);
        dynamic_array<const ParticleLightInstance*> out(kMemTempAlloc);
        EXPECT_EQ(m.GatherLights(kParticleLightPoint, 1u << 4, out, &plane, 1), c.particles.size());
        ASSERT_EQ(out.size(), c.particles.size());
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_EQ(out[k]->particle, c.particles[k]);
    }
    dynamic_array<const ParticleLightInstance*> out(kMemTempAlloc);
    EXPECT_EQ(m.GatherLights(kParticleLightPoint, ~(1u << 4), out), 0u);
    g_Template.bakedOnly = true;
    m.PrepareTemplate();
    EXPECT_EQ(m.GatherLights(kParticleLightPoint, ~0u, out), 0u);
}

TEST(LightsModule, ThreeAxisSizesScaleTheRangeBySurfaceOrVolume)
{
    TemplateScope scope;
    g_Template.range = 1.0f;
    LightsModule m;
    m.ratio = 1.0f;
    m.light = 42;
    ModuleRows rows(1, 10.0f);
    rows.p.Enable(kParticleGroupSize3D);
    rows.At(kParticleSizeX, 0) = 2.0f;
    rows.At(kParticleSizeY, 0) = 8.0f;
    rows.At(kParticleSizeZ, 0) = 1.0f;
    rows.p.EnableLightBits();
    rows.p.LightBits()[0] = 1;
    ParticleModuleSet modules;
    m.PrepareTemplate();
    m.Update(rows.settings, rows.state, modules, rows.p, false);
    EXPECT_FLOAT_EQ(m.ActiveLights()[0].range, 4.0f); // sqrt(2 x 8)
    m.Update(rows.settings, rows.state, modules, rows.p, true);
    EXPECT_FLOAT_EQ(m.ActiveLights()[0].range, std::cbrt(16.0f));
}

TEST(LightsModule, WithoutATemplateNoInstanceIsMade)
{
    TemplateScope scope;
    LightsModule m;
    m.ratio = 1.0f;
    m.light = 7; // names no light
    ModuleRows rows(3, 10.0f);
    m.AssignLights(rows.p, 0, 3);
    ParticleModuleSet modules;
    m.PrepareTemplate();
    m.Update(rows.settings, rows.state, modules, rows.p, false);
    EXPECT_FALSE(m.HasTemplate());
    EXPECT_EQ(m.ActiveLightCount(), 0u);
    dynamic_array<const ParticleLightInstance*> out(kMemTempAlloc);
    EXPECT_EQ(m.GatherLights(kParticleLightPoint, ~0u, out), 0u);
}

// Instances are copies of one template object: naming another Light drops
// them all before the next update copies the new one; the same object again
// keeps them.
TEST(LightsModule, AnotherTemplateObjectStartsTheInstancesAfresh)
{
    TemplateScope scope;
    g_Template.range = 1.0f;
    g_Template.intensity = 1.0f;
    LightsModule m;
    m.ratio = 1.0f;
    m.randomDistribution = false;
    m.light = 42;
    ModuleRows rows(3, 10.0f);
    m.AssignLights(rows.p, 0, 3);
    ParticleModuleSet modules;
    m.PrepareTemplate();
    m.Update(rows.settings, rows.state, modules, rows.p, false);
    ASSERT_EQ(m.ActiveLightCount(), 3u);
    m.PrepareTemplate();
    EXPECT_EQ(m.ActiveLightCount(), 3u);
    m.light = 43;
    m.PrepareTemplate();
    EXPECT_EQ(m.ActiveLightCount(), 0u);
    EXPECT_EQ(m.TemplateLightID(), 43);
    m.Update(rows.settings, rows.state, modules, rows.p, false);
    EXPECT_EQ(m.ActiveLightCount(), 3u);
}
