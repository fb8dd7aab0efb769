#pragma once
// Touch-to-mouse emulation: once per frame, right after the touch tracker has
// built the frame's snapshot, the touches become mouse buttons 0..2, the mouse
// position and delta of the input manager and GUI mouse events.
#include <cstdint>

#include "engine/player/input/InputEvent.h"

void SimulateMouseWithTouches(int32_t displayIndex);
void SendMouseEvents(int32_t displayIndex, bool button0Down, bool button1Down, bool button2Down);
void SendMouseButtonEvent(int32_t displayIndex, int32_t button, bool down);
InputEvent MakeMouseEvent(int32_t displayIndex);

// Forgets the emulation's frame-to-frame state (the previous active count,
// the last mean position and the last button states sent). The player never
// does this; tests start from a clean state with it.
void ResetTouchMouseEmulationState();
