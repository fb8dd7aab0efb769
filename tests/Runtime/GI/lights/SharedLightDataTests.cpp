// The shared light record: reset values, the consistency clamps, the derived
// values, the bake-mode reading of the lightmapping mask and the distance fade.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/lights/SharedLightData.h"

namespace
{
TEST(SharedLightData, ResetGivesThePointLightDefaults)
{
    SharedLightData d(kMemDefault);
    d.type = kLightSpot;
    d.range = 3.0f;
    d.Reset();
    EXPECT_EQ(d.type, kLightPoint);
    EXPECT_EQ(d.range, 10.0f);
    EXPECT_EQ(d.spotAngle, 30.0f);
    EXPECT_FLOAT_EQ(d.spotCotangent, 3.7320507f);
    EXPECT_FLOAT_EQ(d.spotInvCosine, 1.0352762f);
    EXPECT_FLOAT_EQ(d.areaRange, 7.0533676f);
    EXPECT_EQ(d.cullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(d.lightmapping, kLightmappingRealtime);
    EXPECT_EQ(d.shadows.nearPlane, 0.2f);
    EXPECT_EQ(d.GetRefCount(), 1);
}

struct ValidateCase
{
    int32_t type;
    float range, spotAngle, nearPlane;
    int32_t lightmapping;
    int32_t wantType;
    float wantSpotAngle, wantNearPlane;
    int32_t wantLightmapping;
};

TEST(SharedLightData, ValidateClampsTheSettings)
{
    const ValidateCase cases[] = {
        // Type 7 becomes an area light, which is always baked.
        {7, 10.0f, 30.0f, 0.2f, 4, kLightArea, 30.0f, 0.2f, kLightmappingBaked},
        {-2, 10.0f, 200.0f, 0.2f, 3, kLightSpot, 179.0f, 0.2f, kLightmappingRealtime},
        {kLightSpot, 10.0f, 0.5f, 0.2f, 1, kLightSpot, 1.0f, 0.2f, kLightmappingMixed},
        // Near plane raised to min(0.01 x range, 0.1), or capped at 10.
        {kLightPoint, 5.0f, 30.0f, 0.01f, 2, kLightPoint, 30.0f, 0.05f, kLightmappingBaked},
        {kLightPoint, 50.0f, 30.0f, 0.01f, 4, kLightPoint, 30.0f, 0.1f, kLightmappingRealtime},
        {kLightPoint, 50.0f, 30.0f, 12.0f, 4, kLightPoint, 30.0f, 10.0f, kLightmappingRealtime},
    };
    for (const ValidateCase& c : cases)
    {
        SharedLightData d(kMemDefault);
        d.Reset();
        d.type = c.type;
        d.range = c.range;
        d.spotAngle = c.spotAngle;
        d.shadows.nearPlane = c.nearPlane;
        d.lightmapping = c.lightmapping;
        d.Validate();
        EXPECT_EQ(d.type, c.wantType);
        EXPECT_FLOAT_EQ(d.spotAngle, c.wantSpotAngle);
        EXPECT_FLOAT_EQ(d.shadows.nearPlane, c.wantNearPlane);
        EXPECT_EQ(d.lightmapping, c.wantLightmapping);
    }
}

TEST(SharedLightData, ValidateTurnsNegativesAndNonNumbersIntoUsableValues)
{
    SharedLightData d(kMemDefault);
    d.Reset();
    d.intensity = -1.0f;
    d.range = NAN;
    d.shadows.strength = 3.0f;
    d.shadows.bias = -1.0f;
    d.shadows.normalBias = 5.0f;
    d.bounceIntensity = -2.0f;
    d.Validate();
    EXPECT_EQ(d.intensity, 0.0f);
    EXPECT_EQ(d.range, 10.0f);
    EXPECT_EQ(d.shadows.strength, 1.0f);
    EXPECT_EQ(d.shadows.bias, 0.0f);
    EXPECT_EQ(d.shadows.normalBias, 3.0f);
    EXPECT_EQ(d.bounceIntensity, 0.0f);
}

TEST(SharedLightData, PrecomputeDerivesColourSpotTermsAndAreaReach)
{
    SharedLightData d(kMemDefault);
    d.Reset();
    // toLinear(0.5 x 2) = 1 for r, g, b; alpha 1 x 2.
    d.color = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
    d.intensity = 2.0f;
    d.areaSize = Vector2f{2.0f, 4.0f};
    d.spotAngle = 90.0f;
    d.Precompute();
    EXPECT_FLOAT_EQ(d.finalColor.r, 1.0f);
    EXPECT_FLOAT_EQ(d.finalColor.a, 2.0f);
    // cot(45) = 1, 1 / cos(45) = sqrt 2.
    EXPECT_NEAR(d.spotCotangent, 1.0f, 1e-6f);
    EXPECT_NEAR(d.spotInvCosine, 1.4142135f, 1e-6f);
    // sqrt(2 / 0.005 - 1) x 0.5 x 4 = sqrt(399) x 2.
    EXPECT_NEAR(d.areaRange, 39.949969f, 1e-4f);
    d.intensity = 1.0f;
    d.Precompute();
    // sqrt(199) x 2.
    EXPECT_NEAR(d.areaRange, 28.213471f, 1e-4f);
}

// With linear intensity, a light that uses its colour temperature is
// filtered by that temperature's colour: white at 2000 K turns warm (red
// stays whole, green and blue fall off, blue most); without the temperature,
// or without linear intensity, the filter is white.
bool LinearIntensityOn()
{
    return true;
}

TEST(SharedLightData, LinearIntensityFiltersByTheColourTemperature)
{
    SharedLightData d(kMemDefault);
    d.Reset();
    d.color = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    d.intensity = 2.0f;
    d.colorTemperature = 2000.0f;
    d.useColorTemperature = true;
    SetLightsUseLinearIntensityQuery(&LinearIntensityOn);
    d.Precompute();
    EXPECT_FLOAT_EQ(d.finalColor.r, 2.0f);
    EXPECT_LT(d.finalColor.g, 1.6f);
    EXPECT_LT(d.finalColor.b, d.finalColor.g);
    EXPECT_FLOAT_EQ(d.finalColor.a, 2.0f);
    d.useColorTemperature = false;
    d.Precompute();
    EXPECT_FLOAT_EQ(d.finalColor.g, 2.0f);
    EXPECT_FLOAT_EQ(d.finalColor.b, 2.0f);
    SetLightsUseLinearIntensityQuery(nullptr);
    d.useColorTemperature = true;
    d.intensity = 1.0f;
    d.Precompute();
    EXPECT_FLOAT_EQ(d.finalColor.b, 1.0f);
}

TEST(SharedLightData, RenderDataOfEachType)
{
    SharedLightData d(kMemDefault);
    d.Reset();
    d.localToWorld[12] = 1.0f;
    d.localToWorld[13] = 2.0f;
    d.localToWorld[14] = 3.0f;
    d.range = 5.0f;
    d.type = kLightPoint;
    d.Precompute();
    EXPECT_EQ(d.renderData.positionOrDirection.x, 1.0f);
    EXPECT_EQ(d.renderData.positionOrDirection.w, 1.0f);
    EXPECT_FLOAT_EQ(d.renderData.attenuation, 1.0f); // 25 / 25
    EXPECT_EQ(d.renderData.spotAngle, -1.0f);
    EXPECT_EQ(d.renderData.range, 5.0f);
    d.type = kLightDirectional;
    d.Precompute();
    // The forward axis with w 0.
    EXPECT_EQ(d.renderData.positionOrDirection.z, 1.0f);
    EXPECT_EQ(d.renderData.positionOrDirection.w, 0.0f);
    EXPECT_EQ(d.renderData.attenuation, 0.0f);
    d.type = kLightSpot;
    d.Precompute();
    EXPECT_EQ(d.renderData.spotAngle, 30.0f);
    EXPECT_EQ(d.renderData.secondVector.z, 1.0f);
    EXPECT_EQ(d.renderData.secondVector.w, 0.0f);
    // An unknown type leaves the vectors as they were.
    d.type = 5;
    d.Precompute();
    EXPECT_EQ(d.renderData.spotAngle, 30.0f);
    EXPECT_EQ(d.renderData.type, 5);
}

TEST(SharedLightData, BakeModeFromTheLightmappingMask)
{
    struct Case
    {
        int32_t type, mask, want;
    };
    const Case cases[] = {
        {kLightPoint, 0, 0}, {kLightPoint, 0x10001, 0}, {kLightPoint, 0x20002, 2}, {kLightPoint, 4, 1},
        {kLightPoint, 8, 0}, {kLightPoint, 3, 0},       {kLightArea, 0x10001, 2},
    };
    for (const Case& c : cases)
    {
        SharedLightData d(kMemDefault);
        d.type = c.type;
        d.bakingOutput.lightmappingMask = c.mask;
        EXPECT_EQ(GetLightBakeMode(d), c.want) << c.mask;
    }
}

TEST(SharedLightData, AttenuationCurveAndItsFade)
{
    struct Case
    {
        float x, want;
    };
    const Case cases[] = {
        {0.0f, 1.0f},
        {0.5f, 1.0f / 13.5f},
        // Start of the fade: 1 / 17.
        {0.64000005f, 0.0588235f},
        // Half-way: 1 / (25 x 0.82 + 1) x 0.5.
        {0.82f, 0.5f / 21.5f},
        {1.0f, 0.0f},
        {1.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LightAttenuation(c.x), c.want, 1e-6f) << c.x;
    EXPECT_EQ(GetRenderModeImportanceBias(kLightRenderImportant), 1000.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(kLightRenderNotImportant), -1000.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(kLightRenderAuto), 0.0f);
}

TEST(SharedLightData, ColourConversions)
{
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_NEAR(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f, 1e-7f);
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.2140411f, 1e-6f);
    EXPECT_NEAR(LinearToGammaSpace(0.2140411f), 0.5f, 1e-5f);
    EXPECT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_NEAR(LinearToGammaSpace(2.0f), std::pow(2.0f, 0.45454547f), 1e-6f);
}
} // namespace

namespace
{
// A table whose release is counted instead of freeing it.
struct CountedTable : OrvexInputLightFalloffTable
{
    int* releases = nullptr;
    void Release() override { ++*releases; }
};

// The falloff reference: assigning takes one on the new table and lets the
// old one go; the release runs when the count reaches 0.
TEST(LightFalloffTable, AssigningAndReleasingCountTheReferences)
{
    int releasesA = 0, releasesB = 0;
    CountedTable a, b;
    a.releases = &releasesA;
    b.releases = &releasesB;
    OrvexInputLightFalloffTable* slot = nullptr;
    AssignLightFalloffTable(slot, &a); // a: 2 (its own and the slot's)
    EXPECT_EQ(a.refCount.load(), 2);
    AssignLightFalloffTable(slot, &b);
    EXPECT_EQ(a.refCount.load(), 1);
    EXPECT_EQ(b.refCount.load(), 2);
    EXPECT_EQ(releasesA, 0);
    ReleaseLightFalloffTable(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(b.refCount.load(), 1);
    ReleaseRefcounted(&a);
    EXPECT_EQ(releasesA, 1);
    AssignLightFalloffTable(slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(releasesB, 0);
}

// Without a GI runtime manager a light's reference stays null and a refresh
// changes nothing.
TEST(LightFalloffTable, WithoutAGIRuntimeTheReferenceStaysNull)
{
    EnlightenRuntimeManager* installed = GetEnlightenRuntimeManager();
    SetEnlightenRuntimeManager(nullptr);
    {
        SharedLightData d(kMemDefault);
        d.Reset();
        EXPECT_EQ(d.m_GIInput.falloffTable, nullptr);
        RefreshLightFalloffTable(d.m_GIInput);
        EXPECT_EQ(d.m_GIInput.falloffTable, nullptr);
    }
    SetEnlightenRuntimeManager(installed);
}

// With one, a reset light refers to the manager's table (made once: the
// manager's reference and the light's), a copy of the record holds one more,
// and the table's data is the falloff curve: entries 0 and 1 zero, entry 8
// at d = 0.25: 1 / (1 + 25 x 0.0625) = 0.390244, entry 15 one.
TEST(LightFalloffTable, LightsShareTheGIRuntimesTable)
{
    EnlightenRuntimeManager* installed = GetEnlightenRuntimeManager();
    {
        EnlightenRuntimeManager manager(1, 100);
        SetEnlightenRuntimeManager(&manager);
        SharedLightData d(kMemDefault);
        d.Reset();
        OrvexInputLightFalloffTable* table = manager.GetLightFalloffTable();
        ASSERT_EQ(d.m_GIInput.falloffTable, table);
        EXPECT_EQ(table->refCount.load(), 2);
        {
            SharedLightData* copy = d.Clone();
            EXPECT_EQ(copy->m_GIInput.falloffTable, table);
            EXPECT_EQ(table->refCount.load(), 3);
            copy->Release();
        }
        EXPECT_EQ(table->refCount.load(), 2);
        d.Reset();
        EXPECT_EQ(table->refCount.load(), 2);
        const float* values = GetLightFalloffTableData(d.m_GIInput);
        EXPECT_EQ(values[0], 0.0f);
        EXPECT_EQ(values[1], 0.0f);
        EXPECT_NEAR(values[8], 0.390244f, 1e-5f);
        EXPECT_EQ(values[15], 1.0f);
        SetEnlightenRuntimeManager(installed);
    }
}
} // namespace
