/*
 * Runs the GUI event dispatch from end to end against fake behaviours, script hooks and an input
 * queue. SetUp starts the module and installs the hooks; a dispatched event then reaches a
 * behaviour's DoGUI, goes through CallBehaviourOnGUI to the invoke hook, and ends in the fake
 * OnGUI, which logs its name and the event type. The tests compare that log with the expected call
 * order. The hooks are free functions that share their data through globals, so SetUp clears these
 * before each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/text-and-canvas/gui/GUIUtility.h"

namespace
{
// Everything the fake behaviours' OnGUI saw, as "name:eventType" (layout
// calls read "name:8").
std::vector<std::string> g_Log;
std::vector<int32_t> g_DeadIDs;
std::vector<std::string> g_LoggedExceptions;

// Stands in for a script behaviour. Its node points back at the object through owner, so a copy
// would carry a node that still names the original.
struct FakeBehaviour : IGUIBehaviour
{
    std::string name;
    int32_t instanceID = 0;
    bool layout = true;
    // One bit per display: the default 1 selects display 0, and 1 << 2 selects display 2.
    int32_t displayMask = 1;
    int32_t depth = 1;
    // Event types this behaviour's controls use (mark used).
    std::vector<int32_t> uses;
    bool raises = false;
    IDList list;
    GUIBehaviourListNode node;
    // Runs before the uses list is applied, so it still sees the event type that was delivered.
    std::function<void(GUIState&)> extra;

    FakeBehaviour(const char* n, int32_t id) : name(n), instanceID(id) { node.owner = this; }
    // Takes the node out so the manager's list does not keep a pointer into a destroyed test
    // local. Locals die before TearDown, so the list is free of them when the module is cleaned
    // up.
    ~FakeBehaviour() { node.RemoveFromList(); }

    bool DoGUI(int32_t layoutType, int32_t skinMode, int32_t display) override
    {
        // The object itself is passed as the method pointer, which is what lets FakeInvoke cast it
        // back to a FakeBehaviour.
        return CallBehaviourOnGUI(display, &list, layoutType, skinMode, this, instanceID);
    }
    IDList& GetGUIIDList() override { return list; }
    int32_t GetGUIInstanceID() const override { return instanceID; }
    bool GetUseGUILayout() const override { return layout; }
    int32_t GetGUIDisplayMask() const override { return displayMask; }

    void OnGUI(GUIState& state)
    {
        // Must stay a reference: setting kUsed on a copy would not reach the dispatcher.
        InputEvent& e = state.GetCurrentEvent();
        g_Log.push_back(name + ":" + std::to_string(e.type));
        state.depth = depth;
        if (extra)
            extra(state);
        for (int32_t t : uses)
            if (e.type == t)
                e.type = InputEvent::kUsed;
    }
};

// The exception is reported after OnGUI has finished, so a raising behaviour still logs its call
// and keeps its changes to the state. The behaviour doubles as the exception object, which gives
// FakeLogException a name to record.
void FakeInvoke(const void* method, int32_t, void** exception)
{
    FakeBehaviour* b = static_cast<FakeBehaviour*>(const_cast<void*>(method));
    b->OnGUI(GetCurrentGUIState());
    if (b->raises)
        *exception = b;
}
bool FakeAlive(int32_t id)
{
    for (int32_t dead : g_DeadIDs)
        if (dead == id)
            return false;
    return true;
}
void FakeLogException(void* exception, int32_t id)
{
    g_LoggedExceptions.push_back(static_cast<FakeBehaviour*>(exception)->name + "@" + std::to_string(id));
}
bool FakeNotHandled(void*)
{
    return false;
}

// The frame's input queue as the player would hold it.
std::vector<InputEvent> g_Queue;
size_t QueueCount()
{
    return g_Queue.size();
}
InputEvent* QueueAt(size_t i)
{
    return &g_Queue[i];
}
// Later events move down one place, so index i then refers to the following event, and pointers
// from QueueAt to this or later events no longer hold.
void QueueErase(size_t i)
{
    g_Queue.erase(g_Queue.begin() + i);
}
const InputEvent* QueueNewest(int32_t display)
{
    // The test happens before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index is not used after it wraps. Null means the display has no queued event.
    for (size_t i = g_Queue.size(); i-- > 0;)
        if (g_Queue[i].displayIndex == display)
            return &g_Queue[i];
    return nullptr;
}

class GUIDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeIMGUIModule();
        GUIScriptCalls& calls = GetGUIScriptCalls();
        // Assigning a fresh table first drops hooks that are not set below, so nothing carries
        // over from an earlier test.
        calls = GUIScriptCalls{};
        calls.invokeOnGUI = &FakeInvoke;
        calls.isInstanceAlive = &FakeAlive;
        calls.logException = &FakeLogException;
        calls.endGUIFromException = &FakeNotHandled;
        IMGUIHostServices& host = GetIMGUIHostServices();
        host = IMGUIHostServices{};
        host.eventCount = &QueueCount;
        host.eventAt = &QueueAt;
        host.eraseEventAt = &QueueErase;
        host.newestEventOfDisplay = &QueueNewest;
        GetGUIUtilityState().hotControl = 0;
        GetGUIUtilityState().suspended = 0;
        g_Log.clear();
        g_DeadIDs.clear();
        g_LoggedExceptions.clear();
        g_Queue.clear();
    }
    void TearDown() override
    {
        CleanupIMGUIModule();
        ResetGUIScriptCalls();
        GetIMGUIHostServices() = IMGUIHostServices{};
    }

    static void Register(FakeBehaviour& b) { GetIMGUIInterface()->RegisterGUIBehaviour(b.node); }

    static InputEvent Event(int32_t type, int32_t display = 0)
    {
        InputEvent e(display);
        e.type = type;
        e.mousePosition = Vector2f(10.0f, 10.0f);
        return e;
    }

    // Works on a local event for display 0 and returns this delivery's log alone. typeAfter tells
    // whether a behaviour used the event.
    static std::vector<std::string> Deliver(int32_t type, bool frontToBack, int32_t* typeAfter = nullptr)
    {
        g_Log.clear();
        InputEvent e = Event(type);
        DoGUIEvent(e, frontToBack);
        if (typeAfter)
            *typeAfter = e.type;
        return g_Log;
    }
};

using Log = std::vector<std::string>;
} // namespace

TEST_F(GUIDispatchTest, ModuleStartPublishesItselfAndItsFrameSteps)
{
    EXPECT_NE(GetIMGUIInterface(), nullptr);
    EXPECT_EQ(gFrameSteps.immediateGUIUpdate, &ProcessGUIInputEvents);
    EXPECT_EQ(gFrameSteps.displayGUIHook, &RepaintGUIDisplay);
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
    {
        EXPECT_EQ(GetGUIState(d).displayIndex, d);
        EXPECT_EQ(GetGUIState(d).GetCurrentEvent().type, InputEvent::kNone);
    }
}

TEST_F(GUIDispatchTest, LayoutThenInputFrontToBackAndRepaintBackToFront)
{
    // A registered first; both leave depth 1, so A is in front.
    struct Case
    {
        const char* name;
        int32_t type;
        bool frontToBack;
        std::vector<int32_t> aUses;
        Log expected;
        int32_t typeAfter;
    };
    // In the log, 8 is layout, 0 mouse down and 7 repaint. Both behaviours get their layout call
    // first, even when A then uses the event. Input stops at the first user, so "B:0" is missing
    // in the second case.
    const Case cases[] = {
        {"mouse down reaches A first, then B", InputEvent::kMouseDown, true, {}, {"A:8", "B:8", "A:0", "B:0"}, 0},
        {"A uses the mouse down: B never sees it",
         InputEvent::kMouseDown,
         true,
         {InputEvent::kMouseDown},
         {"A:8", "B:8", "A:0"},
         InputEvent::kUsed},
        {"repaint draws B first and A last", InputEvent::kRepaint, false, {}, {"A:8", "B:8", "B:7", "A:7"}, 7},
    };
    for (const Case& c : cases)
    {
        // Created anew for each case; their destructors unregister them before the next case
        // registers its own pair.
        FakeBehaviour a("A", 100), b("B", 200);
        a.uses = c.aUses;
        Register(a);
        Register(b);
        int32_t after = -1;
        EXPECT_EQ(Deliver(c.type, c.frontToBack, &after), c.expected) << c.name;
        EXPECT_EQ(after, c.typeAfter) << c.name;
    }
}

TEST_F(GUIDispatchTest, DepthOrdersTheWalkAndTiesKeepRegistrationOrder)
{
    FakeBehaviour a("A", 1), b("B", 2), c("C", 3);
    a.depth = 5;
    b.depth = -2;
    c.depth = 5;
    Register(a);
    Register(b);
    Register(c);
    // The layout pass runs in registration order and lets each behaviour set its depth: 5, -2, 5.
    // Input then goes from the lowest depth up, so B comes first and the tie between A and C keeps
    // A ahead. Repaint walks the same order backwards: C, A, B.
    EXPECT_EQ(Deliver(InputEvent::kKeyDown, true), (Log{"A:8", "B:8", "C:8", "B:4", "A:4", "C:4"}));
    EXPECT_EQ(Deliver(InputEvent::kRepaint, false), (Log{"A:8", "B:8", "C:8", "C:7", "A:7", "B:7"}));
}

TEST_F(GUIDispatchTest, PlainBehaviourThatUsesTheEventStopsLayoutBehaviours)
{
    FakeBehaviour layout("L", 1), plain("P", 2), plainLate("Q", 3);
    // A behaviour without layout gets no separate layout call, so P sees the mouse down before L,
    // although L registered first.
    plain.layout = false;
    plain.uses = {InputEvent::kMouseDown};
    plainLate.layout = false;
    Register(layout);
    Register(plain);
    Register(plainLate);
    int32_t after = -1;
    // P runs in the collecting walk; Q is skipped once P used it; the layout pass still runs.
    EXPECT_EQ(Deliver(InputEvent::kMouseDown, true, &after), (Log{"P:0", "L:8"}));
    EXPECT_EQ(after, InputEvent::kUsed);
}

TEST_F(GUIDispatchTest, DisplayMaskAndDeadBehavioursAreSkipped)
{
    FakeBehaviour onTwo("D2", 1), dead("X", 2), alive("A", 3);
    onTwo.displayMask = 1 << 2;
    Register(onTwo);
    Register(dead);
    Register(alive);
    g_DeadIDs = {2};
    EXPECT_EQ(Deliver(InputEvent::kRepaint, false), (Log{"A:8", "A:7"}));
    g_Log.clear();
    // Deliver sends to display 0, so the event for display 2 is built by hand and the log cleared
    // by hand.
    InputEvent e = Event(InputEvent::kRepaint, 2);
    DoGUIEvent(e, false);
    EXPECT_EQ(g_Log, (Log{"D2:8", "D2:7"}));
}

TEST_F(GUIDispatchTest, KeyboardControlPersistsAndAnUnusedMouseDownClearsIt)
{
    GetGUIManager().GetKeyboardState(0).keyboardControl = 42;
    // No behaviour: nothing changes, the event keeps its type.
    int32_t after = -1;
    EXPECT_TRUE(Deliver(InputEvent::kMouseDown, true, &after).empty());
    EXPECT_EQ(after, InputEvent::kMouseDown);
    EXPECT_EQ(GetGUIManager().GetKeyboardState(0).keyboardControl, 42);

    FakeBehaviour a("A", 1);
    Register(a);
    Deliver(InputEvent::kKeyUp, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardState(0).keyboardControl, 42);
    // A sees this press but does not use it, which is what resets the focus; the key up before it
    // left 42 in place.
    Deliver(InputEvent::kMouseDown, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardState(0).keyboardControl, 0);
}

TEST_F(GUIDispatchTest, TabMovesKeyboardFocusAcrossBehaviours)
{
    // Each behaviour has one keyboard-focusable control; ids are handed out
    // in the layout pass: A's is 1, B's is 2 (a fresh utility counter).
    GetGUIUtilityState().nextControlID = 1;
    FakeBehaviour a("A", 1), b("B", 2);
    // Both behaviours use the same hint, yet get different ids because each searches its own list.
    auto control = [](GUIState& s) { GetControlID(s, 7, kGUIFocusKeyboard); };
    a.extra = control;
    b.extra = control;
    Register(a);
    Register(b);
    auto tab = [](int32_t modifiers)
    {
        InputEvent e(0);
        e.type = InputEvent::kKeyDown;
        e.character = 9;
        e.modifiers = modifiers;
        DoGUIEvent(e, true);
        return GetGUIManager().GetKeyboardState(0).keyboardControl;
    };
    EXPECT_EQ(tab(0), 1); // nothing focused: the first focusable control
    EXPECT_EQ(tab(0), 2);
    EXPECT_EQ(tab(0), 1); // wraps around
    EXPECT_EQ(tab(1), 2); // Shift goes back, wrapping
}

TEST_F(GUIDispatchTest, InputStepRemovesUsedEventsAndNeverDeliversMoves)
{
    FakeBehaviour a("A", 1);
    a.uses = {InputEvent::kMouseDown};
    Register(a);
    // The mouse down is used and leaves the queue; the move stays without being delivered; the key
    // down is delivered and stays because A does not use it. Each delivered event brings its own
    // layout call, hence "A:8" twice in the log.
    g_Queue = {Event(InputEvent::kMouseDown), Event(InputEvent::kMouseMove), Event(InputEvent::kKeyDown)};
    g_Queue[1].mousePosition = Vector2f(33.0f, 44.0f);
    ProcessGUIInputEvents();
    EXPECT_EQ(g_Log, (Log{"A:8", "A:0", "A:8", "A:4"}));
    ASSERT_EQ(g_Queue.size(), 2u);
    EXPECT_EQ(g_Queue[0].type, InputEvent::kMouseMove);
    EXPECT_EQ(g_Queue[1].type, InputEvent::kKeyDown);

    // The repaint reuses the newest event of the display: its mouse position.
    Vector2f seen(-1.0f, -1.0f);
    a.extra = [&](GUIState& s)
    {
        // OnGUI also runs for layout, so the type check makes sure the position comes from the
        // repaint itself.
        if (s.GetCurrentEvent().type == InputEvent::kRepaint)
            seen = s.GetCurrentEvent().mousePosition;
    };
    g_Queue = {Event(InputEvent::kMouseMove)};
    g_Queue[0].mousePosition = Vector2f(33.0f, 44.0f);
    ProcessGUIInputEvents();
    RepaintGUIDisplay(0);
    EXPECT_EQ(seen.x, 33.0f);
    EXPECT_EQ(seen.y, 44.0f);
}

TEST_F(GUIDispatchTest, ExceptionIsLoggedAgainstItsBehaviourAndDispatchGoesOn)
{
    FakeBehaviour a("A", 11), b("B", 22);
    a.raises = true;
    a.extra = [](GUIState& s)
    {
        // Unbalanced clip: the exception path empties the stack without a report.
        Vector2f scroll(0.0f, 0.0f);
        GUIClip::Push(s.clipState, s.GetCurrentEvent(), Rectf(0, 0, 5, 5), scroll, Vector2f(0.0f, 0.0f));
    };
    Register(a);
    Register(b);
    EXPECT_EQ(Deliver(InputEvent::kRepaint, false), (Log{"A:8", "B:8", "B:7", "A:7"}));
    // A raises in both its layout and its repaint call, so it is logged twice. The first exception
    // stops neither B nor A's own repaint.
    EXPECT_EQ(g_LoggedExceptions, (std::vector<std::string>{"A@11", "A@11"}));
    EXPECT_TRUE(GetGUIState(0).clipState.entries.empty());
    EXPECT_EQ(GetGUIState(0).guiDepth, 0);
}

TEST_F(GUIDispatchTest, SuspendedGUICallsNoOnGUI)
{
    FakeBehaviour a("A", 1);
    Register(a);
    GetGUIUtilityState().suspended = 1;
    EXPECT_TRUE(Deliver(InputEvent::kRepaint, false).empty());
    // A is still registered, so it receives calls again as soon as the suspension ends.
    GetGUIUtilityState().suspended = 0;
    EXPECT_EQ(Deliver(InputEvent::kRepaint, false), (Log{"A:8", "A:7"}));
}

TEST_F(GUIDispatchTest, BehaviourLeavingDuringTheWalkIsNotCalledAgain)
{
    FakeBehaviour a("A", 1), b("B", 2);
    // With layout off, OnGUI runs during the collecting walk itself, so B's node leaves the list
    // while that list is being walked.
    a.layout = false;
    b.layout = false;
    // A's OnGUI unregisters B (as a disable would); B is not visited.
    a.extra = [&](GUIState&) { b.node.RemoveFromList(); };
    Register(a);
    Register(b);
    EXPECT_EQ(Deliver(InputEvent::kRepaint, false), (Log{"A:7"}));
    EXPECT_EQ(GetGUIManager().CountBehaviours(), 1u);
}
