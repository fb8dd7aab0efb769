#pragma once
// Game controllers as the host connects them: each has an extended or a
// standard gamepad profile (an extended one answers both), optionally a
// motion profile, and a pause handler that the controller's pause button
// runs on the main thread. The list is answered only while the
// GameController framework is loaded, as the class is reached by name.
//
// Host side (script lines "pad connect 0 extended", "pad 0 button A 1",
// "pad 0 axis leftx 0.5", "pad 0 pause", "pad disconnect 0"): slots are
// numbered by the script; controllers() lists connected slots in order.
#include "platform/sensors/MotionTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::sensors
{
struct ButtonInput
{
    float value = 0;
    bool pressed = false; // value at or above the press threshold
};

struct DirectionPad
{
    ButtonInput up, down, left, right;
    float xAxis = 0; // right minus left
    float yAxis = 0; // up minus down
};

struct Thumbstick
{
    float xAxis = 0, yAxis = 0; // -1..1, y up
};

struct Gamepad
{
    DirectionPad dpad;
    ButtonInput buttonA, buttonB, buttonX, buttonY, leftShoulder, rightShoulder;
};

struct ExtendedGamepad
{
    DirectionPad dpad;
    ButtonInput buttonA, buttonB, buttonX, buttonY, leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    Thumbstick leftThumbstick, rightThumbstick;
};

struct ControllerMotion
{
    Vector3 gravity, userAcceleration, rotationRate;
    Quaternion attitude;
};

enum ControllerProfile : unsigned
{
    kProfileStandard = 1,
    kProfileExtended = 2,
    kProfileMotion = 4,
};

class Controller
{
public:
    using PauseHandler = std::function<void(Controller*)>;

    // Connected controllers in slot order; empty while the framework's class
    // is not available.
    static std::vector<std::shared_ptr<Controller>> controllers();

    // Null when the controller lacks the profile. An extended controller
    // answers both gamepad() and extendedGamepad().
    const ExtendedGamepad* extendedGamepad() const { return (m_Profiles & kProfileExtended) ? &m_Extended : nullptr; }
    const Gamepad* gamepad() const
    {
        return (m_Profiles & (kProfileStandard | kProfileExtended)) ? &m_Standard : nullptr;
    }
    // The motion profile reports the scripted motion world.
    const ControllerMotion* motion() const;

    const PauseHandler& controllerPausedHandler() const { return m_PauseHandler; }
    void setControllerPausedHandler(PauseHandler h) { m_PauseHandler = std::move(h); }
    int slot() const { return m_Slot; }

    // ---- host side
    // Connects a controller in `slot` (0..15) with a profile mask; replaces
    // one already there. False for a bad slot or an empty mask.
    static bool Connect(int slot, unsigned profiles);
    static bool Disconnect(int slot);
    // Buttons: "A" "B" "X" "Y" "leftshoulder" "rightshoulder" "lefttrigger"
    // "righttrigger" "up" "down" "left" "right"; axes: "leftx" "lefty"
    // "rightx" "righty". Values are clamped to the control's range. False for
    // an unknown slot or name.
    static bool SetButton(int slot, const std::string& name, float value);
    static bool SetAxis(int slot, const std::string& name, float value);
    // Runs the pause handler of the controller in `slot`.
    static bool PressPause(int slot);
    static void DisconnectAll();
    // Parses "extended", "standard", "extended+motion"...; 0 when unknown.
    static unsigned ParseProfiles(const std::string& text);

private:
    void refresh();
    int m_Slot = 0;
    unsigned m_Profiles = 0;
    // Raw control values by name, from which both profiles are derived.
    ExtendedGamepad m_Extended;
    Gamepad m_Standard;
    mutable ControllerMotion m_Motion;
    PauseHandler m_PauseHandler;
};

extern const float kButtonPressThreshold;
} // namespace plat::sensors
