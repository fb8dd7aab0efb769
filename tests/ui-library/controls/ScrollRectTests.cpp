// The scroll view on real rect transforms, driven by its handlers and its
// late update as the frame would: drags under each movement type, the
// release back to the edge and the glide after a flick (positions at chosen
// frames worked out from the damping and momentum formulas at 60 frames a
// second), the scroll wheel, scrollbars kept in step, and a viewport that
// makes room for a bar that shows only when the content needs it.
//
// The view is 200 x 200 around its own origin; the content is 200 x 600 and
// starts with its top on the view's top (anchored y = -200: it spans
// y -500..100, the view -100..100). Without a camera a screen point maps to
// the same local point of the view.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/controls/ScrollRect.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui/Canvas.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;
using OrvexEngine::Vector2;
using UiTests::DestroyNow;
namespace Rects = OrvexEngine::UI::RectGeometry;

constexpr float kFrame = 1.0f / 60;
float FrameStandIn()
{
    return kFrame;
}
void ForceCanvasUpdateStandIn()
{
    OrvexEngine::Canvas::SendWillRenderCanvases();
}
using DeltaCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Time::get_unscaledDeltaTime()"), float (*)()>;

Ref<OrvexEngine::GameObject> MakeRect(const char* name, Ref<OrvexEngine::GameObject> parent, float w, float h)
{
    ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
    Ref<OrvexEngine::GameObject> go(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(native)));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    Rects::SetSizeDelta(go->get_transform(), Vector2{w, h});
    return go;
}

std::vector<Vector2>& Positions()
{
    static std::vector<Vector2> positions;
    return positions;
}

class ScrollView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zaltro::AddInternalCall("OrvexEngine.Time::get_unscaledDeltaTime", reinterpret_cast<void*>(&FrameStandIn));
        DeltaCall::slot.store(nullptr);
        zaltro::AddInternalCall("OrvexEngine.Canvas::ForceCanvasUpdate",
                                reinterpret_cast<void*>(&ForceCanvasUpdateStandIn));
        Positions().clear();
        view = MakeRect("view", nullptr, 200, 200);
        content = MakeRect("content", view, 200, 600)->get_transform();
        Rects::SetAnchoredPosition(content, Vector2{0, -200});
        scroll = view->AddComponent<UIScrollRect>();
        scroll->SetContent(content);
        scroll->GetPositionChanged()->AddListener(zaltro::BindLambda<OrvexEngine::Events::ActionCallback<Vector2>>(
            [](Vector2 p) { Positions().push_back(p); }));
    }
    void TearDown() override
    {
        DestroyNow(view);
        DeltaCall::slot.store(nullptr);
    }

    Ref<PointerEventRecord> Pointer(float x, float y)
    {
        Ref<PointerEventRecord> p = zaltro::New<PointerEventRecord>(nullptr);
        p->pointerPosition = Vector2{x, y};
        return p;
    }
    void Drag(Vector2 from, Vector2 to)
    {
        scroll->HandleDragPrepare(Pointer(from.x, from.y));
        scroll->HandleDragStart(Pointer(from.x, from.y));
        scroll->HandleDrag(Pointer(to.x, to.y));
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            scroll->LateUpdate();
    }
    Vector2 At() { return Rects::AnchoredPosition(content); }

    Ref<OrvexEngine::GameObject> view;
    Ref<OrvexEngine::Transform> content;
    Ref<UIScrollRect> scroll;
};

