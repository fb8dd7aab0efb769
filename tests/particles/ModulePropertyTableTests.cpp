// The per-particle modules' property tables: every name in index order with
// its value type, one bindings object per module, the on/off threshold, and
// scalar writes that refresh the fast path while minScalar writes do not.
#include <gtest/gtest.h>

#include <vector>

#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
// One row of expectations for a module. The tests join the module name and a property name with a
// dot, as in "ForceModule.x.scalar", bind that path to an integer key, and then use the key to
// look up the table entry or to read and write a live system.
struct ModuleTable
{
    const char* module;
    // Holds the bool properties too, since the tests walk only this list. Position is the
    // expectation: entry i must have index i + 1, because "enabled" takes index 0.
    std::vector<const char*> floats; // names after "<module>.enabled", in index order
    // Holds names, not numbers. Each is matched by its text and must also stand in the list above,
    // or no test will reach it.
    std::vector<const char*> bools;  // further names of the bool type (indices of floats they replace)
};

// The order inside each row is checked, so a name added in the middle shifts the expected index of
// all that follow. In VelocityModule, "y.scalar" is entry 2 and so expects index 3. Each row needs
// at least one name, as the last test writes to the first one.
const ModuleTable kTables[] = {
    {"VelocityModule", {"x.scalar", "x.minScalar", "y.scalar", "y.minScalar", "z.scalar", "z.minScalar"}, {}},
    {"ClampVelocityModule",
     {"x.scalar", "x.minScalar", "y.scalar", "y.minScalar", "z.scalar", "z.minScalar", "magnitude.scalar",
      "magnitude.minScalar", "dampen", "drag.scalar", "drag.minScalar"},
     {}},
    {"ForceModule",
     {"x.scalar", "x.minScalar", "y.scalar", "y.minScalar", "z.scalar", "z.minScalar", "randomizePerFrame"},
     {"randomizePerFrame"}},
    {"ColorModule",
     {"gradient.minColor.r", "gradient.minColor.g", "gradient.minColor.b", "gradient.minColor.a", "gradient.maxColor.r",
      "gradient.maxColor.g", "gradient.maxColor.b", "gradient.maxColor.a"},
     {}},
    {"ColorBySpeedModule",
     {"gradient.minColor.r", "gradient.minColor.g", "gradient.minColor.b", "gradient.minColor.a", "gradient.maxColor.r",
      "gradient.maxColor.g", "gradient.maxColor.b", "gradient.maxColor.a", "range.x", "range.y"},
     {}},
    {"SizeBySpeedModule",
     {"curve.scalar", "curve.minScalar", "y.scalar", "y.minScalar", "z.scalar", "z.minScalar", "range.x", "range.y"},
     {}},
    {"ExternalForcesModule", {"multiplier"}, {}},
    {"CustomDataModule",
     {"vector0_0.scalar",    "vector0_0.minScalar", "vector0_1.scalar",    "vector0_1.minScalar", "vector0_2.scalar",
      "vector0_2.minScalar", "vector0_3.scalar",    "vector0_3.minScalar", "vector1_0.scalar",    "vector1_0.minScalar",
      "vector1_1.scalar",    "vector1_1.minScalar", "vector1_2.scalar",    "vector1_2.minScalar", "vector1_3.scalar",
      "vector1_3.minScalar", "color0.minColor.r",   "color0.minColor.g",   "color0.minColor.b",   "color0.minColor.a",
      "color0.maxColor.r",   "color0.maxColor.g",   "color0.maxColor.b",   "color0.maxColor.a",   "color1.minColor.r",
      "color1.minColor.g",   "color1.minColor.b",   "color1.minColor.a",   "color1.maxColor.r",   "color1.maxColor.g",
      "color1.maxColor.b",   "color1.maxColor.a"},
     {}},
    {"NoiseModule",
     {"strength.scalar",
      "strength.minScalar",
      "strengthY.scalar",
      "strengthY.minScalar",
      "strengthZ.scalar",
      "strengthZ.minScalar",
      "frequency",
      "damping",
      "octaveMultiplier",
      "octaveScale",
      "scrollSpeed.scalar",
      "scrollSpeed.minScalar",
      "remap.scalar",
      "remap.minScalar",
      "remapY.scalar",
      "remapY.minScalar",
      "remapZ.scalar",
      "remapZ.minScalar",
      "positionAmount.scalar",
      "positionAmount.minScalar",
      "rotationAmount.scalar",
      "rotationAmount.minScalar",
      "sizeAmount.scalar",
      "sizeAmount.minScalar"},
     {"damping"}},
    {"UVModule", {"frameOverTime.scalar", "frameOverTime.minScalar", "startFrame.scalar", "startFrame.minScalar"}, {}},
    {"TrailModule",
     {"ratio",
      "lifetime.scalar",
      "lifetime.minScalar",
      "minVertexDistance",
      "dieWithParticles",
      "sizeAffectsWidth",
      "sizeAffectsLifetime",
      "inheritParticleColor",
      "colorOverLifetime.minColor.r",
      "colorOverLifetime.minColor.g",
      "colorOverLifetime.minColor.b",
      "colorOverLifetime.minColor.a",
      "colorOverLifetime.maxColor.r",
      "colorOverLifetime.maxColor.g",
      "colorOverLifetime.maxColor.b",
      "colorOverLifetime.maxColor.a",
      "widthOverTrail.scalar",
      "widthOverTrail.minScalar",
      "colorOverTrail.minColor.r",
      "colorOverTrail.minColor.g",
      "colorOverTrail.minColor.b",
      "colorOverTrail.minColor.a",
      "colorOverTrail.maxColor.r",
      "colorOverTrail.maxColor.g",
      "colorOverTrail.maxColor.b",
      "colorOverTrail.maxColor.a"},
     {"dieWithParticles", "sizeAffectsWidth", "sizeAffectsLifetime", "inheritParticleColor"}},
    {"LightsModule",
     {"ratio", "randomDistribution", "useParticleColor", "sizeAffectsRange", "alphaAffectsIntensity",
      "rangeCurve.scalar", "rangeCurve.minScalar", "intensityCurve.scalar", "intensityCurve.minScalar"},
     {"randomDistribution", "useParticleColor", "sizeAffectsRange", "alphaAffectsIntensity"}},
    {"RotationBySpeedModule",
     {"x.scalar", "x.minScalar", "y.scalar", "y.minScalar", "curve.scalar", "curve.minScalar", "range.x", "range.y"},
     {}},
    {"CollisionModule",
     {"m_Dampen.scalar", "m_Dampen.minScalar", "m_Bounce.scalar", "m_Bounce.minScalar",
      "m_EnergyLossOnCollision.scalar", "m_EnergyLossOnCollision.minScalar", "minKillSpeed", "maxKillSpeed",
      "collidesWithDynamic", "radiusScale", "colliderForce"},
     {"collidesWithDynamic"}},
    {"TriggerModule", {"radiusScale"}, {}},
};

