#pragma once
// Control ids, the hot control (the control holding the mouse), the keyboard
// control moved by Tab, and how an event looks to one control.
#include <cstddef>
#include <cstdint>

#include "engine/core/input/IDList.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/math/Rectf.h"
#include "engine/text-and-canvas/gui/GUIState.h"

// Focus types as controls ask for them.
enum GUIFocusType : int32_t
{
    kGUIFocusNative = 0,
    kGUIFocusKeyboard = 1,
    kGUIFocusPassive = 2,
};

int32_t GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect = nullptr);
int32_t GetFilteredEventType(const GUIState& state, const InputEvent& event);
int32_t GetEventTypeForControl(const GUIState& state, const InputEvent& event, int32_t controlID);
void SetHotControl(GUIState& state, int32_t controlID);
// The control Tab (forward) or Shift-Tab moves the keyboard focus to; 0 when
// no list has a focusable control.
int32_t CycleKeyboardControl(IDList* const* lists, size_t count, bool forward);
