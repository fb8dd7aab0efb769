// Canvas changes are recorded as dirty bits: the renderer's setters mark the
// bits of their change and queue the renderer for its canvas; nothing is
// applied until the canvas's update, which then rebuilds once.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasElementList.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/text-and-canvas/canvas/CanvasTestSupport.h"

namespace
{
class CanvasDirtyBits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameObject* root = CreateGameObject("canvas", "Transform", nullptr);
        m_Objects.push_back(root);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*root, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        GameObject* element = CreateGameObject("element", "Transform", nullptr);
        m_Objects.push_back(element);
        element->GetTransformPtr()->SetParent(root->GetTransformPtr());
        m_Renderer = static_cast<UI::CanvasRenderer*>(
            AddComponent(*element, &UI::CanvasRenderer::s_TypeRecord, nullptr, nullptr));
        ASSERT_NE(m_Renderer, nullptr);
        m_Renderer->SetCanvas(m_Canvas);
        Settle();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
    }
    // One frame's update: everything pending is applied.
    void Settle()
    {
        m_Canvas->UpdateCanvas();
        ASSERT_EQ(m_Renderer->GetDirtyBits(), 0);
        ASSERT_EQ(m_Canvas->GetFlags(), 0);
    }
    UI::Canvas* m_Canvas = nullptr;
    UI::CanvasRenderer* m_Renderer = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(CanvasDirtyBits, EachSetterMarksItsBitsAndQueuesTheRenderer)
{
    struct Case
    {
        const char* name;
        std::function<void(UI::CanvasRenderer&)> change;
        uint16_t bits;
    };
    const Case cases[] = {
        {"colour",
         [](UI::CanvasRenderer& r) {
             r.SetColor({1, 0, 0, 1});
         },
         0x840},
        {"clip on",
         [](UI::CanvasRenderer& r) {
             r.EnableRectClipping({1, 2, 3, 4});
         },
         0x810},
        {"cull", [](UI::CanvasRenderer& r) { r.SetCull(true); }, 0xa00},
        {"material count", [](UI::CanvasRenderer& r) { r.SetMaterialCount(2); }, 0x808},
        {"pop material count", [](UI::CanvasRenderer& r) { r.SetPopMaterialCount(1); }, 0x808},
        {"mesh", [](UI::CanvasRenderer& r) { r.SetMesh(nullptr); }, 0x825},
    };
    for (const Case& c : cases)
    {
        c.change(*m_Renderer);
        EXPECT_EQ(m_Renderer->GetDirtyBits(), c.bits) << c.name;
        EXPECT_TRUE(UI::GetCanvasManager().IsDirty(m_Canvas, m_Renderer)) << c.name;
        Settle();
    }
}

TEST_F(CanvasDirtyBits, SettersRecordAndOnlyTheUpdateAppliesThemOnce)
{
    int rebuilds = 0;
    static int* s_Rebuilds;
    s_Rebuilds = &rebuilds;
    UI::Canvas::s_RebuildHook = [](UI::Canvas&) { ++*s_Rebuilds; };

    m_Renderer->SetColor({0.25f, 0.5f, 0.75f, 1.0f});
    m_Renderer->EnableRectClipping({10, 20, 30, 40});
    m_Renderer->SetCull(true);
    m_Renderer->SetMaterialCount(3);
    // Nothing is applied yet: the element state is still the initial one.
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(m_Renderer->GetElementState().color, ColorRGBA(1, 1, 1, 1));
    EXPECT_FALSE(m_Renderer->GetElementState().rectClipping);
    EXPECT_FALSE(m_Renderer->GetElementState().cull);
    EXPECT_EQ(m_Canvas->GetFlags(), 0);

    m_Canvas->UpdateCanvas();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(m_Renderer->GetElementState().color, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_TRUE(m_Renderer->GetElementState().rectClipping);
    EXPECT_EQ(m_Renderer->GetElementState().clipRect, Rectf(10, 20, 30, 40));
    EXPECT_TRUE(m_Renderer->GetElementState().cull);
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0);
    EXPECT_FALSE(UI::GetCanvasManager().IsDirty(m_Canvas, m_Renderer));

    // A frame without changes rebuilds nothing.
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(rebuilds, 1);
    UI::Canvas::s_RebuildHook = nullptr;
}

