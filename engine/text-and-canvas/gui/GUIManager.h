#pragma once
// The immediate-mode GUI module: the per-display GUI states, the behaviours
// with OnGUI, and the two ways their OnGUI runs every frame: once for each
// queued input event (front to back, stopping at the first that uses it) and
// once for a repaint of each display (back to front, after its cameras and
// overlay canvases). Main thread only.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/input/IDList.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/registration/IMGUIInterface.h"
#include "engine/text-and-canvas/gui/GUIState.h"

struct GUIWindowState;

inline constexpr int32_t kGUIDisplayCount = 8;
inline constexpr int32_t kGUIDisplayStackSize = 128;

// What the dispatch needs of the player: the frame's input event queue, the
// input manager's reset-watch flag and the cursor lock. Installed by the
// player's glue; a missing service behaves as an empty queue or a clear flag.
struct IMGUIHostServices
{
    size_t (*eventCount)() = nullptr;
    InputEvent* (*eventAt)(size_t index) = nullptr;
    void (*eraseEventAt)(size_t index) = nullptr;
    const InputEvent* (*newestEventOfDisplay)(int32_t display) = nullptr;
    // Moves the first queued event into `out`; false when the queue is empty.
    bool (*popEvent)(InputEvent& out) = nullptr;
    void (*clearInputResetWatch)() = nullptr;
    bool (*isCursorLocked)() = nullptr;
};
IMGUIHostServices& GetIMGUIHostServices();

// The managed side of the GUI as the dispatch reaches it. The defaults go
// through the scripting bridge and the module's class handles; a test may
// replace any of them.
struct GUIScriptCalls
{
    void (*makeMasterEventCurrent)(int32_t display) = nullptr;
    void (*beginGUI)(int32_t skinMode, int32_t instanceID, int32_t layoutType) = nullptr;
    void (*endGUI)(int32_t layoutType) = nullptr;
    // Runs `method` on the behaviour's script instance; an exception it
    // raised comes back in `exception` (a held reference, released by
    // releaseException).
    void (*invokeOnGUI)(const void* method, int32_t instanceID, void** exception) = nullptr;
    bool (*endGUIFromException)(void* exception) = nullptr;
    void (*logException)(void* exception, int32_t contextInstanceID) = nullptr;
    void (*releaseException)(void* exception) = nullptr;
    bool (*isInstanceAlive)(int32_t instanceID) = nullptr;
    void (*setMouseMoved)() = nullptr;
    int32_t (*getTargetDisplayMask)(void* managedObject) = nullptr;
};
GUIScriptCalls& GetGUIScriptCalls();
// Puts the bridge-backed defaults back.
void ResetGUIScriptCalls();

// The keyboard side of a display kept between events.
struct GUIKeyboardState
{
    int32_t keyboardControl = 0;
    int32_t containerFocus = 1;
    GUIWindowState* windowState = nullptr;
    dynamic_array<GUINamedControl> namedControls{kMemEditorGui};
};

struct GUIScriptEntry
{
    IGUIBehaviour* behaviour = nullptr;
    int32_t instanceID = 0;
    int32_t depth = 0;
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    void RegisterBehaviour(GUIBehaviourListNode& node);
    bool HasBehaviours() const { return m_Behaviours.next != &m_Behaviours; }
    size_t CountBehaviours() const;

    GUIKeyboardState& GetKeyboardState(int32_t display) { return m_KeyboardStates[display]; }
    InputEvent& GetLastEvent(int32_t display) { return m_LastEvents[display]; }
    bool GetMouseUsedLastEvent() const { return m_MouseUsedLastEvent != 0; }
    void SetMouseUsedLastEvent(bool used) { m_MouseUsedLastEvent = used ? 1 : 0; }

    // The delivery itself (see DoGUIEvent).
    void DoGUIEvent(InputEvent& event, bool frontToBack);

    // The entries of the last event's depth list, ascending by depth.
    const dynamic_array<GUIScriptEntry>& GetDepthList() const { return m_DepthList; }

private:
    // Every node of the list in order, each linked back to the list's end
    // just before its behaviour is visited, so behaviours may leave or join
    // meanwhile.
    template <class Visit> void WalkBehaviours(Visit&& visit);

    GUIBehaviourListNode m_Behaviours; // sentinel of the circular list
    uint8_t m_MouseUsedLastEvent = 0;
    dynamic_array<GUIScriptEntry> m_DepthList{kMemEditorGui};
    dynamic_array<GUIScriptEntry> m_LayoutEntries{kMemEditorGui};
    InputEvent m_LastEvents[kGUIDisplayCount];
    GUIKeyboardState m_KeyboardStates[kGUIDisplayCount];
};

// Module start and shut-down; the start creates the manager and the eight
// states, publishes the module interface and installs the frame steps.
void InitializeIMGUIModule();
void CleanupIMGUIModule();
bool IsIMGUIModuleInitialized();
// Registers the start and shut-down with the engine's module lists, once.
void RegisterIMGUIModule();

GUIManager& GetGUIManager();
// Display index 0..7; others are reported and answered with display 0.
GUIState& GetGUIState(int32_t displayIndex);
// Every state still pointing at `event` falls back to its own event; states
// that do not exist (before the module starts, after it shut down) are not
// made for this.
void ForgetGUIEvent(const InputEvent* event);
GUIState& GetCurrentGUIState();
void PushGUIDisplay(int32_t displayIndex);
int32_t PopGUIDisplay();

// Delivers one event to the behaviours of its display; afterwards the event
// carries the type the delivery left (12 when it was used).
void DoGUIEvent(InputEvent& event, bool frontToBack);
// Frame step: delivers every queued input event and removes those used.
void ProcessGUIInputEvents();
// Per-display GUI pass of the frame: a repaint event back to front.
void RepaintGUIDisplay(int32_t displayIndex);

bool CallBehaviourOnGUI(int32_t displayIndex, IDList* idList, int32_t layoutType, int32_t skinMode,
                        const void* onGUIMethod, int32_t instanceID);
void BeginGUIState(GUIState& state, IDList* idList);
void EndGUIState(GUIState& state);
