#pragma once
// The input script: one event per line, keyed by display-link tick; the
// events of tick k reach the application before the k-th display-link
// callback. Points are in the top-left screen system, in points.
//
//   5  touch down 0 100 200     finger, x, y   (down | move | up | cancel)
//   8  resign | activate | background | foreground | memwarn | terminate
//   9  close                    the user closes the window: the application
//                               is asked to quit and its delegate may refuse
//   10 rotate 3                 device orientation 1..6
//   10 screen connect 1920x1080 | screen disconnect 1
//   11 key type "abc" | key backspace | key done
//   11 key toolbar done|cancel  | key frame X Y W H    (keyboard bar item; keyboard moved)
//   11 key down escape | key up "left shift" | key press a | key press 27
//                               (a hardware key by its name or code; press is
//                               down in that tick, up in the next)
//   12 accel X Y Z | gyro X Y Z | gravity X Y Z | useraccel X Y Z | attitude X Y Z W
//   12 pad connect 0 extended[+motion] | pad disconnect 0
//   12 pad 0 button A 1 | pad 0 axis leftx 0.5 | pad 0 pause
//   13 gc close                 close what Game Center shows
//   14 capture menu-open        (headless) the frame presented next is also
//                               written as menu-open.png in the capture folder
//   15 kill                     the process ends at once by SIGKILL, as a
//                               phone ends an app it reclaims: no handler
//                               runs and nothing more is written (the log's
//                               lines printed so far are flushed first)
//
// A touch may take its point from the board (see below) where the script
// cannot know it beforehand, as a player who taps what the screen shows:
//
//   20 touch down 0 @tappables 7   the 7th point (counted round, from 0) of
//                               the list posted under "tappables", a list of
//                               "X Y" points parted by ';'; an empty or
//                               missing list makes the finger's gesture touch
//                               nothing
//   22 touch move 0 @ 15        the point the finger took last, 15 points to
//                               the right (a move that starts a carry)
//
// '#' starts a comment. Events of one tick keep their line order; ticks may
// appear in any order.
//
// Lines may also wait on the application, which posts named values to the
// board of platform/core/ScriptBoard.h (a test's probe does):
//
//   wait "window 6" open        the chain's next lines wait until the board
//                               shows that value under that name
//   +3 touch down 0 100 200     an event 3 ticks after the chain's line before
//                               it (a met wait, or the event before)
//
// The waits and the "+N" lines form one chain in line order, which starts at
// tick 0; a wait is looked at once the events before it have been delivered.
// Lines keyed by a plain tick stand apart from the chain.
#include <cstdint>
#include <string>
#include <vector>

namespace plat::host
{
struct ScriptEvent
{
    enum class Kind
    {
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        Resign,
        Activate,
        Background,
        Foreground,
        MemoryWarning,
        Terminate,
        Close,
        Rotate,
        ScreenConnect,
        ScreenDisconnect,
        KeyType,
        KeyBackspace,
        KeyDone,
        KeyStateDown,
        KeyStateUp,
        Capture,
        Kill,
    };
    int64_t tick = 0;
    Kind kind = Kind::Resign;
    int finger = 0;      // touches; orientation for Rotate; index for ScreenDisconnect; key code
    double x = 0, y = 0; // touches; pixel size for ScreenConnect
    std::string text;    // KeyType; the picture's name for Capture
    // A touch whose point the board gives: the list's name (x is then
    // unused and y the pick), or "@" alone for the finger's last point (y
    // added to its x).
    std::string board;
    int line = 0;
};

// Device and service events (sensors, game controllers, Game Center views,
// the keyboard's bar and frame), kept apart from the application events.
struct DeviceEvent
{
    enum class Kind
    {
        Acceleration,
        RotationRate,
        Gravity,
        UserAcceleration,
        Attitude,
        PadConnect,
        PadDisconnect,
        PadButton,
        PadAxis,
        PadPause,
        GameCenterClose,
        KeyToolbarItem,
        KeyFrame,
    };
    int64_t tick = 0;
    Kind kind = Kind::Acceleration;
    int pad = 0;           // pad slot; the bar item's system kind for KeyToolbarItem
    unsigned profiles = 0; // PadConnect
    std::string name;      // button or axis
    double v[4] = {0, 0, 0, 0};
    int line = 0;
};

class InputScript
{
public:
    // False with "line N: why" on the first malformed line.
    bool parse(const std::string& text, std::string* error);
    bool load(const std::string& path, std::string* error);
    // Events of `tick` in line order.
    std::vector<ScriptEvent> eventsAt(int64_t tick) const;
    const std::vector<ScriptEvent>& events() const { return m_Events; }
    std::vector<DeviceEvent> deviceEventsAt(int64_t tick) const;
    const std::vector<DeviceEvent>& deviceEvents() const { return m_DeviceEvents; }

    // Moves the waiting chain on at the start of `tick`, before its events
    // are asked for: every wait the board meets lets the lines after it take
    // their ticks (never before `tick`), and those events join the others.
    void advance(int64_t tick);
    // The chain's first wait not yet met, as "line N waits for NAME = VALUE
    // (it is NOW)"; empty once the chain has gone through.
    std::string pendingWait() const;

private:
    struct ChainStep
    {
        bool wait = false;
        std::string name, value; // a wait's
        int64_t delta = 0;       // an event line's ticks after the line before
        int line = 0;
        std::vector<ScriptEvent> events; // ticks from the line's own (a key press's up at 1)
        std::vector<DeviceEvent> deviceEvents;
    };
    std::vector<ScriptEvent> m_Events; // sorted by tick, stable
    std::vector<DeviceEvent> m_DeviceEvents;
    std::vector<ChainStep> m_Chain;
    size_t m_ChainNext = 0;
    int64_t m_ChainTick = 0; // the tick of the chain's last line gone through
    int64_t m_ChainLast = 0; // the last tick an event of the chain was placed at
};
} // namespace plat::host
