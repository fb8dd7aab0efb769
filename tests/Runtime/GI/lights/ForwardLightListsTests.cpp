// The per-object light lists built in jobs: which lights each node takes,
// their order, the offscreen mark, the job ranges and the merged table.
// Importances worked by hand in the comments.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/lights/ForwardLightLists.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"

namespace
{
RenderNode Node(const Vector3f& centre, uint32_t layer = 0, uint16_t lightmap = 0xFFFF)
{
    RenderNode node{};
    node.worldAABB = AABB(centre, {0.5f, 0.5f, 0.5f});
    node.layer = layer;
    node.lightmapIndex = lightmap;
    return node;
}

// Active lights in culling's group order; they share one record of shared
// data per light kind, which they do not own.
class Lights
{
public:
    Lights() : m_Directional(kMemDefault), m_Point(kMemDefault)
    {
        m_Directional.type = kLightDirectional;
        m_Point.type = kLightPoint;
    }
    ~Lights()
    {
        for (ActiveLight& a : active.lights)
            a.light = nullptr;
    }
    void AddDirectional(float luminance, int32_t bakeMode = 0, uint32_t mask = 0xFFFFFFFFu)
    {
        ActiveLight a;
        a.light = &m_Directional;
        a.type = kLightDirectional;
        a.luminance = luminance;
        a.bakeMode = bakeMode;
        a.cullingMask = mask;
        active.lights.push_back(a);
        ++active.numDirLights;
    }
    void AddPoint(const Vector3f& p, float range, int32_t renderMode = kLightRenderAuto, bool offscreen = false,
                  uint32_t mask = 0xFFFFFFFFu)
    {
        ActiveLight a;
        a.light = &m_Point;
        a.type = kLightPoint;
        a.luminance = 1.0f;
        a.renderMode = renderMode;
        a.cullingMask = mask;
        a.offscreen = offscreen ? 1 : 0;
        a.positionAndRange[0] = a.boundingSphere[0] = p.x;
        a.positionAndRange[1] = a.boundingSphere[1] = p.y;
        a.positionAndRange[2] = a.boundingSphere[2] = p.z;
        a.positionAndRange[3] = a.boundingSphere[3] = range;
        active.lights.push_back(a);
        ++(offscreen ? active.numOffScreenPointLights : active.numPointLights);
    }
    ForwardLightListTable Build(const std::vector<RenderNode>& nodes, int32_t renderingPath = 1)
    {
        ForwardLightListTable table;
        JobTicket ticket =
            SchedulePerObjectLightLists(renderingPath, nodes.data(), int32_t(nodes.size()), active, table);
        WaitForJobTicket(ticket);
        return table;
    }

