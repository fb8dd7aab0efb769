// Canvases in a hierarchy: nested canvases find their root and report its
// values, sorting overrides move a canvas between its parent's nested list
// and the canvas list, the render-mode rules and the setters' limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/text-and-canvas/canvas/CanvasTestSupport.h"

namespace
{
class CanvasHierarchy : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
    }
    UI::Canvas* MakeCanvas(const char* name, UI::Canvas* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go);
        if (parent)
            go->GetTransformPtr()->SetParent(parent->GetGameObject().GetTransformPtr());
        return static_cast<UI::Canvas*>(AddComponent(*go, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
    }
    bool InNestedList(UI::Canvas* parent, UI::Canvas* child)
    {
        for (UI::Canvas* c : parent->GetNestedCanvases())
            if (c == child)
                return true;
        return false;
    }
    std::vector<GameObject*> m_Objects;
};

TEST_F(CanvasHierarchy, NestedCanvasFindsItsRootAndReportsTheRootsValues)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::Canvas* middle = MakeCanvas("middle", root);
    UI::Canvas* leaf = MakeCanvas("leaf", middle);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(middle->GetParentCanvas(), root);
    EXPECT_EQ(leaf->GetParentCanvas(), middle);
    EXPECT_EQ(leaf->GetRootCanvas(), root);
    EXPECT_TRUE(root->IsRootCanvas());
    EXPECT_FALSE(leaf->IsRootCanvas());

    root->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    root->SetSortingOrder(5);
    root->SetScaleFactor(2.0f);
    root->SetTargetDisplay(1);
    // The nested canvas's own order is refused: it does not override sorting.
    leaf->SetSortingOrder(9);
    EXPECT_EQ(leaf->GetRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(leaf->GetSortingOrder(), 5);
    EXPECT_EQ(leaf->GetScaleFactor(), 2.0f);
    EXPECT_EQ(leaf->GetTargetDisplay(), 1);

    // Only drawn-on-their-own canvases are in the list; nested ones in their parent's.
    const UI::CanvasManager& manager = UI::GetCanvasManager();
    EXPECT_TRUE(manager.Contains(root));
    EXPECT_FALSE(manager.Contains(middle));
    EXPECT_FALSE(manager.Contains(leaf));
    EXPECT_TRUE(InNestedList(root, middle));
    EXPECT_TRUE(InNestedList(middle, leaf));
    EXPECT_FALSE(InNestedList(root, leaf));
}

TEST_F(CanvasHierarchy, OverrideSortingMovesANestedCanvasToTheListAndBack)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::Canvas* nested = MakeCanvas("nested", root);
    root->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    root->SetSortingOrder(1);
    root->UpdateCanvas();
    ASSERT_EQ(root->GetFlags(), 0);

    nested->SetOverrideSorting(true);
    EXPECT_TRUE(UI::GetCanvasManager().Contains(nested));
    EXPECT_FALSE(InNestedList(root, nested));
    EXPECT_NE(root->GetFlags() & UI::kCanvasElementListDirty, 0);
    nested->SetSortingOrder(-4);
    EXPECT_EQ(nested->GetSortingOrder(), -4);
    EXPECT_EQ(nested->GetSortingCanvas(), nested);
    // Overlay canvases are kept by ascending sorting order.
    EXPECT_LT(nested->GetRenderOrder(), root->GetRenderOrder());

    root->UpdateCanvas();
    nested->SetOverrideSorting(false);
    EXPECT_FALSE(UI::GetCanvasManager().Contains(nested));
    EXPECT_TRUE(InNestedList(root, nested));
    EXPECT_NE(root->GetFlags() & UI::kCanvasElementListDirty, 0);
    EXPECT_EQ(nested->GetSortingOrder(), 1);
    EXPECT_EQ(nested->GetRenderOrder(), int32_t(UI::GetCanvasManager().GetCanvases().size()));

    // A root canvas cannot override.
    root->SetOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting());
}

