// The render loops' pieces that need no device: draw lists built from a node
// queue, sort distances, the bounded sort and the draw-state comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/MotionVectors.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/SharedMaterialData.h"

namespace
{
RenderNode MakeNode(float z, RenderNodeMaterialSlot* slots, int32_t slotCount, uint16_t firstSubMesh,
                    uint16_t subMeshCount)
{
    RenderNode node{};
    node.worldAABB = AABB({0, 0, z}, {0.5f, 0.5f, 0.5f});
    node.materialSlots = slots;
    node.materialCount = slotCount;
    node.firstSubMesh = firstSubMesh;
    node.subMeshCount = subMeshCount;
    node.sortKey = 0x80008000u;
    node.sortingGroupWord = 0xFFFFF000u;
    return node;
}

struct ListFixture
{
    ListFixture() : queue(kMemRenderer), context(kMemTempJobAlloc)
    {
        context.worldToCamera.MakeIdentity();
        context.sortMode = kSortByDepth;
        context.nodeQueue = &queue;
    }
    ~ListFixture()
    {
        // The slots belong to the test, not to the material system.
        for (RenderNode& node : queue.nodes)
            node.materialSlots = nullptr;
    }
    RenderNodeQueue queue;
    RenderLoopContext context;
};

// A node of a culled sorting group sorts by the group's bounds and sorting
// value; no group (0xFFFFF) or a group past the records keeps its own.
TEST(RenderLoopLists, NodesOfASortingGroupSortByTheGroupsBoundsAndValue)
{
    ListFixture f;
    RenderNodeMaterialSlot slot[1] = {{nullptr, 2000}};
    const struct
    {
        const char* what;
        uint32_t groupWord;
        float depth;          // sort distance: depth of the bounds' centre (identity view)
        int32_t sortingValue; // the node's own 0x80008000 or the group's
    } cases[] = {
        {"no group", 0xFFFFF000u, 1.0f, int32_t(0x80008000u)},
        // Group 1, order 5 inside it: the group's centre z 7 and value 0x1234.
        {"group 1", (1u << 12) | 5u, 7.0f, 0x1234},
        // Group 0: z -2, value 42.
        {"group 0", 0u << 12, -2.0f, 42},
        // Group 2 has no record (two records): the node's own.
        {"group past the records", 2u << 12, 1.0f, int32_t(0x80008000u)},
    };
    for (const auto& c : cases)
    {
        f.queue.nodes.push_back(MakeNode(1.0f, slot, 1, 0, 0));
        f.queue.nodes.back().sortingGroupWord = c.groupWord;
    }
    SortingGroupRecord groups[2];
    groups[0].bounds = AABB({3, 0, -2}, {1, 1, 1});
    groups[0].sortingValue = 42;
    groups[1].bounds = AABB({0, 4, 7}, {2, 2, 2});
    groups[1].sortingValue = 0x1234;
    f.context.sortingGroups = groups;
    f.context.sortingGroupCount = 2;
    BuildRenderObjectLists(f.context);
    ASSERT_EQ(f.context.opaqueList.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const RenderObjectData& item = f.context.opaqueList[i];
        EXPECT_EQ(item.nodeIndex, uint32_t(i)) << cases[i].what;
        EXPECT_FLOAT_EQ(item.sortDistance, cases[i].depth) << cases[i].what;
        EXPECT_FLOAT_EQ(item.cameraDepth, -cases[i].depth) << cases[i].what;
        EXPECT_EQ(item.sortingValue, cases[i].sortingValue) << cases[i].what;
        EXPECT_EQ(item.sortingGroupWord, cases[i].groupWord) << cases[i].what;
    }
}

TEST(RenderLoopLists, QueuesUpTo2500AreOpaqueAndMaterialsFollowTheSubMeshes)
{
    ListFixture f;
    // Node 0: queues 2500 and 2501; node 1: shadows only; node 2: three
    // materials over two sub-meshes from sub-mesh 4; node 3: three materials
    // with no sub-mesh count.
    RenderNodeMaterialSlot split[2] = {{nullptr, 2500}, {nullptr, 2501}};
    RenderNodeMaterialSlot shadowOnly[1] = {{nullptr, 2000}};
    RenderNodeMaterialSlot three[3] = {{nullptr, 2000}, {nullptr, 3000}, {nullptr, 1000}};
    f.queue.nodes.push_back(MakeNode(1.0f, split, 2, 0, 0));
    f.queue.nodes.push_back(MakeNode(2.0f, shadowOnly, 1, 0, 0));
    f.queue.nodes.back().rendererFlags = 3u << 6;
    f.queue.nodes.push_back(MakeNode(3.0f, three, 3, 4, 2));
    f.queue.nodes.push_back(MakeNode(4.0f, three, 3, 0, 0));
    BuildRenderObjectLists(f.context);

    struct Item
    {
        uint32_t node;
        uint16_t queue, subMesh, material;
        float sortDistance;
    };
    // By depth: the camera-space z of the centre (identity view) is the sort distance.
    const std::vector<Item> opaque = {{0, 2500, 0, 0, 1.0f},
                                      {2, 2000, 4, 0, 3.0f},
                                      {2, 1000, 5, 2, 3.0f},
                                      {3, 2000, 0, 0, 4.0f},
                                      {3, 1000, 2, 2, 4.0f}};
    const std::vector<Item> transparent = {{0, 2501, 1, 1, 1.0f}, {2, 3000, 5, 1, 3.0f}, {3, 3000, 1, 1, 4.0f}};
    auto expect = [](const dynamic_array<RenderObjectData>& list, const std::vector<Item>& items, const char* what)
    {
        ASSERT_EQ(list.size(), items.size()) << what;
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(list[i].nodeIndex, items[i].node) << what << " " << i;
            EXPECT_EQ(list[i].renderQueue, items[i].queue) << what << " " << i;
            EXPECT_EQ(list[i].subMeshIndex, items[i].subMesh) << what << " " << i;
            EXPECT_EQ(list[i].materialIndex, items[i].material) << what << " " << i;
            EXPECT_EQ(list[i].subShaderIndex, -1) << what << " " << i;
            EXPECT_FLOAT_EQ(list[i].sortDistance, items[i].sortDistance) << what << " " << i;
            EXPECT_FLOAT_EQ(list[i].cameraDepth, -items[i].sortDistance) << what << " " << i;
        }
    };
    expect(f.context.opaqueList, opaque, "opaque");
    expect(f.context.transparentList, transparent, "transparent");
}

