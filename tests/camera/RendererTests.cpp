// Renderers: defaults of a new renderer, the sort key, the sub-mesh of each
// material slot, scene membership with the per-game-object count, nodes
// filled from the render data, and the node queue's custom-data pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/lod/LODGroupManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/renderers/LODGroup.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace cameratest;

class RendererTest : public SceneFixture
{
};

TEST_F(RendererTest, NewRendererDefaults)
{
    TestRenderer* r = AddRenderer(*MakeObject("R", {0, 0, 0}), AABB({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(r->GetMaterialCount(), 1);
    EXPECT_EQ(r->GetMaterial(0), 0);
    EXPECT_EQ(r->GetSortKeyAndGroup(), (uint64_t(0xFFFFF000u) << 32) | 0x80008000u);
    const uint32_t f = r->GetFlags();
    EXPECT_EQ(f & 0x3Fu, kTestRendererType);
    EXPECT_EQ((f >> 6) & 3u, 1u);  // cast shadows
    EXPECT_EQ((f >> 8) & 1u, 1u);  // receive shadows
    EXPECT_EQ((f >> 10) & 3u, 1u); // motion vectors
    EXPECT_EQ((f >> 14) & 3u, 1u); // reflection probes
    EXPECT_EQ((f >> 16) & 3u, 1u); // light probes
    EXPECT_EQ((f >> 18) & 1u, 1u); // dynamic occludee
    EXPECT_TRUE(r->IsInScene());
}

TEST_F(RendererTest, SortKeyOrdersByLayerThenOrder)
{
    struct Case
    {
        int16_t layer, order;
        uint32_t key;
    };
    const Case cases[] = {
        {0, 0, 0x80008000u},      {0, -1, 0x80007FFFu},          {-1, 32767, 0x7FFFFFFFu},
        {1, -32768, 0x80010000u}, {-32768, -32768, 0x00000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Renderer::ComputeSortKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
    TestRenderer* r = AddRenderer(*MakeObject("R", {0, 0, 0}), AABB());
    r->SetSortingOrder(-1);
    EXPECT_EQ(r->GetSortKey(), 0x80007FFFu);
}

// No component forms a sorting group here: a renderer given a group id
// leaves it when its sort key is recomputed or its transform moves in the
// hierarchy; the order inside the group stays.
TEST_F(RendererTest, ARendererThatNoSortingGroupEnclosesLeavesTheGroupItWasGiven)
{
    GameObject* parent = MakeObject("Parent", {0, 0, 0});
    GameObject* go = MakeObject("R", {0, 0, 0});
    TestRenderer* r = AddRenderer(*go, AABB());
    GetTransformHierarchyChangeDispatch().DispatchSystems(); // what building the objects left
    struct Case
    {
        const char* what;
        void (*change)(TestRenderer&, GameObject& parent);
    };
    const Case cases[] = {
        {"sort key recomputed", [](TestRenderer& t, GameObject&) { t.SetSortingOrder(3); }},
        {"reparented",
         [](TestRenderer& t, GameObject& p)
         {
             t.GetGameObject().QueryComponent<Transform>()->SetParent(p.QueryComponent<Transform>());
             GetTransformHierarchyChangeDispatch().DispatchSystems();
         }},
    };
    for (const Case& c : cases)
    {
        r->SetSortingGroupID(7);
        r->SetSortingGroupOrder(5);
        ASSERT_EQ(r->GetSortingGroupID(), 7u);
        c.change(*r, *parent);
        EXPECT_EQ(r->GetSortingGroupID(), 0xFFFFFu) << c.what;
        EXPECT_EQ(r->GetSortingGroupOrder(), 5u) << c.what;
    }
}

TEST_F(RendererTest, SubMeshOfEachMaterialSlot)
{
    TestRenderer* r = AddRenderer(*MakeObject("R", {0, 0, 0}), AABB());
    r->SetMaterialCount(5);
    r->SetStaticBatchInfo(4, 3);
    const int expected[5] = {4, 5, 6, 6, 6};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(r->GetSubsetIndex(slot), expected[slot]) << slot;
    r->SetMaterialCount(2);
    EXPECT_EQ(r->GetSubMeshCount(), 2);
    r->SetStaticBatchInfo(0, 0);
    EXPECT_EQ(r->GetSubsetIndex(3), 3);
}

TEST_F(RendererTest, SceneMembershipFollowsEnableAndActivity)
{
    GameObject* go = MakeObject("Two", {0, 0, 0});
    TestRenderer* a = AddRenderer(*go, AABB());
    TestRenderer* b = AddRenderer(*go, AABB());
    const size_t before = GetRendererScene().GetNodeCount();
    EXPECT_EQ(Renderer::GetRegisteredGameObjectCount(go->GetInstanceID()), 2);
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInScene());
    EXPECT_EQ(Renderer::GetRegisteredGameObjectCount(go->GetInstanceID()), 1);
    EXPECT_EQ(GetRendererScene().GetNodeCount(), before - 1);
    go->SetActive(false);
    EXPECT_FALSE(b->IsInScene());
    EXPECT_EQ(Renderer::GetRegisteredGameObjectCount(go->GetInstanceID()), 0);
    go->SetActive(true);
    EXPECT_TRUE(b->IsInScene());
    EXPECT_FALSE(a->IsInScene());
    // The removals keep every remaining renderer's handle pointing at its node.
    RendererScene& scene = GetRendererScene();
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_EQ(scene.GetNode(int32_t(i)).renderer->GetSceneHandle(), int32_t(i));
}

// While the scene is locked, leaving renderers keep their nodes until it is
// unlocked; joining ones wait. A renderer destroyed meanwhile is never touched.
TEST_F(RendererTest, ChangesWhileTheSceneIsLockedApplyAfterwards)
{
    RendererScene& scene = GetRendererScene();
    TestRenderer* a = AddRenderer(*MakeObject("A", {0, 0, 0}), AABB());
    TestRenderer* c = AddRenderer(*MakeObject("C", {0, 0, 0}), AABB());
    GameObject* doomed = CreateGameObject("Doomed", "Transform", nullptr);
    const BaseRenderer* leaving =
        static_cast<TestRenderer*>(AddComponent(*doomed, &TestRenderer::s_TypeRecord, nullptr, nullptr));
    AddRenderer(*MakeObject("E", {0, 0, 0}), AABB());
    const size_t before = scene.GetNodeCount();
    std::vector<BaseRenderer*> order;
    for (size_t i = 0; i < before; ++i)
        if (scene.GetNode(int32_t(i)).renderer != a && scene.GetNode(int32_t(i)).renderer != leaving)
            order.push_back(scene.GetNode(int32_t(i)).renderer);
    scene.Lock();
    a->SetEnabled(false);
    DestroyObjectWithChecks(doomed);
    TestRenderer* d = AddRenderer(*MakeObject("D", {0, 0, 0}), AABB());
    EXPECT_EQ(scene.GetNodeCount(), before);
    EXPECT_FALSE(a->IsInScene());
    EXPECT_FALSE(d->IsInScene());
    scene.UpdateVisibilityHistory(); // walks the nodes while locked
    scene.Unlock();
    scene.ApplyPendingChanges();
    EXPECT_EQ(scene.GetNodeCount(), before - 1);
    EXPECT_TRUE(c->IsInScene());
    EXPECT_TRUE(d->IsInScene());
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_EQ(scene.GetNode(int32_t(i)).renderer->GetSceneHandle(), int32_t(i));
    // In registration order (the order of equal draws) the others keep
    // theirs, and the joining one comes last.
    order.push_back(d);
    std::vector<const SceneNode*> byOrder;
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
        byOrder.push_back(&scene.GetNode(int32_t(i)));
    std::sort(byOrder.begin(), byOrder.end(),
              [](const SceneNode* x, const SceneNode* y) { return x->order < y->order; });
    std::vector<BaseRenderer*> after;
    for (const SceneNode* n : byOrder)
        after.push_back(n->renderer);
    EXPECT_EQ(after, order);
}

// A removal moves the last node into the freed slot and gives its renderer
// that handle; the other nodes stay where they are.
TEST_F(RendererTest, ARemovalMovesTheLastNodeIntoTheFreedSlot)
{
    RendererScene& scene = GetRendererScene();
    const int32_t base = int32_t(scene.GetNodeCount());
    std::vector<TestRenderer*> r;
    for (int i = 0; i < 5; ++i)
        r.push_back(AddRenderer(*MakeObject("N", {float(i), 0, 0}), AABB({float(i), 0, 0}, {1, 1, 1})));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(r[size_t(i)]->GetSceneHandle(), base + i);
    GetRendererScene().GetBoundsArray()[base + 4] = AABB({4, 0, 0}, {1, 1, 1});
    r[2]->SetEnabled(false);
    ASSERT_EQ(scene.GetNodeCount(), size_t(base + 4));
    EXPECT_EQ(r[4]->GetSceneHandle(), base + 2);
    EXPECT_EQ(scene.GetNode(base + 2).renderer, r[4]);
    EXPECT_EQ(scene.GetBounds()[base + 2].m_Center.x, 4.0f);
    for (int i : {0, 1, 3})
        EXPECT_EQ(r[size_t(i)]->GetSceneHandle(), base + i) << i;
    // Removing the last one moves nothing.
    r[3]->SetEnabled(false);
    EXPECT_EQ(scene.GetNodeCount(), size_t(base + 3));
    EXPECT_EQ(r[4]->GetSceneHandle(), base + 2);
    // Removals recorded while locked go from the highest handle down, so
    // the moves never disturb one still to be removed.
    scene.Lock();
    r[0]->SetEnabled(false);
    r[4]->SetEnabled(false);
    scene.Unlock();
    scene.ApplyPendingChanges();
    EXPECT_EQ(scene.GetNodeCount(), size_t(base + 1));
    // base + 2 goes first (the last node, nothing moves), then base: the
    // last node, r[1], moves into it.
    EXPECT_EQ(r[1]->GetSceneHandle(), base);
    EXPECT_EQ(scene.GetNode(base).renderer, r[1]);
}

// Disabled and enabled again while the scene is locked, a renderer leaves
// its old node first and joins again: once, with a valid handle.
TEST_F(RendererTest, DisabledAndEnabledWhileLockedTheRendererIsInTheSceneOnce)
{
    RendererScene& scene = GetRendererScene();
    TestRenderer* a = AddRenderer(*MakeObject("A", {0, 0, 0}), AABB());
    TestRenderer* b = AddRenderer(*MakeObject("B", {0, 0, 0}), AABB());
    const size_t count = scene.GetNodeCount();
    scene.Lock();
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_FALSE(a->IsInScene());
    scene.Unlock();
    scene.ApplyPendingChanges();
    EXPECT_EQ(scene.GetNodeCount(), count);
    ASSERT_TRUE(a->IsInScene());
    EXPECT_EQ(scene.GetNode(a->GetSceneHandle()).renderer, a);
    EXPECT_EQ(scene.GetNode(b->GetSceneHandle()).renderer, b);
    size_t seen = 0;
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
        seen += scene.GetNode(int32_t(i)).renderer == a ? 1 : 0;
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(scene.GetPendingAdditionCount(), 0u);
    EXPECT_EQ(scene.GetPendingRemovalCount(), 0u);
}

// A handle outside the scene is reported and changes nothing; a node whose
// removal already waits for the unlock is listed once.
TEST_F(RendererTest, RemovingAHandleOutsideTheSceneIsReportedAndChangesNothing)
{
    RendererScene& scene = GetRendererScene();
    TestRenderer* a = AddRenderer(*MakeObject("A", {0, 0, 0}), AABB());
    TestRenderer* b = AddRenderer(*MakeObject("B", {0, 0, 0}), AABB());
    const size_t count = scene.GetNodeCount();
    const int32_t handleA = a->GetSceneHandle(), handleB = b->GetSceneHandle();
    for (int32_t handle : {int32_t(count), -1, int32_t(count) + 7})
    {
        LogCapture log;
        scene.RemoveRenderer(handle);
        EXPECT_EQ(log.messages, std::vector<std::string>{"Invalid SceneHandle"}) << handle;
        EXPECT_EQ(scene.GetNodeCount(), count) << handle;
        EXPECT_EQ(scene.GetPendingRemovalCount(), 0u) << handle;
        EXPECT_EQ(a->GetSceneHandle(), handleA) << handle;
        EXPECT_EQ(scene.GetNode(handleB).renderer, b) << handle;
    }
    // Locked: the same handle twice waits once, and the unlock drops one node.
    scene.Lock();
    {
        LogCapture log;
        scene.RemoveRenderer(handleA);
        scene.RemoveRenderer(handleA);
        EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
    EXPECT_EQ(scene.GetPendingRemovalCount(), 1u);
    EXPECT_EQ(a->GetSceneHandle(), -1);
    scene.Unlock();
    scene.ApplyPendingChanges();
    EXPECT_EQ(scene.GetNodeCount(), count - 1);
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_NE(scene.GetNode(int32_t(i)).renderer, a);
}

// Without occlusion data the static part is empty: every node is dynamic
// and the dynamic views start at the first node. A static part marked dirty
// is rebuilt by the full application of the changes alone, and not while
// the scene is locked; the rebuild keeps every renderer's node and handle.
TEST_F(RendererTest, TheStaticPartStaysEmptyWithoutOcclusionData)
{
    RendererScene& scene = GetRendererScene();
    TestRenderer* a = AddRenderer(*MakeObject("A", {0, 0, 0}), AABB());
    TestRenderer* b = AddRenderer(*MakeObject("B", {0, 0, 0}), AABB());
    const uint32_t count = uint32_t(scene.GetNodeCount());
    EXPECT_EQ(scene.StaticCount(), 0u);
    EXPECT_EQ(scene.DynamicCount(), count);
    EXPECT_EQ(scene.GetDynamicNodes(), scene.GetNodes());
    EXPECT_EQ(scene.GetDynamicBounds(), scene.GetBounds());
    scene.SetStaticDirty();
    scene.ApplyPendingChanges();
    EXPECT_TRUE(scene.IsStaticDirty());
    scene.Lock();
    scene.ApplyPendingChanges(true);
    EXPECT_TRUE(scene.IsStaticDirty());
    scene.Unlock();
    scene.ApplyPendingChanges(true);
    EXPECT_FALSE(scene.IsStaticDirty());
    EXPECT_EQ(scene.GetNodeCount(), count);
    EXPECT_EQ(scene.GetNode(a->GetSceneHandle()).renderer, a);
    EXPECT_EQ(scene.GetNode(b->GetSceneHandle()).renderer, b);
    EXPECT_EQ(scene.StaticCount(), 0u);
}

TEST_F(RendererTest, NodeCopiesRenderDataAndHoldsTheSheet)
{
    GameObject* go = MakeObject("R", {3, 0, 0}, 7);
    TestRenderer* r = AddRenderer(*go, AABB({0, 0, 0}, {1, 2, 3}));
    r->SetMaterialCount(0);
    const TransformInfo& info = r->GetTransformInfo();
    EXPECT_FLOAT_EQ(info.worldAABB.m_Center.x, 3.0f);
    EXPECT_FLOAT_EQ(info.worldAABB.m_Extent.z, 3.0f);

    RenderNodeQueue queue(kMemTempAlloc);
    queue.nodes.resize_uninitialized(1);
    RenderNodePages pages(queue.customDataPages);
    RenderNodeRequest request = {r, 0.25f, 0, &pages};
    EXPECT_EQ(r->AddAsRenderNode(queue, request), 0);
    const RenderNode& n = queue.GetNode(0);
    EXPECT_EQ(n.layer, 7u);
    EXPECT_EQ(n.sortKey, 0x80008000u);
    EXPECT_FLOAT_EQ(n.worldMatrix.Get(0, 3), 3.0f);
    EXPECT_FLOAT_EQ(n.lodFade, 0.25f);
    EXPECT_EQ(n.materialCount, 0);
    EXPECT_EQ(n.materialSlots, nullptr);
    EXPECT_EQ(n.rendererInstanceID, r->GetInstanceID());
    EXPECT_EQ(n.propertySheet, nullptr);
}

// The transform type keeps the scale class of the world matrix (0 none, 1
// uniform, 2 non-uniform) and adds 4 when the chain mirrors (an odd number
// of negative scales, parent and child together), which the device turns
// into a flipped front face and the render loops into the sign -1.
TEST_F(RendererTest, TheTransformTypeMarksAMirroringChain)
{
    const struct
    {
        const char* what;
        Vector3f parent, child;
        uint32_t type;
    } cases[] = {
        {"no scale", {1, 1, 1}, {1, 1, 1}, 0},
        {"one negative axis", {1, 1, 1}, {-1, 1, 1}, 4},
        {"two negative axes", {1, 1, 1}, {-1, -1, 1}, 0},
        {"uniform, three negative axes", {1, 1, 1}, {-2, -2, -2}, 5},
        {"negative parent and child cancel", {-1, 1, 1}, {1, 1, -3}, 2},
        {"negative parent alone", {-1, 1, 1}, {1, 3, 1}, 6},
    };
    for (const auto& c : cases)
    {
        GameObject* parent = MakeObject("P", {0, 0, 0});
        GameObject* child = MakeObject("C", {0, 0, 0});
        child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        parent->QueryComponent<Transform>()->SetLocalScale(c.parent);
        child->QueryComponent<Transform>()->SetLocalScale(c.child);
        TestRenderer* r = AddRenderer(*child, AABB({0, 0, 0}, {1, 1, 1}));
        EXPECT_EQ(r->GetTransformInfo().transformType, c.type) << c.what;
    }
}

// The probe step of a node, through a probe service that records where it
// was asked and answers the cell 5 with red harmonics, and a proxy-volume
// service that has a volume only for renderers at x = 1.
namespace probes
{
Vector3f g_AskedAt;
int g_Asked = 0;
void Interpolate(const LightProbeContext&, const Vector3f& position, int32_t, LightProbeSample& out)
{
    g_AskedAt = position;
    ++g_Asked;
    out.tetrahedronIndex = 5;
    for (int i = 0; i < 27; ++i)
        out.sh.sh[i] = i == 0 ? 1.0f : 0.0f;
}
int32_t VolumeIndex(const BaseRenderer& renderer)
{
    return renderer.GetTransformInfoRaw().worldMatrix.Get(0, 3) == 1.0f ? 3 : -1;
}
} // namespace probes

TEST_F(RendererTest, TheProbeStepFollowsTheUsageTheVolumeTheAnchorAndAnOutsideSample)
{
    RenderNodeLightProbeServices& services = GetRenderNodeLightProbeServices();
    const RenderNodeLightProbeServices saved = services;
    services.interpolate = &probes::Interpolate;
    services.proxyVolumeIndex = &probes::VolumeIndex;
    using namespace RendererFlags;
    struct Case
    {
        const char* what;
        float x;
        uint32_t usage;
        bool outside;
        bool anchored;
        uint32_t nodeUsage;
        uint16_t volume;
        int asked;           // probe interpolations
        int32_t tetrahedron; // -1: no sample
        int32_t hintAfter;
    };
    const Case cases[] = {
        {"off", 0, 0, false, false, 0, 0xFFFF, 0, -1, -1},
        {"treated as off", 0, 3, false, false, 3, 0xFFFF, 0, -1, -1},
        {"blend", 0, 1, false, false, 1, 0xFFFF, 1, 5, 5},
        {"volume missing: blend", 0, 2, false, false, 1, 0xFFFF, 1, 5, 5},
        {"volume present", 1, 2, false, false, 2, 3, 1, 5, 5},
        {"outside sample", 0, 1, true, false, 1, 0xFFFF, 0, 0, -1},
        {"anchored", 0, 1, false, true, 1, 0xFFFF, 1, 5, 5},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject("P", {c.x, 0, 0}, 0);
        TestRenderer* r = AddRenderer(*go, AABB({0, 0, 0}, {1, 1, 1}));
        r->SetMaterialCount(0);
        uint32_t flags = (r->GetFlags() & ~kLightProbeUsageMask) | (c.usage << kLightProbeUsageShift);
        if (c.outside)
            flags |= kProbeSampleFromOutside;
        r->SetFlags(flags);
        GameObject* anchor = c.anchored ? MakeObject("A", {0, 7, 0}, 0) : nullptr;
        if (anchor)
            r->SetProbeAnchor(anchor->QueryComponent<Transform>()->GetInstanceID());
        r->GetTransformInfo();
        probes::g_Asked = 0;
        RenderNodeQueue queue(kMemTempAlloc);
        queue.nodes.resize_uninitialized(1);
        RenderNodePages pages(queue.customDataPages);
        RenderNodeRequest request = {r, 1.0f, 0, &pages};
        r->AddAsRenderNode(queue, request);
        const RenderNode& n = queue.GetNode(0);
        EXPECT_EQ((n.rendererFlags & kLightProbeUsageMask) >> kLightProbeUsageShift, c.nodeUsage) << c.what;
        EXPECT_EQ(n.lightProbeProxyVolumeIndex, c.volume) << c.what;
        EXPECT_EQ(probes::g_Asked, c.asked) << c.what;
        EXPECT_EQ(n.lightProbeTetrahedron, c.tetrahedron) << c.what;
        EXPECT_EQ(r->GetLightProbeHint(), c.hintAfter) << c.what;
        if (c.outside)
        {
            for (int i = 0; i < 27; ++i)
                EXPECT_EQ(r->GetLightProbeSample()[i], 0.0f) << c.what;
        }
        if (c.asked)
        {
            // Asked at the anchor's position, else at the bounds' centre.
            EXPECT_FLOAT_EQ(probes::g_AskedAt.x, c.x) << c.what;
            EXPECT_FLOAT_EQ(probes::g_AskedAt.y, c.anchored ? 7.0f : 0.0f) << c.what;
        }
    }
    services = saved;
}

TEST_F(RendererTest, PropertyBlockIsCopiedUnlessItsHashMatchesAndNodesKeepTheirSheet)
{
    TestRenderer* r = AddRenderer(*MakeObject("R", {0, 0, 0}), AABB());
    ShaderPropertySheet block(kMemShader);
    block.SetFloat(FastPropertyName("_Glow"), 2.0f);
    block.ComputeHash();
    // A renderer without a sheet always gets a copy.
    r->SetPropertyBlock(block);
    ShaderPropertySheet* sheet = r->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetFloatAt(sheet->FindPropertyIndex(FastPropertyName("_Glow"), ShaderPropertySheet::kFloat)),
              2.0f);
    // Same first hash word: nothing copied, even though a value differs.
    ShaderPropertySheet sameHash(kMemShader);
    sameHash.CopyFrom(block);
    sameHash.SetFloat(FastPropertyName("_Glow"), 5.0f);
    sameHash.CopyFrom(block);
    r->SetPropertyBlock(sameHash);
    EXPECT_EQ(r->GetPropertySheet(), sheet);

    // A node holds its own reference: the renderer may drop or replace the sheet.
    {
        RenderNodeQueue queue(kMemTempAlloc);
        queue.nodes.resize_uninitialized(1);
        RenderNodePages pages(queue.customDataPages);
        r->AddAsRenderNode(queue, RenderNodeRequest{r, 1.0f, 0, &pages});
        EXPECT_EQ(queue.GetNode(0).propertySheet, sheet);
        EXPECT_EQ(sheet->GetRefCount(), 2);
        EXPECT_EQ(queue.GetNode(0).propertySheetHash[0], block.GetHash());
        // Writing now makes the renderer's sheet unshared first.
        EXPECT_NE(r->GetWritablePropertySheet(), sheet);
        EXPECT_EQ(sheet->GetRefCount(), 1);
        EXPECT_EQ(sheet->GetFloatAt(sheet->FindPropertyIndex(FastPropertyName("_Glow"), ShaderPropertySheet::kFloat)),
                  2.0f);
    }
    r->ClearPropertyBlock();
    EXPECT_EQ(r->GetPropertySheet(), nullptr);
}

TEST_F(RendererTest, TheNodeCarriesTheLODGroupIndexAndTheRenderersLevels)
{
    GameObject* go = MakeObject("LOD", {0, 0, 0});
    TestRenderer* listed = AddRenderer(*go, AABB());
    TestRenderer* other = AddRenderer(*go, AABB());
    TestRenderer* alone = AddRenderer(*go, AABB());
    LODGroupManager manager;
    for (int i = 0; i < 4; ++i)
        manager.AddLODGroup(); // the group below gets record 5
    LODGroup group;
    group.m_LODs.resize(3);
    group.AddRendererToLevel(1, *listed);
    group.AddRendererToLevel(0, *other);
    group.AddRendererToLevel(2, *other);
    EXPECT_EQ(manager.AddLODGroup(group), 5);

    struct Expect
    {
        TestRenderer* renderer;
        uint32_t word;
        uint8_t mask;
    };
    const Expect expected[] = {{listed, 5, 0b10}, {other, 5, 0b101}, {alone, 0, 0}};
    for (const Expect& e : expected)
    {
        const SceneNode& node = GetRendererScene().GetNode(e.renderer->GetSceneHandle());
        EXPECT_EQ(node.flags & SceneNodeFlags::kLODMask, e.word);
        EXPECT_EQ(node.lodMask, e.mask);
    }
    // Leaving and re-entering the scene keeps the group's data on the node.
    listed->SetEnabled(false);
    listed->SetEnabled(true);
    EXPECT_EQ(GetRendererScene().GetNode(listed->GetSceneHandle()).flags & SceneNodeFlags::kLODMask, 5u);
    EXPECT_EQ(GetRendererScene().GetNode(listed->GetSceneHandle()).lodMask, 0b10);

    // Destroying a renderer takes it out of the group's list; the last one moves up.
    ASSERT_EQ(group.GetCachedRendererCount(), 2u);
    ASSERT_TRUE(DestroyObjectWithChecks(listed));
    ASSERT_EQ(group.GetCachedRendererCount(), 1u);
    EXPECT_EQ(group.GetCachedRenderer(0), other);

    // Without its group the node says no group.
    manager.RemoveLODGroup(group);
    EXPECT_EQ(GetRendererScene().GetNode(other->GetSceneHandle()).flags & SceneNodeFlags::kLODMask, 0u);
}

TEST(RenderNodeQueue, CustomDataPages)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodePages pages(queue.customDataPages);
    char* first = static_cast<char*>(RenderNodeQueue::AllocateCustomData(pages, 3));
    char* second = static_cast<char*>(RenderNodeQueue::AllocateCustomData(pages, 8));
    EXPECT_EQ(second - first, 8) << "sizes round up to 8";
    EXPECT_EQ(queue.customDataPages.GetPageCount(), 1u);
    // A request above a page gets a page of exactly its rounded size...
    RenderNodeQueue::AllocateCustomData(pages, 40001);
    EXPECT_EQ(pages.pageSize, 40008u);
    EXPECT_EQ(queue.customDataPages.GetPageCount(), 2u);
    // ...and the next small one, which no longer fits, starts a standard page.
    RenderNodeQueue::AllocateCustomData(pages, 16);
    EXPECT_EQ(pages.pageSize, 32768u);
    EXPECT_EQ(queue.customDataPages.GetPageCount(), 3u);
    // Nothing asked, nothing taken.
    const uint32_t used = pages.used;
    RenderNodeQueue::AllocateCustomData(pages, 0);
    EXPECT_EQ(pages.used, used);
}

// Scenes here are told apart by their culling masks: the fake scenes of this
// test stand at addresses 1 and 2 and answer bit 0 or bit 1.
uint64_t FakeSceneMask(SceneRecord* scene)
{
    return uint64_t(1) << (reinterpret_cast<uintptr_t>(scene) - 1);
}

// A game object moved into another scene: the nodes of its renderers and of
// its children's take the new scene's key, which cameras cull against.
TEST_F(RendererTest, AGameObjectMovedIntoAnotherSceneGivesItsAndItsChildrensNodesThatScene)
{
    TransformSceneHooks hooks;
    hooks.sceneCullingMask = &FakeSceneMask;
    SetTransformSceneHooks(hooks);
    SceneRecord* const first = reinterpret_cast<SceneRecord*>(uintptr_t(1));
    SceneRecord* const second = reinterpret_cast<SceneRecord*>(uintptr_t(2));

    GameObject* root = MakeObject("Root", {0, 0, 0});
    GameObject* child = MakeObject("Child", {1, 0, 0});
    GameObject* grandchild = MakeObject("Grandchild", {2, 0, 0});
    Transform& rootTransform = *root->QueryComponent<Transform>();
    child->QueryComponent<Transform>()->SetParent(&rootTransform);
    grandchild->QueryComponent<Transform>()->SetParent(child->QueryComponent<Transform>());
    rootTransform.SetSceneRecord(first);
    TestRenderer* own = AddRenderer(*root, AABB());
    TestRenderer* deep = AddRenderer(*grandchild, AABB());
    RendererScene& scene = GetRendererScene();
    EXPECT_EQ(scene.GetNode(own->GetSceneHandle()).sceneHandle, 1u);
    EXPECT_EQ(scene.GetNode(deep->GetSceneHandle()).sceneHandle, 1u);

    rootTransform.SetSceneRecord(second);
    GetEngineEventCallbacks().gameObjectSceneChanged().Invoke<GameObject*>(root);
    EXPECT_EQ(scene.GetNode(own->GetSceneHandle()).sceneHandle, 2u);
    EXPECT_EQ(scene.GetNode(deep->GetSceneHandle()).sceneHandle, 2u) << "the child without a renderer is walked";

    rootTransform.SetSceneRecord(nullptr);
    SetTransformSceneHooks(TransformSceneHooks());
}
// "OnCullSceneChanged" sent to a game object gives its renderer's node the
// scene key its root has now; a renderer on another game object keeps its own.
TEST_F(RendererTest, TheCullSceneChangedMessageGivesTheNodeItsGameObjectsScene)
{
    TransformSceneHooks hooks;
    hooks.sceneCullingMask = &FakeSceneMask;
    SetTransformSceneHooks(hooks);
    SceneRecord* const first = reinterpret_cast<SceneRecord*>(uintptr_t(1));
    SceneRecord* const second = reinterpret_cast<SceneRecord*>(uintptr_t(2));
    GameObject* root = MakeObject("Root", {0, 0, 0});
    GameObject* child = MakeObject("Child", {1, 0, 0});
    Transform& rootTransform = *root->QueryComponent<Transform>();
    child->QueryComponent<Transform>()->SetParent(&rootTransform);
    rootTransform.SetSceneRecord(first);
    TestRenderer* own = AddRenderer(*root, AABB());
    TestRenderer* below = AddRenderer(*child, AABB());
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(scene.GetNode(own->GetSceneHandle()).sceneHandle, 1u);

    rootTransform.SetSceneRecord(second);
    MessageData none;
    root->SendNativeMessage(kCullSceneChanged, none);
    EXPECT_EQ(scene.GetNode(own->GetSceneHandle()).sceneHandle, 2u);
    EXPECT_EQ(scene.GetNode(below->GetSceneHandle()).sceneHandle, 1u) << "only the game object told";

    rootTransform.SetSceneRecord(nullptr);
    SetTransformSceneHooks(TransformSceneHooks());
}
} // namespace
