// The standalone module driven frame by frame through a scripted input source
// over a row of objects, each 100 pixels wide, that a scripted raycaster hits
// by the pointer's x: taps, clicks and their streaks, drags with and without
// the threshold, a drag taken over by a parent, and two fingers at once.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/events/StandaloneInputModule.h"
#include "ui-library/events/TouchInputModule.h"
#include "zaltro/register.h"

namespace UiTests
{
using namespace OrvexEngine::EventSystems;
using OrvexEngine::GameObject;
using OrvexEngine::Touch;
using OrvexEngine::Vector2;
using TouchList = System::Collections::Generic::List<Touch>;

// Feeds made-up touches and mouse states into the input modules and compares the events that come
// out, in order, with a list of strings. ScriptedInput supplies the input of a frame,
// ColumnRaycaster turns the pointer's x into a hit object, and the two probes append what they
// receive to the shared Heard() list as an event word and an object name. Rig ties these to one
// event system, and its frame() moves the clock, replaces the touches and runs one update. Heard()
// keeps growing until it is cleared, so the tests clear it between the stretches they compare.
class ScriptedInput : public InputSource
{
    ZALTRO_DECLARE(ScriptedInput)
public:
    // May be null, which counts as no touches.
    Ref<TouchList> touches;
    bool mousePresent;
    // The down and up flags stand for changes within one frame, but nothing here resets them: a
    // test must lower them itself before the next update.
    bool mouseDown;
    bool mouseUp;
    bool mouseHeld;
    // Stated in the negative, so that touch counts as supported while the flag is false.
    bool noTouch;
    Vector2 mousePosition;
    bool MousePresent() override { return mousePresent; }
    bool TouchSupported() override { return !noTouch; }
    bool MouseButtonHeld(int32_t button) override { return button == 0 && mouseHeld; }
    int32_t TouchCount() override { return touches.get() ? touches->get_Count() : 0; }
    // Reads the list without a null check, so an index is valid only below TouchCount().
    Touch TouchAt(int32_t index) override { return touches->get_Item(index); }
    float AxisRaw(Ref<System::String>) override { return 0; }
    bool ButtonDown(Ref<System::String>) override { return false; }
    bool MouseButtonDown(int32_t button) override { return button == 0 && mouseDown; }
    bool MouseButtonUp(int32_t button) override { return button == 0 && mouseUp; }
    Vector2 MousePosition() override { return mousePosition; }
    Vector2 ScrollDelta() override { return Vector2{0, 0}; }
};

// Hits the object of the 100-pixel column under the pointer.
class ColumnRaycaster : public RaycasterBase
{
    ZALTRO_DECLARE(ColumnRaycaster)
public:
    Ref<GameObjectList> columns;
    void Raycast(Ref<PointerEventRecord> record, Ref<RaycastResultListOf> results) override
    {
        // Rounds down and not toward zero: x = -50 gives -0.5 and then -1, which is rejected
        // below, where a plain cast would give 0 and hit the first column. x = 150 gives column 1.
        const int32_t column = int32_t(std::floor(record->pointerPosition.x / 100.0f));
        if (column < 0 || column >= columns->get_Count())
            return;
        RaycastResult hit{};
        hit.m_GameObject = columns->get_Item(column);
        hit.raycaster = Ref<RaycasterBase>(this);
        // Numbers the hit by the results already in the list, so the first one added to an empty
        // list gets 0.
        hit.hitIndex = float(results->get_Count());
        results->Add(hit);
    }
    Ref<OrvexEngine::Camera> RaycastCamera() override { return nullptr; }
};

// Records the pointer events it gets, with the object's name.
class PointerProbe : public OrvexEngine::NovaBehaviour,
                     public HoverEnterListener,
                     public HoverExitListener,
                     public PressListener,
                     public ReleaseListener,
                     public ClickListener,
                     public DropListener
{
    ZALTRO_DECLARE(PointerProbe)
public:
    // The streak of the latest click; it keeps its value until another click arrives.
    int32_t lastStreak;
    void Note(const char* what) { Heard().push_back(std::string(what) + " " + get_gameObject()->get_name()->ToUtf8()); }
    void HandleHoverEnter(Ref<PointerEventRecord>) override { Note("enter"); }
    void HandleHoverExit(Ref<PointerEventRecord>) override { Note("exit"); }
    void HandlePress(Ref<PointerEventRecord>) override { Note("press"); }
    void HandleRelease(Ref<PointerEventRecord>) override { Note("release"); }
    void HandleClick(Ref<PointerEventRecord> r) override
    {
        lastStreak = r->clickStreak;
        Note("click");
    }
    void HandleDrop(Ref<PointerEventRecord>) override { Note("drop"); }
};

// Listens to the drag events but not to press, release or click, so an object with this probe
// alone adds no such words to Heard().
class DragProbe : public OrvexEngine::NovaBehaviour,
                  public DragPrepareListener,
                  public DragStartListener,
                  public DragListener,
                  public DragEndListener
{
    ZALTRO_DECLARE(DragProbe)
public:
    bool noThreshold;
    void Note(const char* what) { Heard().push_back(std::string(what) + " " + get_gameObject()->get_name()->ToUtf8()); }
    void HandleDragPrepare(Ref<PointerEventRecord> r) override
    {
        // The threshold is switched off on the record during the prepare event, which comes before
        // any movement is measured. When the flag is false the record keeps the value it came
        // with.
        if (noThreshold)
            r->applyDragThreshold = false;
        Note("prepare");
    }
    void HandleDragStart(Ref<PointerEventRecord>) override { Note("start"); }
    void HandleDrag(Ref<PointerEventRecord>) override { Note("drag"); }
    void HandleDragEnd(Ref<PointerEventRecord>) override { Note("end"); }
};
} // namespace UiTests

