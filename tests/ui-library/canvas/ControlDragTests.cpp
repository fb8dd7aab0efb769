// Controls driven by touches through the standalone input module, the event
// system and the graphic raycaster of an overlay canvas: a slider pressed,
// dragged and released (on the track and on its handle, in both senses); a
// scrollbar paging while its track is held and handing over to a drag; a
// scroll view dragged and let go; a toggle tapped, its check fading in over a
// tenth of a second of unscaled time. Each frame the canvases draw, the event
// system reads the touches, then the frame's coroutine passes run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/DelayedCallManager.h"
#include "tests/ui-library/canvas/OverlayCanvasFixture.h"
#include "tests/ui-library/canvas/ScriptedTouchInput.h"
#include "ui-library/controls/ScrollRect.h"
#include "ui-library/controls/Slider.h"
#include "ui-library/controls/Toggle.h"
#include "ui-library/drawables/GraphicRaycaster.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/events/StandaloneInputModule.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;
using graphicsapitest::Wrap;
using OrvexEngine::Vector2;
using UiCanvasTests::QuadFace;
using UiCanvasTests::ScriptedTouches;
namespace Rects = OrvexEngine::UI::RectGeometry;

constexpr float kFrame = 1.0f / 60;
float FrameStandIn()
{
    return kFrame;
}
float s_Clock = 0;
float ClockStandIn()
{
    return s_Clock;
}
int32_t ZeroStandIn()
{
    return 0;
}
bool TrueStandIn()
{
    return true;
}
bool FalseStandIn()
{
    return false;
}
int32_t NoDisplayMapping(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = *ry = 0;
    return 0;
}
int32_t Width()
{
    return graphicsapitest::kScreenWidth;
}
int32_t Height()
{
    return graphicsapitest::kScreenHeight;
}
void StandIn(const char* name, void* fn)
{
    if (zaltro::ResolveInternalCall(name) == nullptr)
        zaltro::AddInternalCall(name, fn);
}
void ForceCanvasUpdateStandIn()
{
    UI::WillRenderCanvases();
}
using DeltaCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Time::get_unscaledDeltaTime()"), float (*)()>;
using RelativeMouseAtCall =
    zaltro::ICall<zaltro::FixedName("OrvexEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,"
                                    "System.Int32&,System.Int32&)"),
                  int32_t (*)(int32_t, int32_t, int32_t*, int32_t*)>;
using CursorLockCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Cursor::get_lockState()"), int32_t (*)()>;

std::vector<bool>& Heard()
{
    static std::vector<bool> heard;
    return heard;
}
std::vector<float>& Values()
{
    static std::vector<float> values;
    return values;
}

