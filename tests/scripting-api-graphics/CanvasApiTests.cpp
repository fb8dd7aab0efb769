// The scripts' canvas classes reach their native records through internal
// calls: settings go through the native rules (clamping, the sorting canvas,
// bounds checks), renderers take meshes, materials, colours and clip
// rectangles, and every call on a destroyed object raises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/camera/Camera.h"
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
// Without a camera the ray of screen point (x, y) starts at (x, y, -100)
// along +z. A rectangle at z = 5 facing the screen is met at (x, y, 5); one
// whose plane holds the ray's direction gives no hit and the zero point; one
// behind the ray's start is not met either. Turned 45 degrees about x, the
// rectangle through the origin holds the points with y = z, so (3, 4) meets
// it at (3, 4, 4), whose local y is 4 cos 45 + 4 sin 45 = 5.657. The turn
// that carries z onto x, (0.5, 0.5, 0.5, 0.5), is exact in floats, so its
// plane holds the ray's direction exactly.
TEST_F(CanvasApi, ScreenPointsMeetRectanglesWhereTheirRaysCrossThePlane)
{
    using Utility = OrvexEngine::RectTransformUtility;
    const OrvexEngine::Ray ray = Utility::ScreenPointToRay(nullptr, OrvexEngine::Vector2{5, 7});
    EXPECT_EQ(ray.get_origin().x, 5.0f);
    EXPECT_EQ(ray.get_origin().y, 7.0f);
    EXPECT_EQ(ray.get_origin().z, -100.0f);
    EXPECT_EQ(ray.get_direction().z, 1.0f);

    const float h225 = std::sin(3.14159265f / 8), c225 = std::cos(3.14159265f / 8);
    struct Case
    {
        const char* what;
        Vector3f position;
        Quaternionf rotation;
        bool hit;
        float world[3];
        float local[2];
    } cases[] = {
        {"facing the screen at z 5", {0, 0, 5}, {0, 0, 0, 1}, true, {3, 4, 5}, {3, 4}},
        {"turned along the ray", {0, 0, 5}, {0.5f, 0.5f, 0.5f, 0.5f}, false, {0, 0, 0}, {0, 0}},
        {"behind the ray's start", {0, 0, -200}, {0, 0, 0, 1}, false, {0, 0, 0}, {0, 0}},
        {"tilted 45 degrees about x", {0, 0, 0}, {h225, 0, 0, c225}, true, {3, 4, 4}, {3, 5.6569f}},
    };
    auto* native = static_cast<UI::RectTransform*>(m_Child->GetTransformPtr());
    Ref<OrvexEngine::RectTransform> rect = Wrap<OrvexEngine::RectTransform>(native);
    for (const Case& c : cases)
    {
        native->SetPosition(c.position);
        native->SetRotation(c.rotation);
        OrvexEngine::Vector3 world{9, 9, 9};
        EXPECT_EQ(Utility::ScreenPointToWorldPointInRectangle(rect, OrvexEngine::Vector2{3, 4}, nullptr, world), c.hit)
            << c.what;
        EXPECT_NEAR(world.x, c.world[0], 1e-4f) << c.what;
        EXPECT_NEAR(world.y, c.world[1], 1e-4f) << c.what;
        EXPECT_NEAR(world.z, c.world[2], 1e-4f) << c.what;
        OrvexEngine::Vector2 local{9, 9};
        EXPECT_EQ(Utility::ScreenPointToLocalPointInRectangle(rect, OrvexEngine::Vector2{3, 4}, nullptr, local), c.hit)
            << c.what;
        EXPECT_NEAR(local.x, c.local[0], 1e-3f) << c.what;
        EXPECT_NEAR(local.y, c.local[1], 1e-3f) << c.what;
    }
    OrvexEngine::Vector3 world{};
    EXPECT_EQ(Raised(
                  [&] {
                      Utility::ScreenPointToWorldPointInRectangle(nullptr, OrvexEngine::Vector2{3, 4}, nullptr, world);
                  })
                  .rfind("NullReferenceException", 0),
              0u);
}

