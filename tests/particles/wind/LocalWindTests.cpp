// Local wind simulations: the timed transitions to a new direction and
// strength worked by hand, the phases, sway and anchor the outputs carry,
// what a disabled wind writes, the wind manager feeding only the users
// that asked for this frame's wind, and the wind's property sets.
#include "engine/core/memory/FixedSizePool.h"
#include "engine/particles/wind/LocalWind.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/particles/wind/WindZone.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
void ExpectOutput(const Vector4f& got, const Vector4f& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-5f) << what;
}

// From (1, 0, 0) at strength 0, told (0, 0, 1) and 0.5 at time 0 with the
// direction taking 2 s a reversal and the strength 4 s a whole change:
//   direction: f = 1 - (0 + 1) / 2 = 0.5, length 2 x 0.5 + 2 x 0.5 x 0.5 = 1.5;
//   strength:  f = 0.5, length 4 x 0.5 + 4 x 0.5 x 0.5 = 3.
// At 0.75 s the direction is half done, e = 0.5: w = 0.25 + 0.5 (0.75 -
// 0.25) = 0.5, the half-way vector (0.7071, 0, 0.7071); the strength a
// quarter, s = 3/16 - 2/64 = 0.15625, so 0.078125. At 3 s both are there.
// Simulations come from their own pool, each from the defaults (the last
// time -1, no target strength).
TEST(LocalWind, SimulationsLiveInTheirOwnPool)
{
    LocalWind* a = NewLocalWind();
    LocalWind* b = NewLocalWind();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ASSERT_NE(GetLocalWindPool(), nullptr);
    EXPECT_STREQ(GetLocalWindPool()->GetName(), "SpeedTreeLocalWind");
    const size_t before = GetLocalWindPool()->GetAllocatedBlockCount();
    EXPECT_FLOAT_EQ(a->GetLastTime(), -1.0f);
    EXPECT_FLOAT_EQ(a->GetTargetStrength(), 0.0f);
    DeleteLocalWind(a);
    DeleteLocalWind(b);
    EXPECT_EQ(GetLocalWindPool()->GetAllocatedBlockCount(), before - 2);
}

TEST(LocalWind, TransitionsReachTheNewWindOnTime)
{
    LocalWind wind;
    wind.params.directionResponse = 2.0f;
    wind.params.strengthResponse = 4.0f;
    wind.Advance(true, 0.0f);
    wind.SetDirectionAndStrength({0, 0, 1}, 0.5f);
    EXPECT_FLOAT_EQ(wind.GetDirectionTransitionEnd(), 1.5f);
    EXPECT_FLOAT_EQ(wind.GetStrengthTransitionEnd(), 3.0f);
    struct Case
    {
        float time;
        Vector4f vector; // direction and effective strength
    } cases[] = {{0.75f, {0.7071068f, 0, 0.7071068f, 0.078125f}}, {3.0f, {0, 0, 1, 0.5f}}};
    for (const Case& c : cases)
    {
        wind.Advance(true, c.time);
        ExpectOutput(wind.GetOutput(0), c.vector, "wind vector");
    }
    // The same wind again starts nothing new.
    wind.SetDirectionAndStrength({0, 0, 1}, 0.5f);
    EXPECT_FLOAT_EQ(wind.GetStrengthTransitionEnd(), 3.0f);
}