TEST_F(ScrollView, ADragMovesTheContentAndEachMovementTypeTreatsTheEdgeItsOwnWay)
{
    // Dragging 30 right and 100 down pulls the content 30 past its left edge
    // and 100 below the view's top. SpringBack moves it only the stretch:
    // (1 - 1 / (o x 0.55 / 200 + 1)) x 200, 43.137 for 100 and 15.242 for 30.
    struct Case
    {
        ScrollMovement movement;
        Vector2 pulledPastTheEdges;
        Vector2 inside;
    };
    const Case cases[] = {
        {ScrollMovement::SpringBack, {15.242f, -243.137f}, {0, -50}},
        {ScrollMovement::HardStop, {0, -200}, {0, -50}},
        {ScrollMovement::Unbounded, {30, -300}, {0, -50}},
    };
    for (const Case& c : cases)
    {
        scroll->SetMovement(c.movement);
        Rects::SetAnchoredPosition(content, Vector2{0, -200});
        Drag({0, 0}, {30, -100});
        EXPECT_NEAR(At().x, c.pulledPastTheEdges.x, 0.01f) << int(c.movement);
        EXPECT_NEAR(At().y, c.pulledPastTheEdges.y, 0.01f) << int(c.movement);
        // Within the range the content follows the pointer exactly.
        Rects::SetAnchoredPosition(content, Vector2{0, -200});
        Drag({0, 0}, {0, 150});
        EXPECT_NEAR(At().x, c.inside.x, 0.01f) << int(c.movement);
        EXPECT_NEAR(At().y, c.inside.y, 0.01f) << int(c.movement);
        scroll->HandleDragEnd(Pointer(0, 0));
    }
    // A disabled axis keeps its place.
    scroll->SetHorizontal(false);
    Rects::SetAnchoredPosition(content, Vector2{0, -200});
    Drag({0, 0}, {50, 20});
    EXPECT_NEAR(At().x, 0, 0.01f);
    EXPECT_NEAR(At().y, -180, 0.01f);
}

TEST_F(ScrollView, ReleasedPastTheEdgeItSpringsBackOverAboutItsSpringTime)
{
    // Released 100 below the top edge at rest. Each frame damps towards the
    // edge (omega = 20, x = 1/3, e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3));
    // once the speed falls below 1 the last step is not applied, 0.068 short.
    Rects::SetAnchoredPosition(content, Vector2{0, -300});
    const struct
    {
        int frame;
        float y;
    } table[] = {{1, -295.554f},  {2, -285.599f},  {3, -273.614f}, {6, -240.643f},
                 {12, -209.177f}, {30, -200.068f}, {60, -200.068f}};
    int done = 0;
    for (const auto& row : table)
    {
        Frames(row.frame - done);
        done = row.frame;
        EXPECT_NEAR(At().y, row.y, 0.02f) << "frame " << row.frame;
    }
    EXPECT_EQ(scroll->GetVelocity(), (Vector2{0, 0}));
}

TEST_F(ScrollView, AFlickGlidesWithDecayingSpeedAndTheEdgeRuleDecidesWhereItEnds)
{
    // A flick of 1500 a second upwards: the speed keeps 0.135 of itself per
    // second (x 0.967176 a frame) and stops below 1. The content may rise 400
    // before its bottom leaves the view's bottom (at y = 200).
    struct Case
    {
        ScrollMovement movement;
        float y10, y20, y40, y80, y200;
    };
    const Case cases[] = {
        {ScrollMovement::SpringBack, 9.033f, 158.749f, 201.052f, 200.06f, 200.06f},
        {ScrollMovement::HardStop, 9.033f, 158.749f, 200, 200, 200},
        {ScrollMovement::Unbounded, 9.033f, 158.749f, 342.785f, 485.625f, 535.711f},
    };
    for (const Case& c : cases)
    {
        scroll->SetMovement(c.movement);
        Rects::SetAnchoredPosition(content, Vector2{0, -200});
        scroll->SetVelocity(Vector2{0, 1500});
        const struct
        {
            int frame;
            float y;
        } table[] = {{10, c.y10}, {20, c.y20}, {40, c.y40}, {80, c.y80}, {200, c.y200}};
        int done = 0;
        for (const auto& row : table)
        {
            Frames(row.frame - done);
            done = row.frame;
            EXPECT_NEAR(At().y, row.y, 0.05f) << int(c.movement) << " frame " << row.frame;
        }
        scroll->StopMotion();
    }
    // Without momentum a flick stops at once.
    scroll->SetKeepMomentum(false);
    scroll->SetMovement(ScrollMovement::SpringBack);
    Rects::SetAnchoredPosition(content, Vector2{0, -100});
    scroll->SetVelocity(Vector2{0, 1500});
    Frames(1);
    EXPECT_NEAR(At().y, -100, 0.001f);
    EXPECT_EQ(scroll->GetVelocity(), (Vector2{0, 0}));
}

