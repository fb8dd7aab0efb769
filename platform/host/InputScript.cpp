/*
 * Parses the input script's text and answers which events belong to a given tick. Lines with a
 * fixed tick go into two lists sorted by tick, one of script events and one of device events.
 * Lines with "+N" and wait lines go into a chain instead, because their ticks are known only while
 * the script runs. advance() walks that chain and inserts its events into the same two lists, so
 * the lookups read nothing else. For each tick advance() therefore has to run before eventsAt()
 * and deviceEventsAt().
 */
#include "platform/host/InputScript.h"

#include <sys/stat.h>

#include "platform/core/ScriptBoard.h"
#include "platform/host/KeyInput.h"
#include "platform/sensors/Controller.h"
#include "platform/uikit/Toolbar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat::host
{
namespace
{
// Small enough that a tick plus a delta, at most 2 to the power of 41, stays far from overflowing
// int64_t.
constexpr int64_t kMaxTick = int64_t(1) << 40;
constexpr int kMaxFingers = 32;
// Also bounds the pick or offset of a board point, which is parsed as a whole number.
constexpr double kMaxCoordinate = 1e6;

// Eighteen characters always fit an int64_t, so no overflow check is needed after strtoll. A lone
// "-" is refused by the size test in the loop. *out changes only on success.
bool ToInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out)
{
    if (s.empty() || s.size() > 18)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] >= '0' && s[i] <= '9') && !(i == 0 && s[i] == '-' && s.size() > 1))
            return false;
    int64_t v = std::strtoll(s.c_str(), nullptr, 10);
    if (v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool ToCoordinate(const std::string& s, double* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // *end refuses trailing text such as "12px". strtod also accepts "inf" and "nan" and turns
    // "1e400" into infinity, which isfinite keeps out.
    if (*end || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate)
        return false;
    *out = v;
    return true;
}

// Sensor and control values: finite and of sane size.
bool ToValue(const std::string& s, double* out)
{
    // strtod on an empty string leaves end at the terminator, so without this test an empty word
    // would count as 0.
    if (s.empty())
        return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end || !std::isfinite(v) || std::fabs(v) > 1e6)
        return false;
    *out = v;
    return true;
}

// A capture's picture name: a file name of its own in the capture folder.
bool PictureName(const std::string& s)
{
    if (s.empty() || s.size() > 64)
        return false;
    // With dots and slashes excluded, a name can neither leave the capture folder nor bring its
    // own extension.
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// Splits on blanks; a double-quoted word may hold blanks and \" \\ escapes.
bool Words(const std::string& line, std::vector<std::string>* out, std::string* why)
{
    size_t i = 0;
    while (i < line.size())
    {
        // '\r' counts as a blank so that a script with Windows line ends parses the same.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        // '#' starts a comment only where a word would begin; "a#b" stays one word.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string w;
        if (line[i] == '"')
        {
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                char c = line[i++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                // The character after a backslash is taken as it is, so \n inside quotes gives the
                // letter n and not a line break.
                if (c == '\\' && i < line.size())
                    c = line[i++];
                w += c;
            }
            if (!closed)
            {
                *why = "unterminated quote";
                return false;
            }
        }
        else
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                w += line[i++];
        // A quoted "" arrives here as an empty word and is kept, which lets a wait line ask for an
        // empty value.
        out->push_back(w);
    }
    return true;
}
} // namespace

