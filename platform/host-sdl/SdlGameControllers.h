#pragma once
// SDL game controllers as the stand-in's controllers: each opened SDL pad
// takes the lowest free slot and connects there with the extended profile;
// its buttons, sticks and triggers set the same controls the input script's
// "pad" lines set, and its start button is the pause button.
#include "platform/host/SdlLibrary.h"

#include <SDL.h>

#include <map>

namespace plat::host
{
class SdlGameControllers
{
public:
    SdlGameControllers() = default;
    ~SdlGameControllers();
    SdlGameControllers(const SdlGameControllers&) = delete;
    SdlGameControllers& operator=(const SdlGameControllers&) = delete;

    // Starts SDL's controller subsystem; false (and nothing delivered) when
    // it is not available.
    bool open();
    // Handles a controller event; false for any other event.
    bool handle(const SDL_Event& e);
    // The slot of an SDL joystick instance, -1 when it is not connected.
    int slotOf(SDL_JoystickID id) const;

private:
    void add(int deviceIndex);
    void remove(SDL_JoystickID id);
    bool m_Open = false;
    std::map<SDL_JoystickID, std::pair<int, SDL_GameController*>> m_Pads;
};

// The control a controller button sets ("A", "up", ...), null for buttons
// the stand-in has no control for (the start button pauses instead).
const char* ControllerButtonName(int sdlButton);
// The stand-in's value for an SDL axis: sticks from -32768..32767 to -1..1
// with y pointing up, triggers from 0..32767 to 0..1.
float ControllerAxisValue(int sdlAxis, int raw);
// The stick axis name ("leftx", ...) or trigger button name, null when unknown.
const char* ControllerAxisName(int sdlAxis, bool* isTrigger);
} // namespace plat::host
