/*
 * Carries out one script event at a time by calling the matching application, screen or keyboard
 * function. A touch that refers to the board first has its point worked out, and is dropped when
 * there is none. The finger table outlives each call, so the events of a gesture must come in
 * order for later touches to continue from earlier ones.
 */
#include "platform/host/ScriptDelivery.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/ScriptBoard.h"

#include "platform/host/KeyInput.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextField.h"

namespace plat::host
{
namespace
{
constexpr int kFingers = 32;
constexpr double kMaxPoint = 1e6;
// Where each finger's board gesture is: its last point, or none when the
// gesture's first touch found nothing to touch (its later touches are then
// dropped too, so no finger is lifted that was never put down).
struct FingerPoint
{
    bool down = false;
    double x = 0, y = 0;
};
FingerPoint fingers[kFingers];

// A board touch's point, false when the gesture touches nothing.
bool Resolve(const ScriptEvent& e, double* x, double* y)
{
    // The finger number indexes the table, so one outside 0 to 31 touches nothing.
    if (e.finger < 0 || e.finger >= kFingers)
        return false;
    FingerPoint& f = fingers[e.finger];
    const bool first = e.kind == ScriptEvent::Kind::TouchDown;
    if (e.board == "@")
    {
        if (!f.down)
            return false;
        // The shift is kept, so shifts add up: from (100, 200) a shift of 15 gives (115, 200), and
        // another 15 gives (130, 200). A shift of 0 on the lifting touch ends the gesture where it
        // stands.
        f.x += e.y;
        *x = f.x, *y = f.y;
    }
    else
    {
        std::string list;
        // Only a first touch may start from a list; a later one needs the finger to be down
        // already. The substr drops the leading "@", leaving the name the value was posted under.
        if ((!first && !f.down) || !BoardValue(e.board.substr(1), &list) || !BoardListPoint(list, int64_t(e.y), x, y))
        {
            f.down = false;
            return false;
        }
        f.x = *x, f.y = *y;
    }
    f.down = !(e.kind == ScriptEvent::Kind::TouchUp || e.kind == ScriptEvent::Kind::TouchCancel);
    if (first)
        f.down = true;
    return true;
}
} // namespace

bool BoardListPoint(const std::string& list, int64_t pick, double* x, double* y)
{
    std::vector<std::pair<double, double>> points;
    size_t at = 0;
    // At most 4096 points are read. Anything after them is ignored, and the pick then counts round
    // those 4096.
    while (at < list.size() && points.size() < 4096)
    {
        size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(at, end - at);
        at = end + 1;
        // Doubled or trailing semicolons add no point, so "10 20;;30 40;" holds two.
        if (item.empty())
            continue;
        double px = 0, py = 0;
        char tail = 0;
        // The extra character catches text after the second number: "1 2 x" converts three items
        // and fails, while "1 2 " converts two and passes because the blank in the format skips
        // spaces. One bad item rejects the whole list.
        if (std::sscanf(item.c_str(), "%lf %lf %c", &px, &py, &tail) != 2 || !std::isfinite(px) || !std::isfinite(py) ||
            std::fabs(px) > kMaxPoint || std::fabs(py) > kMaxPoint)
            return false;
        points.emplace_back(px, py);
    }
    if (points.empty() || pick < 0)
        return false;
    // Pick 7 in a list of three points gives index 1, the second point. The empty list was turned
    // away above, so the remainder never divides by zero.
    const auto& p = points[size_t(pick % int64_t(points.size()))];
    *x = p.first, *y = p.second;
    return true;
}

void DeliverScriptEvent(const ScriptEvent& event)
{
    using K = ScriptEvent::Kind;
    ui::Application& app = ui::Application::Shared();
    // A copy, because the point found on the board is written into it while the caller's event
    // stays const.
    ScriptEvent e = event;
    if (!e.board.empty() && !Resolve(event, &e.x, &e.y))
        return;
    switch (e.kind)
    {
    case K::TouchDown:
        app.handleTouch(e.finger, ui::TouchPhase::Began, {e.x, e.y});
        break;
    case K::TouchMove:
        app.handleTouch(e.finger, ui::TouchPhase::Moved, {e.x, e.y});
        break;
    case K::TouchUp:
        app.handleTouch(e.finger, ui::TouchPhase::Ended, {e.x, e.y});
        break;
    case K::TouchCancel:
        app.handleTouch(e.finger, ui::TouchPhase::Cancelled, {e.x, e.y});
        break;
    case K::Resign:
        app.resignActive();
        break;
    case K::Activate:
        app.becomeActive();
        break;
    case K::Background:
        app.enterBackground();
        break;
    case K::Foreground:
        app.enterForeground();
        break;
    case K::MemoryWarning:
        app.memoryWarning();
        break;
    case K::Terminate:
        app.terminate();
        break;
    case K::Close:
        app.requestTerminate();
        break;
    case K::Rotate:
        // Events without a touch reuse the finger field: here it is the orientation, for a screen
        // disconnect the index, for key states the key code.
        app.rotateDevice(e.finger);
        break;
    case K::ScreenConnect:
        ui::Screen::Connect(e.x, e.y);
        break;
    case K::ScreenDisconnect:
        ui::Screen::Disconnect(size_t(e.finger));
        break;
    case K::KeyType:
        ui::Keyboard::Type(e.text);
        break;
    case K::KeyBackspace:
        ui::Keyboard::Backspace();
        break;
    case K::KeyDone:
        ui::Keyboard::Return();
        break;
    case K::KeyStateDown:
        ReportKeyState(e.finger, true);
        break;
    case K::KeyStateUp:
        ReportKeyState(e.finger, false);
        break;
    case K::Capture: // the headless host writes the picture itself
        break;
    case K::Kill:
        // SIGKILL cannot be caught and skips the exit-time flush, so buffered output has to be
        // written out first.
        std::fflush(nullptr);
        std::raise(SIGKILL);
        break;
    }
}
} // namespace plat::host
