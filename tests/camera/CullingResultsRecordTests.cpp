// The culling record's own fields: list 0 from an occlusion query or from
// the scene, the query and the shadowed lights' handles released with the
// record, every ticket waited for on release, and the shadow casters of
// lists 1 to 4 numbered as one list with their corners.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/OcclusionCulling.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/ModuleInterfaces.h"

namespace
{
// Answers a fixed count and a query of its own, and counts the releases.
class CountingOcclusion : public IOcclusionCulling
{
public:
    uint32_t GetMaxVisibleCount(const void*) override { return 7; }
    void* CreateQuery(const void* data) override
    {
        lastData = data;
        return &query;
    }
    void ReleaseQuery(void* q) override { releasedQueries.push_back(q); }
    void ReleaseHandle(void* h) override { releasedHandles.push_back(h); }

    int query = 0;
    const void* lastData = nullptr;
    std::vector<void*> releasedQueries;
    std::vector<void*> releasedHandles;
};

struct OcclusionRegistered
{
    explicit OcclusionRegistered(IOcclusionCulling* o) { SetOcclusionCullingInterface(o); }
    ~OcclusionRegistered() { SetOcclusionCullingInterface(nullptr); }
};

TEST(CullingResultsRecord, ListZeroComesFromTheOcclusionQueryOrFromTheScene)
{
    const SceneNode nodes[1] = {};
    const AABB bounds[1] = {};
    const SceneNodeList lists[kVisibleListCount] = {
        {nodes, bounds, 3}, {nodes, bounds, 4}, {nodes, bounds, 0}, {nodes, bounds, 2}, {nodes, bounds, 1}};
    const int occlusionData = 0;
    CountingOcclusion occlusion;
    struct Case
    {
        const char* what;
        bool registered;
        const void* data;
        uint32_t list0;
        bool query;
    };
    const Case cases[] = {
        {"no occlusion data", true, nullptr, 3, false},
        {"data without a module", false, &occlusionData, 3, false},
        {"data and a module", true, &occlusionData, 7, true},
    };
    for (const Case& c : cases)
    {
        occlusion.releasedQueries.clear();
        {
            OcclusionRegistered registered(c.registered ? &occlusion : nullptr);
            CameraCullingResults results;
            results.visibleLights.numDirLights = 2;
            results.visibleLights.numSpotLights = 1;
            results.visibleLights.numPointLights = 4;
            results.visibleLights.numOffScreenSpotLights = 3;
            results.visibleLights.numOffScreenPointLights = 5;
            AllocateOcclusionVisibleList(results, c.data);
            EXPECT_EQ(results.visibleLights.numDirLights, 0) << c.what;
            EXPECT_EQ(results.visibleLights.numSpotLights, 0) << c.what;
            EXPECT_EQ(results.visibleLights.numPointLights, 0) << c.what;
            EXPECT_EQ(results.visibleLights.numOffScreenSpotLights, 0) << c.what;
            EXPECT_EQ(results.visibleLights.numOffScreenPointLights, 0) << c.what;
            EXPECT_EQ(results.occlusionQuery != nullptr, c.query) << c.what;
            EXPECT_EQ(results.occlusionEnabled, c.query ? 1 : 0) << c.what;
            results.AllocateSceneVisibleLists(lists);
            EXPECT_EQ(results.visible[0].capacity, c.list0) << c.what;
            EXPECT_EQ(results.visible[1].capacity, 4u) << c.what;
            EXPECT_EQ(results.visible[2].capacity, 0u) << c.what;
            EXPECT_EQ(results.visible[3].capacity, 2u) << c.what;
            EXPECT_EQ(results.visible[4].capacity, 1u) << c.what;
            if (c.query)
            {
                EXPECT_EQ(occlusion.lastData, &occlusionData);
                results.shadowedLights.Append().occlusionHandle = &occlusion.lastData;
                results.shadowedLights.Append();
            }
        }
        // Released with the record, the query and the one handle that was set.
        EXPECT_EQ(occlusion.releasedQueries, c.query ? std::vector<void*>{&occlusion.query} : std::vector<void*>{})
            << c.what;
    }
    EXPECT_EQ(occlusion.releasedHandles, std::vector<void*>{&occlusion.lastData});
}

std::atomic<int> s_Ran{0};
void CountRun(void*)
{
    s_Ran.fetch_add(1);
}

TEST(CullingResultsRecord, ReleaseWaitsForTheExtraAndTheShadowListTickets)
{
    s_Ran = 0;
    CameraCullingResults results;
    SubmitJob(results.extraCullingTicket, &CountRun, nullptr);
    SubmitJob(results.shadowListPreparationTicket, &CountRun, nullptr);
    results.WaitForCullingJobs();
    EXPECT_EQ(s_Ran.load(), 2);
    EXPECT_TRUE(results.extraCullingTicket.IsEmpty());
    EXPECT_TRUE(results.shadowListPreparationTicket.IsEmpty());
}

// Lists 1 to 4 hold 3, 2, 0 and 2 nodes: list 2's indices go up by 3, list
// 4's by 3 + 2 + 0; list 0 stays out.
TEST(CullingResultsRecord, TheShadowCasterListNumbersListsOneToFourAsOne)
{
    const SceneNode nodes[3] = {};
    const AABB bounds1[3] = {AABB({0, 0, 0}, {1, 1, 1}), AABB({5, 0, 0}, {1, 1, 1}), AABB({0, 5, 0}, {1, 2, 3})};
    const AABB bounds2[2] = {AABB({9, 9, 9}, {1, 1, 1}), AABB({-4, 0, 0}, {0.5f, 0.5f, 0.5f})};
    const AABB bounds4[2] = {AABB({1, 1, 1}, {1, 1, 1}), AABB({0, 0, -7}, {2, 2, 2})};
    CameraCullingResults results;
    SceneCullingParameters& p = results.parameters;
    p.renderers[0] = {nodes, bounds1, 3};
    p.renderers[1] = {nodes, bounds1, 3};
    p.renderers[2] = {nodes, bounds2, 2};
    p.renderers[3] = {nullptr, nullptr, 0};
    p.renderers[4] = {nodes, bounds4, 2};
    results.AllocateSceneVisibleLists(p.renderers);
    auto set = [&](int list, std::vector<int32_t> indices)
    {
        for (int32_t i : indices)
            results.visible[list].indices[results.visible[list].size++] = i;
    };
    set(0, {0, 1, 2});
    set(1, {0, 2});
    set(2, {1});
    set(4, {1});
    ScheduleShadowCasterListPreparation(results, JobTicket());
    WaitForJobTicket(results.shadowListPreparationTicket);
    EXPECT_EQ(std::vector<int32_t>(results.shadowCasterIndices.begin(), results.shadowCasterIndices.end()),
              (std::vector<int32_t>{0, 2, 4, 6}));
    ASSERT_EQ(results.shadowCasterBounds.size(), 8u);
    const Vector3f expected[8] = {{-1, -1, -1},          {1, 1, 1},           {-1, 3, -3},  {1, 7, 3},
                                  {-4.5f, -0.5f, -0.5f}, {-3.5f, 0.5f, 0.5f}, {-2, -2, -9}, {2, 2, -5}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(results.shadowCasterBounds[size_t(i)][k], expected[i][k]) << i << " " << k;
}
} // namespace