// Two stand-in shaders the lists only pass on (never read through), with
// the render queues the material link answers for them.
alignas(8) unsigned char s_ShaderStandIns[2][8];
Shader* StandInShader(int i)
{
    return reinterpret_cast<Shader*>(s_ShaderStandIns[i]);
}
int32_t StandInQueue(Shader* shader)
{
    return shader == StandInShader(0) ? 2000 : 3000;
}

TEST(RenderLoopLists, EveryItemTakesItsOwnSlotsMaterialShaderQueueAndBatchKeyAcrossRowsOfOneMaterial)
{
    MaterialShaderLink link;
    link.getRenderQueue = &StandInQueue;
    SetMaterialShaderLink(&link);
    ListFixture f;
    // Material 1: the first shader (queue 2000), batches by property sheet;
    // material 2: the second shader (queue 3000), instanced (one key for
    // every sheet). Rows of one material break on the other material and on
    // a queue override of the same material.
    SharedMaterialData one, two;
    one.shader = StandInShader(0);
    one.ownerMaterial = 1;
    two.shader = StandInShader(1);
    two.ownerMaterial = 2;
    two.flags = 2;
    RenderNodeMaterialSlot slots[6] = {{&one, -1}, {&one, -1}, {&two, -1}, {&one, 3100}, {&two, -1}, {&one, -1}};
    for (int i = 0; i < 6; ++i)
    {
        f.queue.nodes.push_back(MakeNode(float(i), &slots[i], 1, 0, 0));
        f.queue.nodes.back().propertySheetHash[0] = 0x100u + uint32_t(i);
    }
    BuildRenderObjectLists(f.context);
    SetMaterialShaderLink(nullptr);

    struct Item
    {
        uint32_t node;
        int shader;
        uint16_t queue;
        uint32_t batchKey;
        const SharedMaterialData* material;
    };
    const std::vector<Item> opaque = {{0, 0, 2000, (1u << 20) | 0x100u, &one},
                                      {1, 0, 2000, (1u << 20) | 0x101u, &one},
                                      {5, 0, 2000, (1u << 20) | 0x105u, &one}};
    const std::vector<Item> transparent = {
        {2, 1, 3000, 2u << 20, &two}, {3, 0, 3100, (1u << 20) | 0x103u, &one}, {4, 1, 3000, 2u << 20, &two}};
    auto expect = [](const dynamic_array<RenderObjectData>& list, const std::vector<Item>& items, const char* what)
    {
        ASSERT_EQ(list.size(), items.size()) << what;
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(list[i].nodeIndex, items[i].node) << what << " " << i;
            EXPECT_EQ(list[i].shader, StandInShader(items[i].shader)) << what << " " << i;
            EXPECT_EQ(list[i].material, items[i].material) << what << " " << i;
            EXPECT_EQ(list[i].renderQueue, items[i].queue) << what << " " << i;
            EXPECT_EQ(list[i].batchKey, items[i].batchKey) << what << " " << i;
        }
    };
    expect(f.context.opaqueList, opaque, "opaque");
    expect(f.context.transparentList, transparent, "transparent");
}

