/*
 * Feeds hand-made touch frames to SimulateMouseWithTouches and checks the mouse state and GUI
 * events that come out, then exercises the GUI event queue on its own. Each frame's touches are
 * copied into s_Snapshot, which three free functions serve to the emulation as its touch source.
 * The frames of a case build on one another, because held buttons and the last mean position carry
 * over, so their order matters; between cases that state is reset. Mouse positions are expected in
 * the touches' own coordinates, event positions with y flipped by the screen height.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/player/input/InputManager.h"
#include "engine/player/input/Touch.h"
#include "engine/player/input/TouchMouseEmulation.h"
#include "engine/player/screen/ScreenManager.h"
#include "tests/player/PlayerTestSupport.h"

namespace
{
// The frame's snapshot as a touch tracker would answer it.
std::vector<Touch> s_Snapshot;

// Counts every touch of the frame, ended and indirect ones included; the loop over SnapshotTouch
// needs this total rather than the active count.
uint32_t SnapshotCount()
{
    return static_cast<uint32_t>(s_Snapshot.size());
}
bool SnapshotTouch(uint32_t index, Touch* out)
{
    // An index past the end answers false and leaves the caller's touch as it was.
    if (index >= s_Snapshot.size())
        return false;
    *out = s_Snapshot[index];
    return true;
}
// Leaves out ended, cancelled and indirect touches. When the third finger lifts in the second case
// this gives 2 while SnapshotCount still gives 3, which matches the expectation that only buttons
// 0 and 1 stay held.
uint32_t SnapshotActiveCount()
{
    uint32_t n = 0;
    for (const Touch& t : s_Snapshot)
        if (t.phase != kTouchEnded && t.phase != kTouchCanceled && t.type != kTouchIndirect)
            ++n;
    return n;
}

// Builds a direct, single-tap touch unless told otherwise. The id is not set here, so the touches
// of a frame are told apart by their order alone.
Touch MakeTouch(float x, float y, int32_t phase, int32_t type = kTouchDirect, int32_t taps = 1)
{
    Touch t = {};
    t.position = Vector2f(x, y);
    t.phase = phase;
    t.type = type;
    t.tapCount = taps;
    return t;
}

// Used both for the screen size in SetUp and for the flipped y values of the table, so the two
// cannot drift apart.
constexpr int32_t kScreenHeight = 1334;

// Display index and pressure are not listed: the loop expects display 0 throughout and derives the
// pressure from x.
struct ExpectedEvent
{
    int32_t type;
    int32_t button;
    // A touch at y 200 is expected at 1334 - 200 = 1134 here.
    float x, guiY; // GUI position (y from the top)
    int32_t clickCount;
};

// The touches are the input; the rest is what must hold after the simulation and before
// ClearFrameState. The table fills these fields by position, so reordering them changes the
// meaning of every row.
struct Frame
{
    std::vector<Touch> touches;
    bool mouse[3]; // held after the frame
    float x, y;    // mouse position after the frame
    // The move of the mean since the last frame that had touches: from (100, 200) to (110, 205)
    // gives (10, 5).
    float dx, dy;  // mouse delta after the frame
    std::vector<ExpectedEvent> events;
};

struct Case
{
    const char* name;
    // Affects only the expected button states; the last case turns it off and still expects the
    // move and press events.
    bool simulateButtons;
    std::vector<Frame> frames;
};

class TouchMouseEmulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        ResetTouchMouseEmulationState();
        GetGUIEventQueue().Clear();
        TouchSnapshotSource source{SnapshotCount, SnapshotTouch, SnapshotActiveCount};
        SetTouchSnapshotSource(&source);
        InitScreenManager();
        // The height must be set before any frame runs, since the event positions are flipped with
        // it.
        GetScreenManager().SetScreenSize(750, kScreenHeight);
    }
    // The touch source, the event queue and s_Snapshot all outlive the fixture, so they are
    // emptied here for the next test.
    void TearDown() override
    {
        SetTouchSnapshotSource(nullptr);
        ReleaseScreenManager();
        GetGUIEventQueue().Clear();
        s_Snapshot.clear();
    }
};

// Position of the extra release sent after a lift. The loop also uses it to recognise that event,
// which carries no pressure.
const float kFar = FLT_MAX;
const float H = static_cast<float>(kScreenHeight);

// The mean can be checked by hand: fingers at x 3, 33 and 63 give 99 / 3 = 33, a delta of 3 from
// the earlier 30. With one direct touch at 100 and one indirect at 500 only the first is summed,
// but the divisor is 2, hence 50.
TEST_F(TouchMouseEmulationTest, TouchesBecomeMouseButtonsPositionAndGUIEvents)
{
    const std::vector<Case> cases = {
        {"one finger: down, drag, hold, lift",
         true,
         {
             // The first frame moves the mean from (0, 0): a move, then the press.
             {{MakeTouch(100, 200, kTouchBegan)},
              {true, false, false},
              100,
              200,
              100,
              200,
              {{InputEvent::kMouseMove, 0, 100, H - 200, 1}, {InputEvent::kMouseDown, 0, 100, H - 200, 1}}},
             {{MakeTouch(110, 205, kTouchMoved)},
              {true, false, false},
              110,
              205,
              10,
              5,
              {{InputEvent::kMouseDrag, 0, 110, H - 205, 1}}},
             // Held still: no event.
             {{MakeTouch(110, 205, kTouchStationary)}, {true, false, false}, 110, 205, 0, 0, {}},
             // Lifted: the release at the last position, then one far away.
             {{MakeTouch(110, 205, kTouchEnded)},
              {false, false, false},
              110,
              205,
              0,
              0,
              {{InputEvent::kMouseUp, 0, 110, H - 205, 1}, {InputEvent::kMouseUp, 0, kFar, kFar, 0}}},
             // No touches: position and the remembered mean stay.
             {{}, {false, false, false}, 110, 205, 0, 0, {}},
             // The next touch's delta is measured from the last mean.
             {{MakeTouch(120, 215, kTouchBegan, kTouchDirect, 2)},
              {true, false, false},
              120,
              215,
              10,
              10,
              {{InputEvent::kMouseMove, 0, 120, H - 215, 2}, {InputEvent::kMouseDown, 0, 120, H - 215, 2}}},
         }},
        {"three fingers hold mouse 2 but only buttons 0 and 1 send events; two fingers drag on button 1",
         true,
         {
             {{MakeTouch(0, 0, kTouchBegan), MakeTouch(30, 0, kTouchBegan), MakeTouch(60, 0, kTouchBegan)},
              {true, true, true},
              30,
              0,
              30,
              0,
              {{InputEvent::kMouseMove, 0, 30, H, 1},
               {InputEvent::kMouseDown, 0, 30, H, 1},
               {InputEvent::kMouseDown, 1, 30, H, 1}}},
             {{MakeTouch(3, 0, kTouchMoved), MakeTouch(33, 0, kTouchMoved), MakeTouch(63, 0, kTouchMoved)},
              {true, true, true},
              33,
              0,
              3,
              0,
              {{InputEvent::kMouseDrag, 1, 33, H, 1}}},
             // The third finger lifts: mouse 2 goes up without an event.
             {{MakeTouch(3, 0, kTouchStationary), MakeTouch(33, 0, kTouchStationary), MakeTouch(63, 0, kTouchEnded)},
              {true, true, false},
              33,
              0,
              0,
              0,
              {}},
         }},
        {"indirect touches are left out of the sum but counted in the mean",
         true,
         {
             {{MakeTouch(100, 100, kTouchBegan), MakeTouch(500, 500, kTouchBegan, kTouchIndirect)},
              {true, false, false},
              50,
              50,
              50,
              50,
              {{InputEvent::kMouseMove, 0, 50, H - 50, 1}, {InputEvent::kMouseDown, 0, 50, H - 50, 1}}},
         }},
        {"buttons left alone when the input manager does not simulate them",
         false,
         {
             {{MakeTouch(10, 10, kTouchBegan)},
              {false, false, false},
              10,
              10,
              10,
              10,
              {{InputEvent::kMouseMove, 0, 10, H - 10, 1}, {InputEvent::kMouseDown, 0, 10, H - 10, 1}}},
         }},
    };

    for (const Case& c : cases)
    {
        // Lives for one case, so keys held at the end of a case are not seen by the next.
        ScopedManager<InputManager> input(kManagerInputManager);
        input->SetSimulateMouseWithTouches(c.simulateButtons);
        // The remembered mean is kept outside the input manager. Without this reset the second
        // case would measure its first delta from (120, 215), not from (0, 0).
        ResetTouchMouseEmulationState();
        for (size_t f = 0; f < c.frames.size(); ++f)
        {
            const Frame& frame = c.frames[f];
            SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(f));
            s_Snapshot = frame.touches;
            // Emptied per frame, so that the count below covers this frame's events only.
            GetGUIEventQueue().Clear();
            SimulateMouseWithTouches(0);
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(input->GetKey(kMouseButtonKeyBase + b), frame.mouse[b]) << "mouse " << b;
            EXPECT_FLOAT_EQ(input->GetMousePosition().x, frame.x);
            EXPECT_FLOAT_EQ(input->GetMousePosition().y, frame.y);
            EXPECT_FLOAT_EQ(input->GetMouseDelta().x, frame.dx);
            EXPECT_FLOAT_EQ(input->GetMouseDelta().y, frame.dy);

            GUIEventManager& queue = GetGUIEventQueue();
            // Stops the test on a mismatch, because the loop below indexes the queue by the
            // expected count.
            ASSERT_EQ(queue.Count(), frame.events.size());
            for (size_t i = 0; i < frame.events.size(); ++i)
            {
                const InputEvent& e = queue.At(i);
                const ExpectedEvent& x = frame.events[i];
                EXPECT_EQ(e.type, x.type) << "event " << i;
                EXPECT_EQ(e.button, x.button) << "event " << i;
                EXPECT_FLOAT_EQ(e.mousePosition.x, x.x) << "event " << i;
                EXPECT_FLOAT_EQ(e.mousePosition.y, x.guiY) << "event " << i;
                EXPECT_EQ(e.clickCount, x.clickCount) << "event " << i;
                EXPECT_EQ(e.displayIndex, 0);
                // Only the far release is expected without pressure.
                EXPECT_FLOAT_EQ(e.pressure, x.x == kFar ? 0.0f : 1.0f);
            }
            // The frame ends as the player loop ends it.
            input->ClearFrameState();
        }
    }
}

TEST(GUIEventQueueTest, QueueOperationsAndOwnedCommandNames)
{
    GUIEventManager queue;
    // The value 42 is a marker: taking from an empty queue must fail and leave the argument alone.
    InputEvent untouched(3);
    untouched.button = 42;
    EXPECT_FALSE(queue.TakeFront(untouched));
    EXPECT_EQ(untouched.button, 42);
    EXPECT_EQ(queue.FindNewestOfDisplay(0), nullptr);

    InputEvent named(1);
    named.SetCommandName("Copy");
    for (int32_t display : {0, 1, 0})
    {
        InputEvent e = named;
        e.displayIndex = display;
        // The count before the push numbers the events 0, 1 and 2, so later checks can tell which
        // one they got.
        e.button = static_cast<int32_t>(queue.Count());
        queue.Push(e);
    }
    // Copies own their names.
    ASSERT_NE(queue.At(0).GetCommandName(), named.GetCommandName());
    EXPECT_STREQ(queue.At(0).GetCommandName(), "Copy");
    // Dropping the source's name must not reach the queued copies.
    named.SetCommandName(nullptr);
    EXPECT_STREQ(queue.At(2).GetCommandName(), "Copy");

    // Display 0 has events 0 and 2, and the later one must be found.
    ASSERT_NE(queue.FindNewestOfDisplay(0), nullptr);
    EXPECT_EQ(queue.FindNewestOfDisplay(0)->button, 2);
    EXPECT_EQ(queue.FindNewestOfDisplay(1)->button, 1);
    EXPECT_EQ(queue.FindNewestOfDisplay(2), nullptr);

    // Removes the middle event; 0 and 2 stay, in that order.
    queue.EraseAt(1);
    queue.EraseAt(7); // past the end: nothing
    InputEvent front;
    // Taking hands over the event with its name and removes it from the queue, which leaves event
    // 2 at the front.
    ASSERT_TRUE(queue.TakeFront(front));
    EXPECT_EQ(front.button, 0);
    EXPECT_STREQ(front.GetCommandName(), "Copy");
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).button, 2);
}
} // namespace