// Everything is built in local lists and moved into the members at the very end, so a script with
// an error leaves the object as it was. The message carries the line number, counted from 1 with
// blank and comment lines included.
bool InputScript::parse(const std::string& text, std::string* error)
{
    std::vector<ScriptEvent> events;
    std::vector<DeviceEvent> device;
    std::vector<ChainStep> chain;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    using K = ScriptEvent::Kind;
    // A "+N" line's events are parsed as those of tick 0 and then moved into
    // the chain, once the line is through.
    bool relative = false;
    ChainStep step;
    // Sizes of the two lists when a "+N" line began; whatever lies beyond them belongs to that
    // line.
    size_t firstEvent = 0, firstDevice = 0;
    // Cuts the current "+N" line's events off the tails of both lists and turns them into one
    // chain step. It does nothing after any other kind of line.
    auto endLine = [&]
    {
        if (!relative)
            return;
        relative = false;
        step.events.assign(events.begin() + std::ptrdiff_t(firstEvent), events.end());
        events.resize(firstEvent);
        step.deviceEvents.assign(device.begin() + std::ptrdiff_t(firstDevice), device.end());
        device.resize(firstDevice);
        chain.push_back(std::move(step));
        step = ChainStep{};
    };
    while (std::getline(in, line))
    {
        // Closes the previous line here and not at the bottom of the loop, because many branches
        // below leave by continue and would skip it.
        endLine();
        ++number;
        std::vector<std::string> w;
        std::string why;
        auto fail = [&](const std::string& reason)
        {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        };
        if (!Words(line, &w, &why))
            return fail(why);
        if (w.empty())
            continue;
        if (w[0] == "wait")
        {
            // The name must not be empty, but the value may be, written as "".
            if (w.size() != 3 || w[1].empty())
                return fail("wait needs a name and a value");
            // Waits and "+N" lines share one chain in script order. Lines with a fixed tick take
            // no part in it, so a wait does not hold them back.
            ChainStep wait;
            wait.wait = true;
            wait.name = w[1];
            wait.value = w[2];
            wait.line = number;
            chain.push_back(std::move(wait));
            continue;
        }
        ScriptEvent e;
        e.line = number;
        // "+5" gives a delta of 5. A bare "+" fails this size test and is then refused as a bad
        // tick below.
        if (w[0].size() > 1 && w[0][0] == '+')
        {
            if (!ToInt(w[0].substr(1), 0, kMaxTick, &step.delta))
                return fail("bad tick \"" + w[0] + "\"");
            relative = true;
            step.line = number;
            firstEvent = events.size();
            firstDevice = device.size();
            // From here on the tick is an offset within the step; advance() adds the real tick to
            // it.
            e.tick = 0;
        }
        else if (!ToInt(w[0], 0, kMaxTick, &e.tick))
            return fail("bad tick \"" + w[0] + "\"");
        if (w.size() < 2)
            return fail("missing event");
        const std::string& verb = w[1];
        size_t args = w.size() - 2;
        // Sets the kind and answers whether the verb stood alone. A false answer is reported after
        // the chain of verbs, in one place for all of them.
        auto simple = [&](K k)
        {
            e.kind = k;
            return args == 0;
        };
        bool ok;
        if (verb == "touch")
        {
            if (args != 4)
                return fail("touch needs phase, finger, x and y");
            const std::string& phase = w[2];
            if (phase == "down")
                e.kind = K::TouchDown;
            else if (phase == "move")
                e.kind = K::TouchMove;
            else if (phase == "up")
                e.kind = K::TouchUp;
            else if (phase == "cancel")
                e.kind = K::TouchCancel;
            else
                return fail("unknown touch phase \"" + phase + "\"");
            int64_t finger;
            if (!ToInt(w[3], 0, kMaxFingers - 1, &finger))
                return fail("bad finger \"" + w[3] + "\"");
            e.finger = int(finger);
            // A board point is kept unresolved: board holds the word with its '@' and y holds the
            // pick. "@items 2" gives board "@items" and y 2. Only a bare "@" may have a negative
            // number, since that one is an offset. The 65 characters are the '@' and a name of up
            // to 64.
            if (w[4].size() > 0 && w[4][0] == '@')
            {
                int64_t pick;
                if (w[4].size() > 65 || !ToInt(w[5], -int64_t(kMaxCoordinate), int64_t(kMaxCoordinate), &pick) ||
                    (w[4].size() > 1 && pick < 0))
                    return fail("a board point needs @LIST and a pick from 0, or @ and an offset");
                e.board = w[4];
                e.y = double(pick);
            }
            else if (!ToCoordinate(w[4], &e.x) || !ToCoordinate(w[5], &e.y))
                return fail("bad point");
            ok = true;
        }
        else if (verb == "resign")
            ok = simple(K::Resign);
        else if (verb == "activate")
            ok = simple(K::Activate);
        else if (verb == "background")
            ok = simple(K::Background);
        else if (verb == "foreground")
            ok = simple(K::Foreground);
        else if (verb == "memwarn")
            ok = simple(K::MemoryWarning);
        else if (verb == "terminate")
            ok = simple(K::Terminate);
        else if (verb == "close")
            ok = simple(K::Close);
        else if (verb == "kill")
            ok = simple(K::Kill);
        else if (verb == "rotate")
        {
            int64_t o;
            if (args != 1 || !ToInt(w[2], 1, 6, &o))
                return fail("rotate needs an orientation 1..6");
            e.kind = K::Rotate;
            // The orientation travels in the finger field, as the screen index and the key code do
            // for their kinds.
            e.finger = int(o);
            ok = true;
        }
        else if (verb == "screen")
        {
            if (args == 2 && w[2] == "connect")
            {
                // "1920x1080" splits at position 4 into 1920 and 1080, which are kept in x and y.
                // A second 'x' fails the digit check of the height.
                size_t x = w[3].find('x');
                int64_t wpx, hpx;
                if (x == std::string::npos || !ToInt(w[3].substr(0, x), 1, 16384, &wpx) ||
                    !ToInt(w[3].substr(x + 1), 1, 16384, &hpx))
                    return fail("screen connect needs WxH pixels");
                e.kind = K::ScreenConnect;
                e.x = double(wpx);
                e.y = double(hpx);
                ok = true;
            }
            else if (args == 2 && w[2] == "disconnect")
            {
                int64_t idx;
                if (!ToInt(w[3], 1, 64, &idx))
                    return fail("screen disconnect needs a screen index");
                e.kind = K::ScreenDisconnect;
                e.finger = int(idx);
                ok = true;
            }
            else
                return fail("screen needs connect WxH or disconnect N");
        }
        else if (verb == "accel" || verb == "gyro" || verb == "gravity" || verb == "useraccel" || verb == "attitude")
        {
            using D = DeviceEvent::Kind;
            // Sensor lines fill a DeviceEvent and continue, so the half-filled ScriptEvent e is
            // dropped. Only its tick is used.
            DeviceEvent d;
            d.tick = e.tick;
            d.line = number;
            // An attitude has four components and the other sensors have three, so v must have
            // room for four.
            size_t want = verb == "attitude" ? 4 : 3;
            d.kind = verb == "accel"       ? D::Acceleration
                     : verb == "gyro"      ? D::RotationRate
                     : verb == "gravity"   ? D::Gravity
                     : verb == "useraccel" ? D::UserAcceleration
                                           : D::Attitude;
            if (args != want)
                return fail(verb + " needs " + std::to_string(want) + " numbers");
            for (size_t k = 0; k < want; ++k)
                if (!ToValue(w[2 + k], &d.v[k]))
                    return fail("bad number \"" + w[2 + k] + "\"");
            device.push_back(std::move(d));
            continue;
        }
        else if (verb == "pad")
        {
            using D = DeviceEvent::Kind;
            DeviceEvent d;
            d.tick = e.tick;
            d.line = number;
            // Set by ToInt in whichever branch matches; each path that reaches the assignment to
            // d.pad has gone through one of them. A bad slot after connect or disconnect falls
            // through to the general message at the end.
            int64_t slot;
            if (args == 2 && w[2] == "disconnect" && ToInt(w[3], 0, 15, &slot))
                d.kind = D::PadDisconnect;
            else if (args == 3 && w[2] == "connect" && ToInt(w[3], 0, 15, &slot))
            {
                d.kind = D::PadConnect;
                // A result of zero means the profile word was not understood, so such a pad is
                // never connected.
                d.profiles = sensors::Controller::ParseProfiles(w[4]);
                if (!d.profiles)
                    return fail("unknown pad profile \"" + w[4] + "\"");
            }
            else if (args >= 2 && ToInt(w[2], 0, 15, &slot))
            {
                if (args == 2 && w[3] == "pause")
                    d.kind = D::PadPause;
                else if (args == 4 && (w[3] == "button" || w[3] == "axis"))
                {
                    // Both forms share one layout, as in "pad 0 button A 1": the name is kept as
                    // written and the value goes to v[0]. The name is not looked up here.
                    d.kind = w[3] == "button" ? D::PadButton : D::PadAxis;
                    d.name = w[4];
                    if (!ToValue(w[5], &d.v[0]))
                        return fail("bad value \"" + w[5] + "\"");
                }
                else
                    return fail("pad N needs button NAME V, axis NAME V or pause");
            }
            else
                return fail("pad needs connect N PROFILE, disconnect N or a pad number 0..15");
            d.pad = int(slot);
            device.push_back(std::move(d));
            continue;
        }
        else if (verb == "gc")
        {
            if (args != 1 || w[2] != "close")
                return fail("gc needs close");
            DeviceEvent d;
            d.tick = e.tick;
            d.line = number;
            d.kind = DeviceEvent::Kind::GameCenterClose;
            device.push_back(std::move(d));
            continue;
        }
        else if (verb == "key" && args >= 1 && (w[2] == "toolbar" || w[2] == "frame"))
        {
            // These two forms of "key" become device events, while the remaining forms below
            // become script events. That is why they are tested first.
            DeviceEvent d;
            d.tick = e.tick;
            d.line = number;
            if (w[2] == "toolbar")
            {
                if (args != 2 || (w[3] != "done" && w[3] != "cancel"))
                    return fail("key toolbar needs done or cancel");
                d.kind = DeviceEvent::Kind::KeyToolbarItem;
                // The pad field carries the toolbar item's system code here, not a controller
                // slot.
                d.pad = w[3] == "done" ? ui::BarButtonItem::kSystemItemDone : ui::BarButtonItem::kSystemItemCancel;
            }
            else
            {
                if (args != 5)
                    return fail("key frame needs X Y W H");
                d.kind = DeviceEvent::Kind::KeyFrame;
                // v[0] to v[3] take X, Y, W and H in that order, each held to the same limit as a
                // touch coordinate.
                for (size_t k = 0; k < 4; ++k)
                    if (!ToCoordinate(w[3 + k], &d.v[k]))
                        return fail("bad point");
            }
            device.push_back(std::move(d));
            continue;
        }
        else if (verb == "key" && args >= 1 && (w[2] == "down" || w[2] == "up" || w[2] == "press"))
        {
            if (args != 2)
                return fail("key " + w[2] + " needs one key name or code");
            // A key's name first ("1" is the key marked 1), else its code.
            int code = KeyCodeFromName(w[3]);
            // This number hides the line counter within the branch only; fail() captured the outer
            // one and still reports the right line. Code 0 stands for "not found", so the range
            // starts at 1, and a code without a name is refused.
            int64_t number = 0;
            if (code == 0 && ToInt(w[3], 1, kKeyCodeCount - 1, &number) && !KeyNameOf(int(number)).empty())
                code = int(number);
            if (code == 0)
                return fail("unknown key \"" + w[3] + "\"");
            e.finger = code;
            e.kind = w[2] == "up" ? K::KeyStateUp : K::KeyStateDown;
            if (w[2] == "press")
            {
                // The release is placed one tick later, so the last allowed tick has no room for
                // it.
                if (e.tick >= kMaxTick)
                    return fail("key press needs a tick before the last");
                // "40 key press" followed by a key name becomes a down at tick 40 and an up at
                // tick 41. The copy has to be taken before e is moved away. On a "+N" line the two
                // offsets are 0 and 1.
                ScriptEvent up = e;
                up.kind = K::KeyStateUp;
                ++up.tick;
                events.push_back(std::move(e));
                events.push_back(std::move(up));
                continue;
            }
            ok = true;
        }
        else if (verb == "capture")
        {
            if (args != 1 || !PictureName(w[2]))
                return fail("capture needs a picture name of letters, digits, '-' and '_'");
            e.kind = K::Capture;
            e.text = w[2];
            ok = true;
        }
        else if (verb == "key")
        {
            if (args == 2 && w[2] == "type")
            {
                e.kind = K::KeyType;
                e.text = w[3];
                ok = true;
            }
            else if (args == 1 && w[2] == "backspace")
            {
                e.kind = K::KeyBackspace;
                ok = true;
            }
            else if (args == 1 && w[2] == "done")
            {
                e.kind = K::KeyDone;
                ok = true;
            }
            else
                return fail("key needs type \"text\", backspace, done, down, up or press");
        }
        else
            return fail("unknown event \"" + verb + "\"");
        // Only the verbs that go through simple() can arrive here with ok false; the others have
        // already returned their own message.
        if (!ok)
            return fail("\"" + verb + "\" takes no arguments");
        events.push_back(std::move(e));
    }
    // The last line has no following round of the loop to close it.
    endLine();
    // The lookups use binary search and need this order. The sort must be stable so that events of
    // the same tick keep their order in the script, such as a down and a move written one after
    // the other.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.tick < b.tick; });
    std::stable_sort(device.begin(), device.end(),
                     [](const DeviceEvent& a, const DeviceEvent& b) { return a.tick < b.tick; });
    m_Events = std::move(events);
    m_DeviceEvents = std::move(device);
    m_Chain = std::move(chain);
    // Loading a new script also restarts the chain, with its first delta counted from tick 0.
    m_ChainNext = 0;
    m_ChainTick = 0;
    m_ChainLast = 0;
    return true;
}

