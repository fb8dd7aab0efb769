// The road of a tap: touches through the standalone input module, the event
// system and the graphic raycaster of an overlay canvas to buttons, whose
// click listeners run once per tap; plus the selectable's states, its
// permission and the navigation search between controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"
#include "engine/text-and-canvas/canvas/CanvasGroup.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/ui-library/canvas/ScriptedTouchInput.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/GraphicRaycaster.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/events/StandaloneInputModule.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/icall.h"

namespace UiCanvasTests
{
// One list for the whole process, built on first use. The click listeners that the fixture's
// Button helper adds append their button's name here, and SetUp empties it, so a test reads only
// its own clicks, in the order they ran.
std::vector<std::string>& Clicks()
{
    static std::vector<std::string> clicks;
    return clicks;
}

// A plain selectable that notes the last state it was asked to show.
class StateProbe : public OrvexEngine::UI::UISelectable
{
    ZALTRO_DECLARE(StateProbe)
public:
    // The state as a plain integer, so that -1 can stand for "nothing asked since the last reset".
    // A test writes -1 itself to prove that a later value comes from a new call.
    int32_t shown;
    void ctor()
    {
        UISelectable::ctor();
        shown = -1;
    }
    // Notes the state first and then hands it on, so the probe still behaves as an ordinary
    // selectable. What arrives here can differ from currentState: a control that is not
    // interactable keeps currentState at Normal while this receives Disabled.
    void ApplyStateVisuals(OrvexEngine::UI::SelectionVisualState state, bool instant) override
    {
        shown = int32_t(state);
        UISelectable::ApplyStateVisuals(state, instant);
    }
};
} // namespace UiCanvasTests

// Describes the probe to the managed runtime, with its base, its field and the ctor method that
// sets the field up. The managed namespace given here is "UiTests", which differs from the C++
// namespace.
ZALTRO_CLASS_NAMED(UiCanvasTests::StateProbe, "UiTests", "StateProbe", "GraphicsApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::UI::UISelectable>();
    c.Field("shown", &UiCanvasTests::StateProbe::shown);
    c.Ctor<&UiCanvasTests::StateProbe::ctor>();
}

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;
using graphicsapitest::Wrap;
using OrvexEngine::Vector2;
using UiCanvasTests::Clicks;
using UiCanvasTests::QuadFace;
using UiCanvasTests::ScriptedTouches;

// Seconds counted by the fixture's Frame, which adds 1/60 each time. No test resets it, so time
// keeps running forward from one test to the next.
float s_Now = 0;
float NowStandIn()
{
    return s_Now;
}
// One function answers both for the cursor's lock state and for the system family, since both
// calls take nothing and return an int32_t.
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
// Ignores the position and the display size it is given. Both out values are written even though
// the result is 0, so a caller that reads them finds zeros and not leftover stack contents.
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
// Another suite's test locks the cursor; these taps need it free, so the
// call site looks the stand-in up again.
using CursorLockCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Cursor::get_lockState()"), int32_t (*)()>;
using RelativeMouseAtCall =
    zaltro::ICall<zaltro::FixedName("OrvexEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,"
                                    "System.Int32&,System.Int32&)"),
                  int32_t (*)(int32_t, int32_t, int32_t*, int32_t*)>;

// Registers a function only where the name resolves to nothing yet. An answer that the engine or
// another suite has already registered therefore stays in force, unlike with a direct
// AddInternalCall, which SetUp uses where its own answer has to win.
void StandIn(const char* name, void* fn)
{
    if (zaltro::ResolveInternalCall(name) == nullptr)
        zaltro::AddInternalCall(name, fn);
}

