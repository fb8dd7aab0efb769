/*
 * Checks which window gets an event, the order and focus that follow, and what each window is told
 * about the mouse when drawn. The fixture declares two overlapping windows, sorts them and hooks
 * the frame drawing, so that EndWindows on a repaint fills g_Drawn. The window list runs front to
 * back, while drawing runs back to front. A layout pass has to declare every window between
 * BeginWindows and EndWindows, or the window is removed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/text-and-canvas/gui/GUIClip.h"
#include "engine/text-and-canvas/gui/GUIUtility.h"
#include "engine/text-and-canvas/gui/GUIWindows.h"

namespace
{
// What one window saw at the moment its frame was drawn. The mouseUsable value has to be copied
// then, because it differs from window to window and is 1 again once EndWindows returns.
struct Drawn
{
    int32_t id;
    bool hover;
    bool on;
    uint8_t mouseUsable;
};
std::vector<Drawn> g_Drawn;

void RecordFrame(GUIState& state, GUIWindow& window, bool hover, bool on)
{
    g_Drawn.push_back({window.id, hover, on, state.utility->mouseUsable});
}

// A display's GUI state with two windows: 1 at (0, 0, 100, 100) in front,
// 2 at (50, 50, 100, 100) behind it.
struct WindowsFixture : ::testing::Test
{
    GUIUtilityState utility;
    GUIState state;
    InputEvent event;

    void SetUp() override
    {
        state.utility = &utility;
        state.SetCurrentEvent(&event);
        GUIWindows::DeclareWindow(state, 1, 0, Rectf(0, 0, 100, 100), "one", false);
        GUIWindows::DeclareWindow(state, 2, 0, Rectf(50, 50, 100, 100), "two", false);
        // Settles the list order before a test looks at it: window 1, declared first, comes out in
        // front.
        GUIWindows::SortWindows(*state.windowState);
        g_Drawn.clear();
        GetGUIWindowCalls().drawWindowFrame = &RecordFrame;
    }
    void TearDown() override
    {
        GetGUIWindowCalls().drawWindowFrame = nullptr;
        // TearDown may run twice on one fixture, as a test here calls it by hand before the
        // framework does. The null check and the reset below make the second run do nothing here.
        if (state.windowState)
            DeleteWithLabel(state.windowState, kMemEditorGui);
        state.windowState = nullptr;
    }

    void At(int32_t type, float x, float y)
    {
        event.type = type;
        event.mousePosition = Vector2f(x, y);
    }
    // The ids in list order, front-most first.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> ids;
        for (const GUIWindow* w : state.windowState->windows)
            ids.push_back(w->id);
        return ids;
    }
};
} // namespace

TEST_F(WindowsFixture, MouseDownPicksTheFrontMostWindowUnderTheMouseAndFocusesIt)
{
    struct Case
    {
        const char* name;
        float x, y;
        int32_t picked; // 0 = none
        std::vector<int32_t> order;
        int32_t focused;
    };
    // Point (60, 60) lies in both windows, so the front one wins. (120, 120) lies in window 2
    // alone, which then moves to the front. (300, 300) hits neither, and the focus is -1, the
    // value for no window.
    const Case cases[] = {
        {"overlap goes to the front window", 60, 60, 1, {1, 2}, 1},
        {"the back window comes to the front", 120, 120, 2, {2, 1}, 2},
        {"outside every window: nothing, no focus", 300, 300, 0, {1, 2}, -1},
    };
    for (const Case& c : cases)
    {
        // Each case starts from the same two windows. On the first pass the framework has already
        // run SetUp, and declaring the same ids again must not add windows, as the expected orders
        // hold just two.
        SetUp();
        At(InputEvent::kMouseDown, c.x, c.y);
        GUIWindow* w = GUIWindows::WindowForEvent(state);
        EXPECT_EQ(w ? w->id : 0, c.picked) << c.name;
        EXPECT_EQ(Order(), c.order) << c.name;
        EXPECT_EQ(state.windowState->focusedWindowID, c.focused) << c.name;
        // Depths are renumbered from 0 after the move.
        for (size_t i = 0; i < state.windowState->windows.size(); ++i)
            EXPECT_EQ(state.windowState->windows[i]->depth, int32_t(i)) << c.name;
        TearDown();
    }
}

TEST_F(WindowsFixture, WindowNotDeclaredInLayoutGoesAwayWithItsFocus)
{
    // Focus goes to the window about to vanish, so the test can see it being cleared.
    state.windowState->focusedWindowID = 2;
    At(InputEvent::kLayout, 0, 0);
    GUIWindows::BeginWindows(state, true); // clears every window's declared flag
    // Window 2 is left out of this layout pass on purpose.
    GUIWindows::DeclareWindow(state, 1, 0, Rectf(0, 0, 100, 100), "one", false);
    GUIClip::BeginTopLevel(state.clipState, event);
    GUIWindows::EndWindows(state);
    GUIClip::EndTopLevel(state.clipState, event);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1}));
    EXPECT_EQ(state.windowState->focusedWindowID, -1);
}

TEST_F(WindowsFixture, RepaintDrawsBackToFrontAndOnlyTheWindowUnderTheMouseHovers)
{
    state.windowState->focusedWindowID = 1;
    At(InputEvent::kRepaint, 120, 120); // over window 2 alone
    GUIClip::BeginTopLevel(state.clipState, event);
    GUIWindows::EndWindows(state);
    GUIClip::EndTopLevel(state.clipState, event);
    // The list is {1, 2}, so the record must be {2, 1}: the front window is drawn last and covers
    // the other.
    ASSERT_EQ(g_Drawn.size(), 2u);
    EXPECT_EQ(g_Drawn[0].id, 2);
    EXPECT_TRUE(g_Drawn[0].hover);
    // The "on" look goes with the focus, which window 1 has, and doesn't depend on hovering.
    EXPECT_FALSE(g_Drawn[0].on);
    EXPECT_EQ(g_Drawn[0].mouseUsable, 1);
    EXPECT_EQ(g_Drawn[1].id, 1);
    EXPECT_FALSE(g_Drawn[1].hover);
    EXPECT_TRUE(g_Drawn[1].on);
    // The mouse is over the other window, so controls in this one must not react to it.
    EXPECT_EQ(g_Drawn[1].mouseUsable, 0);
    EXPECT_EQ(utility.mouseUsable, 1);
    // Marked as used because the mouse is over a window.
    EXPECT_EQ(state.mouseUsed, 1);
}

TEST_F(WindowsFixture, ModalWindowHidesTheMouseFromControlsBehindIt)
{
    GUIWindows::DeclareWindow(state, 9, 0, Rectf(200, 200, 50, 50), "modal", true);
    struct Case
    {
        int32_t type;
        int32_t hot;
        int32_t after;
    };
    // With no hot control, mouse events outside the modal window become kNone. A drag that belongs
    // to a hot control, here 5, goes through so that it can finish. Key events are left alone.
    const Case cases[] = {
        {InputEvent::kMouseDown, 0, InputEvent::kNone},  {InputEvent::kScrollWheel, 0, InputEvent::kNone},
        {InputEvent::kMouseDrag, 0, InputEvent::kNone},  {InputEvent::kMouseDrag, 5, InputEvent::kMouseDrag},
        {InputEvent::kKeyDown, 0, InputEvent::kKeyDown},
    };
    for (const Case& c : cases)
    {
        utility.hotControl = c.hot;
        At(c.type, 10, 10); // over window 1, outside the modal one
        GUIWindows::BeginWindows(state, true);
        EXPECT_EQ(event.type, c.after) << c.type << " hot " << c.hot;
    }
    utility.hotControl = 0;
    // Even a window under the mouse loses the mouse down to the modal window.
    At(InputEvent::kMouseDown, 10, 10);
    GUIWindow* w = GUIWindows::WindowForEvent(state);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, 9);
}

TEST_F(WindowsFixture, MoveWindowAndWindowRect)
{
    GUIWindows::MoveWindow(state, 2, Rectf(5, 6, 7, 8));
    const Rectf r = GUIWindows::GetWindowRect(state, 2);
    EXPECT_EQ(r.x, 5.0f);
    EXPECT_EQ(r.height, 8.0f);
    EXPECT_EQ(state.windowState->FindWindow(2)->moved, 1);
    // An id without a window gives an empty rect instead of an error.
    const Rectf none = GUIWindows::GetWindowRect(state, 77);
    EXPECT_EQ(none.width, 0.0f);
}