TEST_F(CanvasDirtyBits, UnchangedValuesMarkOnlyWhereTheRendererSaysSo)
{
    // The colour marks even when unchanged.
    m_Renderer->SetColor({1, 1, 1, 1});
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0x840);
    Settle();
    // Clipping on with the same rectangle twice marks once.
    m_Renderer->EnableRectClipping({0, 0, 5, 5});
    Settle();
    m_Renderer->EnableRectClipping({0, 0, 5, 5});
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0);
    // Off when already off marks nothing; cull unchanged marks nothing.
    m_Renderer->DisableRectClipping();
    Settle();
    m_Renderer->DisableRectClipping();
    m_Renderer->SetCull(false);
    m_Renderer->SetMaterialCount(0);
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0);
    EXPECT_FALSE(UI::GetCanvasManager().IsDirty(m_Canvas, m_Renderer));
}

TEST_F(CanvasDirtyBits, MaterialIndexOutsideTheListIsReportedAndChangesNothing)
{
    m_Renderer->SetMaterialCount(2);
    Settle();
    LogCapture log;
    struct Case
    {
        int32_t index;
        bool accepted;
    };
    const Case cases[] = {{-1, false}, {2, false}, {1, true}, {0, true}};
    for (const Case& c : cases)
    {
        log.messages.clear();
        EXPECT_EQ(m_Renderer->SetMaterial(77, c.index), c.accepted) << c.index;
        if (c.accepted)
        {
            EXPECT_TRUE(log.messages.empty());
            EXPECT_EQ(m_Renderer->GetMaterial(c.index), 77);
            EXPECT_EQ(m_Renderer->GetDirtyBits(), 0x808);
        }
        else
        {
            ASSERT_EQ(log.messages.size(), 1u) << c.index;
            EXPECT_EQ(log.messages[0], "Failed setting material. Index is out of bounds.");
            EXPECT_EQ(m_Renderer->GetDirtyBits(), 0);
        }
        Settle();
    }
    // The same material again changes nothing.
    m_Renderer->SetMaterial(77, 0);
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0);
    log.messages.clear();
    EXPECT_FALSE(m_Renderer->SetPopMaterial(5, 0));
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(CanvasDirtyBits, ChangesWithoutAnActiveCanvasWaitAsBits)
{
    m_Canvas->GetGameObject().Deactivate();
    m_Renderer->SetColor({0, 1, 0, 1});
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0x840);
    EXPECT_FALSE(UI::GetCanvasManager().IsDirty(m_Canvas, m_Renderer));
    m_Canvas->GetGameObject().Activate();
    // The next mark while the canvas is active queues the renderer with all
    // its bits; activated again, the element joined its transform's change
    // systems again (matrix, force and rebuild, 0xc02).
    m_Renderer->SetCull(true);
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0xa40 | 0x800 | 0xc02);
    EXPECT_TRUE(UI::GetCanvasManager().IsDirty(m_Canvas, m_Renderer));
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Renderer->GetElementState().color, ColorRGBA(0, 1, 0, 1));
}

TEST_F(CanvasDirtyBits, CanvasSettingChangesSetBothDirtyBits)
{
    m_Canvas->SetSortingBucketNormalizedSize(0.5f);
    EXPECT_EQ(m_Canvas->GetFlags(), UI::kCanvasBatchesDirty | UI::kCanvasElementListDirty);
    Settle();
    m_Canvas->SetAdditionalShaderChannels(8);
    EXPECT_EQ(m_Canvas->GetFlags(), UI::kCanvasBatchesDirty | UI::kCanvasElementListDirty);
    Settle();
    m_Canvas->ReleaseGPUData();
    EXPECT_EQ(m_Canvas->GetFlags(), UI::kCanvasBatchesDirty | UI::kCanvasElementListDirty);
}
} // namespace

