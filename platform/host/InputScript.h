#pragma once
// The input script: one event per line, keyed by display-link tick; the
// events of tick k reach the application before the k-th display-link
// callback. Points are in the top-left screen system, in points.
//
//   5  touch down 0 100 200     finger, x, y   (down | move | up | cancel)
//   8  resign | activate | background | foreground | memwarn | terminate
//   10 rotate 3                 device orientation 1..6
//   10 screen connect 1920x1080 | screen disconnect 1
//   11 key type "abc" | key backspace | key done
//
// '#' starts a comment. Events of one tick keep their line order; ticks may
// appear in any order.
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
        Rotate,
        ScreenConnect,
        ScreenDisconnect,
        KeyType,
        KeyBackspace,
        KeyDone,
    };
    int64_t tick = 0;
    Kind kind = Kind::Resign;
    int finger = 0;        // touches; orientation for Rotate; index for ScreenDisconnect
    double x = 0, y = 0;   // touches; pixel size for ScreenConnect
    std::string text;      // KeyType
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

private:
    std::vector<ScriptEvent> m_Events;  // sorted by tick, stable
};
}
