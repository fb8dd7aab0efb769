// The scripts' canvas classes reach their native records through internal
// calls: settings go through the native rules (clamping, the sorting canvas,
// bounds checks), renderers take meshes, materials, colours and clip
// rectangles, and every call on a destroyed object raises.
#include <gtest/gtest.h>

#include <string>

#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasGroup.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "ui/Canvas.h"

namespace
{
using graphicsapitest::Wrap;

template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

class CanvasApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = CreateGameObject("Canvas", "RectTransform", nullptr);
        CoreString error(kMemTempAlloc);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*m_Root, &UI::Canvas::s_TypeRecord, nullptr, &error));
        ASSERT_NE(m_Canvas, nullptr) << error.c_str();
        m_Child = CreateGameObject("Nested", "RectTransform", nullptr);
        m_Child->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
        m_Nested = static_cast<UI::Canvas*>(AddComponent(*m_Child, &UI::Canvas::s_TypeRecord, nullptr, &error));
        ASSERT_NE(m_Nested, nullptr) << error.c_str();
        m_Nested->UpdateParent();
        m_Element = CreateGameObject("Element", "RectTransform", nullptr);
        m_Element->GetTransformPtr()->SetParent(m_Child->GetTransformPtr());
        m_Group =
            static_cast<UI::CanvasGroup*>(AddComponent(*m_Element, &UI::CanvasGroup::s_TypeRecord, nullptr, nullptr));
        m_Renderer = static_cast<UI::CanvasRenderer*>(
            AddComponent(*m_Element, &UI::CanvasRenderer::s_TypeRecord, nullptr, nullptr));
    }
    void TearDown() override
    {
        if (m_Element)
            DestroyObjectWithChecks(m_Element);
        DestroyObjectWithChecks(m_Child);
        DestroyObjectWithChecks(m_Root);
    }
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    GameObject* m_Element = nullptr;
    UI::Canvas* m_Canvas = nullptr;
    UI::Canvas* m_Nested = nullptr;
    UI::CanvasGroup* m_Group = nullptr;
    UI::CanvasRenderer* m_Renderer = nullptr;
};

TEST_F(CanvasApi, CanvasSettingsFollowTheRootAndTheSortingCanvas)
{
    Ref<OrvexEngine::Canvas> root = Wrap<OrvexEngine::Canvas>(m_Canvas);
    Ref<OrvexEngine::Canvas> nested = Wrap<OrvexEngine::Canvas>(m_Nested);
    EXPECT_EQ(root->get_renderMode(), 2); // a new canvas is in world space
    EXPECT_TRUE(root->get_isRootCanvas());
    EXPECT_FALSE(nested->get_isRootCanvas());
    EXPECT_EQ(nested->get_rootCanvas().get(), root.get());
    root->set_sortingOrder(7);
    // A nested canvas without its own sorting reports its parent's, and
    // ignores a sorting order of its own.
    nested->set_sortingOrder(3);
    EXPECT_EQ(nested->get_sortingOrder(), 7);
    nested->set_overrideSorting(true);
    nested->set_sortingOrder(-40000); // 16 bits kept, sign-extended
    EXPECT_EQ(nested->get_sortingOrder(), 25536);
    root->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(nested->get_scaleFactor(), 0.0001f);
}

