// The lights of a camera's culling results: the visible light list's copies
// and releases count the shared data's references, the shadow-casting visible
// lights get their shadowed-light records, and releasing the results frees
// what culling made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/VisibleLightList.h"
#include "engine/core/memory/MemoryLabel.h"

namespace
{
// A stand-in for lighting's shared light data: its reference count and
// shadow type, reached through the services the list calls.
struct FakeLightData
{
    int32_t shadowType = 0;
    int32_t refs = 1;
    int32_t destroyed = 0;
};

FakeLightData* Fake(SharedLightData* data)
{
    return reinterpret_cast<FakeLightData*>(data);
}
SharedLightData* AsShared(FakeLightData& fake)
{
    return reinterpret_cast<SharedLightData*>(&fake);
}

class CullingResultsLights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetVisibleLightServices();
        VisibleLightServices& services = GetVisibleLightServices();
        services.retainSharedLightData = [](SharedLightData* d) { ++Fake(d)->refs; };
        services.releaseSharedLightData = [](SharedLightData* d)
        {
            if (--Fake(d)->refs == 0)
                ++Fake(d)->destroyed;
        };
        services.shadowType = [](const SharedLightData* d)
        { return reinterpret_cast<const FakeLightData*>(d)->shadowType; };
        services.destroyPerObjectLists = nullptr;
    }
    void TearDown() override { GetVisibleLightServices() = m_Saved; }

    static ActiveLight Record(FakeLightData& data, uint8_t inShadowRange, uint8_t visible)
    {
        ActiveLight a;
        a.light = AsShared(data);
        a.isInShadowRange = inShadowRange;
        a.visible = visible;
        a.shadowedLightIndex = 7; // stale: every light in range gets a fresh index
        return a;
    }

    VisibleLightServices m_Saved;
};

TEST_F(CullingResultsLights, OnlyVisibleLightsInShadowRangeWithAShadowTypeAreShadowed)
{
    struct Case
    {
        uint8_t inShadowRange;
        uint8_t visible;
        int32_t shadowType;
        int32_t expectedIndex;
    };
    // The shadowed count grows only with the lights that cast.
    const Case cases[] = {
        {1, 1, 1, 0},  // hard shadows
        {1, 1, 0, -1}, // both flags but no shadows
        {1, 0, 2, -1}, // offscreen
        {0, 1, 2, -1}, // beyond the shadow distance
        {1, 1, 2, 1},  // soft shadows: the second record
        {0, 0, 0, -1},
    };
    FakeLightData data[6];
    VisibleLightList lights;
    for (int i = 0; i < 6; ++i)
    {
        data[i].shadowType = cases[i].shadowType;
        lights.lights.push_back(Record(data[i], cases[i].inShadowRange, cases[i].visible));
    }
    ShadowedLightArray shadowed;
    AddShadowedLights(lights, shadowed, 0, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lights.lights[size_t(i)].shadowedLightIndex, cases[i].expectedIndex) << "case " << i;
    ASSERT_EQ(shadowed.size(), 2u);
    EXPECT_EQ(shadowed[0].lightIndex, 0);
    EXPECT_EQ(shadowed[1].lightIndex, 4);

    // A range [2, 5) over a fresh list: the records outside it keep their
    // index, an empty range changes nothing.
    VisibleLightList again;
    for (int i = 0; i < 6; ++i)
        again.lights.push_back(Record(data[i], cases[i].inShadowRange, cases[i].visible));
    ShadowedLightArray second;
    AddShadowedLights(again, second, 3, 3);
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(again.lights[3].shadowedLightIndex, 7);
    AddShadowedLights(again, second, 2, 5);
    const int32_t expected[6] = {7, 7, -1, -1, 0, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(again.lights[size_t(i)].shadowedLightIndex, expected[i]) << "record " << i;
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].lightIndex, 4);
}

TEST_F(CullingResultsLights, AnAppendedShadowedLightStartsEmptyAndTheArrayDoubles)
{
    ShadowedLightArray shadowed;
    EXPECT_EQ(shadowed.records.get_memory_label(), kMemTempJobAlloc);
    EXPECT_EQ(shadowed.records.capacity(), 0u);
    const size_t capacities[5] = {1, 2, 4, 4, 8};
    for (size_t i = 0; i < 5; ++i)
    {
        ShadowedLight& record = shadowed.Append();
        EXPECT_EQ(shadowed.records.capacity(), capacities[i]) << "after " << i + 1;
        record.lightIndex = int32_t(i);
    }
    const ShadowedLight& last = shadowed[4];
    EXPECT_EQ(last.lightIndex, 4);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isinf(last.casterBoundsMin[axis]) && last.casterBoundsMin[axis] > 0);
        EXPECT_TRUE(std::isinf(last.casterBoundsMax[axis]) && last.casterBoundsMax[axis] < 0);
    }
    EXPECT_TRUE(last.casterCullingTicket.IsEmpty());
    EXPECT_EQ(last.occlusionHandle, nullptr);
    EXPECT_EQ(last.hasCasters, 0);
    EXPECT_EQ(last.casterCount, 0u);
    for (const VisibleIndexList& list : last.casterLists)
    {
        EXPECT_EQ(list.indices, nullptr);
        EXPECT_EQ(list.size, 0u);
    }
    EXPECT_EQ(last.cullingParameters.cullingPlaneCount, 0);
}

