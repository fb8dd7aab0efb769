/*
 * Turns the frame's touches into mouse state and GUI mouse events. SimulateMouseWithTouches maps
 * the active touch count to buttons, writes the mean touch position and its change into the input
 * manager, then hands the button states to SendMouseEvents. That function compares them with the
 * states last sent and queues moves, drags, presses and releases, which MakeMouseEvent fills from
 * the input manager. The position and delta must therefore be stored before any event is built.
 */
#include "engine/player/input/TouchMouseEmulation.h"

#include <cfloat>

#include "engine/player/input/InputManager.h"
#include "engine/player/input/Touch.h"
#include "engine/player/screen/ScreenManager.h"

namespace
{
// Frame-to-frame state; main thread only.
uint32_t s_PreviousActiveCount = 0;
// Mean position of the last frame that had touches; the next mouse delta is measured from it.
Vector2f s_LastMean(0.0f, 0.0f);
// Button states the GUI queue has already been told about, which makes presses and releases
// one-time events.
bool s_LastButtonSent[2] = {false, false};

uint32_t ActiveTouchCount()
{
    const TouchSnapshotSource& s = GetTouchSnapshotSource();
    return s.getActiveTouchCount ? s.getActiveTouchCount() : 0;
}

uint32_t SnapshotCount()
{
    const TouchSnapshotSource& s = GetTouchSnapshotSource();
    return s.getTouchCount ? s.getTouchCount() : 0;
}

bool ReadTouch(uint32_t index, Touch& out)
{
    const TouchSnapshotSource& s = GetTouchSnapshotSource();
    // A false result can leave `out` unwritten, so callers test it before reading any field.
    return s.getTouch && s.getTouch(index, &out);
}

// Movement below this (squared, over the mouse and scroll deltas) is no move.
constexpr float kMoveThresholdSquared = 1e-6f;
} // namespace

void ResetTouchMouseEmulationState()
{
    s_PreviousActiveCount = 0;
    s_LastMean = Vector2f(0.0f, 0.0f);
    s_LastButtonSent[0] = s_LastButtonSent[1] = false;
}

void SimulateMouseWithTouches(int32_t displayIndex)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;

    bool buttonDown[3];
    uint32_t activeCount = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        activeCount = ActiveTouchCount(); // asked anew for every button
        // Button i is down while more than i touches are active: two touches hold buttons 0 and 1
        // and leave 2 up.
        buttonDown[i] = i < activeCount;
        // With the setting off the key codes are left alone, but the position and the GUI events
        // below are still produced.
        if (input->GetSimulateMouseWithTouches())
        {
            // A release is sent just for buttons that touches held last frame, so idle frames
            // don't overwrite a button set from elsewhere. Going from three touches to one presses
            // 0 again and releases 1 and 2.
            if (i < activeCount)
                input->SetKeyState(kMouseButtonKeyBase + static_cast<int32_t>(i), true);
            else if (i < s_PreviousActiveCount)
                input->SetKeyState(kMouseButtonKeyBase + static_cast<int32_t>(i), false);
        }
    }
    s_PreviousActiveCount = activeCount;

    const uint32_t count = SnapshotCount();
    Vector2f sum(0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        Touch t;
        if (ReadTouch(i, t) && t.type != kTouchIndirect)
        {
            sum.x += t.position.x;
            sum.y += t.position.y;
        }
    }
    // Without touches the division is skipped and the pointer stays where it last was.
    if (count > 0)
    {
        // Divided by every snapshot touch, also those left out of the sum.
        const Vector2f mean(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count));
        input->SetMousePosition(mean);
        input->SetMouseDelta(Vector2f(mean.x - s_LastMean.x, mean.y - s_LastMean.y));
        input->SetScrollDelta(Vector2f(0.0f, 0.0f));
        s_LastMean = mean;
    }

    // Called without touches too, since that is when the last release has to go out.
    SendMouseEvents(displayIndex, buttonDown[0], buttonDown[1], buttonDown[2]);
}

void SendMouseEvents(int32_t displayIndex, bool button0Down, bool button1Down, bool button2Down)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const Vector2f& d = input->GetMouseDelta();
    const Vector2f& s = input->GetScrollDelta();
    // The limit is on squared length, so a combined movement of up to 0.001 sends nothing.
    if (d.x * d.x + d.y * d.y + s.x * s.x + s.y * s.y > kMoveThresholdSquared)
    {
        InputEvent e = MakeMouseEvent(displayIndex);
        e.type = InputEvent::kMouseMove;
        e.button = 0;
        // A drag needs the button down now and already reported as down, so the frame of the press
        // sends a move and then the press. With both buttons dragging, button 1 wins.
        if (button0Down && s_LastButtonSent[0])
            e.type = InputEvent::kMouseDrag;
        if (button1Down && s_LastButtonSent[1])
        {
            e.type = InputEvent::kMouseDrag;
            e.button = 1;
        }
        GetGUIEventQueue().Push(e);
    }
    // Button 2 is held in the input manager but never produces GUI events.
    const bool down[2] = {button0Down, button1Down};
    // Presses and releases follow the move, so the GUI sees the pointer arrive before the button
    // changes.
    for (int32_t b = 0; b < 2; ++b)
        if (down[b] != s_LastButtonSent[b])
        {
            SendMouseButtonEvent(displayIndex, b, down[b]);
            s_LastButtonSent[b] = down[b];
        }
    (void)button2Down;
}

void SendMouseButtonEvent(int32_t displayIndex, int32_t button, bool down)
{
    InputEvent e = MakeMouseEvent(displayIndex);
    e.button = button;
    e.type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    GetGUIEventQueue().Push(e);
    if (!down)
    {
        // A release is followed by an up event far outside every control, so
        // that nothing stays hovered after the finger has gone.
        InputEvent away(displayIndex);
        away.type = InputEvent::kMouseUp;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        GetGUIEventQueue().Push(away);
    }
}

InputEvent MakeMouseEvent(int32_t displayIndex)
{
    InputEvent e(displayIndex);
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return e;
    const Vector2f& p = input->GetMousePosition();
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the height counts as 0 and y is merely negated; with height 1080, y
    // 100 becomes 980.
    const float height = screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
    e.mousePosition = Vector2f(p.x, height - p.y); // GUI y counts from the top
    e.delta = input->GetMouseDelta();
    e.pressure = 1.0f;
    e.clickCount = 1;
    // The click count starts at 1 and rises to the largest tap count found, so a double tap
    // reports 2.
    const uint32_t active = ActiveTouchCount();
    for (uint32_t i = 0; i < active; ++i)
    {
        Touch t;
        if (ReadTouch(i, t) && t.tapCount > e.clickCount)
            e.clickCount = t.tapCount;
    }
    return e;
}