namespace
{
// Element meshes: nine one-triangle sub-meshes over three vertices.
ObjectPtr<Mesh> MakeNineSubMeshMesh()
{
    ObjectPtr<Mesh> mesh = MakeObject<Mesh>();
    mesh->SetName("Badge");
    const Vector3f vertices[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 1}};
    mesh->SetVertices(vertices, 3);
    mesh->SetSubMeshCount(9);
    const uint32_t triangle[3] = {0, 1, 2};
    for (uint32_t i = 0; i < 9; ++i)
        mesh->SetIndices(triangle, 3, i, kPrimitiveTriangles);
    return mesh;
}

TEST_F(CanvasDirtyBits, MeshSharesFollowCullAndPopAndExtraSubMeshesAreReported)
{
    ObjectPtr<Mesh> mesh = MakeNineSubMeshMesh();
    LogCapture log;
    m_Renderer->SetMesh(mesh.get());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Mesh 'Badge' has more than the 8 submeshes. Extra submeshes will be ignored.");
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0x825);
    // Bounds: centre plus and minus extent of the three vertices.
    EXPECT_EQ(m_Renderer->GetLocalBounds().m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(m_Renderer->GetLocalBounds().m_Max, Vector3f(2, 4, 1));
    m_Canvas->UpdateCanvas();
    // Eight sub-meshes of three vertices and three indices each; the ninth is ignored.
    EXPECT_EQ(m_Renderer->GetVertexShare(), 24);
    EXPECT_EQ(m_Renderer->GetIndexShare(), 24);
    EXPECT_EQ(m_Renderer->GetElementState().subMeshCount, 8);

    m_Renderer->SetCull(true);
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Renderer->GetVertexShare(), 0);
    EXPECT_EQ(m_Renderer->GetIndexShare(), 0);

    // A pop instruction doubles the shares once the renderer is drawn again.
    m_Renderer->SetHasPopInstruction(true);
    EXPECT_NE(m_Canvas->GetFlags() & UI::kCanvasElementListDirty, 0);
    m_Renderer->SetCull(false);
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Renderer->GetVertexShare(), 48);
    EXPECT_EQ(m_Renderer->GetIndexShare(), 48);

    // Clear drops the mesh and marks what it resets.
    m_Renderer->Clear();
    EXPECT_EQ(m_Renderer->GetMeshData(), nullptr);
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Renderer->GetVertexShare(), 0);
}
// A drawable switched off clears its renderer while its object is inactive:
// the cleared renderer leaves the batches at the next update, while other
// changes of an inactive element wait.
TEST_F(CanvasDirtyBits, AnInactiveElementsClearLeavesTheBatchesAndOtherChangesWait)
{
    ObjectPtr<Mesh> mesh = MakeNineSubMeshMesh();
    LogCapture log;
    m_Renderer->SetMesh(mesh.get());
    m_Canvas->UpdateCanvas();
    ASSERT_EQ(m_Renderer->GetVertexShare(), 24);
    m_Renderer->GetGameObject().Deactivate();

    m_Renderer->SetCull(true);
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Renderer->GetVertexShare(), 24) << "a change of an inactive element waits";
    EXPECT_NE(m_Renderer->GetDirtyBits(), 0);

    m_Renderer->Clear();
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Renderer->GetVertexShare(), 0);
    EXPECT_EQ(m_Renderer->GetElementState().subMeshCount, 0);
    EXPECT_EQ(m_Renderer->GetDirtyBits(), 0);
}
// Switching an element's object off and on again makes its canvas walk its
// active hierarchy again, so the element leaves and rejoins what it draws.
TEST_F(CanvasDirtyBits, SwitchingAnElementOffAndOnRebuildsTheElementList)
{
    GameObject& element = m_Renderer->GetGameObject();
    element.Deactivate();
    EXPECT_NE(m_Canvas->GetFlags() & UI::kCanvasElementListDirty, 0);
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Canvas->GetFlags(), 0);
    element.Activate();
    EXPECT_NE(m_Canvas->GetFlags() & UI::kCanvasElementListDirty, 0);
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(m_Canvas->GetFlags(), 0);
}
} // namespace