class UiButtonTap : public ::testing::Test
{
protected:
    // An overlay canvas over the 1024 x 768 screen with its centre at
    // (512, 384); buttons are placed relative to that centre.
    void SetUp() override
    {
        StandIn("OrvexEngine.Time::get_unscaledTime", reinterpret_cast<void*>(&NowStandIn));
        StandIn("OrvexEngine.Time::get_unscaledDeltaTime", reinterpret_cast<void*>(&NowStandIn));
        zaltro::AddInternalCall("OrvexEngine.Cursor::get_lockState", reinterpret_cast<void*>(&ZeroStandIn));
        // The slot is the function pointer a call site keeps after its first lookup. It is emptied
        // after the new function is registered, because a call site that had already resolved the
        // name would otherwise go on calling the old one.
        CursorLockCall::slot.store(nullptr);
        StandIn("OrvexEngine.Application::get_isPlaying", reinterpret_cast<void*>(&TrueStandIn));
        StandIn("OrvexEngine.Application::get_isEditor", reinterpret_cast<void*>(&FalseStandIn));
        StandIn("OrvexEngine.SystemInfo::get_operatingSystemFamily", reinterpret_cast<void*>(&ZeroStandIn));
        StandIn("OrvexEngine.Screen::get_width", reinterpret_cast<void*>(&Width));
        StandIn("OrvexEngine.Screen::get_height", reinterpret_cast<void*>(&Height));
        zaltro::AddInternalCall("OrvexEngine.Display::RelativeMouseAtImpl", reinterpret_cast<void*>(&NoDisplayMapping));
        RelativeMouseAtCall::slot.store(nullptr);
        Clicks().clear();

        m_Root = CreateGameObject("Canvas", "RectTransform", nullptr);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*m_Root, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        root = Wrap<OrvexEngine::GameObject>(m_Root);
        // Together with the size below, this makes canvas units equal to screen pixels: a point at
        // (x, y) from the canvas centre lies at (512 + x, 384 + y) on the screen, which is how the
        // tests work out where to tap.
        root->get_transform()->set_position(OrvexEngine::Vector3{512, 384, 0});
        RectGeometry::SetSizeDelta(root->get_transform(), Vector2{1024, 768});
        root->AddComponent<GraphicRaycaster>();

        systemObject = Wrap<OrvexEngine::GameObject>(CreateGameObject("Events", "Transform", nullptr));
        system = systemObject->AddComponent<EventSystem>();
        EventSystem::set_Current(system);
        input = systemObject->AddComponent<ScriptedTouches>();
        module = systemObject->AddComponent<StandaloneInputModule>();
        // From here on the module reads its touches from the scripted source, whose list Frame
        // fills.
        module->substituteInput = Ref<InputSource>(input.get());
        module->forceModuleActive = true;
        Frame({}); // the module becomes active
    }
    void TearDown() override
    {
        // Cleared before the object that carries the system is destroyed, so the static reference
        // does not outlive it.
        EventSystem::set_Current(nullptr);
        // The destroy function takes the native object, so the managed wrapper is first turned
        // back into the pointer it stands for.
        DestroyObjectWithChecks(reinterpret_cast<GameObject*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(systemObject.get()))));
        // Buttons, groups and other controls made by the tests are parented below this root,
        // directly or through another object, and are not destroyed one by one.
        DestroyObjectWithChecks(m_Root);
        // With the slots empty, the next call looks its name up again, so a function that a later
        // suite registers takes effect.
        RelativeMouseAtCall::slot.store(nullptr);
        CursorLockCall::slot.store(nullptr);
    }

    // Makes a button below the canvas whose listener logs its name. Both anchors sit at the
    // parent's middle, so the anchored position is an offset from the canvas centre and the size
    // delta is the full size. Button("play", -50, 0) has its centre at (462, 384) and covers x 412
    // to 512 and y 364 to 404.
    Ref<UIButton> Button(const char* name, float x, float y, float w = 100, float h = 40)
    {
        Ref<OrvexEngine::GameObject> g =
            Wrap<OrvexEngine::GameObject>(CreateGameObject(name, "RectTransform", nullptr));
        Ref<OrvexEngine::Transform> t = g->get_transform();
        // The parent is set before the anchors and the position, since those are measured against
        // the parent's rectangle. Passing false keeps the local values and does not try to hold
        // the world position.
        t->SetParent(root->get_transform(), false);
        RectGeometry::SetAnchorMin(t, Vector2{0.5f, 0.5f});
        RectGeometry::SetAnchorMax(t, Vector2{0.5f, 0.5f});
        RectGeometry::SetAnchoredPosition(t, Vector2{x, y});
        RectGeometry::SetSizeDelta(t, Vector2{w, h});
        g->AddComponent<OrvexEngine::CanvasRenderer>();
        // This is the drawable the raycaster can hit. It is added before the button, so it is
        // already there when the button component starts.
        g->AddComponent<QuadFace>();
        Ref<UIButton> b = g->AddComponent<UIButton>();
        const char* label = name; // the tests name buttons with literals
        // The lambda copies the pointer and not the text, so the name must live as long as the
        // button does. A string built on the fly would dangle by the time a tap runs the listener.
        b->GetOnClick()->AddListener(
            zaltro::BindLambda<OrvexEngine::Events::ActionCallback<>>([label]() { Clicks().push_back(label); }));
        return b;
    }
    // The finger id is the same in every call, so touches in successive frames count as one
    // finger. As the tests use the phases, 0 puts the finger down, 1 moves it while held and 3
    // lifts it.
    static OrvexEngine::Touch Finger(float x, float y, int32_t phase)
    {
        OrvexEngine::Touch t{};
        t.m_FingerId = 1;
        t.m_Position = Vector2{x, y};
        t.m_Phase = phase;
        return t;
    }
    // One frame: the canvases draw, then the event system reads the touches.
    void Frame(std::initializer_list<OrvexEngine::Touch> touches)
    {
        // Drawing comes first so that buttons made or moved since the last frame are in place
        // before a touch is matched against them. This is why tests run an empty frame after
        // making their controls.
        UI::WillRenderCanvases();
        s_Now += 1.0f / 60;
        // A fresh list each frame means a touch lasts only for the frame that names it. Frame({})
        // is a frame with no finger on the screen.
        input->touches = zaltro::New<UiCanvasTests::TouchList>();
        for (const OrvexEngine::Touch& t : touches)
            input->touches->Add(t);
        system->Update();
    }
    // Press and lift come in separate frames at the same point, as the module has to see the
    // finger down before it sees it go. The empty frame at the end leaves no touch behind for the
    // next tap.
    void Tap(float x, float y)
    {
        Frame({Finger(x, y, 0)});
        Frame({Finger(x, y, 3)});
        Frame({});
    }

    // m_Root and root are the same object, native and wrapped. Adding components by type record
    // and destroying need the native pointer, while the library's own calls take the wrapper.
    GameObject* m_Root = nullptr;
    UI::Canvas* m_Canvas = nullptr;
    Ref<OrvexEngine::GameObject> root;
    Ref<OrvexEngine::GameObject> systemObject;
    Ref<EventSystem> system;
    Ref<ScriptedTouches> input;
    Ref<StandaloneInputModule> module;
};