// Compares text through std::string, because equal literals in the two lists need not share an
// address. A row with an empty bool list gives false for every name.
bool IsBool(const ModuleTable& t, const char* name)
{
    for (const char* b : t.bools)
        if (std::string(b) == name)
            return true;
    return false;
}
} // namespace

TEST(ModulePropertyTables, EveryNameHasItsIndexTypeAndModule)
{
    const ParticleSystemPropertyBinding binding;
    for (const ModuleTable& t : kTables)
    {
        SCOPED_TRACE(t.module);
        int32_t key = 0;
        // Bind hands the key back through its second argument. The test stops here on failure,
        // since the lookup below would otherwise use a key that was not bound.
        ASSERT_TRUE(binding.Bind((std::string(t.module) + ".enabled").c_str(), key));
        // This entry is the reference for the module: the other properties must carry the same
        // bindings pointer.
        const PropertyBindingEntry* first = binding.Table().Find(key);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->index, 0);
        EXPECT_EQ(first->valueType, kParticlePropertyBool);
        for (size_t i = 0; i < t.floats.size(); ++i)
        {
            const std::string name = std::string(t.module) + "." + t.floats[i];
            SCOPED_TRACE(name);
            ASSERT_TRUE(binding.Bind(name.c_str(), key));
            const PropertyBindingEntry* e = binding.Table().Find(key);
            // The offset of one leaves room for "enabled": "randomizePerFrame" is entry 6 of
            // ForceModule and must have index 7.
            EXPECT_EQ(e->index, int32_t(i + 1));
            EXPECT_EQ(e->bindings, first->bindings);
            EXPECT_EQ(e->valueType, IsBool(t, t.floats[i]) ? kParticlePropertyBool : kParticlePropertyFloat);
        }
    }
}

