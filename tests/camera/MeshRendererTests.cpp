// Mesh renderers: the stored form, local bounds from the mesh or from the
// static batch's sub-meshes, the hand-over from the filter, what a change of
// mesh does to the batch range, and a mesh destroyed under its renderer.
#include <gtest/gtest.h>

#include "engine/camera/RenderNodePreparation.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
using namespace cameratest;

// Three sub-meshes, each a triangle pair over its own rectangle in z = 0:
// x 0..1 y 0..1, x 2..4 y 0..1, x -3..-2 y 5..6.
Mesh* NewThreePartMesh()
{
    // The tests hand this mesh over by instance ID, so it is given one here by hand. The test that
    // asks for the mesh also destroys it.
    Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(mesh);
    const float rects[3][4] = {{0, 0, 1, 1}, {2, 0, 4, 1}, {-3, 5, -2, 6}};
    Vector3f p[12];
    for (int r = 0; r < 3; ++r)
    {
        // Rectangle r owns vertices 4r to 4r + 3, in the order bottom left, top left, top right,
        // bottom right. The index pattern below relies on this order.
        p[r * 4 + 0] = {rects[r][0], rects[r][1], 0};
        p[r * 4 + 1] = {rects[r][0], rects[r][3], 0};
        p[r * 4 + 2] = {rects[r][2], rects[r][3], 0};
        p[r * 4 + 3] = {rects[r][2], rects[r][1], 0};
    }
    EXPECT_TRUE(mesh->SetVertices(p, 12));
    // The count comes first because the loop below addresses sub-meshes 0 to 2 by number.
    mesh->SetSubMeshCount(3);
    for (uint32_t r = 0; r < 3; ++r)
    {
        // Two triangles share the diagonal from bottom left to top right. For r = 1, b is 4 and
        // the triangles are 4, 5, 6 and 4, 6, 7.
        const uint32_t b = r * 4, tris[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        EXPECT_TRUE(mesh->SetIndices(tris, 6, r, kPrimitiveTriangles));
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Compares centre and half size per axis, so x from -3 to 4 reads as centre 0.5 and extent 3.5.
// The checks do not stop the test, so one run reports all the components that differ.
void ExpectBox(const AABB& box, const Vector3f& centre, const Vector3f& extent, const char* what)
{
    EXPECT_FLOAT_EQ(box.m_Center.x, centre.x) << what;
    EXPECT_FLOAT_EQ(box.m_Center.y, centre.y) << what;
    EXPECT_FLOAT_EQ(box.m_Center.z, centre.z) << what;
    EXPECT_FLOAT_EQ(box.m_Extent.x, extent.x) << what;
    EXPECT_FLOAT_EQ(box.m_Extent.y, extent.y) << what;
    EXPECT_FLOAT_EQ(box.m_Extent.z, extent.z) << what;
}

class MeshRendererTest : public SceneFixture
{
protected:
    MeshRenderer* AddMeshRenderer(GameObject& go)
    {
        // The cast holds because the type record passed in is MeshRenderer's own.
        return static_cast<MeshRenderer*>(AddComponent(go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
    }
};

TEST(MeshRendererStoredForm, TheRendererPartThenTheAdditionalStreamsReference)
{
    EXPECT_EQ(TypeRegistry::FindByClassID(23), &MeshRenderer::s_TypeRecord);
    EXPECT_STREQ(MeshRenderer::s_TypeRecord.className, "MeshRenderer");
    ObjectPtr<MeshRenderer> stored = MakeObject<MeshRenderer>();
    // A renderer without the extra reference gives the size of the shared part, so the test need
    // not fix that size as a number.
    ObjectPtr<TestRenderer> plain = MakeObject<TestRenderer>();
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // The renderer's bytes and one reference: file id 4 and path id 8.
    EXPECT_EQ(bytes.size(), WriteObject(*plain).size() + 12);
    ObjectPtr<MeshRenderer> loaded = MakeObject<MeshRenderer>();
    // Reading has to consume exactly what writing produced; a field missing on one side would
    // shift whatever follows.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());

    const TypeTree tree = BuildTree(*stored);
    bool found = false;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Depth 1 keeps the match to direct fields of the root.
        if (it.GetNode().depth == 1 && std::string(it.Name()) == "m_AdditionalVertexStreams")
        {
            found = true;
            EXPECT_STREQ(it.Type(), "PPtr<Mesh>");
            EXPECT_EQ(it.GetNode().metaFlags & 0x1u, 0x1u);
            // The field sits at i and its two children at i + 1 and i + 2, so a count of i + 3
            // leaves no room for another node.
            EXPECT_EQ(i + 3, tree.GetNodeCount()) << "the last field, with its file and path ids";
        }
    }
    // Without this check a tree that lacks the field would pass, since the expectations in the
    // loop would not run.
    EXPECT_TRUE(found);
}

TEST_F(MeshRendererTest, LocalBoundsComeFromTheMeshOrTheStaticBatchsSubMeshes)
{
    Mesh* mesh = NewThreePartMesh();
    GameObject* go = MakeObject("Batched", {0, 0, 0});
    MeshRenderer* renderer = AddMeshRenderer(*go);
    ExpectBox(renderer->GetLocalAABB(), {0, 0, 0}, {0, 0, 0}, "no mesh: an empty box");
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    struct Case
    {
        // A count of 0 means not batched and selects the whole mesh; otherwise the range runs from
        // first to first + count - 1. The range 1 and 2 gives the same box as the whole mesh,
        // because sub-mesh 0 lies inside the box round the other two.
        uint16_t first, count;
        Vector3f centre, extent;
    } cases[] = {
        {0, 0, {0.5f, 3, 0}, {3.5f, 3, 0}}, // the whole mesh: x -3..4, y 0..6
        {1, 1, {3, 0.5f, 0}, {1, 0.5f, 0}}, // sub-mesh 1 alone
        {0, 2, {2, 0.5f, 0}, {2, 0.5f, 0}}, // sub-meshes 0 and 1: x 0..4, y 0..1
        {1, 2, {0.5f, 3, 0}, {3.5f, 3, 0}}, // sub-meshes 1 and 2: x -3..4, y 0..6
    };
    for (const Case& c : cases)
    {
        renderer->SetStaticBatchInfo(c.first, c.count);
        renderer->UpdateLocalAABB();
        // The joined label is a temporary that lives until the end of this statement, so its
        // character pointer lasts through the call.
        ExpectBox(renderer->GetLocalAABB(), c.centre, c.extent,
                  ("first " + std::to_string(c.first) + " count " + std::to_string(c.count)).c_str());
    }
    Object::DestroyObject(mesh);
}

TEST_F(MeshRendererTest, AStaticallyBatchedRendererIsPlacedByItsBatchRootNotItsOwnTransform)
{
    Mesh* mesh = NewThreePartMesh();
    // The offset of 5 tells the two placements apart: unbatched, the mesh's centre 0.5 moves to
    // 5.5, while the batched sub-mesh stays at 3 instead of moving to 8.
    MeshRenderer* renderer = AddMeshRenderer(*MakeObject("Moved", {5, 0, 0}));
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    // Sub-mesh 1 spans x 2..4, y 0..1: centre (3, 0.5, 0).
    struct Case
    {
        const char* what;
        uint16_t first, count;
        Vector3f centre;
    };
    const Case cases[] = {
        {"not batched: its own transform", 0, 0, {5.5f, 3, 0}},
        {"batched without a loaded root: world space", 1, 1, {3, 0.5f, 0}},
    };
    for (const Case& c : cases)
    {
        renderer->SetStaticBatchInfo(c.first, c.count);
        renderer->UpdateLocalAABB();
        const AABB world = renderer->GetWorldAABB();
        EXPECT_FLOAT_EQ(world.m_Center.x, c.centre.x) << c.what;
        EXPECT_FLOAT_EQ(world.m_Center.y, c.centre.y) << c.what;
        EXPECT_FLOAT_EQ(world.m_Center.z, c.centre.z) << c.what;
    }
    Object::DestroyObject(mesh);
}

TEST_F(MeshRendererTest, TheFilterHandsOverItsMeshAndAChangedMeshEndsTheBatchRange)
{
    // Both meshes have the same shape, so what distinguishes them later is their identity and not
    // their sub-mesh count or bounds.
    Mesh* mesh = NewThreePartMesh();
    Mesh* other = NewThreePartMesh();
    GameObject* go = MakeObject("Filtered", {0, 0, 0});
    auto* filter = static_cast<MeshFilter*>(AddComponent(*go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    // The renderer joins later: the filter hears of it and hands the mesh over.
    MeshRenderer* renderer = AddMeshRenderer(*go);
    EXPECT_EQ(renderer->GetMeshInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(renderer->GetStaticBatchKey(), 0u) << "not batched";

    renderer->SetStaticBatchInfo(1, 2);
    EXPECT_EQ(renderer->GetStaticBatchKey(), uint32_t(mesh->GetInstanceID()));
    renderer->SetAdditionalVertexStreamsID(other->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedAdditionalVertexStreams(), other);
    EXPECT_EQ(renderer->GetSubMeshCount(), 2) << "extra streams keep the batch range";
    filter->SetSharedMesh(PPtr<Mesh>(other));
    EXPECT_EQ(renderer->GetCachedMesh(), other);
    EXPECT_EQ(renderer->GetFirstSubMesh(), 0);
    EXPECT_EQ(renderer->GetSubMeshCount(), 0) << "another mesh ends the batch range";

    // The mesh goes away under the renderer: no pointers left, no bounds, no node.
    Object::DestroyObject(other);
    // By now the other mesh serves both as the renderer's mesh and as its additional streams, so
    // destroying it has to clear two cached pointers.
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetCachedAdditionalVertexStreams(), nullptr);
    ExpectBox(renderer->GetLocalAABB(), {0, 0, 0}, {0, 0, 0}, "mesh destroyed");
    RenderNodeQueue queue(kMemRenderer);
    queue.nodes.resize_uninitialized(1);
    RenderNodePages pages(queue.customDataPages);
    EXPECT_EQ(renderer->AddAsRenderNode(queue, RenderNodeRequest{renderer, 0.0f, 0, &pages}), -1);
    // The slot got no node and still holds uninitialised memory, so the array is dropped directly
    // instead of through ReleaseNodes.
    queue.nodes.clear_dealloc();
    Object::DestroyObject(mesh);
}
TEST_F(MeshRendererTest, ANodeOfALODGroupTakesItsGroupsFadeValue)
{
    Mesh* mesh = NewThreePartMesh();
    MeshRenderer* renderer = AddMeshRenderer(*MakeObject("Faded", {0, 0, 0}));
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    // A renderer without a mesh yields no node, so the cases below would have nothing to look at.
    ASSERT_EQ(renderer->GetCachedMesh(), mesh);
    // Fade values of groups 0 (none), 1 and 2.
    const LODDataRecord fades[3] = {{0, 0.0f}, {1, 0.25f}, {2, -0.5f}};
    struct Case
    {
        const char* what;
        // The group indexes the fade values, and a fade applies when the LOD mask is not zero and
        // the group is below the count. In the last case group 2 meets a count of 2: the array
        // does hold -0.5 there, so reading past the count would show up as -0.5 instead of 0.
        uint32_t group;
        uint8_t lodMask;
        uint32_t fadeCount;
        float fade;
    };
    const Case cases[] = {
        {"group 1", 1, 1, 3, 0.25f},    {"group 2 fading out", 2, 2, 3, -0.5f},        {"no group", 0, 1, 3, 0.0f},
        {"no LOD mask", 1, 0, 3, 0.0f}, {"group past the fade values", 2, 1, 2, 0.0f},
    };
    for (const Case& c : cases)
    {
        SceneNode node{};
        node.renderer = renderer;
        node.flags = c.group;
        node.lodMask = c.lodMask;
        AABB bounds;
        // The visible list names scene nodes by index; its single entry 0 picks the one node of
        // list 0. The other lists stay empty.
        int32_t index = 0;
        SceneNodeList lists[kVisibleListCount] = {};
        VisibleIndexList visible[kVisibleListCount];
        lists[0] = {&node, &bounds, 1};
        visible[0].indices = &index;
        visible[0].size = visible[0].capacity = 1;
        RenderNodeQueue queue(kMemRenderer);
        // The node, bounds and index are locals that the lists point to, so preparation is
        // finished here, before they go out of scope and before the queue is read.
        FinishRenderNodePreparation(
            ScheduleRenderNodePreparation(queue, lists, visible, nullptr, 0, nullptr, fades, c.fadeCount));
        ASSERT_EQ(queue.GetNodeCount(), 1u) << c.what;
        EXPECT_EQ(queue.GetNode(0).lodFade, c.fade) << c.what;
        // Nodes are released in each round, while the mesh they were made from still exists.
        queue.ReleaseNodes();
    }
    Object::DestroyObject(mesh);
}
} // namespace