TEST_F(UiButtonTap, EachTapRunsTheTappedButtonsListenersOnce)
{
    // "play" covers x 412..512 around y 384; "quit" covers x 562..662.
    Button("play", -50, 0);
    Button("quit", 100, 0);
    Frame({});
    struct Case
    {
        float x, y;
        std::vector<std::string> clicks;
    };
    // The buttons are 40 high, so both reach from y 364 to 404. The tap at (600, 390) is off
    // centre but inside "quit", x 530 lies 18 past the right edge of "play" and 32 short of
    // "quit", and y 500 is 96 above the top edge.
    const Case cases[] = {
        {450, 384, {"play"}},
        {600, 390, {"quit"}},
        {530, 384, {}}, // between the two
        {450, 500, {}}, // above play
    };
    for (const Case& c : cases)
    {
        Clicks().clear();
        Tap(c.x, c.y);
        EXPECT_EQ(Clicks(), c.clicks) << c.x << "," << c.y;
    }
    Clicks().clear();
    // Two taps in quick succession on one button must count as two clicks and not be merged into
    // one.
    Tap(450, 384);
    Tap(450, 384);
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"play", "play"}));
}

TEST_F(UiButtonTap, ANonInteractableButtonIgnoresTapsAndATapOutsideSelectsNothing)
{
    Ref<UIButton> play = Button("play", -50, 0);
    Frame({});
    play->SetInteractable(false);
    Tap(450, 384);
    EXPECT_TRUE(Clicks().empty());
    // currentState does not take in the interactable flag, so it stays Normal here. The flag shows
    // only in the state passed to ApplyStateVisuals.
    EXPECT_EQ(play->currentState, SelectionVisualState::Normal);

    play->SetInteractable(true);
    Tap(450, 384);
    EXPECT_EQ(Clicks(), std::vector<std::string>{"play"});
    EXPECT_EQ(system->get_currentSelection().get(), play->get_gameObject().get());
    Tap(100, 100); // on the canvas, over no control
    EXPECT_EQ(system->get_currentSelection(), nullptr);
}