// Strength 0.5 at once (no transition time), along (1, 0, 0). The global
// phase curve holds i at sample i, so at 0.5 (position 4.5) it reads 4.5:
// over 2 s the phase grows by 9. Sway rate 1: the first sway position
// grows by 2 x 1 x 0.5 x 1 = 1. The anchor, distance 2 x scale 1.5 along
// the wind: (3, 0, 0), unit (1, 0, 0) and length 3.
TEST(LocalWind, OutputsCarryPhasesSwayAndTheAnchorAndADisabledWindResetsThem)
{
    LocalWind wind;
    wind.params.strengthResponse = 0.0f;
    wind.params.directionResponse = 0.0f;
    wind.params.anchorDistance = 2.0f;
    wind.params.scale = 1.5f;
    for (int i = 0; i < kWindCurveSamples; ++i)
        wind.params.curves[kWindCurvePhaseGlobal][i] = float(i);
    wind.params.curves[kWindCurveBranchWhip][kWindCurveSamples - 1] = 7.0f;
    EXPECT_FLOAT_EQ(wind.CurveAt(kWindCurvePhaseGlobal, 0.5f), 4.5f);
    EXPECT_FLOAT_EQ(wind.CurveAt(kWindCurvePhaseGlobal, 1.0f), 9.0f);
    wind.Advance(true, 0.0f);
    wind.SetDirectionAndStrength({1, 0, 0}, 0.5f);
    wind.Advance(true, 2.0f);
    ExpectOutput(wind.GetOutput(0), {1, 0, 0, 0.5f}, "wind vector");
    ExpectOutput(wind.GetOutput(1), {9, 0, 1, 1}, "global");
    ExpectOutput(wind.GetOutput(4), {0, 0, 0, 0}, "whip: its curve is 0 below the last sample");
    ExpectOutput(wind.GetOutput(5), {1, 0, 0, 3}, "anchor");
    ExpectOutput(wind.GetOutput(6), {1, 0, 0, 0}, "sway");

    wind.Advance(false, 3.0f);
    const Vector4f disabled[kWindOutputCount] = {{1, 0, 0, 0}, {0, 0, 1, 1}, {}, {},           {},
                                                 {0, 0, 0, 3}, {},           {}, {0, 0, 1, 0}, {},
                                                 {},           {0, 0, 1, 0}, {}, {},           {0, 0, 0, 1}};
    for (int i = 0; i < kWindOutputCount; ++i)
        ExpectOutput(wind.GetOutput(i), disabled[i], "disabled");
    EXPECT_FLOAT_EQ(wind.GetLastTime(), 3.0f);
}

// The global wind of one directional zone of strength 2 blowing along z is
// (0, 0, 2): a user that asks takes direction (0, 0, 1) and strength 2 and
// advances; one that does not only notes the time. A bounded user inside a
// spherical zone of strength 1 at (0, 0, -5), radius 10, whose box sits at
// (0, -1, 0) with extent (1, 2, 1), feels (0, 0, 2) plus the zone's push
// towards (0, -1 + 1, 0) = (0, 0, 0), that is (0, 0, 1): strength 3.
TEST(LocalWind, TheManagerFeedsTheUsersThatAskedForWind)
{
    SystemHolder north("North");
    WindZone directional(&north.go());
    directional.mode = kWindZoneDirectional;
    directional.main = 2.0f;
    SystemHolder ball("Ball");
    ball.transform().SetPosition({0, 0, -5});
    WindZone spherical(&ball.go());
    spherical.mode = kWindZoneSpherical;
    spherical.radius = 10.0f;
    spherical.main = 1.0f;

    LocalWind asking, quiet;
    LocalWindAtBounds bounded;
    bounded.bounds = AABB({0, -1, 0}, {1, 2, 1});
    WindManager manager;
    manager.GetUsers().push_back({&asking, 1});
    manager.GetUsers().push_back({&quiet, 0});
    manager.GetBoundedUsers().push_back(&bounded);
    manager.Update(4.0f);
    EXPECT_EQ(manager.GetUsers()[0].changed, 0);
    EXPECT_EQ(bounded.changed, 0);
    EXPECT_FLOAT_EQ(manager.GetLastUpdateTime(), 4.0f);
    EXPECT_FLOAT_EQ(asking.GetTargetDirection().z, 1.0f);
    EXPECT_FLOAT_EQ(asking.GetTargetStrength(), 2.0f);
    EXPECT_FLOAT_EQ(asking.GetLastTime(), 4.0f);
    EXPECT_FLOAT_EQ(quiet.GetLastTime(), 4.0f);
    EXPECT_FLOAT_EQ(quiet.GetOutput(0).x, 0.0f) << "an unfed wind wrote nothing";
    EXPECT_FLOAT_EQ(bounded.wind.GetTargetDirection().z, 1.0f);
    EXPECT_FLOAT_EQ(bounded.wind.GetTargetStrength(), 3.0f);

    // A second update: the users that asked are done until asked again.
    asking.Advance(true, 100.0f);
    const float strengthBefore = asking.GetStrength();
    manager.Update(101.0f);
    EXPECT_FLOAT_EQ(asking.GetLastTime(), 101.0f);
    EXPECT_FLOAT_EQ(asking.GetStrength(), strengthBefore);
}

