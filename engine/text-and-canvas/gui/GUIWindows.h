#pragma once
// Immediate-mode GUI windows: movable panels whose contents come from a
// managed callback. The event dispatch begins and ends windows at fixed
// points; here is decided which window an event goes to, the windows draw
// back to front, windows not declared in a layout pass go away, and the
// focused and modal windows are tracked.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/input/IDList.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/strings/CoreString.h"
#include "engine/text-and-canvas/gui/GUIState.h"

struct GUIStyle;

// Managed references a window holds (callback, skin, style): opaque handles
// of the scripting bridge, 0 = none.
typedef uintptr_t GUIManagedHandle;

struct GUIWindow
{
    int32_t id = 0;
    int32_t ownerInstanceID = 0;
    IDList idList;
    Rectf rect;
    int32_t depth = 0; // lower is in front
    core::string title{kMemEditorGui};
    int32_t titleImage = 0;
    uint8_t used = 0;
    uint8_t moved = 0;
    uint8_t forceRect = 0;
    GUIManagedHandle callback = 0;
    GUIManagedHandle skin = 0;
    GUIManagedHandle style = 0;
    // The frame's style, when the native side knows it (drawn on repaint).
    const GUIStyle* nativeStyle = nullptr;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4x4f matrix;
    int32_t enabled = 1;
};

struct GUIWindowState
{
    GUIWindowState() = default;
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    dynamic_array<GUIWindow*> windows{kMemEditorGui}; // sorted by depth, front first
    int32_t focusedWindowID = -1;
    uint8_t needsSort = 0;
    GUIWindow* drawnWindow = nullptr;
    GUIWindow* modalWindow = nullptr; // not part of the array

    GUIWindow* FindWindow(int32_t id) const;
};

// Hooks of the windows toward the managed side and the style painter.
struct GUIWindowCalls
{
    // Runs the window's contents; an exception comes back in `exception`.
    void (*callWindowDelegate)(GUIWindow& window, void** exception) = nullptr;
    void (*releaseHandle)(GUIManagedHandle handle) = nullptr;
    // Draws the frame of a window on repaint.
    void (*drawWindowFrame)(GUIState& state, GUIWindow& window, bool hover, bool on) = nullptr;
};
GUIWindowCalls& GetGUIWindowCalls();

namespace GUIWindows
{
// What a managed window call records for the current event: creates the
// window when new, updates its settings and marks it declared. The window
// gets the state's colours, enabled flag and GUI matrix.
GUIWindow& DeclareWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& rect, const char* title,
                         bool modal);
void SortWindows(GUIWindowState& windows);
void BeginWindows(GUIState& state, bool withClip);
void EndWindows(GUIState& state);
void DrawModalWindow(GUIState& state);
GUIWindow* WindowUnderMouse(GUIState& state);
GUIWindow* WindowForEvent(GUIState& state);
void RunWindow(GUIWindow& window, GUIState& state);
void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);
Rectf GetWindowRect(GUIState& state, int32_t id);
void ReleaseWindowReferences(GUIState& state);
void DeleteWindow(GUIWindow* window);
} // namespace GUIWindows