using namespace UiTests;

ZALTRO_CLASS_NAMED(ScriptedInput, "UiTests", "ScriptedInput", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<InputSource>();
    c.Field("touches", &ScriptedInput::touches);
    c.Field("mousePresent", &ScriptedInput::mousePresent);
    c.Field("mouseDown", &ScriptedInput::mouseDown);
    c.Field("mouseUp", &ScriptedInput::mouseUp);
    c.Field("mouseHeld", &ScriptedInput::mouseHeld);
    c.Field("noTouch", &ScriptedInput::noTouch);
    c.Field("mousePosition", &ScriptedInput::mousePosition);
}
ZALTRO_CLASS_NAMED(ColumnRaycaster, "UiTests", "ColumnRaycaster", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<RaycasterBase>();
    c.Field("columns", &ColumnRaycaster::columns);
}
ZALTRO_CLASS_NAMED(PointerProbe, "UiTests", "PointerProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    // These six interfaces repeat the base list of the C++ class; a listener added to one list has
    // to be added to the other.
    c.Implements<HoverEnterListener>();
    c.Implements<HoverExitListener>();
    c.Implements<PressListener>();
    c.Implements<ReleaseListener>();
    c.Implements<ClickListener>();
    c.Implements<DropListener>();
    c.Field("lastStreak", &PointerProbe::lastStreak);
}
ZALTRO_CLASS_NAMED(DragProbe, "UiTests", "DragProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<DragPrepareListener>();
    c.Implements<DragStartListener>();
    c.Implements<DragListener>();
    c.Implements<DragEndListener>();
    c.Field("noThreshold", &DragProbe::noThreshold);
}

namespace
{
// Handed to Touch as plain integers, so the values have to stay equal to the numbers the module
// compares with; 2 is left out because no test here uses it.
enum Phase
{
    kBegan = 0,
    kMoved = 1,
    kEnded = 3
};

Touch Finger(int32_t id, float x, float y, int32_t phase)
{
    // Value-initialised, so the fields not set below are zero.
    Touch t{};
    t.m_FingerId = id;
    t.m_Position = Vector2{x, y};
    t.m_Phase = phase;
    return t;
}

// An event system with the module active, a column raycaster over the given
// objects, and a scripted input whose touches each frame() call replaces.
struct Rig
{
    // Carries the event system, the module, the input and the raycaster as components, so
    // destroying this one object takes the whole rig down.
    Ref<GameObject> systemObject;
    Ref<EventSystem> system;
    Ref<StandaloneInputModule> module;
    Ref<ScriptedInput> input;
    Ref<ColumnRaycaster> caster;

