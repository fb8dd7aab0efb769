#include "platform/sensors/Controller.h"

#include "platform/frameworks/FrameworkRegistry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace plat::sensors
{
const float kButtonPressThreshold = 0.5f;

namespace
{
constexpr int kMaxSlots = 16;

std::map<int, std::shared_ptr<Controller>>& Slots()
{
    static std::map<int, std::shared_ptr<Controller>> slots;
    return slots;
}

float ClampUnit(float v, float lo)
{
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, lo, 1.0f);
}

void SetButtonValue(ButtonInput& b, float v)
{
    b.value = ClampUnit(v, 0);
    b.pressed = b.value >= kButtonPressThreshold;
}

ButtonInput* ButtonByName(ExtendedGamepad& g, const std::string& name)
{
    static const std::map<std::string, ButtonInput ExtendedGamepad::*> buttons = {
        {"A", &ExtendedGamepad::buttonA},
        {"B", &ExtendedGamepad::buttonB},
        {"X", &ExtendedGamepad::buttonX},
        {"Y", &ExtendedGamepad::buttonY},
        {"leftshoulder", &ExtendedGamepad::leftShoulder},
        {"rightshoulder", &ExtendedGamepad::rightShoulder},
        {"lefttrigger", &ExtendedGamepad::leftTrigger},
        {"righttrigger", &ExtendedGamepad::rightTrigger},
    };
    auto it = buttons.find(name);
    if (it != buttons.end())
        return &(g.*(it->second));
    if (name == "up")
        return &g.dpad.up;
    if (name == "down")
        return &g.dpad.down;
    if (name == "left")
        return &g.dpad.left;
    if (name == "right")
        return &g.dpad.right;
    return nullptr;
}
} // namespace

std::vector<std::shared_ptr<Controller>> Controller::controllers()
{
    std::vector<std::shared_ptr<Controller>> out;
    if (!frameworks::ClassAvailable("GCController"))
        return out;
    for (auto& [slot, c] : Slots())
        out.push_back(c);
    return out;
}

const ControllerMotion* Controller::motion() const
{
    if (!(m_Profiles & kProfileMotion))
        return nullptr;
    MotionWorld w = CurrentMotionWorld();
    m_Motion = {w.gravity, w.userAcceleration, w.rotationRate, w.attitude};
    return &m_Motion;
}

void Controller::refresh()
{
    DirectionPad& d = m_Extended.dpad;
    d.xAxis = d.right.value - d.left.value;
    d.yAxis = d.up.value - d.down.value;
    m_Standard.dpad = d;
    m_Standard.buttonA = m_Extended.buttonA;
    m_Standard.buttonB = m_Extended.buttonB;
    m_Standard.buttonX = m_Extended.buttonX;
    m_Standard.buttonY = m_Extended.buttonY;
    m_Standard.leftShoulder = m_Extended.leftShoulder;
    m_Standard.rightShoulder = m_Extended.rightShoulder;
}

bool Controller::Connect(int slot, unsigned profiles)
{
    if (slot < 0 || slot >= kMaxSlots || profiles == 0)
        return false;
    auto c = std::make_shared<Controller>();
    c->m_Slot = slot;
    c->m_Profiles = profiles;
    Slots()[slot] = c;
    return true;
}

bool Controller::Disconnect(int slot)
{
    return Slots().erase(slot) != 0;
}

void Controller::DisconnectAll()
{
    Slots().clear();
}

bool Controller::SetButton(int slot, const std::string& name, float value)
{
    auto it = Slots().find(slot);
    if (it == Slots().end())
        return false;
    ButtonInput* b = ButtonByName(it->second->m_Extended, name);
    if (!b)
        return false;
    SetButtonValue(*b, value);
    it->second->refresh();
    return true;
}

bool Controller::SetAxis(int slot, const std::string& name, float value)
{
    auto it = Slots().find(slot);
    if (it == Slots().end())
        return false;
    ExtendedGamepad& g = it->second->m_Extended;
    float v = ClampUnit(value, -1);
    if (name == "leftx")
        g.leftThumbstick.xAxis = v;
    else if (name == "lefty")
        g.leftThumbstick.yAxis = v;
    else if (name == "rightx")
        g.rightThumbstick.xAxis = v;
    else if (name == "righty")
        g.rightThumbstick.yAxis = v;
    else
        return false;
    return true;
}

bool Controller::PressPause(int slot)
{
    auto it = Slots().find(slot);
    if (it == Slots().end())
        return false;
    // Copied first: the handler may disconnect the controller.
    std::shared_ptr<Controller> c = it->second;
    if (c->m_PauseHandler)
        c->m_PauseHandler(c.get());
    return true;
}

unsigned Controller::ParseProfiles(const std::string& text)
{
    unsigned mask = 0;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t plus = text.find('+', start);
        std::string w = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        start = plus == std::string::npos ? text.size() + 1 : plus + 1;
        if (w == "extended")
            mask |= kProfileExtended;
        else if (w == "standard")
            mask |= kProfileStandard;
        else if (w == "motion")
            mask |= kProfileMotion;
        else
            return 0;
    }
    return mask;
}
} // namespace plat::sensors