// With a camera the screen point's ray meets the rectangle or not: a
// rectangle straight ahead holds the screen's centre, the same rectangle
// behind the camera does not (its corners seen through the camera would
// surround the centre all the same).
TEST_F(CanvasApi, ACameraSeesTheRectangleItsRayMeets)
{
    GameObject* eye = CreateGameObject("Eye", "Transform", "Camera", nullptr);
    Camera* native = eye->QueryComponent<Camera>();
    ASSERT_NE(native, nullptr);
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(native);
    auto* rect = static_cast<UI::RectTransform*>(m_Child->GetTransformPtr());
    Ref<OrvexEngine::RectTransform> wrapped = Wrap<OrvexEngine::RectTransform>(rect);
    using Utility = OrvexEngine::RectTransformUtility;
    const OrvexEngine::Vector2 centre{512, 384};
    struct Case
    {
        const char* what;
        float z;
        bool seen;
    } cases[] = {{"ahead", 5.0f, true}, {"behind", -5.0f, false}};
    for (const Case& c : cases)
    {
        rect->SetPosition(Vector3f(0, 0, c.z));
        rect->SetRotation(Quaternionf(0, 0, 0, 1));
        EXPECT_EQ(Utility::RectangleContainsScreenPoint(wrapped, centre, camera), c.seen) << c.what;
    }
    DestroyObjectWithChecks(eye);
}

// Without a camera the corners' x and y make a screen polygon: points inside
// and exactly on an edge or a corner are held, points just past an edge are
// not. The element's rectangle is (-10, -5, 20, 10): size (20, 10) about the
// centre pivot, its canvas at the origin.
TEST_F(CanvasApi, WithoutACameraARectangleHoldsPointsInsideAndOnItsEdges)
{
    auto* rect = static_cast<UI::RectTransform*>(m_Child->GetTransformPtr());
    rect->SetSizeDelta(Vector2f(20, 10));
    Ref<OrvexEngine::RectTransform> wrapped = Wrap<OrvexEngine::RectTransform>(rect);
    struct Case
    {
        float x, y;
        bool held;
    } cases[] = {
        {0, 0, true},  {9.5f, 4.5f, true}, {10, 0, true},     {-10, 5, true},
        {0, -5, true}, {10.5f, 0, false},  {0, 5.25f, false}, {-11, -6, false},
    };
    using Utility = OrvexEngine::RectTransformUtility;
    for (const Case& c : cases)
        EXPECT_EQ(Utility::RectangleContainsScreenPoint(wrapped, OrvexEngine::Vector2{c.x, c.y}, nullptr), c.held)
            << c.x << ", " << c.y;
    EXPECT_FALSE(Utility::RectangleContainsScreenPoint(nullptr, OrvexEngine::Vector2{0, 0}, nullptr));
}

// A pixel-adjusted rectangle snaps the midpoints of its four edges: at scale
// factor 2 the rectangle (-10.3, -5.2, 20.6, 10.4) has left x -10.3 -> -10.5,
// bottom y -5.2 -> -5, right x 10.3 -> 10.5, top y 5.2 -> 5, so it becomes
// (-10.5, -5, 21, 10). Not pixel perfect it is kept; without a transform it
// is zero.
TEST_F(CanvasApi, PixelAdjustRectSnapsTheMidpointsOfItsEdges)
{
    m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    m_Canvas->SetScaleFactor(2.0f);
    auto* rect = static_cast<UI::RectTransform*>(m_Child->GetTransformPtr());
    rect->SetSizeDelta(Vector2f(20.6f, 10.4f));
    Ref<OrvexEngine::RectTransform> wrapped = Wrap<OrvexEngine::RectTransform>(rect);
    Ref<OrvexEngine::Canvas> nested = Wrap<OrvexEngine::Canvas>(m_Nested);
    struct Case
    {
        bool pixelPerfect;
        float x, y, w, h;
    } cases[] = {{true, -10.5f, -5.0f, 21.0f, 10.0f}, {false, -10.3f, -5.2f, 20.6f, 10.4f}};
    for (const Case& c : cases)
    {
        m_Canvas->SetPixelPerfect(c.pixelPerfect);
        const OrvexEngine::Rect out = OrvexEngine::RectTransformUtility::PixelAdjustRect(wrapped, nested);
        EXPECT_NEAR(out.get_x(), c.x, 1e-4f) << c.pixelPerfect;
        EXPECT_NEAR(out.get_y(), c.y, 1e-4f) << c.pixelPerfect;
        EXPECT_NEAR(out.get_width(), c.w, 1e-4f) << c.pixelPerfect;
        EXPECT_NEAR(out.get_height(), c.h, 1e-4f) << c.pixelPerfect;
    }
    const OrvexEngine::Rect none = OrvexEngine::RectTransformUtility::PixelAdjustRect(nullptr, nested);
    EXPECT_EQ(none.get_width(), 0.0f);
    EXPECT_EQ(none.get_x(), 0.0f);
}