// An element's children reordered, or the element marked as moved in the
// hierarchy, lists its canvas's elements again; a move alone does not.
TEST_F(CanvasDirtyBits, ReorderedChildrenOrAHierarchyMoveListTheCanvasAgain)
{
    GameObject& element = m_Renderer->GetGameObject();
    GameObject* first = CreateGameObject("first", "Transform", nullptr);
    GameObject* second = CreateGameObject("second", "Transform", nullptr);
    m_Objects.push_back(first);
    m_Objects.push_back(second);
    first->GetTransformPtr()->SetParent(element.GetTransformPtr());
    second->GetTransformPtr()->SetParent(element.GetTransformPtr());
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool listsAgain;
    };
    const Case cases[] = {
        {"children reordered", [&] { second->GetTransformPtr()->SetSiblingIndex(0); }, true},
        {"marked as moved in the hierarchy",
         [&]
         {
             const TransformAccess access = element.GetTransformPtr()->GetTransformAccess();
             GetTransformChangeDispatch().MarkNode(*access.hierarchy, access.index, kInterestMarkedByHand);
         },
         true},
        {"moved",
         [&] {
             element.GetTransformPtr()->SetPosition({5, 0, 0});
         },
         false},
    };
    for (const Case& c : cases)
    {
        m_Canvas->UpdateCanvas();
        ASSERT_EQ(m_Canvas->GetFlags(), 0) << c.what;
        c.change();
        UI::CollectCanvasRendererMoves();
        EXPECT_EQ((m_Canvas->GetFlags() & UI::kCanvasElementListDirty) != 0, c.listsAgain) << c.what;
    }
}

// An element awakened without a canvas looks for one, unless it was loaded
// from a file (its canvas, loaded with it, lists it) or is still linked.
TEST_F(CanvasDirtyBits, AnElementLoadedFromAFileLeavesFindingItsCanvasToTheCanvas)
{
    struct Case
    {
        const char* what;
        AwakeFromLoadMode mode;
        bool linked;
        bool findsCanvas;
    };
    const Case cases[] = {
        {"created from code", kAwakeCreatedFromCode, false, true},
        {"activated", kAwakeActivation, false, true},
        {"loaded from a file", kAwakeAfterFileLoad, false, false},
        {"still linked", kAwakeCreatedFromCode, true, false},
    };
    for (const Case& c : cases)
    {
        m_Canvas->UpdateCanvas();
        if (!c.linked)
        {
            JobTicket none;
            UI::ReleaseCanvasElementList(m_Canvas->GetSourceData(), none);
        }
        ASSERT_EQ(m_Renderer->GetMainLink().source != nullptr, c.linked) << c.what;
        m_Renderer->SetCanvas(nullptr);
        m_Canvas->UpdateCanvas(); // nothing pending: the list is not walked
        m_Renderer->AwakeAfterLoad(c.mode);
        EXPECT_EQ(m_Renderer->GetCanvas() == m_Canvas, c.findsCanvas) << c.what;
        EXPECT_EQ((m_Canvas->GetFlags() & UI::kCanvasElementListDirty) != 0, c.findsCanvas) << c.what;
        // Listed again for the next case.
        m_Canvas->SetDirty(UI::kCanvasElementListDirty);
        m_Canvas->UpdateCanvas();
        ASSERT_EQ(m_Renderer->GetCanvas(), m_Canvas) << c.what;
    }
}