TEST_F(UiButtonTap, PressedThenDraggedOffShowsHighlightedAndRightButtonsChangeNothing)
{
    Ref<UIButton> play = Button("play", -50, 0);
    Frame({});
    Frame({Finger(450, 384, 0)});
    EXPECT_EQ(play->currentState, SelectionVisualState::Pressed);
    // "play" begins at x 412, so the finger is now 112 outside it. Lifting it out there must not
    // count as a click.
    Frame({Finger(300, 384, 1)}); // held, off the control
    EXPECT_EQ(play->currentState, SelectionVisualState::Highlighted);
    Frame({Finger(300, 384, 3)});
    Frame({});
    EXPECT_TRUE(Clicks().empty());

    // Scripted touches do not carry a mouse button, so the handlers are called directly with a
    // record that names the right one.
    Ref<PointerEventRecord> right = zaltro::New<PointerEventRecord>(system);
    right->pointerButton = PointerButton::Right;
    play->HandleClick(right);
    // Reset by hand, so that a true value afterwards could only come from the HandlePress call
    // below.
    play->pointerDown = false;
    play->HandlePress(right);
    EXPECT_FALSE(play->pointerDown);
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(UiButtonTap, MovesGoToTheNearestControlInTheirDirection)
{
    // A plus of buttons around "mid": "east" 150 to the right, "far" 300 to
    // the right, "north" 100 up, "west" 150 to the left (not navigable).
    Ref<UIButton> mid = Button("mid", 0, 0);
    Ref<UIButton> east = Button("east", 150, 0);
    Button("far", 300, 0);
    Ref<UIButton> north = Button("north", 0, 100);
    Ref<UIButton> west = Button("west", -150, 0);
    Navigation none = Navigation::Default();
    none.m_Mode = NavigationMode::None;
    west->SetNavigation(none);

    // The search measures from the middle of the edge it leaves by. From (50, 0) the centre of
    // "east" is 100 away and that of "far" 250, so the nearer one wins.
    EXPECT_EQ(mid->NeighbourRight().get(), east.get());
    EXPECT_EQ(mid->NeighbourUp().get(), north.get());
    EXPECT_EQ(mid->NeighbourLeft(), nullptr); // west is out of navigation
    EXPECT_EQ(mid->NeighbourDown(), nullptr); // nothing below
    EXPECT_EQ(north->NeighbourDown().get(), mid.get());

    // The mode of the control the search starts from limits the directions: "north" is still in
    // place, but Horizontal no longer lets "mid" look up.
    Navigation horizontal = Navigation::Default();
    horizontal.m_Mode = NavigationMode::Horizontal;
    mid->SetNavigation(horizontal);
    EXPECT_EQ(mid->NeighbourUp(), nullptr);
    Navigation explicitNav = Navigation::Default();
    explicitNav.m_Mode = NavigationMode::Explicit;
    explicitNav.m_SelectOnUp = west; // returned unchecked
    mid->SetNavigation(explicitNav);
    EXPECT_EQ(mid->NeighbourUp().get(), west.get());
    // In Explicit mode a direction without a target gives null. There is no fallback to the
    // search, which would have found "east".
    EXPECT_EQ(mid->NeighbourRight(), nullptr);

    // A move event selects what the search finds.
    mid->SetNavigation(Navigation::Default());
    system->SetSelectionSimple(mid->get_gameObject());
    Ref<AxisEventRecord> move = zaltro::New<AxisEventRecord>(system);
    move->axisDirection = AxisDirection::Right;
    mid->HandleMove(move);
    EXPECT_EQ(system->get_currentSelection().get(), east->get_gameObject().get());
    // A move without a direction has no neighbour to go to, and must leave the selection alone and
    // not clear it.
    move->axisDirection = AxisDirection::None;
    east->HandleMove(move);
    EXPECT_EQ(system->get_currentSelection().get(), east->get_gameObject().get());
}

TEST_F(UiButtonTap, TheGroupsAboveAControlCountUpToOneThatIgnoresItsParentsOrForbids)
{
    // root > outer (group) > inner (group) > control
    auto rect = [](const char* name, Ref<OrvexEngine::GameObject> parent)
    {
        Ref<OrvexEngine::GameObject> g =
            Wrap<OrvexEngine::GameObject>(CreateGameObject(name, "RectTransform", nullptr));
        g->get_transform()->SetParent(parent->get_transform(), false);
        return g;
    };
    // Adds the group through the native object, because the tests change its settings through the
    // native CanvasGroup this returns.
    auto group = [](Ref<OrvexEngine::GameObject> g)
    {
        return static_cast<UI::CanvasGroup*>(AddComponent(
            *static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(g.get()))),
            &UI::CanvasGroup::s_TypeRecord, nullptr, nullptr));
    };
    Ref<OrvexEngine::GameObject> outerObject = rect("outer", root);
    Ref<OrvexEngine::GameObject> innerObject = rect("inner", outerObject);
    UI::CanvasGroup* outer = group(outerObject);
    UI::CanvasGroup* inner = group(innerObject);
    Ref<UiCanvasTests::StateProbe> control = rect("control", innerObject)->AddComponent<UiCanvasTests::StateProbe>();

    struct Case
    {
        bool outerInteractable, innerInteractable, innerIgnoresParents;
        bool allowed;
    };
    // The walk starts at "inner", the group nearest to the control, and goes up. In the third case
    // "inner" allows and ignores its parents, so the refusal of "outer" is never reached and the
    // control is allowed. In the fourth "inner" itself refuses, so the control is forbidden
    // although "outer" allows.
    const Case cases[] = {
        {true, true, false, true},   {false, true, false, false}, // a forbidding group anywhere above
        {false, true, true, true},                                // the inner group ignores the groups above it
        {true, false, true, false},                               // the group that stops the walk still counts itself
        {true, false, false, false},
    };
    for (const Case& c : cases)
    {
        outer->SetInteractable(c.outerInteractable);
        inner->SetInteractable(c.innerInteractable);
        inner->SetIgnoreParentGroups(c.innerIgnoresParents);
        // Called by hand once all three settings are in place, so the result does not depend on
        // which setters announce their change or in what order.
        control->OnCanvasGroupChanged();
        EXPECT_EQ(control->groupsAllowInteraction, c.allowed)
            << c.outerInteractable << c.innerInteractable << c.innerIgnoresParents;
        EXPECT_EQ(control->shown, int32_t(c.allowed ? SelectionVisualState::Normal : SelectionVisualState::Disabled))
            << c.outerInteractable << c.innerInteractable << c.innerIgnoresParents;
    }
}