TEST(RenderLoopLists, PreparedListsStandForTheNodesTheyCoverOnlyWhenTheySortAlike)
{
    MaterialShaderLink link;
    link.getRenderQueue = &StandInQueue;
    SetMaterialShaderLink(&link);
    SharedMaterialData one, two;
    one.shader = StandInShader(0);
    two.shader = StandInShader(1);
    RenderNodeMaterialSlot opaqueSlot[1] = {{&one, -1}};
    RenderNodeMaterialSlot transparentSlot[1] = {{&two, -1}};
    // Nodes 0..3 at depth 1..4, opaque and transparent in turn; two parts
    // list nodes 0-1 and 2 by depth under the identity view, node 3 is left
    // to the build. Then every node moves to depth 11..14: an item the parts
    // made keeps its old depth, one the build makes has the new one.
    struct Case
    {
        const char* what;
        int32_t sortMode;
        float depths[4]; // camera depth of the items of nodes 0..3
    };
    const Case cases[] = {
        {"same view: the parts stand for nodes 0-2", kSortByDepth, {-1.0f, -2.0f, -3.0f, -14.0f}},
        {"another sort mode: every node listed again", kSortByDistance, {-11.0f, -12.0f, -13.0f, -14.0f}},
    };
    for (const Case& c : cases)
    {
        ListFixture f;
        for (int i = 0; i < 4; ++i)
            f.queue.nodes.push_back(MakeNode(float(i + 1), i % 2 ? transparentSlot : opaqueSlot, 1, 0, 0));
        RenderListSortView view;
        view.worldToCamera.MakeIdentity();
        view.sortMode = kSortByDepth;
        PreparedRenderObjectLists* parts = CreatePreparedRenderObjectLists(view, 2);
        ListPreparedRenderObjects(*parts, 0, f.queue, 0, 2);
        ListPreparedRenderObjects(*parts, 1, f.queue, 2, 3);
        AttachPreparedRenderObjectLists(f.queue, parts, 3);
        for (int i = 0; i < 4; ++i)
            f.queue.nodes[size_t(i)].worldAABB.m_Center.z = float(i + 11);
        f.context.sortMode = c.sortMode;
        BuildRenderObjectLists(f.context);
        const dynamic_array<RenderObjectData>* lists[2] = {&f.context.opaqueList, &f.context.transparentList};
        for (int l = 0; l < 2; ++l)
        {
            ASSERT_EQ(lists[l]->size(), 2u) << c.what;
            for (int k = 0; k < 2; ++k)
            {
                const uint32_t node = uint32_t(2 * k + l);
                EXPECT_EQ((*lists[l])[size_t(k)].nodeIndex, node) << c.what;
                EXPECT_FLOAT_EQ((*lists[l])[size_t(k)].cameraDepth, c.depths[node]) << c.what << " node " << node;
            }
        }
    }
    SetMaterialShaderLink(nullptr);
}

