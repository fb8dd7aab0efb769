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
#include "engine/meshes/renderers/BaseRenderer.h"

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

class TypedRenderer : public BaseRenderer
{
public:
    explicit TypedRenderer(uint32_t type) : BaseRenderer(type) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int) const override { return 0; }
};

// The split runs over every visible list after culling, in ranges of at
// least 500 visible indices: list 1 sees every other of 2400 nodes (1200,
// more than one range), list 3 two nodes. Nodes whose flags ask for
// "OnWillRenderObject" go to the flagged renderers, those of the types that
// listen (1 and 5, not 3) to their type's list, in list order and each
// list's visible order; a node without a renderer is skipped.
TEST(CullingResultsRecord, TheSplitSortsEveryListsVisibleRenderersByFlagAndType)
{
    TypedRenderer typed[3] = {TypedRenderer(1), TypedRenderer(3), TypedRenderer(5)};
    std::vector<SceneNode> scene(2400), own(2);
    for (size_t i = 0; i < scene.size(); ++i)
    {
        scene[i] = SceneNode{};
        scene[i].renderer = i % 13 == 0 ? nullptr : &typed[i % 3];
        scene[i].flags = i % 7 == 0 ? SceneNodeFlags::kWillRenderObject : 0u;
    }
    own[0] = SceneNode{};
    own[0].renderer = &typed[2];
    own[0].flags = SceneNodeFlags::kWillRenderObject;
    own[1] = SceneNode{};
    own[1].renderer = &typed[1];
    CameraCullingResults results;
    results.parameters.renderers[1] = {scene.data(), nullptr, uint32_t(scene.size())};
    results.parameters.renderers[3] = {own.data(), nullptr, 2};
    results.AllocateSceneVisibleLists(results.parameters.renderers);
    std::vector<BaseRenderer*> flagged, type1, type5;
    for (uint32_t i = 0; i < scene.size(); i += 2)
    {
        results.visible[1].indices[results.visible[1].size++] = int32_t(i);
        if (!scene[i].renderer)
            continue;
        if (i % 7 == 0)
            flagged.push_back(scene[i].renderer);
        if (i % 3 == 0)
            type1.push_back(scene[i].renderer);
        if (i % 3 == 2)
            type5.push_back(scene[i].renderer);
    }
    results.visible[3].indices[0] = 1;
    results.visible[3].indices[1] = 0;
    results.visible[3].size = 2;
    flagged.push_back(&typed[2]);
    type5.push_back(&typed[2]);
    // Something left from before goes.
    results.flaggedRenderers.push_back(&typed[1]);

    bool wanted[kRendererTypeCount] = {};
    wanted[1] = wanted[5] = true;
    ScheduleRendererTypeSplit(results, wanted, JobTicket());
    EXPECT_FALSE(results.perTypeSplitTicket.IsEmpty());
    WaitForJobTicket(results.perTypeSplitTicket);
    auto list = [](const dynamic_array<BaseRenderer*>& a) { return std::vector<BaseRenderer*>(a.begin(), a.end()); };
    EXPECT_EQ(list(results.flaggedRenderers), flagged);
    EXPECT_EQ(list(results.perTypeRenderers[1]), type1);
    EXPECT_EQ(list(results.perTypeRenderers[5]), type5);
    EXPECT_TRUE(results.perTypeRenderers[3].empty());
    EXPECT_GT(type1.size(), 300u);
}

// Five lists by five counts: each sized for its count and empty, a count of
// 0 without storage; a second allocation replaces the first.
TEST(CullingResultsRecord, FiveListsAreAllocatedByFiveCounts)
{
    VisibleIndexList lists[kVisibleListCount];
    AllocateVisibleIndexLists(lists, {3, 0, 2, 1, 4});
    const uint32_t want[kVisibleListCount] = {3, 0, 2, 1, 4};
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        EXPECT_EQ(lists[i].capacity, want[i]) << i;
        EXPECT_EQ(lists[i].size, 0u) << i;
        EXPECT_EQ(lists[i].indices == nullptr, want[i] == 0) << i;
    }
    lists[0].size = 2;
    AllocateVisibleIndexLists(lists, {0, 5, 0, 0, 0});
    EXPECT_EQ(lists[0].indices, nullptr);
    EXPECT_EQ(lists[0].size, 0u);
    EXPECT_EQ(lists[1].capacity, 5u);
    for (VisibleIndexList& list : lists)
        list.Free();
}
} // namespace