// Checking a listed renderer's consistency lists its canvas's elements again.
TEST_F(CanvasDirtyBits, ConsistencyCheckListsTheCanvasAgain)
{
    ASSERT_NE(m_Renderer->GetMainLink().source, nullptr);
    m_Renderer->CheckConsistency();
    EXPECT_EQ(m_Canvas->GetFlags() & UI::kCanvasElementListDirty, UI::kCanvasElementListDirty);
}

// A move, a new mesh or new bounds count as the element having moved
// (force, local bounds, matrix or canvas bounds pending, 0x407); a colour
// alone does not.
TEST_F(CanvasDirtyBits, HasMovedSeesMovesAndNewBoundsButNotColours)
{
    EXPECT_FALSE(m_Renderer->HasMoved());
    m_Renderer->SetColor({1, 0, 0, 1});
    EXPECT_FALSE(m_Renderer->HasMoved());
    Settle();
    m_Renderer->SetMesh(nullptr); // 0x825: local and canvas bounds
    EXPECT_TRUE(m_Renderer->HasMoved());
    Settle();
    m_Renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(4, 0, 0));
    EXPECT_TRUE(m_Renderer->HasMoved());
}

// The matrix, canvas-bounds and clipping writes rebuild the canvas's
// batches only when the rebuild bit is pending with them; every other
// write always does.
TEST_F(CanvasDirtyBits, MatrixBoundsAndClipWritesRebuildOnlyWithTheRebuildBit)
{
    static int rebuilds;
    UI::Canvas::s_RebuildHook = [](UI::Canvas&) { ++rebuilds; };
    struct Case
    {
        uint16_t bits;
        int rebuilds;
    } cases[] = {
        {UI::kDirtyMatrix, 0},
        {UI::kDirtyCanvasBounds, 0},
        {UI::kDirtyClipping, 0},
        {UI::kDirtyMatrix | UI::kDirtyCanvasBounds | UI::kDirtyClipping, 0},
        {UI::kDirtyMatrix | UI::kDirtyRebuild, 1},
        {UI::kDirtyColor, 1},
        {UI::kDirtyLocalBounds, 1},
    };
    for (const Case& c : cases)
    {
        rebuilds = 0;
        m_Renderer->MarkDirty(c.bits);
        m_Canvas->UpdateCanvas();
        EXPECT_EQ(rebuilds, c.rebuilds) << std::hex << c.bits;
        EXPECT_EQ(m_Renderer->GetDirtyBits(), 0) << std::hex << c.bits;
    }
    UI::Canvas::s_RebuildHook = nullptr;
}

// A moved element of a pixel-perfect screen canvas is told that its
// rectangle's dimensions changed (its snapped layout differs); in world
// space, or without pixel perfect, it is only marked.
TEST_F(CanvasDirtyBits, AMovedPixelPerfectScreenElementIsToldItsDimensionsChanged)
{
    auto* counter = static_cast<DimensionCounter*>(
        AddComponent(m_Renderer->GetGameObject(), &DimensionCounter::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(counter, nullptr);
    struct Case
    {
        int32_t mode;
        bool pixelPerfect;
        int told;
    } cases[] = {
        {UI::kRenderModeScreenSpaceOverlay, true, 1},
        {UI::kRenderModeScreenSpaceOverlay, false, 0},
        {UI::kRenderModeWorldSpace, true, 0},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        m_Canvas->SetRenderMode(c.mode);
        m_Canvas->SetPixelPerfect(c.pixelPerfect);
        m_Canvas->UpdateCanvas();
        counter->dimensionChanges = 0;
        x += 3.0f;
        m_Renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(x, 0, 0));
        m_Canvas->UpdateCanvas();
        EXPECT_EQ(counter->dimensionChanges, c.told) << c.mode << " " << c.pixelPerfect;
    }
}