TEST(RenderLoopLists, ALongQueueListedInRangesKeepsTheOrderOfOnePass)
{
    MaterialShaderLink link;
    link.getRenderQueue = &StandInQueue;
    SetMaterialShaderLink(&link);
    ListFixture f;
    // Long enough to be listed in ranges on the workers. Node i stands at
    // depth i; by i % 3 it draws the opaque material, the transparent one,
    // or both (two slots); every seventh node casts shadows only.
    SharedMaterialData one, two;
    one.shader = StandInShader(0);
    one.ownerMaterial = 1;
    two.shader = StandInShader(1);
    two.ownerMaterial = 2;
    RenderNodeMaterialSlot opaqueSlot[1] = {{&one, -1}};
    RenderNodeMaterialSlot transparentSlot[1] = {{&two, -1}};
    RenderNodeMaterialSlot bothSlots[2] = {{&one, -1}, {&two, -1}};
    constexpr uint32_t kNodes = 6001;
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        RenderNodeMaterialSlot* slots = i % 3 == 0 ? opaqueSlot : i % 3 == 1 ? transparentSlot : bothSlots;
        f.queue.nodes.push_back(MakeNode(float(i), slots, i % 3 == 2 ? 2 : 1, 0, 0));
        if (i % 7 == 0)
            f.queue.nodes.back().rendererFlags = 3u << 6;
    }
    BuildRenderObjectLists(f.context);
    SetMaterialShaderLink(nullptr);

    struct Item
    {
        uint32_t node;
        uint16_t material;
        const SharedMaterialData* data;
    };
    std::vector<Item> opaque, transparent;
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        if (i % 7 == 0)
            continue;
        if (i % 3 == 0)
            opaque.push_back({i, 0, &one});
        else if (i % 3 == 1)
            transparent.push_back({i, 0, &two});
        else
        {
            opaque.push_back({i, 0, &one});
            transparent.push_back({i, 1, &two});
        }
    }
    auto expect = [&one](const dynamic_array<RenderObjectData>& list, const std::vector<Item>& items, const char* what)
    {
        ASSERT_EQ(list.size(), items.size()) << what;
        for (size_t i = 0; i < items.size(); ++i)
        {
            ASSERT_EQ(list[i].nodeIndex, items[i].node) << what << " " << i;
            EXPECT_EQ(list[i].materialIndex, items[i].material) << what << " " << i;
            EXPECT_EQ(list[i].material, items[i].data) << what << " " << i;
            EXPECT_EQ(list[i].renderQueue, items[i].data == &one ? 2000 : 3000) << what << " " << i;
            EXPECT_FLOAT_EQ(list[i].sortDistance, float(items[i].node)) << what << " " << i;
        }
    };
    expect(f.context.opaqueList, opaque, "opaque");
    expect(f.context.transparentList, transparent, "transparent");
}