TEST_F(CanvasApi, GroupsAndRenderersChangeTheirNativeRecords)
{
    Ref<OrvexEngine::CanvasGroup> group = Wrap<OrvexEngine::CanvasGroup>(m_Group);
    struct Case
    {
        float set, stored;
    } alphas[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-1.0f, 0.0f}};
    for (const Case& c : alphas)
    {
        group->set_alpha(c.set);
        EXPECT_EQ(group->get_alpha(), c.stored) << c.set;
        EXPECT_EQ(m_Group->GetAlpha(), c.stored) << c.set;
    }
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(group->get_blocksRaycasts());
    EXPECT_FALSE(group->get_ignoreParentGroups());
    // A raycast location is valid on the group exactly while it blocks raycasts.
    EXPECT_TRUE(group->IsRaycastLocationValid(OrvexEngine::Vector2{3, 4}, nullptr));
    m_Group->SetBlocksRaycasts(false);
    EXPECT_FALSE(group->IsRaycastLocationValid(OrvexEngine::Vector2{3, 4}, nullptr));
    m_Group->SetBlocksRaycasts(true);

    Ref<OrvexEngine::CanvasRenderer> renderer = Wrap<OrvexEngine::CanvasRenderer>(m_Renderer);
    renderer->SetColor(OrvexEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    const OrvexEngine::Color back = renderer->GetColor();
    EXPECT_EQ(back.r, 0.25f);
    EXPECT_EQ(back.b, 0.75f);
    OrvexEngine::Rect clip{};
    clip.ctor(1, 2, 30, 40);
    renderer->EnableRectClipping(clip);
    EXPECT_TRUE(m_Renderer->GetRectClipping());
    EXPECT_EQ(m_Renderer->GetClipRect(), Rectf(1, 2, 30, 40));
    renderer->DisableRectClipping();
    EXPECT_FALSE(m_Renderer->GetRectClipping());
    renderer->set_materialCount(2);
    EXPECT_EQ(renderer->get_materialCount(), 2);
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());
    // Not listed by its canvas yet.
    EXPECT_EQ(renderer->get_absoluteDepth(), -1);
    Ref<OrvexEngine::Mesh> mesh = zaltro::New<OrvexEngine::Mesh>();
    renderer->SetMesh(mesh);
    EXPECT_NE(m_Renderer->GetMeshData(), nullptr);
    renderer->SetMesh(nullptr);
    EXPECT_EQ(m_Renderer->GetMeshData(), nullptr);
    OrvexEngine::Object::DestroyImmediate(mesh);
}