TEST_F(CullingResultsLights, ACopyHoldsItsOwnReferencesAndTheLastReleaseDestroys)
{
    FakeLightData a, b;
    {
        VisibleLightList lights(kMemTempJobAlloc);
        lights.lights.push_back(Record(a, 1, 1));
        lights.lights.push_back(Record(b, 1, 1));
        lights.lights.push_back(Record(a, 0, 0));
        a.refs = 2; // the two records' references
        b.refs = 1;
        lights.hasMainLight = 1;
        lights.numDirLights = 1;
        lights.numPointLights = 1;
        lights.numOffScreenPointLights = 1;
        lights.hasDirectionalShadowLights = 1;
        lights.localBit3 = 1;

        VisibleLightList copy;
        lights.CopyTo(copy);
        EXPECT_EQ(a.refs, 4);
        EXPECT_EQ(b.refs, 2);
        ASSERT_EQ(copy.lights.size(), 3u);
        EXPECT_EQ(copy.lights[1].light, AsShared(b));
        EXPECT_EQ(copy.hasMainLight, 1);
        EXPECT_EQ(copy.numDirLights, 1);
        EXPECT_EQ(copy.numPointLights, 1);
        EXPECT_EQ(copy.numOffScreenPointLights, 1);
        EXPECT_EQ(copy.hasDirectionalShadowLights, 1);
        EXPECT_EQ(copy.localBit3, 1);

        lights.Release();
        EXPECT_TRUE(lights.lights.empty());
        EXPECT_EQ(lights.lights.capacity(), 0u);
        EXPECT_EQ(a.refs, 2);
        EXPECT_EQ(b.refs, 1);
        EXPECT_EQ(a.destroyed + b.destroyed, 0);
        // The copy goes at the end of the scope with the last references.
    }
    EXPECT_EQ(a.refs, 0);
    EXPECT_EQ(b.refs, 0);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
}

TEST_F(CullingResultsLights, FinishingLightCullingShadowsTheRangeOnlyWithShadowsAndAPath)
{
    struct Case
    {
        bool shadowsAllowed;
        int32_t renderingPath;
        size_t expectedShadowed;
    };
    const Case cases[] = {{true, 1, 2}, {true, 0, 0}, {false, 1, 0}, {true, 3, 2}};
    for (const Case& c : cases)
    {
        FakeLightData directional, point, offscreen;
        directional.shadowType = 1;
        point.shadowType = 2;
        offscreen.shadowType = 1;
        {
            CameraCullingResults results;
            EXPECT_EQ(results.perLightCullingData.get_memory_label(), kMemDynamicArray);
            EXPECT_EQ(results.visibleLightIndices.get_memory_label(), kMemDynamicArray);
            EXPECT_EQ(results.visibleLights.lights.get_memory_label(), kMemTempJobAlloc);
            results.parameters.renderingPath = c.renderingPath;
            VisibleLightList& lights = results.visibleLights;
            lights.lights.push_back(Record(directional, 1, 1));
            lights.lights.push_back(Record(point, 1, 1));
            // An offscreen record carrying both flags lies past the range
            // shadows are considered for (one directional, one point light).
            lights.lights.push_back(Record(offscreen, 1, 1));
            lights.numDirLights = 1;
            lights.numPointLights = 1;
            lights.numOffScreenPointLights = 1;
            FinishLightCulling(results, c.shadowsAllowed);
            EXPECT_EQ(results.shadowedLights.size(), c.expectedShadowed) << "path " << c.renderingPath;
            EXPECT_EQ(lights.hasShadowLights, 1) << "a visible light casts, whatever the path";
            EXPECT_EQ(lights.lights[2].shadowedLightIndex, 7);
            if (c.expectedShadowed == 2)
            {
                EXPECT_EQ(lights.lights[0].shadowedLightIndex, 0);
                EXPECT_EQ(lights.lights[1].shadowedLightIndex, 1);
            }
            ASSERT_EQ(results.visibleLightIndices.size(), 3u);
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_EQ(results.visibleLightIndices[size_t(i)], i);
            // Releasing the results frees the caster lists culling gave the
            // shadowed lights and the shadow culling block.
            if (!results.shadowedLights.empty())
                results.shadowedLights[0].casterLists[1].Allocate(8);
            ShadowCullingData& kept = CreateShadowCullingData(results);
            EXPECT_EQ(&CreateShadowCullingData(results), &kept);
            EXPECT_EQ(results.shadowCullingData, &kept);
            // The records' references are the fakes' only ones.
            directional.refs = point.refs = offscreen.refs = 1;
        }
        EXPECT_EQ(directional.destroyed + point.destroyed + offscreen.destroyed, 3);
    }
}

TEST_F(CullingResultsLights, ResultsThatNeverCulledHoldNoLights)
{
    FakeLightData plain; // outlives the results, which release its record
    CameraCullingResults results;
    EXPECT_TRUE(results.visibleLights.lights.empty());
    EXPECT_TRUE(results.shadowedLights.empty());
    EXPECT_TRUE(results.visibleLightIndices.empty());
    EXPECT_TRUE(results.perLightCullingData.empty());
    EXPECT_EQ(results.shadowCullingData, nullptr);
    EXPECT_EQ(results.visibleLights.hasMainLight, 0);
    EXPECT_EQ(results.visibleLights.hasShadowLights, 0);
    // Lights without shadows leave the flag clear.
    results.visibleLights.lights.push_back(Record(plain, 1, 1));
    results.visibleLights.hasShadowLights = 1;
    FinishLightCulling(results, true);
    EXPECT_EQ(results.visibleLights.hasShadowLights, 0);
    EXPECT_TRUE(results.shadowedLights.empty());
}
} // namespace