    ActiveLights active;

private:
    SharedLightData m_Directional, m_Point;
};

std::vector<uint32_t> LightsOf(const ForwardLightListTable& t, size_t node)
{
    std::vector<uint32_t> out;
    for (uint32_t e = t.offsets[node] & ~kLightListOffscreenBit; e < (t.offsets[node + 1] & ~kLightListOffscreenBit);
         ++e)
        out.push_back(t.entries[e].index);
    return out;
}

TEST(ForwardLightLists, NodesOutOfEveryLightsReachGetEmptyRanges)
{
    Lights lights;
    lights.AddPoint({100, 0, 0}, 5.0f);
    const std::vector<RenderNode> nodes = {Node({0, 0, 0}), Node({1, 0, 0}), Node({2, 0, 0})};
    const ForwardLightListTable t = lights.Build(nodes);
    EXPECT_EQ(std::vector<uint32_t>(t.offsets.begin(), t.offsets.end()), (std::vector<uint32_t>{0u, 0u, 0u, 0u}));
    EXPECT_TRUE(t.entries.empty());
    // No lights at all: nothing is scheduled and every range is empty.
    Lights none;
    const ForwardLightListTable empty = none.Build(nodes);
    EXPECT_EQ(empty.offsets.size(), 4u);
    EXPECT_TRUE(empty.entries.empty());
}

// The forward and vertex-lit paths list every node; the deferred ones only
// what their buffers cannot light.
TEST(ForwardLightLists, DeferredCamerasListOnlyTheNodesTheirBuffersCannotLight)
{
    RenderNodeMaterialSlot transparent{nullptr, 3000};
    RenderNodeMaterialSlot noPass{nullptr, 2000};
    struct
    {
        const char* what;
        int32_t path;
        uint16_t lightmap;
        RenderNodeMaterialSlot* slot;
        bool mixedMain;
        int32_t targets;
        bool expected;
    } const cases[] = {
        {"vertex-lit, plain node", 0, 0xFFFF, nullptr, false, 8, true},
        {"forward, plain node", 1, 0xFFFF, nullptr, false, 8, true},
        {"deferred shading, plain node", 3, 0xFFFF, nullptr, false, 8, false},
        {"deferred lighting, plain node", 2, 0xFFFF, nullptr, false, 8, false},
        {"lightmapped, four targets", 3, 3, nullptr, false, 4, true},
        {"lightmapped, eight targets", 3, 3, nullptr, false, 8, false},
        {"index 0xFFFE, four targets", 3, 0xFFFE, nullptr, false, 4, true},
        {"lightmapped under a mixed main light", 3, 3, nullptr, true, 8, true},
        {"index 0xFFFE under a mixed main light", 3, 0xFFFE, nullptr, true, 8, false},
        {"a material in queue 3000", 2, 0xFFFF, &transparent, false, 8, true},
        {"a material without a pass for the path", 3, 0xFFFF, &noPass, false, 8, true},
    };
    for (const auto& c : cases)
    {
        RenderNode node = Node({0, 0, 0}, 0, c.lightmap);
        node.materialSlots = c.slot;
        node.materialCount = c.slot ? 1 : 0;
        EXPECT_EQ(NodeTakesPerObjectLights(c.path, node, c.mixedMain, c.targets), c.expected) << c.what;
    }

    // In a deferred camera's table a plain node's range is empty, while a
    // transparent one beside it takes the point light: offsets 0, 0, 1.
    Lights lights;
    lights.AddPoint({0, 0, 0}, 10.0f);
    std::vector<RenderNode> nodes = {Node({0, 0, 0}), Node({1, 0, 0})};
    nodes[1].materialSlots = &transparent;
    nodes[1].materialCount = 1;
    const ForwardLightListTable deferred = lights.Build(nodes, 3);
    EXPECT_EQ(std::vector<uint32_t>(deferred.offsets.begin(), deferred.offsets.end()),
              (std::vector<uint32_t>{0u, 0u, 1u}));
    EXPECT_EQ(LightsOf(deferred, 1), (std::vector<uint32_t>{0u}));
    const ForwardLightListTable forward = lights.Build(nodes, 1);
    EXPECT_EQ(std::vector<uint32_t>(forward.offsets.begin(), forward.offsets.end()),
              (std::vector<uint32_t>{0u, 1u, 2u}));
}

TEST(ForwardLightLists, WhichLightsANodeTakesAndTheirOrder)
{
    Lights lights;
    // 0: realtime directional, luminance 0.5; 1: a mixed (baked) one.
    lights.AddDirectional(0.5f);
    lights.AddDirectional(0.5f, 1);
    // 2: auto, next to the node: 1 / (25 x 0.25 / 100 + 1) = 0.941.
    lights.AddPoint({0.5f, 0, 0}, 10.0f);
    // 3: important at its range's edge: 1 / (25 x 98.01 / 100 + 1) + 1000.
    lights.AddPoint({9.9f, 0, 0}, 10.0f, kLightRenderImportant);
    // 4: masks layer 9 out.
    lights.AddPoint({0, 1, 0}, 10.0f, kLightRenderAuto, false, ~(1u << 9));
    // 5: offscreen, near the third node only.
    lights.AddPoint({50, 0, 0}, 3.0f, kLightRenderAuto, true);
    const std::vector<RenderNode> nodes = {Node({0, 0, 0}), Node({0, 0, 0}, 9), Node({0, 0, 0}, 0, 3),
                                           Node({51, 0, 0})};
    const ForwardLightListTable t = lights.Build(nodes);
    ASSERT_EQ(t.offsets.size(), 5u);
    // Node 0: the important light first, then 2 (0.941), then 4
    // (1 / (0.25 + 1) = 0.8), then both directionals (0.5).
    EXPECT_EQ(LightsOf(t, 0), (std::vector<uint32_t>{3, 2, 4, 0, 1}));
    EXPECT_NEAR(t.entries[t.offsets[0]].importance, 1000.0f + 1.0f / 25.5025f, 1e-3f);
    // Node 1 on layer 9: light 4 left out.
    EXPECT_EQ(LightsOf(t, 1), (std::vector<uint32_t>{3, 2, 0, 1}));
    // Node 2, lightmapped: the mixed light left out.
    EXPECT_EQ(LightsOf(t, 2), (std::vector<uint32_t>{3, 2, 4, 0}));
    // Node 3 far out: the directionals, then the offscreen light (1 unit
    // away, range 3: 1 / (25 / 9 + 1) = 0.265), which marks it.
    EXPECT_EQ(LightsOf(t, 3), (std::vector<uint32_t>{0, 1, 5}));
    for (size_t n = 0; n < 3; ++n)
        EXPECT_EQ(t.offsets[n] & kLightListOffscreenBit, 0u) << n;
    EXPECT_NE(t.offsets[3] & kLightListOffscreenBit, 0u);
    // 5 + 4 + 4 + 3 entries.
    EXPECT_EQ(t.offsets[4], 16u);
}

// A bar 10 long, 0.2 thick, turned 45 degrees about z at the origin: its
// world box reaches 0.7071 x 5.1 = 3.606 along x and y. A point light of
// range 1 at (3, 3, 0) sits on the bar's axis (local (4.243, 0)); one at
// (3, -3, 0) is inside the world box but 4.243 - 0.1 from the bar itself.
class BarRenderer : public BaseRenderer
{
public:
    BarRenderer() : BaseRenderer(0) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int) const override { return 0; }
};

