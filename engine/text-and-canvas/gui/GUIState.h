#pragma once
// The per-display immediate-mode GUI state as far as control ids and clipping
// need it, and the process-wide control bookkeeping.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/math/Color.h"
#include "engine/core/strings/CoreString.h"
#include "engine/text-and-canvas/gui/GUIClip.h"

struct IDList;
struct GUIWindowState;

struct GUIUtilityState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    uint8_t mouseUsable = 1;
    uint8_t suspended = 0;
    // The managed side's hot-control notifications, installed by the script
    // bindings; left empty, taking and releasing the mouse tells nobody.
    void (*takeCapture)() = nullptr;
    void (*removeCapture)() = nullptr;
};

// Created on first use under "EditorGui"; one for the whole process.
GUIUtilityState& GetGUIUtilityState();

struct GUINamedControl
{
    core::string name{kMemEditorGui};
    int32_t controlID = 0;
    int32_t windowID = -1;
};

struct GUIState
{
    explicit GUIState(int32_t display = 0) : displayIndex(display), ownedEvent(display) {}
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    int32_t keyboardControl = 0;
    dynamic_array<GUINamedControl> namedControls{kMemEditorGui};
    // The display's windows, lent by the GUI manager while an event is delivered.
    GUIWindowState* windowState = nullptr;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t enabled = 1;
    int32_t changed = 0;
    // The GUI depth a behaviour left after its layout call.
    int32_t depth = 0;
    // Whether controls of the current container (the display, or the window
    // being drawn) may show keyboard focus.
    int32_t containerFocus = 1;
    // Name for the next control id handed out; empty = none.
    core::string nextControlName{kMemEditorGui};
    core::string mouseTooltip{kMemEditorGui};
    core::string keyboardTooltip{kMemEditorGui};
    IDList* currentIDList = nullptr;
    // Also holds the state's pixels per point, which repaint projections use.
    GUIClipState clipState;
    GUIUtilityState* utility = &GetGUIUtilityState();
    // Id of the window whose contents are being drawn, -1 outside windows.
    int32_t drawnWindowID = -1;
    // Set while drawing when the mouse lies over a drawn element inside the clip.
    int32_t mouseUsed = 0;
    // Number of nested GUI runs now open.
    int32_t guiDepth = 0;
    int32_t displayIndex = 0;

    InputEvent& GetCurrentEvent() { return currentEvent ? *currentEvent : ownedEvent; }
    const InputEvent& GetCurrentEvent() const { return currentEvent ? *currentEvent : ownedEvent; }
    // Null: the state's own event (type 11 for its display) is current.
    void SetCurrentEvent(InputEvent* event) { currentEvent = event; }
    bool OwnsCurrentEvent() const { return currentEvent == nullptr; }

    // The control registered under `name`, or 0 when none is.
    int32_t FindNamedControl(const char* name) const;

private:
    InputEvent ownedEvent;
    InputEvent* currentEvent = nullptr;
};