// The render order is the canvas's place in the manager's list; a nested
// canvas that does not sort itself is not listed and reports the list's length.
TEST_F(CanvasApi, ANestedCanvasWithoutItsOwnSortingIsPastTheRenderOrder)
{
    Ref<OrvexEngine::Canvas> root = Wrap<OrvexEngine::Canvas>(m_Canvas);
    Ref<OrvexEngine::Canvas> nested = Wrap<OrvexEngine::Canvas>(m_Nested);
    EXPECT_EQ(root->get_renderOrder(), 0);
    EXPECT_EQ(nested->get_renderOrder(), 1);
}

// Forcing the canvases runs the will-render listeners at once.
int s_WillRender = 0;
void CountWillRender()
{
    ++s_WillRender;
}
TEST_F(CanvasApi, ForcingTheCanvasesRunsTheWillRenderEvent)
{
    auto listener = zaltro::BindStatic<System::Action<>, &CountWillRender>();
    OrvexEngine::Canvas::add_willRenderCanvases(listener);
    s_WillRender = 0;
    OrvexEngine::Canvas::ForceUpdateCanvases();
    OrvexEngine::Canvas::ForceUpdateCanvases();
    OrvexEngine::Canvas::remove_willRenderCanvases(listener);
    OrvexEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(s_WillRender, 2);
}

// Three records split into streams of three entries each and the indices
// 0, 1, 2; built again from those streams they are the same records.
// Indices 2, 0 build records 2 and 0; an index past the streams raises.
TEST_F(CanvasApi, VertexStreamsSplitAndRebuildTheSameRecords)
{
    using namespace System::Collections::Generic;
    using OrvexEngine::CanvasRenderer;
    using zaltro::New;
    auto verts = New<CanvasRenderer::VertexList>();
    for (int i = 0; i < 3; ++i)
    {
        OrvexEngine::UIVertex v{};
        const float f = float(i + 1);
        v.position = OrvexEngine::Vector3{f, 2 * f, 3 * f};
        v.normal = OrvexEngine::Vector3{0, 0, -f};
        v.color = OrvexEngine::Color32{uint8_t(10 * i), 20, 30, 255};
        v.uv0 = OrvexEngine::Vector2{0.5f * f, 0.25f};
        v.uv1 = OrvexEngine::Vector2{f, 1};
        v.uv2 = OrvexEngine::Vector2{2, f};
        v.uv3 = OrvexEngine::Vector2{-f, 3};
        v.tangent = OrvexEngine::Vector4{1, 0, 0, -f};
        verts->Add(v);
    }
    auto positions = New<CanvasRenderer::Vector3List>();
    auto colors = New<CanvasRenderer::Color32List>();
    auto uv0 = New<CanvasRenderer::Vector2List>(), uv1 = New<CanvasRenderer::Vector2List>();
    auto uv2 = New<CanvasRenderer::Vector2List>(), uv3 = New<CanvasRenderer::Vector2List>();
    auto normals = New<CanvasRenderer::Vector3List>();
    auto tangents = New<CanvasRenderer::Vector4List>();
    auto indices = New<CanvasRenderer::IntList>();
    indices->Add(99); // replaced, not appended to
    CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices);
    ASSERT_EQ(positions->get_Count(), 3);
    ASSERT_EQ(indices->get_Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*indices)[i], i);
    EXPECT_EQ((*positions)[2].y, 6.0f);
    EXPECT_EQ((*colors)[1].r, 10);
    EXPECT_EQ((*uv3)[1].x, -2.0f);
    EXPECT_EQ((*tangents)[2].w, -3.0f);
    EXPECT_EQ((*normals)[0].z, -1.0f);

    auto rebuilt = New<CanvasRenderer::VertexList>();
    CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices);
    ASSERT_EQ(rebuilt->get_Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&(*rebuilt)[i], &(*verts)[i], sizeof(OrvexEngine::UIVertex)), 0) << i;

    auto picked = New<CanvasRenderer::IntList>();
    picked->Add(2);
    picked->Add(0);
    CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, picked);
    ASSERT_EQ(rebuilt->get_Count(), 2);
    EXPECT_EQ(std::memcmp(&(*rebuilt)[0], &(*verts)[2], sizeof(OrvexEngine::UIVertex)), 0);
    EXPECT_EQ(std::memcmp(&(*rebuilt)[1], &(*verts)[0], sizeof(OrvexEngine::UIVertex)), 0);

    picked->Add(3);
    EXPECT_EQ(Raised(
                  [&] {
                      CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0, uv1, uv2, uv3, normals,
                                                           tangents, picked);
                  })
                  .rfind("ArgumentException", 0),
              0u);
    EXPECT_EQ(
        Raised([&]
               { CanvasRenderer::SplitUIVertexStreams(verts, nullptr, colors, uv0, uv1, uv2, uv3, normals, tangents); })
            .rfind("NullReferenceException", 0),
        0u);
}
} // namespace