// The two set hashes are those of sheets holding the sets' names in order
// with zero values, made here property by property; the wind's animation
// vector belongs to neither, and the sets differ from each other.
// The property names live for the suite, as they live for the player's run:
// the sets' hashes are made once, with the names' ids of that registry.
class WindPropertySets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Made = !AreFastPropertyNamesInitialized();
        if (s_Made)
            InitFastPropertyNames();
    }
    static void TearDownTestSuite()
    {
        if (s_Made)
            CleanupFastPropertyNames();
    }
    static inline bool s_Made = false;
};

TEST_F(WindPropertySets, HashesAreThoseOfTheFullAndReducedSets)
{
    const char* full[] = {"_ST_WindVector",           "_ST_WindGlobal",      "_ST_WindBranch",
                          "_ST_WindBranchTwitch",     "_ST_WindBranchWhip",  "_ST_WindBranchAnchor",
                          "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
                          "_ST_WindLeaf1Tumble",      "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
                          "_ST_WindLeaf2Tumble",      "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"};
    const char* reduced[] = {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences"};
    const float zero[4] = {0, 0, 0, 0};
    auto hashOf = [&](const char* const* names, size_t count, const char* extra)
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetFloat(FastPropertyName("_WindEnabled"), 0.0f);
        for (size_t i = 0; i < count; ++i)
            sheet.SetVector(FastPropertyName(names[i]), zero);
        if (extra)
            sheet.SetVector(FastPropertyName(extra), zero);
        sheet.ComputeHash();
        return sheet.GetHash();
    };
    EXPECT_EQ(GetWindPropertySetHash(false), hashOf(full, 15, nullptr));
    EXPECT_EQ(GetWindPropertySetHash(true), hashOf(reduced, 3, nullptr));
    EXPECT_NE(GetWindPropertySetHash(false), hashOf(full, 15, "_ST_WindAnimation"));
    EXPECT_NE(GetWindPropertySetHash(false), GetWindPropertySetHash(true));
}

// A disabled wind's values on a renderer's sheet: (1, 0, 0, 0) first,
// (0, 0, 1, 1) second, (0, 0, 0, 0) for the adherences; an empty sheet then
// holds the set's layout alone, one with a property of its own does not.
TEST_F(WindPropertySets, WindValuesGoOntoARenderersSheet)
{
    LocalWind wind;
    wind.Advance(false, 0.0f);
    ShaderPropertySheet sheet(kMemTempAlloc);
    EXPECT_TRUE(SetWindShaderProperties(wind, false, sheet, true));
    int32_t count = 0;
    const float* enabled = sheet.GetValues(FastPropertyName("_WindEnabled"), ShaderPropertySheet::kFloat, &count);
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled[0], 0.0f);
    struct Case
    {
        const char* name;
        Vector4f value;
    } cases[] = {
        {"_ST_WindVector", {1, 0, 0, 0}}, {"_ST_WindGlobal", {0, 0, 1, 1}}, {"_ST_WindBranchAdherences", {0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        const float* v = sheet.GetValues(FastPropertyName(c.name), ShaderPropertySheet::kVector, &count);
        ASSERT_NE(v, nullptr) << c.name;
        ExpectOutput({v[0], v[1], v[2], v[3]}, c.value, c.name);
    }
    EXPECT_EQ(sheet.GetValues(FastPropertyName("_ST_WindBranch"), ShaderPropertySheet::kVector, &count), nullptr)
        << "not in the reduced set";

    ShaderPropertySheet own(kMemTempAlloc);
    const float tint[4] = {1, 1, 1, 1};
    own.SetVector(FastPropertyName("_Color"), tint);
    EXPECT_FALSE(SetWindShaderProperties(wind, true, own, false));
}
} // namespace
