/*
 * Turns SDL controller events into presses and axis values on numbered controller slots. handle()
 * receives each event, sends device arrivals and departures to add() and remove(), and translates
 * the rest through the name and value helpers. m_Pads links SDL's instance id to a slot and an
 * opened handle, and a slot is taken just as long as an entry holds it. open() must succeed first,
 * because handle() turns every event away until then.
 */
#include "platform/host-sdl/SdlGameControllers.h"

#include "platform/sensors/Controller.h"

#include <algorithm>

namespace plat::host
{
namespace
{
constexpr int kMaxSlots = 16;
}

const char* ControllerButtonName(int b)
{
    switch (b)
    {
    case SDL_CONTROLLER_BUTTON_A:
        return "A";
    case SDL_CONTROLLER_BUTTON_B:
        return "B";
    case SDL_CONTROLLER_BUTTON_X:
        return "X";
    case SDL_CONTROLLER_BUTTON_Y:
        return "Y";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "leftshoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "rightshoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "right";
    // The start button lands here too, but handle() deals with it before asking for a name.
    default:
        return nullptr;
    }
}

// isTrigger must not be null: it is written on every call, unknown axes included.
const char* ControllerAxisName(int axis, bool* isTrigger)
{
    *isTrigger = false;
    switch (axis)
    {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return "leftx";
    case SDL_CONTROLLER_AXIS_LEFTY:
        return "lefty";
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return "rightx";
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return "righty";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        *isTrigger = true;
        return "lefttrigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        *isTrigger = true;
        return "righttrigger";
    default:
        return nullptr;
    }
}

float ControllerAxisValue(int axis, int raw)
{
    // The negative range is one step longer: -32768 / 32767 falls just below -1 and is clamped to
    // it.
    const float v = std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
    // SDL's stick y grows downwards; the controllers report up as positive.
    if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY)
        return -v;
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        return std::max(v, 0.0f);
    return v;
}

SdlGameControllers::~SdlGameControllers()
{
    for (auto& [id, pad] : m_Pads)
    {
        sensors::Controller::Disconnect(pad.first);
        Sdl().GameControllerClose(pad.second);
    }
    // Runs after the pads are closed, and only to balance an InitSubSystem that succeeded.
    if (m_Open)
        Sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGameControllers::open()
{
    if (LoadSdl() == nullptr)
        return false;
    if (Sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    m_Open = true;
    // Pads present at start arrive as "device added" events too.
    return true;
}

int SdlGameControllers::slotOf(SDL_JoystickID id) const
{
    auto it = m_Pads.find(id);
    return it == m_Pads.end() ? -1 : it->second.first;
}

void SdlGameControllers::add(int deviceIndex)
{
    SDL_GameController* pad = Sdl().GameControllerOpen(deviceIndex);
    if (!pad)
        return;
    // The device index only serves to open the pad; later events carry the instance id, so that is
    // the key.
    SDL_JoystickID id = Sdl().JoystickInstanceID(Sdl().GameControllerGetJoystick(pad));
    if (m_Pads.count(id))
    {
        // SDL counts opens of the same pad, so this drops the extra reference and the stored
        // handle stays valid.
        Sdl().GameControllerClose(pad);
        return;
    }
    int slot = 0;
    // With slots 0 and 2 taken, this stops at 1.
    while (slot < kMaxSlots &&
           std::any_of(m_Pads.begin(), m_Pads.end(), [slot](const auto& p) { return p.second.first == slot; }))
        ++slot;
    // With all 16 slots taken, the first test short-circuits and Connect is not called. A refused
    // pad gets no entry, so its later events find slot -1.
    if (slot == kMaxSlots || !sensors::Controller::Connect(slot, sensors::kProfileExtended))
    {
        Sdl().GameControllerClose(pad);
        return;
    }
    m_Pads[id] = {slot, pad};
}

void SdlGameControllers::remove(SDL_JoystickID id)
{
    auto it = m_Pads.find(id);
    if (it == m_Pads.end())
        return;
    sensors::Controller::Disconnect(it->second.first);
    Sdl().GameControllerClose(it->second.second);
    // Erased last, since both calls above read through the iterator; the slot is then free for the
    // next add().
    m_Pads.erase(it);
}

bool SdlGameControllers::handle(const SDL_Event& e)
{
    if (!m_Open)
        return false;
    switch (e.type)
    {
    case SDL_CONTROLLERDEVICEADDED:
        add(e.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Here "which" is an instance id, whereas for an added device it is an index.
        remove(e.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    {
        const int slot = slotOf(e.cbutton.which);
        // Still reported as handled, so the caller's own event switch doesn't see it.
        if (slot < 0)
            return true;
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
        {
            if (down)
                sensors::Controller::PressPause(slot);
        }
        else if (const char* name = ControllerButtonName(e.cbutton.button))
            sensors::Controller::SetButton(slot, name, down ? 1.0f : 0.0f);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION:
    {
        const int slot = slotOf(e.caxis.which);
        bool trigger = false;
        const char* name = ControllerAxisName(e.caxis.axis, &trigger);
        if (slot < 0 || !name)
            return true;
        const float v = ControllerAxisValue(e.caxis.axis, e.caxis.value);
        // Triggers are buttons with analogue pressure: a raw 16384 sets about 0.5.
        if (trigger)
            sensors::Controller::SetButton(slot, name, v);
        else
            sensors::Controller::SetAxis(slot, name, v);
        return true;
    }
    default:
        return false;
    }
}
} // namespace plat::host
