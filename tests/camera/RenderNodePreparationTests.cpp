// Render node preparation: jobs over the visible lists write their own
// ranges, the combine step fills the gaps they leave, deferred entries are
// built on the main thread after every job-built node, and nothing visible
// schedules nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/camera/RenderNodePreparation.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"

namespace
{
// A renderer whose layer is its marker: every node it adds carries it.
class MarkedRenderer : public BaseRenderer
{
public:
    MarkedRenderer(uint32_t type, int marker) : BaseRenderer(type), m_Marker(marker) {}
    int GetLayer() const override { return m_Marker; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int) const override { return 0; }

private:
    int m_Marker;
};

constexpr uint32_t kJobBuiltType = 4;
constexpr uint32_t kPlainType = 5;

// Builds nodes on the job for even markers and hands odd ones to the main thread.
void EvenOnJob(RenderNodePrepareContext& context)
{
    for (; context.itemCursor < context.itemEnd; ++context.itemCursor)
    {
        BaseRenderer* r = context.CurrentSceneNode().renderer;
        if (r->GetRendererType() != kJobBuiltType)
            return;
        if (r->GetLayer() % 2)
        {
            context.DeferToMainThread();
            continue;
        }
        RenderNodeRequest request{r, 0.0f, int32_t(context.outputIndex), &context.pages};
        context.outputIndex = uint32_t(r->AddAsRenderNode(*context.queue, request)) + 1;
    }
}

TEST(RenderNodePreparation, NothingVisibleSchedulesNothingAndLeavesTheQueueEmpty)
{
    RenderNodeQueue queue(kMemRenderer);
    SceneNodeList lists[kVisibleListCount] = {};
    VisibleIndexList visible[kVisibleListCount];
    EXPECT_EQ(ScheduleRenderNodePreparation(queue, lists, visible, nullptr, kPrepareAddProjectors), nullptr);
    EXPECT_FALSE(FinishRenderNodePreparation(nullptr));
    EXPECT_EQ(queue.GetNodeCount(), 0u);
}

TEST(RenderNodePreparation, CombineMovesTheLastNodesOfLaterJobsIntoTheGaps)
{
    // Job 0 wrote 3 of its 5 slots, job 1 all 5 of its own.
    RenderNodeQueue queue(kMemRenderer);
    queue.nodes.resize_uninitialized(10);
    for (uint32_t i = 0; i < 10; ++i)
        queue.nodes[i].layer = i;
    RenderNodePrepareContext first(queue.customDataPages), second(queue.customDataPages);
    first.outputIndex = 3;
    second.outputIndex = 10;
    RenderNodePrepareData data;
    data.queue = &queue;
    data.jobCount = 2;
    data.ranges[0] = {0, 5, 2};
    data.ranges[1] = {5, 5, 2};
    data.contexts[0] = &first;
    data.contexts[1] = &second;
    CombineRenderNodePreparation(&data);
    data.contexts[0] = data.contexts[1] = nullptr;
    EXPECT_EQ(queue.jobNodeCount, 8);
    const uint32_t expected[8] = {0, 1, 2, 9, 8, 5, 6, 7};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(queue.nodes[i].layer, expected[i]) << "slot " << i;
    queue.nodes.clear_dealloc(); // the slots hold no references
}

int g_ProjectorCalls = 0;
size_t g_NodesBeforeProjectors = 0;
void CountProjectorCall(RenderNodeQueue& queue)
{
    ++g_ProjectorCalls;
    g_NodesBeforeProjectors = queue.GetNodeCount();
}

TEST(RenderNodePreparation, ProjectorsAddTheirNodesOnlyWhenAskedAndAfterTheRenderers)
{
    SetProjectorNodeHook(&CountProjectorCall);
    struct Case
    {
        const char* what;
        uint32_t visibleCount;
        uint32_t flags;
        int calls;
    };
    const Case cases[] = {
        {"asked", 2, kPrepareAddProjectors, 1},
        {"not asked", 2, 0, 0},
        {"asked but nothing visible", 0, kPrepareAddProjectors, 0},
    };
    for (const Case& c : cases)
    {
        MarkedRenderer a(kPlainType, 1), b(kPlainType, 2);
        SceneNode nodes[2] = {};
        nodes[0].renderer = &a;
        nodes[1].renderer = &b;
        AABB bounds[2];
        int32_t indices[2] = {0, 1};
        SceneNodeList lists[kVisibleListCount] = {};
        VisibleIndexList visible[kVisibleListCount];
        lists[0] = {nodes, bounds, 2};
        visible[0].indices = indices;
        visible[0].size = visible[0].capacity = c.visibleCount;
        g_ProjectorCalls = 0;
        g_NodesBeforeProjectors = 0;
        RenderNodeQueue queue(kMemRenderer);
        const bool changed =
            FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, lists, visible, nullptr, c.flags));
        EXPECT_EQ(changed, c.visibleCount != 0) << c.what;
        EXPECT_EQ(g_ProjectorCalls, c.calls) << c.what;
        if (c.calls)
        {
            EXPECT_EQ(g_NodesBeforeProjectors, size_t(c.visibleCount)) << c.what;
        }
        EXPECT_EQ(queue.GetNodeCount(), size_t(c.visibleCount)) << c.what;
        queue.ReleaseNodes();
    }
    SetProjectorNodeHook(nullptr);
}