// The three writes alternate on, off, on, so from the second one a write that changed nothing
// would fail. They place the threshold between 0.0005 and 0.0011.
TEST(ModulePropertyTables, EnabledSwitchesOffInsideTheThresholdAndOnOutside)
{
    SystemHolder h;
    const ParticleSystemPropertyBinding binding;
    for (const ModuleTable& t : kTables)
    {
        SCOPED_TRACE(t.module);
        int32_t key = 0;
        ASSERT_TRUE(binding.Bind((std::string(t.module) + ".enabled").c_str(), key));
        // A negative value switches the module on as well, so it is the distance from zero that
        // counts. Reading gives 1, not the number written.
        binding.Set(h.ps(), key, -1.0f);
        EXPECT_EQ(binding.Get(h.ps(), key), 1.0f);
        binding.Set(h.ps(), key, 0.0005f);
        EXPECT_EQ(binding.Get(h.ps(), key), 0.0f);
        binding.Set(h.ps(), key, 0.0011f);
        EXPECT_EQ(binding.Get(h.ps(), key), 1.0f);
    }
}

TEST(ModulePropertyTables, WritesReadBackUnclampedAndScalarsRefreshTheFastPath)
{
    SystemHolder h;
    ParticleSystem& ps = h.ps();
    const ParticleSystemPropertyBinding binding;
    for (const ModuleTable& t : kTables)
        for (size_t i = 0; i < t.floats.size(); ++i)
        {
            // The switches tested above read back as 0 or 1, so a bool property is left out of
            // this comparison of exact values.
            if (IsBool(t, t.floats[i]))
                continue;
            const std::string name = std::string(t.module) + "." + t.floats[i];
            SCOPED_TRACE(name);
            int32_t key = 0;
            ASSERT_TRUE(binding.Bind(name.c_str(), key));
            // Far below zero, so a clamp to a natural range would show, and different for each
            // property of a module: -123.5, then -124.5, and so on. These halves are exact in a
            // float, which allows the comparison without a tolerance.
            const float value = -123.5f - float(i);
            binding.Set(ps, key, value);
            EXPECT_EQ(binding.Get(ps, key), value);
        }
    // A curve-mode setting: the polynomial follows a scalar write at once and
    // keeps its scale through a minScalar write.
    MinMaxCurve& x = ps.GetModules().velocity.x;
    // x refers to the setting inside the system, so the writes through the binding below are
    // visible here without fetching it again.
    x.SetMode(kMinMaxCurveCurve, 1.0f);
    int32_t key = 0;
    ASSERT_TRUE(binding.Bind("VelocityModule.x.scalar", key));
    binding.Set(ps, key, 4.0f);
    ASSERT_TRUE(x.HasFastPath());
    // The curve contributes a factor of 0.5 at this time: 4 x 0.5 = 2.
    EXPECT_NEAR(x.Evaluate(0.5f, 0.0f), 2.0f, 1e-5f);
    ASSERT_TRUE(binding.Bind("VelocityModule.x.minScalar", key));
    binding.Set(ps, key, 9.0f);
    // Had the 9 reached the polynomial's scale, this would give 4.5.
    EXPECT_NEAR(x.Evaluate(0.5f, 0.0f), 2.0f, 1e-5f);
    // The write did land, only in its own field.
    EXPECT_EQ(x.GetMinScalar(), 9.0f);
}

// Each module gets a new system with an update begun but not ended, so every write meets the same
// situation.
TEST(ModulePropertyTables, WritesFinishTheRunningUpdateFirst)
{
    const ParticleSystemPropertyBinding binding;
    for (const ModuleTable& t : kTables)
    {
        SCOPED_TRACE(t.module);
        SystemHolder h;
        MakePlain(h.ps());
        TestClock().maximum = 1.0f;
        TestClock().dt = 0.5f;
        h.ps().Play();
        // The matching end comes only after the checks, which leaves the write below to finish the
        // update by itself.
        ParticleSystemsBeginUpdate();
        int32_t key = 0;
        ASSERT_TRUE(binding.Bind((std::string(t.module) + "." + t.floats[0]).c_str(), key));
        // Geometry built from the module's last values may still be in use:
        // the write waits for that too (without a device a fence is just let go).
        GetParticleManager().SetGeometryFence(0, 7u);
        // Must come after both the begun update and the fence, as it is this call that has to wait
        // for them.
        binding.Set(h.ps(), key, 0.25f);
        EXPECT_FALSE(h.ps().IsJobScheduled());
        EXPECT_EQ(GetParticleManager().GetGeometryFence(0), 0u);
        // The particles of the half-second step are already there before the update is ended, so
        // the write completed the job rather than dropping it.
        EXPECT_EQ(h.ps().GetParticleCount(), 5u);
        // Closes the begun update while the system still exists; the holder is destroyed at the
        // end of this pass.
        ParticleSystemsEndUpdate();
        // The clock outlives the holder, so the step is put back to zero and does not carry over
        // into later updates.
        TestClock().dt = 0.0f;
    }
}