TEST_F(ScrollView, ATouchStopsTheGlideAndADragSetsTheReleaseSpeed)
{
    scroll->SetVelocity(Vector2{0, 800});
    Frames(3);
    scroll->HandleDragPrepare(Pointer(0, 0));
    EXPECT_EQ(scroll->GetVelocity(), (Vector2{0, 0}));

    // While dragging, each frame's speed is blended in by dt x 10 = 1/6:
    // 60 units in one frame is 3600 a second, of which a sixth is 600.
    Rects::SetAnchoredPosition(content, Vector2{0, -200});
    Frames(1); // remembers the position
    Drag({0, 0}, {0, 60});
    Frames(1);
    EXPECT_NEAR(scroll->GetVelocity().y, 600, 0.5f);
}

TEST_F(ScrollView, TheWheelScrollsAlongTheAxesItMay)
{
    struct Case
    {
        Vector2 wheel;
        bool horizontal, vertical;
        ScrollMovement movement;
        Vector2 expected;
    };
    const Case cases[] = {
        {{0, -30}, true, true, ScrollMovement::SpringBack, {0, -170}},  // wheel down lifts the content
        {{50, 10}, false, true, ScrollMovement::SpringBack, {0, -150}}, // the larger x scrolls vertically
        {{0, 30}, true, true, ScrollMovement::HardStop, {0, -200}},     // stopped at the top
        {{0, 30}, true, true, ScrollMovement::SpringBack, {0, -230}},   // the wheel does not stretch
        {{0, -20}, true, false, ScrollMovement::Unbounded, {20, -200}}, // vertical wheel, horizontal view
    };
    for (const Case& c : cases)
    {
        scroll->SetHorizontal(c.horizontal);
        scroll->SetVertical(c.vertical);
        scroll->SetMovement(c.movement);
        scroll->SetWheelScale(1);
        Rects::SetAnchoredPosition(content, Vector2{0, -200});
        Ref<PointerEventRecord> wheel = Pointer(0, 0);
        wheel->scrollAmount = c.wheel;
        scroll->HandleScroll(wheel);
        EXPECT_NEAR(At().x, c.expected.x, 0.01f) << c.wheel.x << "," << c.wheel.y;
        EXPECT_NEAR(At().y, c.expected.y, 0.01f) << c.wheel.x << "," << c.wheel.y;
    }
}

TEST_F(ScrollView, AScrollbarFollowsTheContentAndMovesIt)
{
    Ref<OrvexEngine::GameObject> barObject = MakeRect("bar", view, 20, 200);
    Ref<OrvexEngine::Transform> handle = MakeRect("handle", barObject, 0, 0)->get_transform();
    Ref<UIScrollbar> bar = barObject->AddComponent<UIScrollbar>();
    bar->SetHandleTarget(handle);
    bar->SetDirection(ScrollbarDirection::GrowUp);
    scroll->SetVerticalBar(bar);
    Frames(1);
    // The handle is the view's share of the content, 200 / 600; at the top
    // the value is 1: (view min - content min) / (600 - 200) = 400 / 400.
    EXPECT_NEAR(bar->GetHandleSize(), 1.0f / 3, 1e-5f);
    EXPECT_NEAR(bar->GetValue(), 1, 1e-5f);

    // 100 further down the content: (-100 - -400) / 400 = 0.75, once per frame.
    Ref<PointerEventRecord> wheel = Pointer(0, 0);
    wheel->scrollAmount = Vector2{0, -100};
    scroll->HandleScroll(wheel);
    Positions().clear();
    Frames(2);
    EXPECT_NEAR(bar->GetValue(), 0.75f, 1e-5f);
    ASSERT_EQ(Positions().size(), 1u);
    EXPECT_NEAR(Positions()[0].x, 0, 1e-6f); // content as wide as the view: 0
    EXPECT_NEAR(Positions()[0].y, 0.75f, 1e-5f);
    // Handle anchors: 0.75 of the free 2/3 of the track.
    EXPECT_NEAR(Rects::AnchorMin(handle).y, 0.5f, 1e-5f);
    EXPECT_NEAR(Rects::AnchorMax(handle).y, 0.5f + 1.0f / 3, 1e-5f);

    // The bar moves the content: 0.25 puts the content's bottom at
    // -100 - 0.25 x 400 = -200, its centre at 100.
    bar->SetValue(0.25f);
    EXPECT_NEAR(At().y, 100, 0.01f);

    // An overshoot shortens the handle: 100 past the top leaves 100 / 600.
    Rects::SetAnchoredPosition(content, Vector2{0, -300});
    Frames(1);
    EXPECT_NEAR(bar->GetHandleSize(), 1.0f / 6, 1e-5f);
}