TEST(RenderNodePreparation, GapsTakeTheLastNodesOfTheHighestJobsThatStillHaveSome)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> written;  // per job of four slots each
        std::vector<uint32_t> expected; // the layers of the dense part
    };
    // Three jobs writing 2, 0 and 3 of four: job 0's gap [2, 4) takes slots 10
    // and 9 of job 2, job 1's gap [4, 8) takes slot 8, job 2 then has none
    // left and the dense part ends after job 1's one node.
    const Case cases[] = {
        {"one job leaves its gap", {3}, {0, 1, 2}},
        {"donors run out", {2, 0, 3}, {0, 1, 10, 9, 8}},
        {"nothing written", {0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemRenderer);
        const uint32_t jobs = uint32_t(c.written.size());
        queue.nodes.resize_uninitialized(4 * jobs);
        for (uint32_t i = 0; i < 4 * jobs; ++i)
            queue.nodes[i].layer = i;
        std::vector<std::unique_ptr<RenderNodePrepareContext>> contexts;
        RenderNodePrepareData data;
        data.queue = &queue;
        data.jobCount = int(jobs);
        for (uint32_t j = 0; j < jobs; ++j)
        {
            contexts.push_back(std::make_unique<RenderNodePrepareContext>(queue.customDataPages));
            contexts.back()->outputIndex = 4 * j + c.written[j];
            data.ranges[j] = {int(4 * j), 4, 2};
            data.contexts[j] = contexts.back().get();
        }
        CombineRenderNodePreparation(&data);
        for (uint32_t j = 0; j < jobs; ++j)
            data.contexts[j] = nullptr;
        EXPECT_EQ(queue.jobNodeCount, int32_t(c.expected.size())) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(queue.nodes[i].layer, c.expected[i]) << c.what << " slot " << i;
        queue.nodes.clear_dealloc(); // the slots hold no references
    }
}