TEST(RenderLoopLists, SortDistancesByMode)
{
    ListFixture f;
    // The view moves the world 10 units along z: camera-space z = z + 10.
    f.context.worldToCamera.MakeTranslation({0, 0, 10});
    f.context.cameraPosition = {0, 0, -10};
    f.context.sortAxis = {0, 1, 0};
    struct Case
    {
        int32_t mode;
        Vector3f p;
        float offset;
        float sortDistance, depth;
    };
    const Case cases[] = {
        {kSortByDepth, {1, 2, 5}, 0, 15, 15},
        {kSortByDepth, {1, 2, 5}, 2, 13, 15},
        // Squared distance 3^2 + 4^2 = 25, negated.
        {kSortByDistance, {3, 4, -10}, 0, -25, 0},
        // sqrt(25) + 1 = 6, squared.
        {kSortByDistance, {3, 4, -10}, 1, -36, 0},
        // 5 - 7 = -2: the square keeps the sign.
        {kSortByDistance, {3, 4, -10}, -7, 4, 0},
        // Along y: e = 9; with offset 1: 1 + 3 = 4, squared 16.
        {kSortAlongAxis, {0, 9, 0}, 0, -9, 10},
        {kSortAlongAxis, {0, 9, 0}, 1, -16, 10},
        // e = -4: -1 * 1 + 2 = 1.
        {kSortAlongAxis, {0, -4, 0}, 1, -1, 10},
    };
    for (const Case& c : cases)
    {
        f.context.sortMode = c.mode;
        float sortDistance = -1000, depth = -1000;
        ComputeRenderObjectSortDistance(f.context, c.p, sortDistance, depth, c.offset);
        EXPECT_FLOAT_EQ(sortDistance, c.sortDistance) << "mode " << c.mode << " offset " << c.offset;
        EXPECT_FLOAT_EQ(depth, c.depth) << "mode " << c.mode << " offset " << c.offset;
    }
}

// A node's sorting bias moves it in the lists only when its flag says it has
// one; the depth stays where the bounds are.
TEST(RenderLoopLists, ANodesSortingBiasMovesItsDistanceWhenFlagged)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        // The distances of: bias 2 unflagged, bias 2 flagged, bias -1 flagged.
        float sortDistance[3];
    };
    // Each centre at z 5, the camera's z row the identity's: depth 5. By
    // depth: 5, 5 - 2, 5 + 1. By distance from (0, 0, -5): 10 away, squared
    // and negated: -100, -(12 * 12), -(9 * 9).
    const Case cases[] = {
        {"by depth", kSortByDepth, {5.0f, 3.0f, 6.0f}},
        {"by distance", kSortByDistance, {-100.0f, -144.0f, -81.0f}},
    };
    for (const Case& c : cases)
    {
        ListFixture f;
        f.context.sortMode = c.mode;
        f.context.cameraPosition = {0, 0, -5};
        RenderNodeMaterialSlot slots[3] = {{nullptr, 3000}, {nullptr, 3000}, {nullptr, 3000}};
        const float biases[3] = {2.0f, 2.0f, -1.0f};
        for (int i = 0; i < 3; ++i)
        {
            RenderNode node = MakeNode(5.0f, &slots[i], 1, 0, 0);
            node.sortingBias = biases[i];
            if (i > 0)
                node.rendererFlags |= kNodeHasSortingBias;
            f.queue.nodes.push_back(node);
        }
        BuildRenderObjectLists(f.context);
        ASSERT_EQ(f.context.transparentList.size(), 3u) << c.name;
        for (const RenderObjectData& item : f.context.transparentList)
        {
            ASSERT_LT(item.nodeIndex, 3u) << c.name;
            EXPECT_FLOAT_EQ(item.sortDistance, c.sortDistance[item.nodeIndex]) << c.name << " node " << item.nodeIndex;
            EXPECT_FLOAT_EQ(item.cameraDepth, -5.0f) << c.name << " node " << item.nodeIndex;
        }
    }
}

TEST(RenderLoopSort, BoundedSortOrdersLikeTheStandardSortAtEverySizeAndBudget)
{
    std::mt19937 random(7);
    for (int count : {0, 1, 2, 31, 32, 64, 65, 200, 1000})
        for (int64_t budget : {int64_t(count), int64_t(0), int64_t(2)})
            for (int range : {4, 1000000})
            {
                std::vector<int> values(static_cast<size_t>(count));
                for (int& v : values)
                    v = int(random() % unsigned(range));
                std::vector<int> expected = values;
                std::sort(expected.begin(), expected.end());
                SortRangeWithBudget(values.data(), values.data() + values.size(), budget,
                                    [](int a, int b) { return a < b; });
                EXPECT_EQ(values, expected) << count << " values below " << range << ", budget " << budget;
            }
    // Already sorted and reversed input.
    std::vector<int> sorted(500), reversed(500);
    for (int i = 0; i < 500; ++i)
    {
        sorted[size_t(i)] = i;
        reversed[size_t(i)] = 499 - i;
    }
    std::vector<int> copy = sorted;
    SortRangeWithBudget(copy.data(), copy.data() + copy.size(), 500, [](int a, int b) { return a < b; });
    EXPECT_EQ(copy, sorted);
    SortRangeWithBudget(reversed.data(), reversed.data() + reversed.size(), 500, [](int a, int b) { return a < b; });
    EXPECT_EQ(reversed, sorted);
}