TEST_F(CanvasApi, CallsOnDestroyedObjectsRaise)
{
    Ref<OrvexEngine::CanvasGroup> group = Wrap<OrvexEngine::CanvasGroup>(m_Group);
    Ref<OrvexEngine::CanvasRenderer> renderer = Wrap<OrvexEngine::CanvasRenderer>(m_Renderer);
    DestroyObjectWithChecks(m_Element);
    m_Element = nullptr;
    EXPECT_EQ(Raised([&] { group->get_alpha(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { renderer->SetColor(OrvexEngine::Color{1, 1, 1, 1}); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { renderer->get_absoluteDepth(); }), "NullReferenceException: ");
}

TEST_F(CanvasApi, PixelAdjustPointSnapsToHalfPixelsAtScaleTwoOnlyWhenPixelPerfect)
{
    // The canvas's own transform as the element: canvas space is its space,
    // and with scale factor 2 points snap to steps of 0.5 from the rectangle's corner.
    Ref<OrvexEngine::Canvas> canvas = Wrap<OrvexEngine::Canvas>(m_Canvas);
    Ref<OrvexEngine::Transform> element = Wrap<OrvexEngine::Transform>(m_Root->GetTransformPtr());
    m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    m_Canvas->SetScaleFactor(2.0f);
    struct Case
    {
        bool pixelPerfect;
        int renderMode;
        float x, expected;
    } cases[] = {
        {true, UI::kRenderModeScreenSpaceOverlay, 10.3f, 10.5f},
        {true, UI::kRenderModeScreenSpaceOverlay, 10.2f, 10.0f},
        {false, UI::kRenderModeScreenSpaceOverlay, 10.3f, 10.3f},
        {true, UI::kRenderModeWorldSpace, 10.3f, 10.3f},
    };
    for (const Case& c : cases)
    {
        m_Canvas->SetPixelPerfect(c.pixelPerfect);
        m_Canvas->SetRenderMode(c.renderMode);
        OrvexEngine::Vector2 point{c.x, 0.0f};
        const OrvexEngine::Vector2 out = OrvexEngine::RectTransformUtility::PixelAdjustPoint(point, element, canvas);
        EXPECT_NEAR(out.x, c.expected, 1e-4f) << c.x << " pixel perfect " << c.pixelPerfect << " mode " << c.renderMode;
    }
}
// Flips mirror a rectangle on one axis or swap its axes. Flipping x of pivot
// (0.2, 0.5), anchored position (10, 5), anchors (0, 0)..(0.3, 1): pivot
// 1 - 0.2 = 0.8, position -10, anchors 1 - 0.3 = 0.7 .. 1 - 0 = 1; y stays.
// Keeping the positioning changes the pivot alone. Swapping the axes of
// size (100, 40) gives (40, 100). The recursive flips reach the child (the
// element under the nested canvas) with its positioning flipped as well.
TEST_F(CanvasApi, LayoutFlipsMirrorPivotAndAnchorsAndSwapAxes)
{
    auto* native = static_cast<UI::RectTransform*>(m_Child->GetTransformPtr());
    auto* element = static_cast<UI::RectTransform*>(m_Element->GetTransformPtr());
    auto place = [](UI::RectTransform* r)
    {
        r->SetPivot(Vector2f(0.2f, 0.5f));
        r->SetAnchorMin(Vector2f(0.0f, 0.0f));
        r->SetAnchorMax(Vector2f(0.3f, 1.0f));
        r->SetAnchoredPosition(Vector2f(10.0f, 5.0f));
        r->SetSizeDelta(Vector2f(100.0f, 40.0f));
    };
    struct Expected
    {
        float pivot[2], position[2], min[2], max[2], size[2];
    };
    auto expect = [](const UI::RectTransform* r, const Expected& e, const char* what)
    {
        const float got[10] = {
            r->GetPivot().x,     r->GetPivot().y,     r->GetAnchoredPosition().x, r->GetAnchoredPosition().y,
            r->GetAnchorMin().x, r->GetAnchorMin().y, r->GetAnchorMax().x,        r->GetAnchorMax().y,
            r->GetSizeDelta().x, r->GetSizeDelta().y};
        const float* want = &e.pivot[0];
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << what << ", value " << i;
    };
    const Expected placed = {{0.2f, 0.5f}, {10, 5}, {0, 0}, {0.3f, 1}, {100, 40}};
    const Expected flippedX = {{0.8f, 0.5f}, {-10, 5}, {0.7f, 0}, {1, 1}, {100, 40}};
    const Expected pivotOnlyX = {{0.8f, 0.5f}, {10, 5}, {0, 0}, {0.3f, 1}, {100, 40}};
    const Expected flippedY = {{0.2f, 0.5f}, {10, -5}, {0, 0}, {0.3f, 1}, {100, 40}};
    const Expected swapped = {{0.5f, 0.2f}, {5, 10}, {0, 0}, {1, 0.3f}, {40, 100}};
    const Expected sizeAndPivot = {{0.5f, 0.2f}, {10, 5}, {0, 0}, {0.3f, 1}, {40, 100}};
    Ref<OrvexEngine::RectTransform> rect = Wrap<OrvexEngine::RectTransform>(native);
    using Utility = OrvexEngine::RectTransformUtility;
    struct Case
    {
        const char* what;
        void (*flip)(Ref<OrvexEngine::RectTransform>);
        Expected self, child;
    } cases[] = {
        {"x", [](Ref<OrvexEngine::RectTransform> r) { Utility::FlipLayoutOnAxis(r, 0, false, false); }, flippedX,
         placed},
        {"x keeping positions", [](Ref<OrvexEngine::RectTransform> r) { Utility::FlipLayoutOnAxis(r, 0, true, false); },
         pivotOnlyX, placed},
        {"y, recursive", [](Ref<OrvexEngine::RectTransform> r) { Utility::FlipLayoutOnAxis(r, 1, false, true); },
         flippedY, flippedY},
        {"x keeping positions, recursive",
         [](Ref<OrvexEngine::RectTransform> r) { Utility::FlipLayoutOnAxis(r, 0, true, true); }, pivotOnlyX, flippedX},
        {"axes", [](Ref<OrvexEngine::RectTransform> r) { Utility::FlipLayoutAxes(r, false, false); }, swapped, placed},
        {"axes keeping positions, recursive",
         [](Ref<OrvexEngine::RectTransform> r) { Utility::FlipLayoutAxes(r, true, true); }, sizeAndPivot, swapped},
    };
    for (const Case& c : cases)
    {
        place(native);
        place(element);
        c.flip(rect);
        expect(native, c.self, c.what);
        expect(element, c.child, c.what);
    }
    // A null rectangle or an axis other than 0 and 1 changes nothing.
    place(native);
    Utility::FlipLayoutOnAxis(nullptr, 0, false, true);
    Utility::FlipLayoutAxes(nullptr, false, true);
    Utility::FlipLayoutOnAxis(rect, 2, false, false);
    expect(native, placed, "nothing flipped");
}
} // namespace