TEST(RenderNodePreparation, DrawListsMadeByTheJobsAreKeptOnlyWhenNoNodeMoved)
{
    RegisterRenderNodePrepareCallbacks(kJobBuiltType, &DefaultPrepareRenderNodes, &EvenOnJob);
    // 1200 items of one list, enough for several jobs. With even markers
    // every job fills its range and the lists cover all 1200 nodes; with
    // every third marker odd the jobs leave gaps that later jobs' nodes fill,
    // so the jobs' lists name nodes that have moved and are dropped.
    struct Case
    {
        const char* what;
        int oddEvery; // 0: no odd markers
        bool kept;
    };
    const Case cases[] = {{"no gaps", 0, true}, {"gaps filled", 3, false}};
    for (const Case& c : cases)
    {
        std::vector<MarkedRenderer*> renderers;
        std::vector<SceneNode> nodes;
        std::vector<AABB> bounds;
        std::vector<int32_t> indices;
        for (int i = 0; i < 1200; ++i)
        {
            const bool odd = c.oddEvery && i % c.oddEvery == 0;
            renderers.push_back(new MarkedRenderer(kJobBuiltType, 2 * i + (odd ? 1 : 0)));
            SceneNode node{};
            node.renderer = renderers.back();
            nodes.push_back(node);
            bounds.push_back(AABB());
            indices.push_back(i);
        }
        SceneNodeList lists[kVisibleListCount] = {};
        VisibleIndexList visible[kVisibleListCount];
        lists[0] = {nodes.data(), bounds.data(), uint32_t(nodes.size())};
        visible[0].indices = indices.data();
        visible[0].size = visible[0].capacity = uint32_t(indices.size());
        RenderListSortView view;
        view.worldToCamera.MakeIdentity();
        RenderNodeQueue queue(kMemRenderer);
        RenderNodePrepareData* data = ScheduleRenderNodePreparation(queue, lists, visible, nullptr, 0, &view);
        ASSERT_NE(data, nullptr);
        EXPECT_GT(data->jobCount, 1) << c.what;
        FinishRenderNodePreparation(data);
        EXPECT_EQ(queue.GetNodeCount(), 1200u) << c.what;
        const auto* prepared = static_cast<const PreparedRenderObjectLists*>(queue.derivedData);
        EXPECT_EQ(prepared != nullptr, c.kept) << c.what;
        if (prepared)
        {
            EXPECT_EQ(prepared->nodeCount, 1200u) << c.what;
        }
        queue.ReleaseNodes();
        EXPECT_EQ(queue.derivedData, nullptr) << c.what;
        for (MarkedRenderer* r : renderers)
            delete r;
    }
    RegisterRenderNodePrepareCallbacks(kJobBuiltType, nullptr, nullptr);
}

TEST(RenderNodePreparation, JobBuiltNodesComeFirstAndDeferredOnesFollowInListOrder)
{
    RegisterRenderNodePrepareCallbacks(kJobBuiltType, &DefaultPrepareRenderNodes, &EvenOnJob);
    // Two visible lists (0 and 2) of runs of both types: 1200 items in all,
    // enough for several jobs.
    std::vector<MarkedRenderer*> renderers;
    std::vector<SceneNode> nodes[kVisibleListCount];
    std::vector<AABB> bounds[kVisibleListCount];
    std::vector<int32_t> indices[kVisibleListCount];
    std::vector<uint32_t> jobBuilt, deferred; // the markers, in list order
    int marker = 0;
    for (int list : {0, 2})
        for (int i = 0; i < 600; ++i, ++marker)
        {
            const uint32_t type = (i / 7) % 3 == 2 ? kPlainType : kJobBuiltType;
            renderers.push_back(new MarkedRenderer(type, marker));
            SceneNode node{};
            node.renderer = renderers.back();
            nodes[list].push_back(node);
            bounds[list].push_back(AABB());
            indices[list].push_back(i);
            (type == kJobBuiltType && marker % 2 == 0 ? jobBuilt : deferred).push_back(uint32_t(marker));
        }
    SceneNodeList lists[kVisibleListCount] = {};
    VisibleIndexList visible[kVisibleListCount];
    for (int list : {0, 2})
    {
        lists[list] = {nodes[list].data(), bounds[list].data(), uint32_t(nodes[list].size())};
        visible[list].indices = indices[list].data();
        visible[list].size = visible[list].capacity = uint32_t(indices[list].size());
    }

    RenderNodeQueue queue(kMemRenderer);
    RenderNodePrepareData* data = ScheduleRenderNodePreparation(queue, lists, visible, nullptr, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->jobCount, 1);
    EXPECT_TRUE(FinishRenderNodePreparation(data));
    ASSERT_EQ(queue.GetNodeCount(), 1200u);
    EXPECT_EQ(queue.jobNodeCount, 1200);

    // The job-built part is dense but its order follows the gap filling; the
    // deferred part is exactly list order.
    std::vector<uint32_t> head, tail;
    for (size_t i = 0; i < queue.GetNodeCount(); ++i)
        (i < jobBuilt.size() ? head : tail).push_back(queue.GetNode(i).layer);
    std::sort(head.begin(), head.end());
    EXPECT_EQ(head, jobBuilt);
    EXPECT_EQ(tail, deferred);

    queue.ReleaseNodes();
    for (MarkedRenderer* r : renderers)
        delete r;
    RegisterRenderNodePrepareCallbacks(kJobBuiltType, nullptr, nullptr);
}
} // namespace