TEST_F(ScrollView, NormalisedMovesBelowAHundredthAreNotApplied)
{
    // 0.5 puts the content's bottom at -300 (centre 0); from -0.005 away the
    // move is too small to apply.
    Rects::SetAnchoredPosition(content, Vector2{0, -0.005f});
    scroll->SetVerticalNormalised(0.5f);
    EXPECT_NEAR(At().y, -0.005f, 1e-6f);
    Rects::SetAnchoredPosition(content, Vector2{0, -0.02f});
    scroll->SetVerticalNormalised(0.5f);
    EXPECT_NEAR(At().y, 0, 1e-4f);
    // Horizontally the content fits: its normalised value is 0 and any value
    // gives the same place.
    EXPECT_FLOAT_EQ(scroll->GetHorizontalNormalised(), 0);
    scroll->SetHorizontalNormalised(0.7f);
    EXPECT_NEAR(At().x, 0, 1e-6f);
}

TEST_F(ScrollView, ANewViewportIsMeasuredFromThen)
{
    EXPECT_EQ(scroll->GetViewRect().get(), view->get_transform().get());
    Ref<OrvexEngine::Transform> narrow = MakeRect("narrow", view, 100, 100)->get_transform();
    scroll->SetViewport(narrow);
    EXPECT_EQ(scroll->GetViewRect().get(), narrow.get());
    scroll->RefreshBounds();
    EXPECT_FLOAT_EQ(scroll->viewBounds.get_size().x, 100);
}

TEST(ScrollViewLayout, AHidingBarNarrowsTheViewportOnlyWhileTheContentNeedsIt)
{
    zaltro::AddInternalCall("OrvexEngine.Time::get_unscaledDeltaTime", reinterpret_cast<void*>(&FrameStandIn));
    DeltaCall::slot.store(nullptr);
    zaltro::AddInternalCall("OrvexEngine.Canvas::ForceCanvasUpdate",
                            reinterpret_cast<void*>(&ForceCanvasUpdateStandIn));
    // A 300 x 200 scroll view; a viewport; a vertical bar 20 wide on the
    // right edge; the content stretched across the viewport's top.
    struct Case
    {
        float contentHeight;
        ScrollbarShowMode mode;
        float viewportWidth;
        bool barShown;
    };
    const Case cases[] = {
        {100, ScrollbarShowMode::HideAndWidenView, 300, false},
        {600, ScrollbarShowMode::HideAndWidenView, 275, true}, // 300 - (20 + gap 5)
        {100, ScrollbarShowMode::HideWhenFits, 240, false},    // the viewport is left as built
        {300, ScrollbarShowMode::HideWhenFits, 240, true},
        {100, ScrollbarShowMode::AlwaysShown, 240, true},
    };
    for (const Case& c : cases)
    {
        Ref<OrvexEngine::GameObject> root = MakeRect("scroll view", nullptr, 300, 200);
        Ref<OrvexEngine::GameObject> viewportObject = MakeRect("viewport", root, 240, 200);
        Ref<OrvexEngine::Transform> viewport = viewportObject->get_transform();
        Ref<OrvexEngine::GameObject> barObject = MakeRect("bar", root, 20, 0);
        Ref<OrvexEngine::Transform> barRect = barObject->get_transform();
        Rects::SetAnchorMin(barRect, Vector2{1, 0});
        Rects::SetAnchorMax(barRect, Vector2{1, 1});
        Rects::SetPivot(barRect, Vector2{1, 1});
        Ref<UIScrollbar> bar = barObject->AddComponent<UIScrollbar>();
        Ref<OrvexEngine::Transform> content = MakeRect("content", viewportObject, 0, 0)->get_transform();
        Rects::SetAnchorMin(content, Vector2{0, 1});
        Rects::SetAnchorMax(content, Vector2{1, 1});
        Rects::SetPivot(content, Vector2{0.5f, 1});
        Rects::SetSizeDelta(content, Vector2{0, c.contentHeight});
        Rects::SetAnchoredPosition(content, Vector2{0, 0});

        Ref<UIScrollRect> scroll = root->AddComponent<UIScrollRect>();
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->SetViewport(viewport);
        scroll->SetVerticalBar(bar);
        scroll->SetVerticalBarGap(5);
        scroll->SetVerticalBarMode(c.mode);
        UIRebuildQueue::PerformUpdate();
        scroll->LateUpdate();
        EXPECT_NEAR(Rects::GetRect(viewport).m_Width, c.viewportWidth, 0.01f) << c.contentHeight << " " << int(c.mode);
        EXPECT_EQ(barObject->get_activeSelf(), c.barShown) << c.contentHeight << " " << int(c.mode);
        DestroyNow(root);
    }
}