TEST_F(CanvasHierarchy, PixelPerfectComesFromTheFirstCanvasThatOverridesOrIsTheRoot)
{
    struct Case
    {
        bool rootPixelPerfect;
        bool nestedOverrides;
        bool nestedPixelPerfect;
        bool expected;
    };
    const Case cases[] = {
        {true, false, false, true}, {false, false, true, false}, {true, true, false, false}, {false, true, true, true}};
    for (const Case& c : cases)
    {
        UI::Canvas* root = MakeCanvas("root");
        UI::Canvas* nested = MakeCanvas("nested", root);
        UI::Canvas* leaf = MakeCanvas("leaf", nested);
        root->SetPixelPerfect(c.rootPixelPerfect);
        nested->SetOverridePixelPerfect(c.nestedOverrides);
        nested->SetPixelPerfect(c.nestedPixelPerfect);
        EXPECT_EQ(leaf->GetPixelPerfect(), c.expected);
        EXPECT_EQ(root->GetPixelPerfect(), c.rootPixelPerfect);
    }
}

TEST_F(CanvasHierarchy, ParentSkipsARemovedCanvasButKeepsADisabledOne)
{
    UI::Canvas* top = MakeCanvas("top");
    UI::Canvas* middle = MakeCanvas("middle", top);
    UI::Canvas* leaf = MakeCanvas("leaf", middle);
    ASSERT_EQ(leaf->GetParentCanvas(), middle);

    // Disabled on an active game object: still the parent.
    middle->SetEnabled(false);
    leaf->UpdateParent();
    EXPECT_EQ(leaf->GetParentCanvas(), middle);

    // Being removed: the next canvas above takes its place.
    middle->NotifyRemoval();
    leaf->UpdateParent();
    EXPECT_EQ(leaf->GetParentCanvas(), top);
    EXPECT_TRUE(InNestedList(top, leaf));
}

TEST_F(CanvasHierarchy, RenderModeRules)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::Canvas* nested = MakeCanvas("nested", root);
    struct Case
    {
        int32_t stored;
        int32_t effective;
    };
    // A camera canvas without a live camera counts as an overlay canvas.
    const Case cases[] = {{UI::kRenderModeScreenSpaceOverlay, UI::kRenderModeScreenSpaceOverlay},
                          {UI::kRenderModeScreenSpaceCamera, UI::kRenderModeScreenSpaceOverlay},
                          {UI::kRenderModeWorldSpace, UI::kRenderModeWorldSpace}};
    for (const Case& c : cases)
    {
        root->SetRenderMode(c.stored);
        EXPECT_EQ(root->GetRenderMode(), c.effective) << c.stored;
        EXPECT_EQ(nested->GetRenderMode(), c.effective) << c.stored;
    }
    // The nested canvas's own stored mode plays no part.
    nested->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(nested->GetRenderMode(), UI::kRenderModeWorldSpace);

    // The list keeps overlay canvases first, then camera, then world space.
    UI::Canvas* overlay = MakeCanvas("overlay");
    overlay->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    EXPECT_LT(overlay->GetRenderOrder(), root->GetRenderOrder());
}

TEST_F(CanvasHierarchy, ScaleFactorAndReferencePixelsLimits)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::Canvas* nested = MakeCanvas("nested", root);
    struct Case
    {
        float set;
        float expected;
    };
    const Case cases[] = {{0.0f, 0.0001f}, {-3.0f, 0.0001f}, {2.5f, 2.5f}, {std::nanf(""), 2.5f}};
    for (const Case& c : cases)
    {
        nested->SetScaleFactor(c.set); // lands on the root
        EXPECT_EQ(root->GetScaleFactor(), c.expected) << c.set;
        nested->SetReferencePixelsPerUnit(c.set);
        EXPECT_EQ(nested->GetReferencePixelsPerUnit(), c.expected) << c.set;
    }
    root->SetScaleFactor(0.0f);
    root->CheckConsistency();
    EXPECT_EQ(root->GetScaleFactor(), 0.001f);
}
} // namespace