    explicit Rig(std::initializer_list<Ref<GameObject>> columns)
    {
        systemObject = MakeObject("events");
        system = systemObject->AddComponent<EventSystem>();
        // Makes this system the current one before the module and the raycaster are added.
        EventSystem::set_Current(system);
        input = systemObject->AddComponent<ScriptedInput>();
        module = systemObject->AddComponent<StandaloneInputModule>();
        // Makes the module read the scripted state in place of the real devices.
        module->substituteInput = Ref<InputSource>(input.get());
        module->forceModuleActive = true;
        caster = systemObject->AddComponent<ColumnRaycaster>();
        // The order of the list is the layout on screen: the first object covers x from 0 up to
        // 100, the second from 100 up to 200.
        caster->columns = zaltro::New<GameObjectList>();
        for (const Ref<GameObject>& go : columns)
            caster->columns->Add(go);
        frame({}); // activation frame: nothing is processed
        // Each test starts from an empty list, whatever an earlier test or the activation left
        // there.
        Heard().clear();
    }
    // The column objects belong to the test. The tests keep the rig in an inner block, so that it
    // goes away before they destroy those objects.
    ~Rig() { DestroyNow(systemObject); }
    void frame(std::initializer_list<Touch> touches, float dt = 1.0f / 60)
    {
        // The clock moves before the update, so the module sees the new time while it handles this
        // frame's input.
        Clock().unscaledTime += dt;
        // A fresh list each time: a finger that is not passed again is simply absent in this
        // frame, with no ended phase sent for it.
        input->touches = zaltro::New<TouchList>();
        for (const Touch& t : touches)
            input->touches->Add(t);
        system->Update();
    }
};

TEST(StandaloneInputModule, TapOnAButtonSendsEnterPressReleaseClickExitAndForgetsTheTouch)
{
    Ref<GameObject> button = MakeObject("button");
    button->AddComponent<PointerProbe>();
    {
        Rig rig{button};
        rig.frame({Finger(3, 50, 10, kEnded)}); // a new record that ends at once: pressed and released
        EXPECT_EQ(Heard(), (std::vector<std::string>{"enter button", "press button", "release button", "click button",
                                                     "exit button"}));
        // The record is dropped with the release, so looking up finger 3 finds nothing and the
        // finger is over no object.
        EXPECT_TRUE(rig.module->LastPointerRecord(3).get() == nullptr);
        EXPECT_FALSE(rig.module->IsPointerOverObject(3));
    }
    DestroyNow(button);
}

TEST(StandaloneInputModule, MouseClickStreakCountsPressesWithinThreeTenthsOfASecond)
{
    // The mouse keeps its records between clicks (a touch's record goes with
    // its release), so streaks build on the mouse.
    Ref<GameObject> button = MakeObject("button");
    Ref<PointerProbe> probe = button->AddComponent<PointerProbe>();
    {
        Rig rig{button};
        rig.input->mousePresent = true;
        rig.input->mousePosition = Vector2{50, 10};
        auto click = [&](float gap)
        {
            // Down and up in the same frame make a complete click, so the gap is the time from one
            // click to the next.
            rig.input->mouseDown = rig.input->mouseUp = true;
            rig.frame({}, gap);
            // Lowered at once, or a later frame would read as one more click.
            rig.input->mouseDown = rig.input->mouseUp = false;
        };
        // The gap before each click, and the streak the click reports.
        struct Case
        {
            float gap;
            int32_t streak;
        };
        // The gap runs from the previous click and not from the first of the streak: the third
        // click comes 0.5 s after the first and still counts as 3. At 0.3125 s the limit is passed
        // and the count restarts at 1, and 0.28 s after that click gives 2.
        for (const Case& c : std::vector<Case>{{1.0f, 1}, {0.25f, 2}, {0.25f, 3}, {0.3125f, 1}, {0.28f, 2}})
        {
            click(c.gap);
            EXPECT_EQ(probe->lastStreak, c.streak) << "gap " << c.gap;
        }
    }
    DestroyNow(button);
}

TEST(StandaloneInputModule, DragStartsAtTheThresholdInclusiveOrAtOnceWithoutIt)
{
    // Press at (10, 10), then one moving frame to each point; the default
    // threshold is 5 pixels: (13, 14) is exactly 5 away, (13, 13) is 4.24.
    struct Case
    {
        bool noThreshold;
        std::vector<Vector2> moves;
        int framesBeforeStart; // moving frames without a start; -1 = never
    };
    // In the first case the distances are 2.83, 4.24 and 5, so two frames pass before the start.
    // In the second they are 1 and 2, and no drag starts. In the third a single pixel is enough
    // for the first moving frame.
    const std::vector<Case> cases = {
        {false, {{12, 12}, {13, 13}, {13, 14}}, 2},
        {false, {{11, 10}, {12, 10}}, -1},
        {true, {{11, 10}}, 0},
    };
    for (const Case& c : cases)
    {
        Ref<GameObject> handle = MakeObject("handle");
        Ref<DragProbe> drag = handle->AddComponent<DragProbe>();
        // Has to be set before the press below, because the probe reads it in the prepare event.
        drag->noThreshold = c.noThreshold;
        {
            Rig rig{handle};
            rig.frame({Finger(1, 10, 10, kBegan)});
            // The handle has no press listener, so the press leaves only the prepare event.
            EXPECT_EQ(Heard(), std::vector<std::string>{"prepare handle"});
            Heard().clear();
            int started = -1;
            for (size_t i = 0; i < c.moves.size(); ++i)
            {
                rig.frame({Finger(1, c.moves[i].x, c.moves[i].y, kMoved)});
                // Looks at the first frame that reports anything; the list is not cleared
                // afterwards, so later frames are not compared.
                if (started < 0 && !Heard().empty())
                {
                    started = int(i);
                    // The start and the first drag event come in the same frame.
                    EXPECT_EQ(Heard(), (std::vector<std::string>{"start handle", "drag handle"}));
                }
            }
            EXPECT_EQ(started, c.framesBeforeStart);
        }
        DestroyNow(handle);
    }
}

TEST(StandaloneInputModule, ADragTakenOverByTheParentReleasesThePressAndDropsOnTheTarget)
{
    Ref<GameObject> list = MakeObject("list");
    list->AddComponent<DragProbe>();
    Ref<GameObject> item = MakeObject("item", list);
    item->AddComponent<PointerProbe>();
    Ref<GameObject> bin = MakeObject("bin");
    bin->AddComponent<PointerProbe>();
    {
        // The list is not a column, so no ray hits it; what it hears reaches it by way of its
        // child, the item.
        Rig rig{item, bin};
        rig.frame({Finger(0, 50, 0, kBegan)});
        // The item has no drag listener, so the search for one goes up to the list, while enter
        // and press stay with the item.
        EXPECT_EQ(Heard(), (std::vector<std::string>{"enter item", "press item", "prepare list"}));
        Heard().clear();
        // Moves 10 pixels, past the default threshold of 5.
        rig.frame({Finger(0, 60, 0, kMoved)});
        // The release falls between start and drag: the object dragged is not the one pressed, so
        // the item loses its press before the first drag event goes out.
        EXPECT_EQ(Heard(), (std::vector<std::string>{"start list", "release item", "drag list"}));
        Heard().clear();
        // x = 150 lies in the second column, so the drop goes to the bin, the object under the
        // pointer, while the end goes to the list, the object being dragged. No enter is reported
        // for the bin.
        rig.frame({Finger(0, 150, 0, kEnded)});
        // No click: the press was given up when the drag started. The bin
        // takes the drop, the list ends its drag, and the hover leaves.
        EXPECT_EQ(Heard(), (std::vector<std::string>{"drop bin", "end list", "exit item"}));
    }
    DestroyNow(list);
    DestroyNow(bin);
}

TEST(StandaloneInputModule, TwoFingersPressAndClickTheirOwnObjects)
{
    Ref<GameObject> left = MakeObject("left"), right = MakeObject("right");
    left->AddComponent<PointerProbe>();
    right->AddComponent<PointerProbe>();
    {
        Rig rig{left, right};
        // Touches are handled in list order, so all events of the left object come before those of
        // the right one.
        rig.frame({Finger(0, 20, 0, kBegan), Finger(1, 120, 0, kBegan)});
        EXPECT_EQ(Heard(), (std::vector<std::string>{"enter left", "press left", "enter right", "press right"}));
        Heard().clear();
        // The second finger lifts first; the first one still holds its press.
        rig.frame({Finger(0, 20, 0, kMoved), Finger(1, 120, 0, kEnded)});
        EXPECT_EQ(Heard(), (std::vector<std::string>{"release right", "click right", "exit right"}));
        // Each finger id has its own record, so the release of finger 1 leaves the pressed object
        // of finger 0 in place.
        EXPECT_TRUE(rig.module->LastPointerRecord(0)->pressedObject == left);
        Heard().clear();
        rig.frame({Finger(0, 20, 0, kEnded)});
        // The click still arrives, although another finger has pressed and clicked elsewhere in
        // the meantime.
        EXPECT_EQ(Heard(), (std::vector<std::string>{"release left", "click left", "exit left"}));
    }
    DestroyNow(left);
    DestroyNow(right);
}
} // namespace