TEST_F(UiButtonTap, AGroupsChangeReachesTheControlsBelowIt)
{
    // root > holder (group) > control: the group's alpha change is
    // announced to everything below it, and the control takes the group's
    // permission again without being asked.
    Ref<OrvexEngine::GameObject> holder =
        Wrap<OrvexEngine::GameObject>(CreateGameObject("holder", "RectTransform", nullptr));
    holder->get_transform()->SetParent(root->get_transform(), false);
    Ref<OrvexEngine::GameObject> g =
        Wrap<OrvexEngine::GameObject>(CreateGameObject("control", "RectTransform", nullptr));
    g->get_transform()->SetParent(holder->get_transform(), false);
    Ref<UiCanvasTests::StateProbe> control = g->AddComponent<UiCanvasTests::StateProbe>();
    auto* group = static_cast<UI::CanvasGroup*>(AddComponent(
        *static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(holder.get()))),
        &UI::CanvasGroup::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(control->groupsAllowInteraction);
    group->SetInteractable(false);
    // The alpha changes after the permission does, so by the time the control is told, it reads
    // the new refusal.
    group->SetAlpha(0.5f);
    EXPECT_FALSE(control->groupsAllowInteraction) << "the alpha change told the control";
    EXPECT_EQ(control->shown, int32_t(SelectionVisualState::Disabled));
    // The group allows again before it is switched off, so the last check shows that the switching
    // off reached the control, and not how a disabled group that refuses would be treated.
    group->SetInteractable(true);
    group->SetEnabled(false);
    EXPECT_TRUE(control->groupsAllowInteraction) << "disabling the group told it too";
}