// Places every chain step it can and stops at the first wait that is not met, so one call may pass
// several steps. Steps are placed ahead of time: a "+30" is inserted at its future tick at once.
void InputScript::advance(int64_t tick)
{
    while (m_ChainNext < m_Chain.size())
    {
        const ChainStep& s = m_Chain[m_ChainNext];
        if (s.wait)
        {
            // What the board shows once the chain's events so far have been handled.
            std::string now;
            // A wait is not looked at until the tick after the chain's latest event. If that event
            // sits at tick 50, the board is first read at 51; otherwise a value left from before
            // the event could satisfy the wait. A name that is not on the board counts as not met.
            if (tick <= m_ChainLast || !BoardValue(s.name, &now) || now != s.value)
                return;
            // The next "+N" counts from the tick at which the wait was met.
            m_ChainTick = tick;
            ++m_ChainNext;
            continue;
        }
        // Deltas add up: with the chain at 100, "+30" gives 130 and a second "+30" gives 160. If
        // the current tick is already past the result, the step moves up to the current tick,
        // since events placed earlier would never be looked up.
        const int64_t at = std::max(std::min(m_ChainTick + s.delta, kMaxTick), tick);
        for (ScriptEvent e : s.events)
        {
            // The event's own tick is an offset, 0 or, for the release of a key press, 1.
            e.tick += at;
            m_ChainLast = std::max(m_ChainLast, e.tick);
            // upper_bound finds the place after the events already at that tick, so the list stays
            // sorted and chain events keep their order among themselves.
            auto pos = std::upper_bound(m_Events.begin(), m_Events.end(), e.tick,
                                        [](int64_t t, const ScriptEvent& x) { return t < x.tick; });
            m_Events.insert(pos, std::move(e));
        }
        for (DeviceEvent d : s.deviceEvents)
        {
            d.tick += at;
            m_ChainLast = std::max(m_ChainLast, d.tick);
            auto pos = std::upper_bound(m_DeviceEvents.begin(), m_DeviceEvents.end(), d.tick,
                                        [](int64_t t, const DeviceEvent& x) { return t < x.tick; });
            m_DeviceEvents.insert(pos, std::move(d));
        }
        // Set to the step's own tick and not to m_ChainLast, so the release of a key press does
        // not shift the next delta.
        m_ChainTick = at;
        ++m_ChainNext;
    }
}