class UiControlDrag : public uicanvastest::OverlayCanvasFixture
{
protected:
    void SetUp() override
    {
        OverlayCanvasFixture::SetUp();
        zaltro::AddInternalCall("OrvexEngine.Time::get_unscaledDeltaTime", reinterpret_cast<void*>(&FrameStandIn));
        DeltaCall::slot.store(nullptr);
        zaltro::AddInternalCall("OrvexEngine.Cursor::get_lockState", reinterpret_cast<void*>(&ZeroStandIn));
        CursorLockCall::slot.store(nullptr);
        StandIn("OrvexEngine.Canvas::ForceCanvasUpdate", reinterpret_cast<void*>(&ForceCanvasUpdateStandIn));
        StandIn("OrvexEngine.Time::get_unscaledTime", reinterpret_cast<void*>(&ClockStandIn));
        StandIn("OrvexEngine.Application::get_isPlaying", reinterpret_cast<void*>(&TrueStandIn));
        StandIn("OrvexEngine.Application::get_isEditor", reinterpret_cast<void*>(&FalseStandIn));
        StandIn("OrvexEngine.SystemInfo::get_operatingSystemFamily", reinterpret_cast<void*>(&ZeroStandIn));
        StandIn("OrvexEngine.Screen::get_width", reinterpret_cast<void*>(&Width));
        StandIn("OrvexEngine.Screen::get_height", reinterpret_cast<void*>(&Height));
        zaltro::AddInternalCall("OrvexEngine.Display::RelativeMouseAtImpl", reinterpret_cast<void*>(&NoDisplayMapping));
        RelativeMouseAtCall::slot.store(nullptr);
        GetDelayedCallManager().ClearAll();
        Values().clear();
        root->AddComponent<GraphicRaycaster>();
        systemObject = Wrap<OrvexEngine::GameObject>(CreateGameObject("Events", "Transform", nullptr));
        system = systemObject->AddComponent<EventSystem>();
        EventSystem::set_Current(system);
        input = systemObject->AddComponent<ScriptedTouches>();
        module = systemObject->AddComponent<StandaloneInputModule>();
        module->substituteInput = Ref<InputSource>(input.get());
        module->forceModuleActive = true;
        Frame({}); // the module becomes active
    }
    void TearDown() override
    {
        GetDelayedCallManager().ClearAll();
        EventSystem::set_Current(nullptr);
        DestroyObjectWithChecks(reinterpret_cast<GameObject*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(systemObject.get()))));
        OverlayCanvasFixture::TearDown();
        DeltaCall::slot.store(nullptr);
        CursorLockCall::slot.store(nullptr);
        RelativeMouseAtCall::slot.store(nullptr);
    }

    // A hit target: an element with a plain quad.
    Ref<OrvexEngine::GameObject> Face(const char* name, Ref<OrvexEngine::GameObject> parent, float x, float y, float w,
                                      float h, Vector2 pivot = {0, 0})
    {
        Ref<OrvexEngine::GameObject> g = Element(name, parent, x, y, w, h, pivot);
        g->AddComponent<QuadFace>();
        return g;
    }
    // A child stretched over its parent's rectangle.
    static void Stretch(Ref<OrvexEngine::GameObject> g)
    {
        Ref<OrvexEngine::Transform> t = g->get_transform();
        Rects::SetAnchorMin(t, Vector2{0, 0});
        Rects::SetAnchorMax(t, Vector2{1, 1});
        Rects::SetSizeDelta(t, Vector2{0, 0});
        Rects::SetAnchoredPosition(t, Vector2{0, 0});
    }
    static OrvexEngine::Touch Finger(float x, float y, int32_t phase)
    {
        OrvexEngine::Touch t{};
        t.m_FingerId = 1;
        t.m_Position = Vector2{x, y};
        t.m_Phase = phase;
        return t;
    }
    // One frame: canvases, input, the update coroutines and late updates,
    // then the end-of-frame coroutines.
    void Frame(std::initializer_list<OrvexEngine::Touch> touches)
    {
        static int64_t s_Frame = 1000;
        ++s_Frame;
        s_Clock += kFrame;
        GetDelayedCallManager().SetClocks(double(s_Frame) * kFrame, double(s_Frame) * kFrame, double(s_Frame) * kFrame,
                                          s_Frame);
        UI::WillRenderCanvases();
        input->touches = zaltro::New<UiCanvasTests::TouchList>();
        for (const OrvexEngine::Touch& t : touches)
            input->touches->Add(t);
        system->Update();
        GetDelayedCallManager().Update(kDelayedCallFrameClock);
        for (const Ref<UIScrollRect>& s : lateUpdates)
            s->LateUpdate();
        GetDelayedCallManager().Update(kDelayedCallEndOfFrame);
    }
    template <class E> static void Record(const Ref<E>& e)
    {
        e->AddListener(
            zaltro::BindLambda<OrvexEngine::Events::ActionCallback<float>>([](float v) { Values().push_back(v); }));
    }

    Ref<OrvexEngine::GameObject> systemObject;
    Ref<EventSystem> system;
    Ref<ScriptedTouches> input;
    Ref<StandaloneInputModule> module;
    std::vector<Ref<UIScrollRect>> lateUpdates;
};

