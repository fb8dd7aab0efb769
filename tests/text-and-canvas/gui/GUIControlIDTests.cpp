/*
 * Checks how controls in GUI code get their ids and what is built on those ids: focus rectangles,
 * names, Tab order, the hot control and event filtering. The fixture ties a GUI state to its own
 * utility record, id list and event. A pass sets the event type, rewinds the list with BeginOnGUI
 * and asks for ids in call order; without the rewind the search would start behind the entries it
 * should find. Key-down passes also leave focus neighbours in the list, and CycleKeyboardControl
 * turns those into the next keyboard control.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/text-and-canvas/gui/GUIUtility.h"

namespace
{
// A GUI state with its own utility record, so ids start at 1 in every test.
struct GUIFixture
{
    GUIUtilityState utility;
    GUIState state;
    IDList list;
    InputEvent event;

    // The state points at this object's own utility record and list, so a copied fixture would go
    // on working with the original's members.
    GUIFixture()
    {
        state.utility = &utility;
        state.currentIDList = &list;
        state.SetCurrentEvent(&event);
    }

    // One run of GUI code: the list is reset and the controls ask for ids in order.
    std::vector<int32_t> Run(int32_t eventType, const std::vector<int32_t>& hints, int32_t focusType = kGUIFocusPassive)
    {
        // The type has to be in place before the first id is asked for, because GetControlID
        // depends on it: a used event yields -1 and a key down records focus neighbours.
        event.type = eventType;
        list.BeginOnGUI();
        std::vector<int32_t> ids;
        for (int32_t hint : hints)
            ids.push_back(GetControlID(state, hint, focusType));
        return ids;
    }
};

using Ids = std::vector<int32_t>;
} // namespace

TEST(GUIControlIDTests, IdsFollowHintsInCallOrder)
{
    // Each step runs after the previous ones on the same list; ids were
    // worked out from the forward search from the list's position.
    struct Step
    {
        const char* name;
        int32_t eventType;
        Ids hints;
        Ids expected;
    };
    // After the first step the list holds hints 10, 20, 10 with ids 1, 2, 3. Hints {10, 10} take
    // id 1, then the search passes over 20 and takes 3. Hint 30 is not found and gets 4 at the end
    // of the list, so nothing lies ahead for the 10, 20, 10 that follow and they get 5, 6, 7.
    // Searching from the start again still meets 1, 2, 3 first.
    const Step steps[] = {
        {"layout hands out new ids", InputEvent::kLayout, {10, 20, 10}, {1, 2, 3}},
        {"repaint in the same order finds them again", InputEvent::kRepaint, {10, 20, 10}, {1, 2, 3}},
        {"a skipped control leaves the later ones alone", InputEvent::kMouseDown, {10, 10}, {1, 3}},
        {"a new hint first makes everything after it new", InputEvent::kLayout, {30, 10, 20, 10}, {4, 5, 6, 7}},
        {"and that order is stable from then on", InputEvent::kRepaint, {30, 10, 20, 10}, {4, 5, 6, 7}},
        {"the old order still finds its first ids", InputEvent::kRepaint, {10, 20, 10}, {1, 2, 3}},
        {"a used event gives -1 to everyone", InputEvent::kUsed, {10, 99}, {-1, -1}},
    };
    // One fixture serves all steps, so reordering or removing a row changes the ids expected in
    // the later ones.
    GUIFixture f;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(f.Run(s.eventType, s.hints), s.expected);
    }
    // The used event added nothing: hint 99 is new now.
    EXPECT_EQ(f.list.entries.size(), 7u);
    // Ids 1 to 7 are taken, so 8 comes next. Had the used event drawn an id without adding an
    // entry, this would be 9.
    EXPECT_EQ(f.Run(InputEvent::kLayout, {99}), Ids{8});
}

TEST(GUIControlIDTests, WithoutAListIdsComeFromTheCounter)
{
    GUIFixture f;
    // Run still rewinds the fixture's list, but the state no longer points to it, so there is
    // nothing to search for a hint.
    f.state.currentIDList = nullptr;
    f.utility.nextControlID = 40;
    f.state.nextControlName = "unused";
    EXPECT_EQ(f.Run(InputEvent::kLayout, {10, 10}), (Ids{40, 41}));
    // Without a list, equal hints in a later pass do not find their earlier ids: the counter
    // simply goes on from 42.
    EXPECT_EQ(f.Run(InputEvent::kRepaint, {10, 10}), (Ids{42, 43}));
    EXPECT_EQ(f.utility.nextControlID, 44);
    EXPECT_TRUE(f.state.namedControls.empty());
}

TEST(GUIControlIDTests, RectanglesAreRecordedForFocusableControlsOutsideLayout)
{
    GUIFixture f;
    const Rectf r(1, 2, 3, 4);
    f.event.type = InputEvent::kLayout;
    f.list.BeginOnGUI();
    GetControlID(f.state, 5, kGUIFocusKeyboard, &r);
    GetControlID(f.state, 6, kGUIFocusPassive, &r);
    // Layout creates the entry but leaves its rectangle at -1 in all four fields, even though one
    // was passed in.
    EXPECT_EQ(f.list.entries[0].rect, Rectf(-1, -1, -1, -1));
    f.event.type = InputEvent::kRepaint;
    f.list.BeginOnGUI();
    GetControlID(f.state, 5, kGUIFocusKeyboard, &r);
    GetControlID(f.state, 6, kGUIFocusPassive, &r);
    EXPECT_EQ(f.list.entries[0].rect, r);
    EXPECT_EQ(f.list.entries[1].rect, Rectf(-1, -1, -1, -1));
}

TEST(GUIControlIDTests, NamesAttachToTheNextControl)
{
    GUIFixture f;
    f.event.type = InputEvent::kLayout;
    f.list.BeginOnGUI();
    f.state.drawnWindowID = 12;
    f.state.nextControlName = "ok";
    const int32_t ok = GetControlID(f.state, 1, kGUIFocusKeyboard);
    // The first control consumes the pending name, so the next one stays unnamed unless the name
    // is set again.
    EXPECT_TRUE(f.state.nextControlName.empty());
    const int32_t plain = GetControlID(f.state, 2, kGUIFocusKeyboard);
    EXPECT_EQ(f.state.FindNamedControl("ok"), ok);
    ASSERT_EQ(f.state.namedControls.size(), 1u);
    EXPECT_EQ(f.state.namedControls[0].windowID, 12);

    // Naming the same control again replaces its old name.
    f.list.BeginOnGUI();
    f.state.drawnWindowID = -1;
    f.state.nextControlName = "accept";
    EXPECT_EQ(GetControlID(f.state, 1, kGUIFocusKeyboard), ok);
    // Looking up a name that no control holds gives 0.
    EXPECT_EQ(f.state.FindNamedControl("ok"), 0);
    EXPECT_EQ(f.state.FindNamedControl("accept"), ok);
    // A name moves to the control that takes it last.
    f.state.nextControlName = "accept";
    // The list has not been rewound since hint 1 was found, so the search continues behind it and
    // reaches the second control's old entry.
    EXPECT_EQ(GetControlID(f.state, 2, kGUIFocusKeyboard), plain);
    EXPECT_EQ(f.state.FindNamedControl("accept"), plain);
    EXPECT_EQ(f.state.namedControls.size(), 1u);
}

TEST(GUIControlIDTests, KeyDownRecordsTheFocusNeighbours)
{
    // Controls: keyboard 1, passive 2, keyboard 3, keyboard 4, with ids 1..4.
    struct Case
    {
        const char* name;
        int32_t keyboardControl;
        int32_t enabled;
        int32_t first, last, previous, next;
        uint8_t hasFocus;
    };
    // The focusable ids are 1, 3 and 4. With focus on 3, the previous one is 1 and the next is 4.
    // With no focus, previous ends up at the last focusable id, 4, and next stays -1. Focus on
    // passive control 2 still splits the order, giving 1 and 3. A disabled GUI records no
    // neighbours and no focus, whatever keyboardControl holds.
    const Case cases[] = {
        {"nothing focused", 0, 1, 1, 4, 4, -1, 0},
        {"first focused", 1, 1, 1, 4, -1, 3, 1},
        {"middle focused", 3, 1, 1, 4, 1, 4, 1},
        {"last focused", 4, 1, 1, 4, 3, -1, 1},
        {"passive control holding focus", 2, 1, 1, 4, 1, 3, 1},
        {"GUI disabled", 3, 0, -1, -1, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIFixture f;
        f.Run(InputEvent::kLayout, {}); // nothing yet
        f.state.keyboardControl = c.keyboardControl;
        // Focus and enabled state must be set before the ids are requested, since the neighbours
        // are recorded during those calls.
        f.state.enabled = c.enabled;
        f.event.type = InputEvent::kKeyDown;
        f.list.BeginOnGUI();
        EXPECT_EQ(GetControlID(f.state, 1, kGUIFocusKeyboard), 1);
        EXPECT_EQ(GetControlID(f.state, 2, kGUIFocusPassive), 2);
        EXPECT_EQ(GetControlID(f.state, 3, kGUIFocusKeyboard), 3);
        EXPECT_EQ(GetControlID(f.state, 4, kGUIFocusKeyboard), 4);
        EXPECT_EQ(f.list.firstKeyboardControl, c.first);
        EXPECT_EQ(f.list.lastKeyboardControl, c.last);
        EXPECT_EQ(f.list.previousKeyboardControl, c.previous);
        EXPECT_EQ(f.list.nextKeyboardControl, c.next);
        EXPECT_EQ(f.list.hasKeyboardFocus, c.hasFocus);
    }
}

TEST(GUIControlIDTests, TabCyclesTheKeyboardControl)
{
    auto makeList = [](int32_t first, int32_t last, int32_t previous, int32_t next, bool focus)
    {
        IDList l;
        l.firstKeyboardControl = first;
        l.lastKeyboardControl = last;
        l.previousKeyboardControl = previous;
        l.nextKeyboardControl = next;
        l.hasKeyboardFocus = focus ? 1 : 0;
        return l;
    };
    // These lists carry the values a key-down pass leaves behind: with focus on the last of 1, 3,
    // 4, previous is 3 and next is -1.
    IDList onlyLastFocused = makeList(1, 4, 3, -1, true);
    IDList onlyFirstFocused = makeList(1, 4, -1, 3, true);
    IDList unfocused = makeList(1, 4, 4, -1, false);
    IDList other = makeList(10, 12, 12, -1, false);
    IDList empty = makeList(-1, -1, -1, -1, false);
    // Focus can sit in a list that has no focusable control; cycling must then end with 0 instead
    // of returning the -1 markers.
    IDList emptyFocused = makeList(-1, -1, -1, -1, true);

    struct Case
    {
        const char* name;
        std::vector<IDList*> lists;
        bool forward;
        int32_t expected;
    };
    // A neighbour inside the focused list wins. If it is -1, the search moves to the adjacent list
    // in the chosen direction, wrapping around and passing over lists whose first and last are -1.
    // Tab from 4 therefore gives 10 when another list follows, but 1 when its own list is the sole
    // one.
    const Case cases[] = {
        {"tab from the last wraps to the first", {&onlyLastFocused}, true, 1},
        {"shift-tab from the first wraps to the last", {&onlyFirstFocused}, false, 4},
        {"tab moves to the next control", {&onlyFirstFocused}, true, 3},
        {"shift-tab moves to the previous control", {&onlyLastFocused}, false, 3},
        {"tab from a list's last goes to the next list", {&onlyLastFocused, &other}, true, 10},
        {"shift-tab from a list's first goes to the list before", {&onlyFirstFocused, &other}, false, 12},
        {"tab skips lists without focusable controls", {&onlyLastFocused, &empty, &other}, true, 10},
        {"nothing focused: tab takes the first list's first", {&other, &unfocused}, true, 10},
        {"nothing focused: shift-tab takes the last list's last", {&other, &unfocused}, false, 4},
        {"no focusable control anywhere clears the focus", {&empty, &emptyFocused}, true, 0},
        {"no focusable control anywhere, backwards", {&empty, &emptyFocused}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CycleKeyboardControl(c.lists.data(), c.lists.size(), c.forward), c.expected);
    }
    EXPECT_EQ(CycleKeyboardControl(nullptr, 0, true), 0);
}

TEST(GUIControlIDTests, KeyboardFocusMovesThroughGUICodeAndIsCleared)
{
    // Three focusable controls; Tab on key down walks them and wraps.
    GUIFixture f;
    f.Run(InputEvent::kLayout, {1, 2, 3}, kGUIFocusKeyboard);
    f.state.keyboardControl = 1;
    IDList* lists[] = {&f.list};
    std::vector<int32_t> visited;
    for (int i = 0; i < 4; ++i)
    {
        // The neighbours are relative to the current keyboard control, so the pass must run again
        // after each move. Starting at 1, the four turns give 2, 3, then 1 by wrapping, then 2.
        f.Run(InputEvent::kKeyDown, {1, 2, 3}, kGUIFocusKeyboard);
        f.state.keyboardControl = CycleKeyboardControl(lists, 1, true);
        visited.push_back(f.state.keyboardControl);
    }
    EXPECT_EQ(visited, (Ids{2, 3, 1, 2}));

    // When the focusable controls go away, the next Tab clears the focus.
    f.Run(InputEvent::kKeyDown, {7}, kGUIFocusPassive);
    // keyboardControl still holds 2 here, but the last pass saw one passive control and left no
    // focusable id to move to.
    f.state.keyboardControl = CycleKeyboardControl(lists, 1, true);
    EXPECT_EQ(f.state.keyboardControl, 0);
}

TEST(GUIControlIDTests, HotControlIsTakenAndReleased)
{
    GUIFixture f;
    // Static so that the lambdas can count without capturing, and set to zero by hand because
    // statics keep their values if the test is repeated in one process.
    static int takes = 0, removes = 0;
    takes = removes = 0;
    f.utility.takeCapture = [] { ++takes; };
    f.utility.removeCapture = [] { ++removes; };
    SetHotControl(f.state, 5);
    EXPECT_EQ(f.utility.hotControl, 5);
    EXPECT_EQ(takes, 1);
    EXPECT_EQ(removes, 0);
    SetHotControl(f.state, 0);
    EXPECT_EQ(f.utility.hotControl, 0);
    EXPECT_EQ(takes, 1);
    EXPECT_EQ(removes, 1);
}

TEST(GUIControlIDTests, FilteredEventTypes)
{
    struct Case
    {
        int32_t enabled;
        int32_t mouseInClip;
        int32_t type;
        int32_t expected;
    };
    // Here -1 stands for the mouse being inside the clip and 0 for outside. Outside, presses,
    // releases, drag-and-drop and context clicks become kNone, while mouse drags, keys and repaint
    // pass. Disabling the GUI also hides keys, but layout, repaint and used events keep their
    // type.
    const Case cases[] = {
        {1, -1, InputEvent::kMouseDown, InputEvent::kMouseDown},
        {1, -1, InputEvent::kDragPerform, InputEvent::kDragPerform},
        {1, 0, InputEvent::kMouseDown, InputEvent::kNone},
        {1, 0, InputEvent::kMouseUp, InputEvent::kNone},
        {1, 0, InputEvent::kDragUpdated, InputEvent::kNone},
        {1, 0, InputEvent::kDragPerform, InputEvent::kNone},
        {1, 0, InputEvent::kContextClick, InputEvent::kNone},
        {1, 0, InputEvent::kMouseDrag, InputEvent::kMouseDrag},
        {1, 0, InputEvent::kKeyDown, InputEvent::kKeyDown},
        {1, 0, InputEvent::kRepaint, InputEvent::kRepaint},
        {0, -1, InputEvent::kMouseDown, InputEvent::kNone},
        {0, -1, InputEvent::kKeyDown, InputEvent::kNone},
        {0, -1, InputEvent::kRepaint, InputEvent::kRepaint},
        {0, -1, InputEvent::kLayout, InputEvent::kLayout},
        {0, 0, InputEvent::kUsed, InputEvent::kUsed},
    };
    GUIFixture f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " in clip " << c.mouseInClip << " type "
                                        << c.type);
        f.state.enabled = c.enabled;
        f.state.clipState.mouseInClip = c.mouseInClip;
        f.event.type = c.type;
        EXPECT_EQ(GetFilteredEventType(f.state, f.event), c.expected);
        // Without a hot control a control sees the filtered type.
        EXPECT_EQ(GetEventTypeForControl(f.state, f.event, 3), c.expected);
    }
}

TEST(GUIControlIDTests, HotControlKeepsMouseEventsOutsideTheClip)
{
    // Hot control 5, keyboard control 7.
    struct Case
    {
        int32_t enabled;
        int32_t mouseInClip;
        int32_t type;
        int32_t control;
        int32_t expected;
    };
    // Outside the clip, hot control 5 still gets drags and releases, and control 6 gets kNone;
    // inside it, 6 sees the drag too. Key downs reach the keyboard control 7 and the hot control
    // 5, but not 6. Drag perform passes outside the clip here, unlike in the table without a hot
    // control. Being hot does not override a disabled GUI.
    const Case cases[] = {
        {1, 0, InputEvent::kMouseDrag, 5, InputEvent::kMouseDrag},
        {1, 0, InputEvent::kMouseDrag, 6, InputEvent::kNone},
        {1, 0, InputEvent::kMouseUp, 5, InputEvent::kMouseUp},
        {1, 0, 21, 6, InputEvent::kNone},
        {1, -1, InputEvent::kMouseDrag, 6, InputEvent::kMouseDrag},
        {1, 0, InputEvent::kKeyDown, 7, InputEvent::kKeyDown},
        {1, 0, InputEvent::kKeyDown, 5, InputEvent::kKeyDown},
        {1, 0, InputEvent::kKeyDown, 6, InputEvent::kNone},
        {1, 0, InputEvent::kScrollWheel, 6, InputEvent::kNone},
        {1, 0, InputEvent::kRepaint, 6, InputEvent::kRepaint},
        {1, 0, InputEvent::kDragPerform, 6, InputEvent::kDragPerform},
        {1, 0, 25, 6, 25},
        {0, -1, InputEvent::kMouseDrag, 5, InputEvent::kNone},
        {0, -1, InputEvent::kKeyUp, 7, InputEvent::kNone},
        {0, 0, InputEvent::kRepaint, 6, InputEvent::kRepaint},
    };
    GUIFixture f;
    f.utility.hotControl = 5;
    f.state.keyboardControl = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " in clip " << c.mouseInClip << " type " << c.type
                                        << " control " << c.control);
        f.state.enabled = c.enabled;
        f.state.clipState.mouseInClip = c.mouseInClip;
        f.event.type = c.type;
        EXPECT_EQ(GetEventTypeForControl(f.state, f.event, c.control), c.expected);
    }
}