namespace
{
TEST(TouchInputModule, TheMouseActsAsATouchWhereThereIsNoTouch)
{
    Ref<GameObject> button = MakeObject("button");
    button->AddComponent<PointerProbe>();
    // Built by hand and not with Rig, which would add a StandaloneInputModule.
    Ref<GameObject> systemObject = MakeObject("events");
    {
        Ref<EventSystem> system = systemObject->AddComponent<EventSystem>();
        EventSystem::set_Current(system);
        Ref<ScriptedInput> input = systemObject->AddComponent<ScriptedInput>();
        input->noTouch = true;
        input->mousePresent = true;
        input->mousePosition = Vector2{50, 0};
        Ref<TouchInputModule> module = systemObject->AddComponent<TouchInputModule>();
        module->substituteInput = Ref<InputSource>(input.get());
        Ref<ColumnRaycaster> caster = systemObject->AddComponent<ColumnRaycaster>();
        caster->columns = zaltro::New<GameObjectList>();
        caster->columns->Add(button);

        // With touch support and no touch it does not ask to run.
        input->noTouch = false;
        EXPECT_FALSE(module->WantsActivation());
        // Without touch support it runs only when forced, and then the mouse
        // stands in for a touch.
        input->noTouch = true;
        EXPECT_FALSE(module->IsSupported());
        module->forceModuleActive = true;
        system->Update(); // activation frame
        Heard().clear();
        // The press frame needs both flags: down for the change and held for the state that goes
        // with it.
        input->mouseDown = true;
        input->mouseHeld = true;
        system->Update(); // the press
        // In the release frame held falls as up rises, so this click spans two updates, unlike the
        // mouse clicks of the standalone test.
        input->mouseDown = false;
        input->mouseHeld = false;
        input->mouseUp = true;
        system->Update(); // the release
        EXPECT_EQ(Heard(), (std::vector<std::string>{"enter button", "press button", "release button", "click button",
                                                     "exit button"}));
        // The record under the mouse's id outlives the release, unlike that of a real finger, even
        // though the exit has been sent.
        EXPECT_TRUE(module->LastPointerRecord(PointerInputModuleBase::kMouseLeftId).get() != nullptr);

        // Moving with no button held hovers nothing.
        Heard().clear();
        input->mouseUp = false;
        // x = 60 is still in the button's column, so the silence comes from the missing button
        // press and not from a missed ray.
        input->mousePosition = Vector2{60, 0};
        system->Update();
        EXPECT_TRUE(Heard().empty());
    }
    DestroyNow(systemObject);
    DestroyNow(button);
}
} // namespace