TEST_F(UiControlDrag, ASliderFollowsPressDragAndReleaseInWholeNumbers)
{
    // The slider covers screen x 412..612 (a 200-unit track) at y 374..394;
    // its handle is 20 wide, centred on the value's place. Values 0..10.
    struct Step
    {
        float x;
        int32_t phase; // 0 press, 1 move, 3 release
        float value;
    };
    struct Case
    {
        SliderFillDirection direction;
        std::vector<Step> steps;
        std::vector<float> heard;
    };
    const std::vector<Case> cases = {
        // On the track 150 in: 7.5 rounds to 8; dragged to 50 in: 2.5 rounds
        // to 2; released there.
        {SliderFillDirection::GrowRight, {{562, 0, 8}, {462, 1, 2}, {462, 3, 2}}, {8, 2}},
        // Pressed on the handle (at 2, centre x 452) 3 right of its centre:
        // the value stays; dragged to 475 the track point less the grab is
        // 63 - 3 = 60 of 200: 3; past the end: 10.
        {SliderFillDirection::GrowRight, {{455, 0, 2}, {475, 1, 3}, {700, 1, 10}, {700, 3, 10}}, {3, 10}},
        // Growing left, 50 in from the left is 0.75 of the way: 7.5 -> 8.
        {SliderFillDirection::GrowLeft, {{462, 0, 8}, {592, 1, 1}, {592, 3, 1}}, {8, 1}},
    };
    Ref<OrvexEngine::GameObject> body = Face("slider", root, -100, -10, 200, 20);
    Ref<OrvexEngine::GameObject> area = Element("handle area", body, 0, 0, 0, 0);
    Stretch(area);
    Ref<OrvexEngine::GameObject> handle = Face("handle", area, 0, 0, 20, 0, Vector2{0.5f, 0.5f});
    Rects::SetAnchoredPosition(handle->get_transform(), Vector2{0, 0});
    Ref<UISlider> slider = body->AddComponent<UISlider>();
    slider->SetHighValue(10);
    slider->SetIntegerSteps(true);
    slider->SetHandleTarget(handle->get_transform());
    Record(slider->GetValueChanged());
    slider->SetValue(2);
    for (const Case& c : cases)
    {
        slider->SetFillDirection(c.direction);
        Frame({});
        Values().clear();
        for (const Step& s : c.steps)
        {
            Frame({Finger(s.x, 384, s.phase)});
            EXPECT_FLOAT_EQ(slider->GetValue(), s.value) << int(c.direction) << " at " << s.x;
        }
        Frame({});
        EXPECT_EQ(Values(), c.heard) << int(c.direction);
    }
    // The handle's anchors sit at the value's place: 1 of 10, reversed.
    EXPECT_NEAR(Rects::AnchorMin(handle->get_transform()).x, 0.9f, 1e-6f);
}

TEST_F(UiControlDrag, AFilledImageFillShowsTheValueByItsFractionOverTheWholeTrack)
{
    Ref<OrvexEngine::GameObject> body = Face("slider", root, -100, -10, 200, 20);
    Ref<OrvexEngine::GameObject> area = Element("fill area", body, 0, 0, 0, 0);
    Stretch(area);
    Ref<OrvexEngine::GameObject> fill = Element("fill", area, 0, 0, 0, 0);
    Ref<UIImage> image = fill->AddComponent<UIImage>();
    image->SetImageKind(ImageKind::Filled);
    Ref<UISlider> slider = body->AddComponent<UISlider>();
    slider->SetFillTarget(fill->get_transform());
    slider->SetValue(0.3f);
    EXPECT_FLOAT_EQ(image->GetFillFraction(), 0.3f);
    EXPECT_EQ(Rects::AnchorMin(fill->get_transform()), (Vector2{0, 0}));
    EXPECT_EQ(Rects::AnchorMax(fill->get_transform()), (Vector2{1, 1}));
    // A plain fill is cut to the value instead.
    image->SetImageKind(ImageKind::Simple);
    slider->SetValue(0.6f);
    EXPECT_EQ(Rects::AnchorMax(fill->get_transform()), (Vector2{0.6f, 1}));
}

