#include "engine/text-and-canvas/gui/GUIManager.h"

// Sections: services and managed calls; the display stack and the states;
// the manager and its behaviour list; event delivery; the frame entry points;
// one behaviour's OnGUI; the module object and its start and shut-down.

#include <algorithm>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/Object.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIClip.h"
#include "engine/text-and-canvas/gui/GUIUtility.h"
#include "engine/text-and-canvas/gui/GUIWindows.h"

// --- services and managed calls ---------------------------------------------------------

namespace
{
IMGUIHostServices s_HostServices;
GUIScriptCalls s_ScriptCalls;
bool s_ScriptCallsSet = false;

void BridgeMakeMasterEventCurrent(int32_t display)
{
    ScriptingMethodPtr method = GetIMGUIModuleClassHandles().event_Internal_MakeMasterEventCurrent;
    if (!method)
        return;
    ManagedCall call(method);
    call.AddInt(display);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void BridgeBeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutType)
{
    ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_BeginGUI;
    if (!method)
        return;
    ManagedCall call(method);
    call.AddInt(skinMode);
    call.AddInt(instanceID);
    call.AddInt(layoutType);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void BridgeEndGUI(int32_t layoutType)
{
    ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_EndGUI;
    if (!method)
        return;
    ManagedCall call(method);
    call.AddInt(layoutType);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void BridgeInvokeOnGUI(const void* method, int32_t instanceID, void** exception)
{
    Object* object = InstanceIDToLoadedObject(instanceID);
    ScriptingObjectPtr wrapper = object ? GetLiveScriptingWrapper(object) : nullptr;
    if (wrapper == nullptr || method == nullptr)
        return;
    ManagedCall call(wrapper, static_cast<ScriptingMethodPtr>(method));
    call.SetLogExceptions(false);
    ScriptingExceptionPtr raised = nullptr;
    call.Invoke(&raised);
    *exception = raised;
}

bool BridgeEndGUIFromException(void* exception)
{
    ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_EndGUIFromException;
    if (!method)
        return false;
    ManagedCall call(method);
    call.SetLogExceptions(false);
    call.AddObject(static_cast<ScriptingObjectPtr>(exception));
    ScriptingExceptionPtr raised = nullptr;
    return call.InvokeBool(&raised);
}

void BridgeLogException(void* exception, int32_t contextInstanceID)
{
    LogScriptingException(static_cast<ScriptingExceptionPtr>(exception), contextInstanceID, nullptr, true);
}

bool BridgeIsInstanceAlive(int32_t instanceID)
{
    return InstanceIDToLoadedObject(instanceID) != nullptr;
}

void BridgeSetMouseMoved()
{
    ScriptingMethodPtr method = GetCoreModuleClassHandles().sendMouseEvents_SetMouseMoved;
    if (!method)
        return;
    ManagedCall call(method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

int32_t BridgeGetTargetDisplayMask(void* managedObject)
{
    if (managedObject == nullptr)
        return 1;
    ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUITargetAttribute_GetGUITargetAttrValue;
    if (!method)
        return 1;
    ManagedCall call(method);
    call.SetLogExceptions(false);
    call.AddObject(static_cast<ScriptingObjectPtr>(managedObject));
    call.AddString("OnGUI");
    ScriptingExceptionPtr exception = nullptr;
    const int32_t mask = call.InvokeInt(&exception);
    return exception != nullptr || mask == -1 ? 1 : mask;
}

GUIScriptCalls& ScriptCalls()
{
    if (!s_ScriptCallsSet)
        ResetGUIScriptCalls();
    return s_ScriptCalls;
}
} // namespace

IMGUIHostServices& GetIMGUIHostServices()
{
    return s_HostServices;
}

GUIScriptCalls& GetGUIScriptCalls()
{
    return ScriptCalls();
}

void ResetGUIScriptCalls()
{
    s_ScriptCallsSet = true;
    s_ScriptCalls.makeMasterEventCurrent = &BridgeMakeMasterEventCurrent;
    s_ScriptCalls.beginGUI = &BridgeBeginGUI;
    s_ScriptCalls.endGUI = &BridgeEndGUI;
    s_ScriptCalls.invokeOnGUI = &BridgeInvokeOnGUI;
    s_ScriptCalls.endGUIFromException = &BridgeEndGUIFromException;
    s_ScriptCalls.logException = &BridgeLogException;
    // Exceptions are collected objects held on the stack while the call runs.
    s_ScriptCalls.releaseException = nullptr;
    s_ScriptCalls.isInstanceAlive = &BridgeIsInstanceAlive;
    s_ScriptCalls.setMouseMoved = &BridgeSetMouseMoved;
    s_ScriptCalls.getTargetDisplayMask = &BridgeGetTargetDisplayMask;
}

// --- the display stack and the states ---------------------------------------------------

namespace
{
GUIManager* s_Manager = nullptr;
GUIState* s_States[kGUIDisplayCount] = {};
int32_t s_DisplayStack[kGUIDisplayStackSize];
int32_t s_DisplayStackTop = -1;

struct DisplayStackGuard
{
    explicit DisplayStackGuard(int32_t display) { PushGUIDisplay(display); }
    ~DisplayStackGuard() { PopGUIDisplay(); }
    DisplayStackGuard(const DisplayStackGuard&) = delete;
    DisplayStackGuard& operator=(const DisplayStackGuard&) = delete;
};

void CreateStates()
{
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        if (s_States[d] == nullptr)
            s_States[d] = NewWithLabel(GUIState, kMemEditorGui, d);
}
} // namespace

GUIState& GetGUIState(int32_t displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
    {
        ErrorString("GUI display index out of range");
        displayIndex = 0;
    }
    CreateStates();
    return *s_States[displayIndex];
}

void ForgetGUIEvent(const InputEvent* event)
{
    for (GUIState* state : s_States)
        if (state && &state->GetCurrentEvent() == event)
            state->SetCurrentEvent(nullptr);
}

GUIState& GetCurrentGUIState()
{
    return GetGUIState(s_DisplayStackTop >= 0 ? s_DisplayStack[s_DisplayStackTop] : 0);
}

void PushGUIDisplay(int32_t displayIndex)
{
    // A nesting this deep is a runaway recursion; the extra levels reuse the top.
    if (s_DisplayStackTop + 1 >= kGUIDisplayStackSize)
    {
        ErrorString("GUI display stack overflow");
        return;
    }
    s_DisplayStack[++s_DisplayStackTop] = displayIndex;
}

int32_t PopGUIDisplay()
{
    if (s_DisplayStackTop < 0)
        return 0;
    return s_DisplayStack[s_DisplayStackTop--];
}

// --- the manager and its behaviour list ----------------------------------------------------

GUIManager::GUIManager()
{
    m_Behaviours.previous = m_Behaviours.next = &m_Behaviours;
    for (InputEvent& event : m_LastEvents)
        event.type = 0;
}

GUIManager::~GUIManager()
{
    while (HasBehaviours())
        m_Behaviours.next->RemoveFromList();
    for (GUIKeyboardState& keyboard : m_KeyboardStates)
        if (keyboard.windowState)
        {
            DeleteWithLabel(keyboard.windowState, kMemEditorGui);
            keyboard.windowState = nullptr;
        }
}

void GUIManager::RegisterBehaviour(GUIBehaviourListNode& node)
{
    node.RemoveFromList();
    node.previous = m_Behaviours.previous;
    node.next = &m_Behaviours;
    m_Behaviours.previous->next = &node;
    m_Behaviours.previous = &node;
}

size_t GUIManager::CountBehaviours() const
{
    size_t count = 0;
    for (const GUIBehaviourListNode* n = m_Behaviours.next; n != &m_Behaviours; n = n->next)
        ++count;
    return count;
}

template <class Visit> void GUIManager::WalkBehaviours(Visit&& visit)
{
    if (!HasBehaviours())
        return;
    // Set the whole ring aside behind a local head; the manager's list starts empty.
    GUIBehaviourListNode pending;
    pending.next = m_Behaviours.next;
    pending.previous = m_Behaviours.previous;
    pending.next->previous = &pending;
    pending.previous->next = &pending;
    m_Behaviours.next = m_Behaviours.previous = &m_Behaviours;
    while (pending.next != &pending)
    {
        GUIBehaviourListNode* node = pending.next;
        node->RemoveFromList();
        RegisterBehaviour(*node);
        visit(*node->owner);
    }
}

// --- event delivery -------------------------------------------------------------------------

namespace
{
void MoveKeyboardStateIn(GUIKeyboardState& keyboard, GUIState& state)
{
    state.keyboardControl = keyboard.keyboardControl;
    state.containerFocus = keyboard.containerFocus;
    state.windowState = keyboard.windowState;
    keyboard.windowState = nullptr;
    state.namedControls.swap(keyboard.namedControls);
}

void MoveKeyboardStateOut(GUIState& state, GUIKeyboardState& keyboard)
{
    keyboard.keyboardControl = state.keyboardControl;
    keyboard.containerFocus = state.containerFocus;
    keyboard.windowState = state.windowState;
    state.windowState = nullptr;
    keyboard.namedControls.swap(state.namedControls);
    state.namedControls.clear();
}

bool IsAlive(const GUIScriptEntry& entry)
{
    GUIScriptCalls& calls = ScriptCalls();
    return calls.isInstanceAlive == nullptr || calls.isInstanceAlive(entry.instanceID);
}

// One layout behaviour's OnGUI (layout type 1); false when it is gone.
bool CallEntry(const GUIScriptEntry& entry, int32_t display)
{
    if (!IsAlive(entry))
        return false;
    return entry.behaviour->DoGUI(1, 0, display);
}

// Both the list and the window state survive an event whose windows draw
// with a window being destroyed; windows hold managed references only
// during the event.
void DrawWindowsAtTopLevel(GUIState& state)
{
    InputEvent& event = state.GetCurrentEvent();
    GUIClip::BeginTopLevel(state.clipState, event);
    GUIWindows::EndWindows(state);
    GUIClip::EndTopLevel(state.clipState, event);
}
} // namespace

void GUIManager::DoGUIEvent(InputEvent& event, bool frontToBack)
{
    const int32_t display = event.displayIndex >= 0 && event.displayIndex < kGUIDisplayCount ? event.displayIndex : 0;
    GUIState& state = GetGUIState(display);
    GUIScriptCalls& calls = ScriptCalls();
    if (calls.makeMasterEventCurrent)
        calls.makeMasterEventCurrent(display);
    InputEvent& current = state.GetCurrentEvent();
    if (&current != &event)
        current = event;
    DisplayStackGuard displayGuard(display);

    GUIKeyboardState& keyboard = m_KeyboardStates[display];
    MoveKeyboardStateIn(keyboard, state);
    state.clipState.pixelsPerPoint = 1.0f;

    if (!HasBehaviours())
    {
        MoveKeyboardStateOut(state, keyboard);
        GUIWindows::ReleaseWindowReferences(state);
        m_MouseUsedLastEvent = 0;
        return;
    }

    if (s_HostServices.isCursorLocked && s_HostServices.isCursorLocked())
        current.mousePosition = Vector2f(-10000.0f, -10000.0f);

    const int32_t entryType = current.type;
    int32_t tabDirection = 0;
    if (entryType == InputEvent::kKeyDown && (current.character == 9 || current.character == 25))
        tabDirection = (current.modifiers & 1) ? -1 : 1;

    // Collect: non-layout behaviours run at once, until one uses the event.
    m_LayoutEntries.clear();
    m_LayoutEntries.reserve(CountBehaviours());
    bool usedByPlainBehaviour = false;
    WalkBehaviours(
        [&](IGUIBehaviour& behaviour)
        {
            if ((behaviour.GetGUIDisplayMask() & (1 << (display % 32))) == 0)
                return;
            if (behaviour.GetUseGUILayout())
            {
                GUIScriptEntry entry;
                entry.behaviour = &behaviour;
                entry.instanceID = behaviour.GetGUIInstanceID();
                m_LayoutEntries.push_back(entry);
            }
            else if (!usedByPlainBehaviour)
                usedByPlainBehaviour = behaviour.DoGUI(0, 0, display);
        });

    const bool modal = state.windowState != nullptr && state.windowState->modalWindow != nullptr;
    m_DepthList.clear();

    // Layout pass: every layout behaviour declares its controls and its depth.
    if (!m_LayoutEntries.empty())
    {
        current.type = InputEvent::kLayout;
        GUIWindows::BeginWindows(state, true);
        for (GUIScriptEntry& entry : m_LayoutEntries)
        {
            if (!IsAlive(entry))
                continue;
            entry.behaviour->DoGUI(1, 0, display);
            entry.depth = state.depth;
            m_DepthList.push_back(entry);
        }
        DrawWindowsAtTopLevel(state);
        std::stable_sort(m_DepthList.begin(), m_DepthList.end(),
                         [](const GUIScriptEntry& a, const GUIScriptEntry& b) { return a.depth < b.depth; });
        // An event a plain behaviour already used stays used: restoring the
        // entry type would hand it on as if nobody had taken it.
        current.type = usedByPlainBehaviour ? int32_t(InputEvent::kUsed) : entryType;
    }

    bool used = usedByPlainBehaviour;
    const size_t count = m_DepthList.size();
    if (frontToBack)
    {
        state.mouseUsed = m_MouseUsedLastEvent;
        if (!used && count > 0)
        {
            // Windows sit in front of entries of depth 1 or more.
            size_t windowsAt = count - 1;
            if (modal)
                windowsAt = 0;
            else
                for (size_t i = 0; i < count; ++i)
                    if (m_DepthList[i].depth >= 1)
                    {
                        windowsAt = i;
                        break;
                    }
            for (size_t i = 0; i < count && !used; ++i)
            {
                if (i == windowsAt)
                {
                    GUIWindows::BeginWindows(state, true);
                    used = CallEntry(m_DepthList[i], display);
                    GUIWindows::EndWindows(state);
                }
                else
                    used = CallEntry(m_DepthList[i], display);
            }
        }
        if (entryType == InputEvent::kMouseDown && !used)
            state.keyboardControl = 0;
        if (entryType == InputEvent::kMouseDown || entryType == InputEvent::kMouseUp)
            state.mouseUsed = (state.mouseUsed || used) ? 1 : 0;
    }
    else
    {
        state.mouseUsed = 0;
        m_MouseUsedLastEvent = 0;
        GUIWindows::BeginWindows(state, true);
        bool windowsDrawn = false;
        for (size_t i = count; i-- > 0;)
        {
            CallEntry(m_DepthList[i], display);
            if (!windowsDrawn && (i == 0 || m_DepthList[i - 1].depth < 1))
            {
                DrawWindowsAtTopLevel(state);
                windowsDrawn = true;
            }
        }
        if (modal)
        {
            GUIClip::BeginTopLevel(state.clipState, current);
            GUIWindows::DrawModalWindow(state);
            GUIClip::EndTopLevel(state.clipState, current);
        }
    }

    // Tab moves the keyboard focus when no control took the key.
    if (tabDirection != 0 && !used && count > 0)
    {
        GUIWindowState* windows = state.windowState;
        GUIWindow* focused = windows ? windows->FindWindow(windows->focusedWindowID) : nullptr;
        if (focused != nullptr)
        {
            IDList* list = &focused->idList;
            state.keyboardControl = CycleKeyboardControl(&list, 1, tabDirection > 0);
        }
        else
        {
            dynamic_array<IDList*> lists(kMemTempAlloc);
            lists.reserve(count);
            for (const GUIScriptEntry& entry : m_DepthList)
                if (IsAlive(entry))
                    lists.push_back(&entry.behaviour->GetGUIIDList());
            state.keyboardControl = CycleKeyboardControl(lists.data(), lists.size(), tabDirection > 0);
        }
    }

    MoveKeyboardStateOut(state, keyboard);
    GUIWindows::ReleaseWindowReferences(state);
    m_MouseUsedLastEvent = state.mouseUsed ? 1 : 0;
    if (m_MouseUsedLastEvent && calls.setMouseMoved)
        calls.setMouseMoved();
    event.type = current.type;
}

// --- the frame entry points ----------------------------------------------------------------

GUIManager& GetGUIManager()
{
    if (s_Manager == nullptr)
        s_Manager = NewWithLabel(GUIManager, kMemNewDelete);
    return *s_Manager;
}

void DoGUIEvent(InputEvent& event, bool frontToBack)
{
    GetGUIManager().DoGUIEvent(event, frontToBack);
}

void ProcessGUIInputEvents()
{
    const IMGUIHostServices& host = s_HostServices;
    if (host.eventCount == nullptr || host.eventAt == nullptr)
        return;
    GUIManager& manager = GetGUIManager();
    if (host.newestEventOfDisplay)
        for (int32_t d = 0; d < kGUIDisplayCount; ++d)
            if (const InputEvent* newest = host.newestEventOfDisplay(d))
                manager.GetLastEvent(d) = *newest;

    dynamic_array<size_t> usedIndices(kMemTempAlloc);
    const size_t count = host.eventCount();
    for (size_t i = 0; i < count && i < host.eventCount(); ++i)
    {
        InputEvent copy(*host.eventAt(i));
        if (copy.type == InputEvent::kMouseMove)
            continue;
        manager.DoGUIEvent(copy, true);
        if (copy.type == InputEvent::kUsed)
            usedIndices.push_back(i);
    }
    if (host.eraseEventAt)
        for (size_t i = usedIndices.size(); i-- > 0;)
            host.eraseEventAt(usedIndices[i]);
}

void RepaintGUIDisplay(int32_t displayIndex)
{
    if (s_HostServices.clearInputResetWatch)
        s_HostServices.clearInputResetWatch();
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return;
    GUIManager& manager = GetGUIManager();
    InputEvent event(manager.GetLastEvent(displayIndex));
    event.type = InputEvent::kRepaint;
    event.displayIndex = displayIndex;
    manager.DoGUIEvent(event, false);
}

// --- one behaviour's OnGUI --------------------------------------------------------------------

void BeginGUIState(GUIState& state, IDList* idList)
{
    state.currentIDList = idList;
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    if (idList)
        idList->BeginOnGUI();
    ++state.guiDepth;
}

void EndGUIState(GUIState& state)
{
    state.nextControlName.clear();
    state.mouseTooltip.clear();
    state.keyboardTooltip.clear();
    state.currentIDList = nullptr;
    --state.guiDepth;
}

bool CallBehaviourOnGUI(int32_t displayIndex, IDList* idList, int32_t layoutType, int32_t skinMode,
                        const void* onGUIMethod, int32_t instanceID)
{
    if (GetGUIUtilityState().suspended)
        return false;
    GUIScriptCalls& calls = ScriptCalls();
    GUIState& state = GetGUIState(displayIndex);
    GUIClip::BeginTopLevel(state.clipState, state.GetCurrentEvent());
    BeginGUIState(state, idList);
    if (calls.beginGUI)
        calls.beginGUI(skinMode, instanceID, layoutType);
    void* exception = nullptr;
    if (calls.invokeOnGUI)
        calls.invokeOnGUI(onGUIMethod, instanceID, &exception);
    if (exception == nullptr)
    {
        if (calls.endGUI)
            calls.endGUI(layoutType);
        EndGUIState(state);
        GUIClip::EndTopLevel(state.clipState, state.GetCurrentEvent());
    }
    else
    {
        const bool handled = calls.endGUIFromException && calls.endGUIFromException(exception);
        GUIClip::Clear(state.clipState);
        EndGUIState(state);
        if (!handled && calls.logException)
            calls.logException(exception, instanceID);
        if (calls.releaseException)
            calls.releaseException(exception);
        if (!handled)
            return false;
    }
    return state.GetCurrentEvent().type == InputEvent::kUsed;
}

// --- the module object and its start and shut-down ------------------------------------------

namespace
{
class IMGUIModuleImpl final : public IIMGUI
{
public:
    bool CallBehaviourOnGUI(int32_t displayIndex, IDList* idList, int32_t layoutType, int32_t skinMode,
                            const void* onGUIMethod, int32_t instanceID) override
    {
        return ::CallBehaviourOnGUI(displayIndex, idList, layoutType, skinMode, onGUIMethod, instanceID);
    }
    void RegisterGUIBehaviour(GUIBehaviourListNode& node) override { GetGUIManager().RegisterBehaviour(node); }
    void* GetGUIStyleClass() override { return GetIMGUIModuleClassHandles().gUIStyle; }
    int32_t GetGUITargetDisplayMask(void* managedObject) override
    {
        GUIScriptCalls& calls = ScriptCalls();
        return calls.getTargetDisplayMask ? calls.getTargetDisplayMask(managedObject) : 1;
    }
};

IMGUIModuleImpl* s_Module = nullptr;

void SetSuspended()
{
    GetGUIUtilityState().suspended = 1;
}
void ClearSuspended()
{
    GetGUIUtilityState().suspended = 0;
}

// The engine events after which OnGUI is held back and resumed.
constexpr int kSuspendEventList = 21;
constexpr int kResumeEventList = 26;

void InitializeIMGUIModuleCallback()
{
    InitializeIMGUIModule();
}
void CleanupIMGUIModuleCallback()
{
    CleanupIMGUIModule();
}
} // namespace

void InitializeIMGUIModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = NewWithLabel(IMGUIModuleImpl, kMemEditorGui);
    SetIMGUIInterface(s_Module);
    RegisterGUIStyleFieldAccess();
    gFrameSteps.immediateGUIUpdate = &ProcessGUIInputEvents;
    gFrameSteps.displayGUIHook = &RepaintGUIDisplay;
    GetGUIManager();
    CreateStates();
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    if (CallbackArray* list = events.GetList(kSuspendEventList); list && !list->Contains(&SetSuspended))
        list->Register(&SetSuspended);
    if (CallbackArray* list = events.GetList(kResumeEventList); list && !list->Contains(&ClearSuspended))
        list->Register(&ClearSuspended);
}

void CleanupIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    for (GUIState*& state : s_States)
        if (state)
        {
            if (state->windowState)
            {
                DeleteWithLabel(state->windowState, kMemEditorGui);
                state->windowState = nullptr;
            }
            DeleteWithLabel(state, kMemEditorGui);
            state = nullptr;
        }
    if (s_Manager)
        DeleteWithLabel(s_Manager, kMemNewDelete);
    s_Manager = nullptr;
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    if (CallbackArray* list = events.GetList(kSuspendEventList))
        list->Unregister(&SetSuspended);
    if (CallbackArray* list = events.GetList(kResumeEventList))
        list->Unregister(&ClearSuspended);
    if (gFrameSteps.immediateGUIUpdate == &ProcessGUIInputEvents)
        gFrameSteps.immediateGUIUpdate = nullptr;
    if (gFrameSteps.displayGUIHook == &RepaintGUIDisplay)
        gFrameSteps.displayGUIHook = nullptr;
    UnregisterGUIStyleFieldAccess();
    FreeIMGUIModuleClassHandles();
    SetIMGUIInterface(nullptr);
    DeleteWithLabel(s_Module, kMemEditorGui);
    s_Module = nullptr;
    s_DisplayStackTop = -1;
}

bool IsIMGUIModuleInitialized()
{
    return s_Module != nullptr;
}

void RegisterIMGUIModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (callbacks.initializeModules.Contains(&InitializeIMGUIModuleCallback))
        return;
    callbacks.initializeModules.Register(&InitializeIMGUIModuleCallback);
    callbacks.shutdownModules.Register(&CleanupIMGUIModuleCallback);
}