TEST(ForwardLightLists, APointLightMustTouchTheObjectsOwnTurnedBox)
{
    Lights lights;
    lights.AddPoint({3, 3, 0}, 1.0f);
    lights.AddPoint({3, -3, 0}, 1.0f);
    BarRenderer bar;
    bar.GetWritableTransformInfo().localAABB = AABB({0, 0, 0}, {5, 0.1f, 0.1f});
    Matrix4x4f turn;
    QuaternionToMatrix(AxisAngleToQuaternion({0, 0, 1}, 3.14159265f / 4), turn);
    RenderNode withRenderer = Node({0, 0, 0});
    withRenderer.worldAABB = AABB({0, 0, 0}, {3.6062f, 3.6062f, 0.1f});
    withRenderer.worldMatrix = turn;
    withRenderer.transformType = uint32_t(ComputeTransformType(turn));
    withRenderer.renderer = &bar;
    // Without its renderer, or with a renderer that keeps no local box (as
    // particles, whose nodes are built in world space), the node has only
    // its world box to go by.
    RenderNode boxOnly = withRenderer;
    boxOnly.renderer = nullptr;
    BarRenderer noLocalBox;
    RenderNode worldSpace = withRenderer;
    worldSpace.renderer = &noLocalBox;
    const ForwardLightListTable t = lights.Build({withRenderer, boxOnly, worldSpace});
    EXPECT_EQ(LightsOf(t, 0), (std::vector<uint32_t>{0}));
    EXPECT_EQ(LightsOf(t, 1), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(LightsOf(t, 2), (std::vector<uint32_t>{0, 1}));
}

TEST(ForwardLightLists, JobRangesHoldAboutFiveHundredPairs)
{
    struct Case
    {
        int32_t nodes, lights, minimum;
    };
    // 2000 x 10 = 20000 pairs, 40 batches: 50 nodes; 10 x 1: one batch of
    // 10; 1000 x 64: 128 batches, 7 nodes; 3 x 1000: 6 batches, at least 1.
    const Case cases[] = {{2000, 10, 50}, {10, 1, 10}, {1000, 64, 7}, {3, 1000, 1}, {0, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PerObjectLightListMinimumRange(c.nodes, c.lights), c.minimum) << c.nodes << " x " << c.lights;
}

TEST(ForwardLightLists, RangesMergeInNodeOrder)
{
    // 2000 nodes one unit apart on x, a directional light (0.25) and a point
    // light of range 5 at the origin: nodes 0 to 5 (box within 5 of it) take
    // both, the point light first while 1 / (n^2 + 1) beats 0.25 (nodes 0
    // and 1); the others the directional one alone.
    Lights lights;
    lights.AddDirectional(0.25f);
    lights.AddPoint({0, 0, 0}, 5.0f);
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 2000; ++i)
        nodes.push_back(Node({float(i), 0, 0}));
    const ForwardLightListTable t = lights.Build(nodes);
    ASSERT_EQ(t.offsets.size(), 2001u);
    EXPECT_EQ(t.entries.size(), 2006u);
    EXPECT_EQ(t.offsets[2000], 2006u);
    for (size_t n = 0; n < 2000; ++n)
    {
        const std::vector<uint32_t> got = LightsOf(t, n);
        if (n <= 1)
            EXPECT_EQ(got, (std::vector<uint32_t>{1, 0})) << n;
        else if (n <= 5)
            EXPECT_EQ(got, (std::vector<uint32_t>{0, 1})) << n;
        else
            ASSERT_EQ(got, (std::vector<uint32_t>{0})) << n;
    }
}
} // namespace