TEST_F(UiControlDrag, HoldingAScrollbarTrackPagesUntilTheHandleIsUnderThePointer)
{
    // Track x 412..612; handle 0.2 of it, at value 1 it covers 572..612.
    Ref<OrvexEngine::GameObject> body = Face("scrollbar", root, -100, -10, 200, 20);
    Ref<OrvexEngine::GameObject> area = Element("sliding area", body, 0, 0, 0, 0);
    Stretch(area);
    Ref<OrvexEngine::GameObject> handle = Face("handle", area, 0, 0, 0, 0, Vector2{0.5f, 0.5f});
    Ref<UIScrollbar> bar = body->AddComponent<UIScrollbar>();
    bar->SetHandleTarget(handle->get_transform());
    bar->SetValue(1);
    Record(bar->GetValueChanged());
    Frame({});

    // Held at x 432: the press pages at once and again at the frame's end
    // (0.8, 0.6); then one page a frame. At 0 the handle covers 412..452 and
    // the paging stops.
    const float expected[] = {0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    Frame({Finger(432, 384, 0)});
    EXPECT_NEAR(bar->GetValue(), expected[0], 1e-5f);
    for (int i = 1; i < 5; ++i)
    {
        Frame({Finger(432, 384, 2)});
        EXPECT_NEAR(bar->GetValue(), expected[i], 1e-5f) << "frame " << i;
    }
    Frame({Finger(432, 384, 3)});
    ASSERT_EQ(Values().size(), 5u);
    EXPECT_NEAR(Values()[0], 0.8f, 1e-5f);

    // A drag ends the paging and places the handle's middle under the
    // pointer (grabbed outside the handle): at x 580 the handle's left edge
    // is 168 - 20 into the track, of 160 free: 0.925.
    bar->SetValue(1);
    Frame({Finger(432, 384, 0)}); // pages to 0.6
    Frame({Finger(580, 384, 1)});
    EXPECT_NEAR(bar->GetValue(), 0.925f, 1e-5f);
    Frame({Finger(580, 384, 2)});
    Frame({Finger(580, 384, 2)});
    EXPECT_NEAR(bar->GetValue(), 0.925f, 1e-5f);
    Frame({Finger(580, 384, 3)});
}

TEST_F(UiControlDrag, AScrollViewDraggedPastItsEdgeSpringsBackAfterRelease)
{
    // A 200 x 200 view at screen 412..612 x 284..484 holding a 200 x 600
    // content whose top is on the view's top.
    Ref<OrvexEngine::GameObject> view = Face("view", root, -100, -100, 200, 200);
    Ref<OrvexEngine::GameObject> content = Element("content", view, 0, 0, 200, 600, Vector2{0.5f, 0.5f});
    Ref<OrvexEngine::Transform> c = content->get_transform();
    Rects::SetAnchoredPosition(c, Vector2{0, -200});
    Ref<UIScrollRect> scroll = view->AddComponent<UIScrollRect>();
    scroll->SetContent(c);
    lateUpdates.push_back(scroll);
    Frame({});
    // The drag begins past the 5-pixel threshold, from where the finger is
    // then; up by 120 inside the range the content follows exactly.
    Frame({Finger(512, 300, 0)});
    Frame({Finger(512, 320, 1)});
    EXPECT_NEAR(Rects::AnchoredPosition(c).y, -200, 0.01f);
    Frame({Finger(512, 440, 1)});
    EXPECT_NEAR(Rects::AnchoredPosition(c).y, -80, 0.01f);
    // Down to 100 below the drag's start pulls it 100 past the top edge: it
    // moves 43.137 past.
    Frame({Finger(512, 220, 1)});
    EXPECT_NEAR(Rects::AnchoredPosition(c).y, -243.137f, 0.01f);
    // Let go moving down (about -631 a second), it overshoots further,
    // turns and settles 0.066 short of the edge.
    Frame({Finger(512, 220, 3)});
    for (int i = 0; i < 60; ++i)
        Frame({});
    EXPECT_NEAR(Rects::AnchoredPosition(c).y, -200.066f, 0.02f);
    EXPECT_EQ(scroll->GetVelocity(), (Vector2{0, 0}));
    lateUpdates.clear();
}

TEST_F(UiControlDrag, ATappedToggleFadesItsCheckInOverATenthOfASecond)
{
    Ref<OrvexEngine::GameObject> box = Face("toggle", root, 0, 0, 40, 40);
    Ref<OrvexEngine::GameObject> check = Face("check", box, 5, 5, 30, 30);
    Ref<UIToggle> toggle = box->AddComponent<UIToggle>();
    toggle->checkGraphic = check->GetComponent<QuadFace>();
    toggle->PlayEffect(true);
    Ref<OrvexEngine::CanvasRenderer> renderer = check->GetComponent<OrvexEngine::CanvasRenderer>();
    Frame({});
    EXPECT_FLOAT_EQ(renderer->GetColor().a, 0);

    // The tap's release frame flips it; the fade's first step runs at once
    // (1/60 of 0.1 s: alpha 1/6), then one step a frame; done by the sixth.
    Frame({Finger(530, 404, 0)});
    Frame({Finger(530, 404, 3)});
    EXPECT_TRUE(toggle->IsOn());
    const float alpha = renderer->GetColor().a;
    EXPECT_GT(alpha, 0.1f);
    EXPECT_LT(alpha, 0.5f);
    for (int i = 0; i < 8; ++i)
        Frame({});
    EXPECT_FLOAT_EQ(renderer->GetColor().a, 1);

    // Without the effect the check goes at once.
    toggle->checkEffect = CheckEffect::NoEffect;
    Frame({Finger(530, 404, 0)});
    Frame({Finger(530, 404, 3)});
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FLOAT_EQ(renderer->GetColor().a, 0);

    // An animation that writes the state directly: the hook restores the
    // shown state, then sets the animated one, so the effect and the event
    // follow it (once).
    std::vector<bool>& heard = Heard();
    heard.clear();
    toggle->GetValueChanged()->AddListener(
        zaltro::BindLambda<OrvexEngine::Events::ActionCallback<bool>>([](bool on) { Heard().push_back(on); }));
    toggle->switchedOn = true;
    toggle->OnDidApplyAnimationProperties();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_FLOAT_EQ(renderer->GetColor().a, 1);
}
} // namespace