// Fields written in place (an animation's) reach the canvas as an awakening
// with bit 16: a pixel-perfect value that changed tells the canvas's object
// and everything below it that their rectangles' dimensions changed, once;
// an unchanged one tells nothing.
TEST_F(CanvasHierarchy, APixelPerfectChangedInPlaceTellsTheHierarchyOnce)
{
    UI::Canvas* root = MakeCanvas("root");
    GameObject* child = CreateGameObject("child", "Transform", "DimensionCounter", nullptr);
    m_Objects.push_back(child);
    child->GetTransformPtr()->SetParent(root->GetGameObject().GetTransformPtr());
    auto* counter = child->QueryComponent<DimensionCounter>();
    ASSERT_NE(counter, nullptr);

    root->SetPixelPerfect(true);
    const std::vector<uint8_t> bytes = WriteObject(*root);
    root->SetPixelPerfect(false);
    ReadObject(*root, bytes); // written in place: the remembered value is still false
    ASSERT_TRUE(root->GetOwnPixelPerfect());
    root->AwakeAfterLoad(kAwakeAnimatedFields);
    EXPECT_EQ(counter->dimensionChanges, 1);
    root->AwakeAfterLoad(kAwakeAnimatedFields);
    EXPECT_EQ(counter->dimensionChanges, 1);
}

// A canvas's pose is followed through its change system: a move, even one
// undone before the update, stores the root's world-to-local matrix again and
// sets both dirty bits; nothing changed sets nothing.
TEST_F(CanvasHierarchy, AMovedCanvasStoresItsRootMatrixAgainAndListsAgain)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::Canvas* nested = MakeCanvas("nested", root);
    root->UpdateCanvas();
    ASSERT_EQ(root->GetFlags(), 0);
    ASSERT_EQ(nested->GetFlags(), 0);
    Transform& t = *root->GetGameObject().GetTransformPtr();

    UI::Canvas::ApplyCanvasTransformChanges();
    EXPECT_EQ(root->GetFlags(), 0) << "nothing moved";

    t.SetPosition({5, 0, 0});
    UI::Canvas::ApplyCanvasTransformChanges();
    const uint16_t both = UI::kCanvasBatchesDirty | UI::kCanvasElementListDirty;
    EXPECT_EQ(root->GetFlags() & both, both);
    EXPECT_EQ(nested->GetFlags() & both, both) << "the nested canvas moved with its root";
    // The world-to-local matrix of a root at (5, 0, 0) translates by -5.
    EXPECT_FLOAT_EQ(root->GetSourceData().rootWorldToLocal.Get(0, 3), -5.0f);
    EXPECT_FLOAT_EQ(nested->GetSourceData().rootWorldToLocal.Get(0, 3), -5.0f);
    root->UpdateCanvas();
    ASSERT_EQ(root->GetFlags(), 0);

    t.SetPosition({7, 0, 0});
    t.SetPosition({5, 0, 0});
    UI::Canvas::ApplyCanvasTransformChanges();
    EXPECT_EQ(root->GetFlags() & both, both) << "moved and moved back";
}

// Reordering a nested canvas's children lists its parent canvas again.
TEST_F(CanvasHierarchy, ReorderingANestedCanvasesChildrenListsItsParentAgain)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::Canvas* nested = MakeCanvas("nested", root);
    for (const char* name : {"first", "second"})
    {
        GameObject* child = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(child);
        child->GetTransformPtr()->SetParent(nested->GetGameObject().GetTransformPtr());
    }
    root->UpdateCanvas();
    ASSERT_EQ(root->GetFlags(), 0);
    nested->GetGameObject().GetTransformPtr()->GetChildren()[1]->SetSiblingIndex(0);
    root->RebuildElementList();
    EXPECT_EQ(root->GetFlags() & UI::kCanvasElementListDirty, 0) << "rebuilt";
    EXPECT_NE(root->GetFlags() & UI::kCanvasBatchesDirty, 0) << "the rebuild leaves its batches to be made";
}