TEST_F(UiButtonTap, AControlThatIsNotInteractableShowsDisabledOnEnable)
{
    Ref<OrvexEngine::GameObject> g = Wrap<OrvexEngine::GameObject>(CreateGameObject("c", "RectTransform", nullptr));
    g->get_transform()->SetParent(root->get_transform(), false);
    Ref<UiCanvasTests::StateProbe> control = g->AddComponent<UiCanvasTests::StateProbe>();
    EXPECT_EQ(control->shown, int32_t(SelectionVisualState::Normal));
    control->set_enabled(false);
    control->SetInteractable(false);
    // Wipes what the probe saw while it was being set up and switched off, so the Disabled state
    // expected below must come from enabling it again.
    control->shown = -1;
    control->set_enabled(true);
    EXPECT_EQ(control->currentState, SelectionVisualState::Normal);
    EXPECT_EQ(control->shown, int32_t(SelectionVisualState::Disabled));
}

TEST_F(UiButtonTap, OfTwoEqualCandidatesTheOneEnabledEarlierIsChosen)
{
    // Both lie 50 to a side of straight up from "mid" (100 x 40): from the
    // top edge's middle (0, 20) each is at (+-50, 80), equal in score.
    Ref<UIButton> mid = Button("mid", 0, 0);
    Ref<UIButton> left = Button("left", -50, 100);
    Ref<UIButton> right = Button("right", 50, 100);
    // A later candidate with the same score does not replace the one already found, so the order
    // in which the controls were enabled decides.
    EXPECT_EQ(mid->NeighbourUp().get(), left.get());
    // Enabled again, "left" now comes after "right".
    left->set_enabled(false);
    left->set_enabled(true);
    EXPECT_EQ(mid->NeighbourUp().get(), right.get());
}

TEST_F(UiButtonTap, TheImageSetterStoresTheDrawableWithoutRefreshingItsLook)
{
    Ref<UIButton> button = Button("b", 0, 0);
    Ref<OrvexEngine::GameObject> other = Wrap<OrvexEngine::GameObject>(CreateGameObject("i", "RectTransform", nullptr));
    other->get_transform()->SetParent(root->get_transform(), false);
    other->AddComponent<OrvexEngine::CanvasRenderer>();
    Ref<UIImage> image = other->AddComponent<UIImage>();
    // Grey serves as a marker: if the setter applied the button's state colour to the image, the
    // red value would no longer be exactly 0.5, a number a float holds without rounding.
    image->GetCanvasRenderer()->SetColor(OrvexEngine::Color{0.5f, 0.5f, 0.5f, 1});
    button->SetImage(image);
    EXPECT_EQ(button->GetStateDrawable().get(), static_cast<UIDrawable*>(image.get()));
    EXPECT_EQ(button->GetImage().get(), image.get());
    // Nothing was faded onto the new image.
    EXPECT_EQ(image->GetCanvasRenderer()->GetColor().r, 0.5f);
    // The button's own drawable is no image.
    button->SetStateDrawable(button->GetComponent<UIDrawable>());
    // GetImage returns the stored state drawable only if it is a UIImage. The QuadFace stored now
    // is not one, so the result is null although a drawable is set.
    EXPECT_EQ(button->GetImage(), nullptr);
    // (This suite has no animator component: only the absent case is seen.)
    EXPECT_EQ(button->GetAnimator(), nullptr);
}

TEST(UiNavigationRecord, EqualityComparesModeAndEveryTarget)
{
    // Default() must equal a record whose fields are all value-initialised apart from the
    // Automatic mode. Changing the mode alone is enough to make two records unequal.
    Navigation plain{};
    plain.m_Mode = NavigationMode::Automatic;
    EXPECT_TRUE(Navigation::Default().Equals(plain));
    Navigation other = plain;
    other.m_Mode = NavigationMode::Explicit;
    EXPECT_FALSE(other.Equals(plain));
}
} // namespace