std::string InputScript::pendingWait() const
{
    for (size_t i = m_ChainNext; i < m_Chain.size(); ++i)
        if (m_Chain[i].wait)
        {
            std::string now;
            if (!BoardValue(m_Chain[i].name, &now))
                now = "not posted";
            return "line " + std::to_string(m_Chain[i].line) + " waits for " + m_Chain[i].name + " = " +
                   m_Chain[i].value + " (it is " + now + ")";
        }
    return {};
}

bool InputScript::load(const std::string& path, std::string* error)
{
    // A folder opens as a stream that reads nothing: it would pass as an empty script.
    struct stat st
    {
    };
    // A path that stat cannot read is let through, and the open below then reports it.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    {
        *error = path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file") + ", not an input script";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        *error = "cannot open " + path;
        return false;
    }
    std::ostringstream ss;
    // An empty file makes this insertion set the fail state of ss, but str() still returns an
    // empty text, which parses as a script without events.
    ss << in.rdbuf();
    return parse(ss.str(), error);
}

// Returns copies in list order, so the result stays valid when a later advance() inserts into
// m_Events. A tick without events gives an empty list.
std::vector<ScriptEvent> InputScript::eventsAt(int64_t tick) const
{
    auto lo = std::lower_bound(m_Events.begin(), m_Events.end(), tick,
                               [](const ScriptEvent& e, int64_t t) { return e.tick < t; });
    std::vector<ScriptEvent> out;
    for (auto it = lo; it != m_Events.end() && it->tick == tick; ++it)
        out.push_back(*it);
    return out;
}

// Same lookup for sensor, pad, toolbar and key frame events. As the lists are separate, the order
// between a touch and a sensor line of the same tick can be told only from their line fields.
std::vector<DeviceEvent> InputScript::deviceEventsAt(int64_t tick) const
{
    auto lo = std::lower_bound(m_DeviceEvents.begin(), m_DeviceEvents.end(), tick,
                               [](const DeviceEvent& e, int64_t t) { return e.tick < t; });
    std::vector<DeviceEvent> out;
    for (auto it = lo; it != m_DeviceEvents.end() && it->tick == tick; ++it)
        out.push_back(*it);
    return out;
}
} // namespace plat::host