TEST(ScrollViewLayout, TwoHidingBarsShareTheCornerWhenBothAreNeeded)
{
    zaltro::AddInternalCall("OrvexEngine.Time::get_unscaledDeltaTime", reinterpret_cast<void*>(&FrameStandIn));
    DeltaCall::slot.store(nullptr);
    zaltro::AddInternalCall("OrvexEngine.Canvas::ForceCanvasUpdate",
                            reinterpret_cast<void*>(&ForceCanvasUpdateStandIn));
    // A 300 x 200 scroll view, a 600 x 600 content, a vertical bar 20 wide on
    // the right and a horizontal bar 20 high at the bottom, gaps of 5: the
    // viewport gives 25 to each bar (275 x 175), and each bar stops 25 short
    // of the other's corner.
    Ref<OrvexEngine::GameObject> root = MakeRect("scroll view", nullptr, 300, 200);
    Ref<OrvexEngine::GameObject> viewportObject = MakeRect("viewport", root, 0, 0);
    Ref<OrvexEngine::Transform> viewport = viewportObject->get_transform();
    Ref<OrvexEngine::GameObject> vObject = MakeRect("vertical", root, 20, 0);
    Rects::SetAnchorMin(vObject->get_transform(), Vector2{1, 0});
    Rects::SetAnchorMax(vObject->get_transform(), Vector2{1, 1});
    Rects::SetPivot(vObject->get_transform(), Vector2{1, 1});
    Ref<OrvexEngine::GameObject> hObject = MakeRect("horizontal", root, 0, 20);
    Rects::SetAnchorMin(hObject->get_transform(), Vector2{0, 0});
    Rects::SetAnchorMax(hObject->get_transform(), Vector2{1, 0});
    Rects::SetPivot(hObject->get_transform(), Vector2{0, 0});
    Ref<OrvexEngine::Transform> content = MakeRect("content", viewportObject, 600, 600)->get_transform();
    Rects::SetAnchorMin(content, Vector2{0, 1});
    Rects::SetAnchorMax(content, Vector2{0, 1});
    Rects::SetPivot(content, Vector2{0, 1});
    Rects::SetAnchoredPosition(content, Vector2{0, 0});

    Ref<UIScrollRect> scroll = root->AddComponent<UIScrollRect>();
    scroll->SetContent(content);
    scroll->SetViewport(viewport);
    scroll->SetVerticalBar(vObject->AddComponent<UIScrollbar>());
    scroll->SetHorizontalBar(hObject->AddComponent<UIScrollbar>());
    scroll->SetVerticalBarGap(5);
    scroll->SetHorizontalBarGap(5);
    scroll->SetVerticalBarMode(ScrollbarShowMode::HideAndWidenView);
    scroll->SetHorizontalBarMode(ScrollbarShowMode::HideAndWidenView);
    UIRebuildQueue::PerformUpdate();
    scroll->LateUpdate();
    const OrvexEngine::Rect view = Rects::GetRect(viewport);
    EXPECT_NEAR(view.m_Width, 275, 0.01f);
    EXPECT_NEAR(view.m_Height, 175, 0.01f);
    EXPECT_NEAR(Rects::GetRect(hObject->get_transform()).m_Width, 275, 0.01f);
    EXPECT_NEAR(Rects::GetRect(vObject->get_transform()).m_Height, 175, 0.01f);
    EXPECT_TRUE(vObject->get_activeSelf());
    EXPECT_TRUE(hObject->get_activeSelf());
    DestroyNow(root);
}
} // namespace