TEST(RenderLoopDrawState, ForwardStateDiffersByMaterialPassFlagsLightmapsAndLights)
{
    ObjectLightBlock lit = {}, same = {}, brighter = {};
    brighter.mainLightFade = 0.5f;
    same.sh[0] = 1.0f; // Harmonics are not part of the comparison.
    int materialA = 0, materialB = 0, passA = 0, passB = 0;
    DrawStateKey base;
    base.material = reinterpret_cast<const SharedMaterialData*>(&materialA);
    base.pass = reinterpret_cast<const ShaderLabPass*>(&passA);
    base.flagWord = 3;
    base.lightmapWord = 0xFFFFFFFFu;
    base.lightBlock = &lit;
    struct Case
    {
        const char* what;
        DrawStateKey other;
        int expected;
    };
    std::vector<Case> cases = {{"identical", base, 0}};
    DrawStateKey k = base;
    k.lightBlock = &same;
    cases.push_back({"equal light blocks", k, 0});
    k = base;
    k.shader = reinterpret_cast<const Shader*>(&passB);
    cases.push_back({"shader alone", k, 0});
    k = base;
    k.material = reinterpret_cast<const SharedMaterialData*>(&materialB);
    cases.push_back({"material", k, 1});
    k = base;
    k.pass = reinterpret_cast<const ShaderLabPass*>(&passB);
    cases.push_back({"pass", k, 1});
    k = base;
    k.flagWord |= kDrawStateOddNegativeScale;
    cases.push_back({"odd negative scale", k, 1});
    k = base;
    k.lightmapWord = 0;
    cases.push_back({"lightmap", k, 1});
    k = base;
    k.lightBlock = &brighter;
    cases.push_back({"main light fade", k, 1});
    k = base;
    k.lightBlock = nullptr;
    cases.push_back({"missing light block", k, 1});
    for (const Case& c : cases)
        EXPECT_EQ(CompareForwardDrawState(base, c.other) != 0, c.expected != 0) << c.what;
}
} // namespace

// Which passes the forward loop draws: on the forward path "ALWAYS",
// "FORWARDBASE" and, with pixel lights, "FORWARDADD"; on the vertex-lit path
// "ALWAYS", "VERTEX" unlightmapped and "VERTEXLM" lightmapped (no RGBM
// lightmaps here). A pass that asks for soft vegetation (flag bit 0) draws
// only with that quality option on.
TEST(RenderLoopPasses, ForwardPassesByPathLightmapsLightsAndSoftVegetation)
{
    struct Case
    {
        const char* what;
        bool softVegetation;
        int32_t passFlags;
        int32_t mode;
        bool lightmapped, vertexLit, pixelLights, enabled;
    } cases[] = {
        {"base", false, 0, kPassForwardBase, false, false, false, true},
        {"always", false, 0, kPassAlways, false, false, false, true},
        {"add without pixel lights", false, 0, kPassForwardAdd, false, false, false, false},
        {"add with pixel lights", false, 0, kPassForwardAdd, false, false, true, true},
        {"vertex on the forward path", false, 0, kPassVertex, false, false, false, false},
        {"vertex unlightmapped", false, 0, kPassVertex, false, true, false, true},
        {"vertex lightmapped", false, 0, kPassVertex, true, true, false, false},
        {"vertex lightmap pass lightmapped", false, 0, kPassVertexLM, true, true, false, true},
        {"base on the vertex-lit path", false, 0, kPassForwardBase, false, true, false, false},
        {"soft vegetation pass, option off", false, 1, kPassForwardBase, false, false, false, false},
        {"soft vegetation pass, option on", true, 1, kPassForwardBase, false, false, false, true},
        {"directional-only flag alone", false, 2, kPassForwardBase, false, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassEnabled(c.softVegetation, c.passFlags, c.mode, c.lightmapped, false, c.vertexLit,
                                       c.pixelLights),
                  c.enabled)
            << c.what;
}

// The moving objects draw by sorting value, render queue, the top byte of
// the distance's bits, geometry key descending, distance descending, the
// ordering value descending and then the list index; each row differs from
// the base in one key, and the earlier key decides over the later ones.
TEST(RenderLoopMotionVectors, MovingObjectsSortByTheirKeysAndTheDepthBiasFollowsBatching)
{
    RenderObjectData base = {};
    base.sortingValue = 5;
    base.renderQueue = 2000;
    base.sortDistance = 10.0f;
    base.geometryKey = 7;
    base.sortField = 3;
    struct Case
    {
        const char* what;
        void (*change)(RenderObjectData&);
        bool changedFirst;
    } cases[] = {
        {"larger sorting value", [](RenderObjectData& o) { o.sortingValue = 6; }, false},
        {"lower queue", [](RenderObjectData& o) { o.renderQueue = 1999; }, true},
        {"distance in a higher coarse bucket", [](RenderObjectData& o) { o.sortDistance = 1000.0f; }, false},
        {"larger geometry key", [](RenderObjectData& o) { o.geometryKey = 8; }, true},
        {"larger distance, same bucket", [](RenderObjectData& o) { o.sortDistance = 11.0f; }, true},
        {"larger ordering value", [](RenderObjectData& o) { o.sortField = 4; }, true},
        {"smaller ordering value", [](RenderObjectData& o) { o.sortField = 2; }, false},
    };
    for (const Case& c : cases)
    {
        RenderObjectData changed = base;
        c.change(changed);
        // The changed object stands later in the list: only its keys can put it first.
        EXPECT_EQ(MotionVectorDrawsBefore(changed, 1, base, 0), c.changedFirst) << c.what;
        EXPECT_EQ(MotionVectorDrawsBefore(base, 0, changed, 1), !c.changedFirst) << c.what;
    }
    EXPECT_TRUE(MotionVectorDrawsBefore(base, 0, base, 1)) << "equal keys: the list order";

    ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    const bool saved = settings.enableDynamicBatching;
    settings.enableDynamicBatching = true;
    EXPECT_EQ(MotionVectorDepthBias(), -0.001f);
    settings.enableDynamicBatching = false;
    EXPECT_EQ(MotionVectorDepthBias(), 0.0f);
    settings.enableDynamicBatching = saved;
}

// The moving objects' loop: which opaque objects it keeps, their order after
// the sort job, and how many render jobs draw them: max(128, items /
// workers + 1) items per job, always at least one job.
TEST(RenderLoopMotionVectors, TheLoopKeepsMovingOrAskingObjectsAndSplitsThemIntoJobsOfAtLeast128)
{
    constexpr uint32_t kLastPosition = 1u << 9;
    struct Case
    {
        const char* what;
        uint32_t objects;
        int workers;
        int32_t jobs;
        uint32_t recorded; // jobs recorded on workers (a single job runs in place)
    };
    const Case cases[] = {
        // 10 / 4 + 1 = 3 is below 128: one job draws all ten, here.
        {"ten objects, four workers", 10, 4, 1, 0},
        // No objects still make one (empty) job.
        {"none", 0, 4, 1, 0},
        // 300 / 2 + 1 = 151 per job: 151 and 149.
        {"300 objects, two workers", 300, 2, 2, 2},
        // 600 / 3 + 1 = 201 per job: 201, 201 and 198.
        {"600 objects, three workers", 600, 3, 3, 3},
        // 300 / 4 + 1 = 76 is below 128: 128, 128 and 44.
        {"300 objects, four workers", 300, 4, 3, 3},
    };
    GfxDevice& device = GetGfxDevice();
    SharedMaterialData builtin;
    for (const Case& c : cases)
    {
        if (c.workers != JobQueueWorkerCount())
        {
            ShutdownJobSystem();
            InitializeJobSystem(c.workers);
        }
        RenderNodeQueue queue(kMemRenderer);
        RenderLoopContext context(kMemTempJobAlloc);
        context.nodeQueue = &queue;
        // Mode 2 for every object: each is kept though none moved. Queues
        // fall along the list, so the sort turns the list around.
        for (uint32_t i = 0; i < c.objects; ++i)
        {
            RenderNode node{};
            node.worldMatrix.MakeIdentity();
            node.rendererFlags = 2u << RendererFlags::kMotionVectorsShift;
            queue.nodes.push_back(node);
            RenderObjectData object{};
            object.nodeIndex = i;
            object.renderQueue = uint16_t(3000 - i);
            context.opaqueList.push_back(object);
        }
        MotionCameraMatrices matrices;
        MotionVectorRenderLoop* loop = CreateMotionVectorRenderLoop(context, builtin, nullptr, 0, matrices);
        ASSERT_EQ(loop->items.size(), size_t(c.objects)) << c.what;
        EXPECT_EQ(loop->opaqueCopy.size(), size_t(c.objects)) << c.what;
        SortMotionVectorItems(*loop);
        for (uint32_t k = 0; k < c.objects; ++k)
            ASSERT_EQ(loop->items[k].listIndex, int32_t(c.objects - 1 - k)) << c.what << " item " << k;
        const uint32_t recordedBefore = device.GetCounters().recordedRenderJobs;
        ShaderPassContext passContext;
        JobTicket none;
        EXPECT_EQ(ScheduleMotionVectorJobs(*loop, none, passContext), c.jobs) << c.what;
        EXPECT_EQ(device.GetCounters().recordedRenderJobs - recordedBefore, c.recorded) << c.what;
        device.ReleaseAsyncCommandArg(loop);
        // Every job let go of its context reference.
        EXPECT_EQ(context.refCount.load(), 1) << c.what;
    }
    ShutdownJobSystem();
    InitializeJobSystem(3);

    // Which objects are kept (none moved: no renderer, so the last frame's
    // matrix is this frame's): mode 0 never, mode 1 only with last-position
    // data, mode 2 always.
    RenderNodeQueue queue(kMemRenderer);
    RenderLoopContext context(kMemTempJobAlloc);
    context.nodeQueue = &queue;
    const uint32_t flags[] = {
        0u << RendererFlags::kMotionVectorsShift | kLastPosition, // mode 0: skipped even with data
        1u << RendererFlags::kMotionVectorsShift,                 // mode 1, still: skipped
        1u << RendererFlags::kMotionVectorsShift | kLastPosition, // mode 1 with data: kept
        2u << RendererFlags::kMotionVectorsShift,                 // mode 2: kept
    };
    for (uint32_t i = 0; i < 4; ++i)
    {
        RenderNode node{};
        node.worldMatrix.MakeIdentity();
        node.rendererFlags = flags[i];
        queue.nodes.push_back(node);
        RenderObjectData object{};
        object.nodeIndex = i;
        context.opaqueList.push_back(object);
    }
    MotionCameraMatrices matrices;
    matrices.previousVP.MakeIdentity();
    matrices.previousVP.m_Data[12] = 4.0f;
    MotionVectorRenderLoop* loop = CreateMotionVectorRenderLoop(context, builtin, nullptr, 5, matrices);
    ASSERT_EQ(loop->items.size(), 2u);
    EXPECT_EQ(loop->items[0].listIndex, 2);
    EXPECT_EQ(loop->items[1].listIndex, 3);
    for (const MotionVectorItem& item : loop->items)
    {
        // No pass of their own: the builtin material and its motion pass.
        EXPECT_EQ(item.material, &builtin);
        EXPECT_EQ(item.passIndex, 5);
        EXPECT_EQ(item.previousVP.m_Data[12], 4.0f);
    }
    device.ReleaseAsyncCommandArg(loop);
}
