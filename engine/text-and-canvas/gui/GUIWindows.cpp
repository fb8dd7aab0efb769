/*
 * Keeps the windows a GUI declares, routes events to them and runs their callbacks. A layout pass
 * works as mark and sweep: BeginWindows clears the used marks, DeclareWindow sets them again, and
 * EndWindows deletes what stayed unmarked, so the calls must come in that order. Input goes to one
 * window chosen in BeginWindows, while painting happens in EndWindows from back to front, with a
 * modal window left to DrawModalWindow. The window list is ordered by depth with the front window
 * at index 0, and hit testing depends on that order.
 */
#include "engine/text-and-canvas/gui/GUIWindows.h"

#include <algorithm>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/text-and-canvas/gui/GUIClip.h"
#include "engine/text-and-canvas/gui/GUIManager.h"

namespace
{
// Each call is tested before use, so it may be left unset.
GUIWindowCalls s_WindowCalls;

// The right and bottom edges are outside: x 10 with width 20 holds 10 but not 30. Windows that
// touch therefore never both claim a point, and an empty rect holds none.
bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Holds what RunWindow overwrites with the window's own values and does not put back itself.
struct SavedGUIState
{
    Matrix4x4f matrix;
    ColorRGBAf color, contentColor, backgroundColor;
    int32_t enabled = 1;

    explicit SavedGUIState(const GUIState& s)
        : matrix(s.clipState.matrix), color(s.color), contentColor(s.contentColor), backgroundColor(s.backgroundColor),
          enabled(s.enabled)
    {
    }
    void Restore(GUIState& s) const
    {
        s.color = color;
        s.contentColor = contentColor;
        s.backgroundColor = backgroundColor;
        s.enabled = enabled;
        // The matrix goes through GUIClip together with the current event instead of being
        // assigned, since the event's mouse position depends on it.
        GUIClip::SetMatrix(s.clipState, s.GetCurrentEvent(), matrix);
    }
};

// Zeroing the handles makes a second call harmless, so a window can be released after an event and
// deleted later.
void ReleaseHandles(GUIWindow& w)
{
    if (s_WindowCalls.releaseHandle)
    {
        if (w.callback)
            s_WindowCalls.releaseHandle(w.callback);
        if (w.skin)
            s_WindowCalls.releaseHandle(w.skin);
        if (w.style)
            s_WindowCalls.releaseHandle(w.style);
    }
    w.callback = w.skin = w.style = 0;
}

bool IsHotControlSet(const GUIState& s)
{
    return s.utility->hotControl != 0;
}
} // namespace

GUIWindowCalls& GetGUIWindowCalls()
{
    return s_WindowCalls;
}

// The state owns its windows, the modal one being kept outside the list.
GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* w : windows)
        GUIWindows::DeleteWindow(w);
    windows.clear();
    if (modalWindow)
        GUIWindows::DeleteWindow(modalWindow);
    modalWindow = nullptr;
}

GUIWindow* GUIWindowState::FindWindow(int32_t id) const
{
    for (GUIWindow* w : windows)
        if (w->id == id)
            return w;
    if (modalWindow && modalWindow->id == id)
        return modalWindow;
    return nullptr;
}

namespace GUIWindows
{
// Frees the window but does not unlink it: the caller must drop its own pointer from the list or
// the modal slot.
void DeleteWindow(GUIWindow* window)
{
    if (window == nullptr)
        return;
    ReleaseHandles(*window);
    DeleteWithLabel(window, kMemEditorGui);
}

// Finds the window by id or creates it, then refreshes it from the caller's rect and the current
// GUI state. The callback, skin and style handles are not set here. Windows are allocated one by
// one, so the returned reference survives sorting and growth of the list.
GUIWindow& DeclareWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& rect, const char* title,
                         bool modal)
{
    if (state.windowState == nullptr)
        state.windowState = NewWithLabel(GUIWindowState, kMemEditorGui);
    GUIWindowState& ws = *state.windowState;
    GUIWindow* window = ws.FindWindow(id);
    if (window == nullptr)
    {
        window = NewWithLabel(GUIWindow, kMemEditorGui);
        window->id = id;
        window->rect = rect;
        if (modal)
        {
            // There is one modal slot, so a modal window with a new id replaces and deletes the
            // old one.
            if (ws.modalWindow)
                DeleteWindow(ws.modalWindow);
            ws.modalWindow = window;
        }
        else
        {
            // New windows open behind the ones there are, keeping their order.
            window->depth = int32_t(ws.windows.size());
            ws.windows.push_back(window);
            ws.needsSort = 1;
        }
    }
    window->ownerInstanceID = ownerInstanceID;
    // A moved window keeps where it was moved to until the caller follows.
    if (!window->moved)
        window->rect = rect;
    // The mark protects a move for one declaration. If MoveWindow put the window at x 50 and the
    // caller still passes 0, this call keeps 50 and the next one takes whatever is passed.
    window->moved = 0;
    window->title = title ? title : "";
    // Saves the window from the sweep in EndWindows during a layout pass.
    window->used = 1;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.clipState.matrix;
    window->enabled = state.enabled;
    return *window;
}

// Renumbers depths from 0 without gaps, which keeps -1 free as a way to bring a window to the
// front. For A, B, C at 0, 1, 2, setting C to -1 gives C, A, B at 0, 1, 2. The stable sort keeps
// windows of equal depth in order.
void SortWindows(GUIWindowState& ws)
{
    std::stable_sort(ws.windows.begin(), ws.windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < ws.windows.size(); ++i)
        ws.windows[i]->depth = int32_t(i);
    ws.needsSort = 0;
}

GUIWindow* WindowUnderMouse(GUIState& state)
{
    GUIWindowState* ws = state.windowState;
    if (ws == nullptr)
        return nullptr;
    const InputEvent& current = state.GetCurrentEvent();
    if (ws->modalWindow && Contains(ws->modalWindow->rect, current.mousePosition))
        return ws->modalWindow;
    // Each window may carry its own GUI matrix: test the mouse in its space,
    // on a copy so the current event keeps its coordinates.
    GUIClipState probe;
    // Front to back, so the first hit is the topmost window. The list must already be sorted.
    for (GUIWindow* w : ws->windows)
    {
        InputEvent copy(current);
        GUIClip::BeginTopLevel(probe, copy);
        GUIClip::SetMatrix(probe, copy, w->matrix);
        if (Contains(w->rect, copy.mousePosition))
            return w;
    }
    return nullptr;
}

// Picks the window that gets the current event in BeginWindows, or null for none. Some cases also
// change state: a mouse-down moves focus and order, a repaint sets mouseUsable, and a layout
// clears the used marks. The window state must exist.
GUIWindow* WindowForEvent(GUIState& state)
{
    GUIWindowState& ws = *state.windowState;
    const int32_t type = state.GetCurrentEvent().type;
    switch (type)
    {
    case InputEvent::kMouseDown:
    {
        // Cleared first, so a click outside every window leaves none focused.
        ws.focusedWindowID = -1;
        GUIWindow* w = ws.modalWindow ? ws.modalWindow : WindowUnderMouse(state);
        if (w == nullptr)
            return nullptr;
        w->depth = -1;
        ws.focusedWindowID = w->id;
        SortWindows(ws);
        return w;
    }
    case InputEvent::kMouseUp:
    case InputEvent::kMouseMove:
    case InputEvent::kMouseDrag:
        if (ws.modalWindow)
            return ws.modalWindow;
        if (!IsHotControlSet(state))
            return WindowUnderMouse(state);
        // While a control is hot the mouse belongs to the focused window, even when the pointer is
        // over another one.
        return ws.FindWindow(ws.focusedWindowID);
    case InputEvent::kScrollWheel:
    case InputEvent::kDragUpdated:
    case InputEvent::kDragPerform:
    case InputEvent::kDragExited:
        return ws.modalWindow ? ws.modalWindow : WindowUnderMouse(state);
    case InputEvent::kRepaint:
        // This is for the controls drawn between BeginWindows and EndWindows: they may react to
        // the mouse only where no window covers them.
        if (ws.modalWindow)
            state.utility->mouseUsable = 0;
        else
            state.utility->mouseUsable = WindowUnderMouse(state) == nullptr ? 1 : 0;
        return nullptr;
    case InputEvent::kLayout:
        for (GUIWindow* w : ws.windows)
            w->used = 0;
        if (ws.modalWindow)
            ws.modalWindow->used = 0;
        return nullptr;
    default:
        // Other events, keys among them, follow the focus and not the pointer.
        return ws.modalWindow ? ws.modalWindow : ws.FindWindow(ws.focusedWindowID);
    }
}

void BeginWindows(GUIState& state, bool withClip)
{
    if (state.windowState == nullptr)
        return;
    GUIWindowState& ws = *state.windowState;
    const SavedGUIState saved(state);
    InputEvent& current = state.GetCurrentEvent();
    if (withClip)
        GUIClip::BeginTopLevel(state.clipState, current);
    // Must come before the window is chosen, as newly declared windows are not yet in depth order.
    if (ws.needsSort)
        SortWindows(ws);
    GUIWindow* w = WindowForEvent(state);
    if (w && w->callback)
        RunWindow(*w, state);
    if (ws.modalWindow)
    {
        // Controls behind a modal window see nothing of the mouse.
        const int32_t t = current.type;
        if (t == InputEvent::kMouseDown || t == InputEvent::kScrollWheel ||
            ((t == InputEvent::kMouseUp || t == InputEvent::kMouseMove || t == InputEvent::kMouseDrag) &&
             !IsHotControlSet(state)))
            current.type = InputEvent::kNone;
    }
    // The saved matrix goes back while the top level opened above is still in place.
    saved.Restore(state);
    if (withClip)
        GUIClip::EndTopLevel(state.clipState, current);
}

// Runs after the GUI has declared its windows. Repaint draws them, layout sweeps and then lays
// them out; for other events the chosen window has already run in BeginWindows.
void EndWindows(GUIState& state)
{
    if (state.windowState == nullptr)
        return;
    GUIWindowState& ws = *state.windowState;
    const SavedGUIState saved(state);
    const int32_t type = state.GetCurrentEvent().type;
    if (type == InputEvent::kRepaint)
    {
        GUIWindow* front = ws.modalWindow ? ws.modalWindow : WindowUnderMouse(state);
        // Index 0 is the front, so counting down paints it last, over the others. Only the window
        // under the mouse may use the mouse, and none may while a modal window is open.
        for (size_t i = ws.windows.size(); i-- > 0;)
        {
            GUIWindow* w = ws.windows[i];
            state.utility->mouseUsable = (w == front && ws.modalWindow == nullptr) ? 1 : 0;
            RunWindow(*w, state);
        }
        state.utility->mouseUsable = ws.modalWindow ? 0 : 1;
    }
    else if (type == InputEvent::kLayout)
    {
        // Counting down keeps the indices still to be visited valid after an erase.
        for (size_t i = ws.windows.size(); i-- > 0;)
            if (!ws.windows[i]->used)
            {
                DeleteWindow(ws.windows[i]);
                ws.windows.erase(ws.windows.begin() + i);
                ws.needsSort = 1;
            }
        if (ws.focusedWindowID != -1)
        {
            bool found = false;
            for (GUIWindow* w : ws.windows)
                found = found || w->id == ws.focusedWindowID;
            if (!found)
                ws.focusedWindowID = -1;
        }
        if (ws.modalWindow && !ws.modalWindow->used)
        {
            DeleteWindow(ws.modalWindow);
            ws.modalWindow = nullptr;
        }
        // Closes the gaps in depth left by deleted windows before any layout callback runs.
        if (ws.needsSort)
            SortWindows(ws);
        if (ws.modalWindow)
            RunWindow(*ws.modalWindow, state);
        for (size_t i = 0; i < ws.windows.size(); ++i)
            RunWindow(*ws.windows[i], state);
    }
    saved.Restore(state);
    // Layout keeps the handles, since the next BeginWindows needs the callbacks to deliver an
    // event. With a modal window open the release waits for DrawModalWindow, which still has to
    // run its callback.
    if (type != InputEvent::kLayout && ws.modalWindow == nullptr)
        ReleaseWindowReferences(state);
}

// On repaint this comes after EndWindows, so the modal window lands on top of the ordinary ones
// and gets the mouse back.
void DrawModalWindow(GUIState& state)
{
    if (state.windowState == nullptr)
        return;
    GUIWindowState& ws = *state.windowState;
    const int32_t type = state.GetCurrentEvent().type;
    if (type == InputEvent::kRepaint)
    {
        state.utility->mouseUsable = 1;
        if (ws.modalWindow == nullptr)
        {
            ReleaseWindowReferences(state);
            return;
        }
        RunWindow(*ws.modalWindow, state);
    }
    if (type != InputEvent::kLayout)
        ReleaseWindowReferences(state);
}

// Draws the frame with the colours, matrix and enabled flag from the declaration, then runs the
// callback inside the window's clip with white colours and enabled controls. Those values stay
// changed on return; BeginWindows and EndWindows restore them.
void RunWindow(GUIWindow& w, GUIState& state)
{
    GUIWindowState& ws = *state.windowState;
    InputEvent& current = state.GetCurrentEvent();
    state.color = w.color;
    state.backgroundColor = w.backgroundColor;
    state.contentColor = w.contentColor;
    state.enabled = w.enabled;
    GUIClip::SetMatrix(state.clipState, current, w.matrix);
    ws.drawnWindow = &w;
    // Names registered by controls during the callback record this id as their window.
    state.drawnWindowID = w.id;
    // Tested after the matrix is set, so the mouse and the rect are in the same space.
    const bool mouseInside = Contains(w.rect, current.mousePosition);
    if (current.type == InputEvent::kRepaint && mouseInside)
        state.mouseUsed = 1;
    const int32_t containerFocus = state.containerFocus;
    const bool focused = ws.focusedWindowID == w.id;
    // The frame counts as focused only if the surrounding container has focus as well.
    state.containerFocus = (containerFocus && focused) ? 1 : 0;
    if (current.type == InputEvent::kRepaint && s_WindowCalls.drawWindowFrame)
        s_WindowCalls.drawWindowFrame(state, w, mouseInside, focused);

    Vector2f scroll(0.0f, 0.0f);
    GUIClip::Push(state.clipState, current, w.rect, scroll, Vector2f(0.0f, 0.0f));
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    IDList* savedList = state.currentIDList;
    // Each window has its own id list, so adding or removing controls in one does not shift the
    // ids in another.
    state.currentIDList = &w.idList;
    w.idList.BeginOnGUI();
    ++state.guiDepth;

    // A script exception comes back through this pointer instead of unwinding, so the clip, list
    // and depth below are always put back.
    void* exception = nullptr;
    if (w.callback && s_WindowCalls.callWindowDelegate)
        s_WindowCalls.callWindowDelegate(w, &exception);
    state.containerFocus = focused ? 1 : 0;
    if (exception)
    {
        GUIScriptCalls& calls = GetGUIScriptCalls();
        // An exception that merely ends the GUI early counts as handled and is not logged; it is
        // released either way.
        const bool handled = calls.endGUIFromException && calls.endGUIFromException(exception);
        if (!handled && calls.logException)
            calls.logException(exception, 0);
        if (calls.releaseException)
            calls.releaseException(exception);
    }

    state.nextControlName.clear();
    state.mouseTooltip.clear();
    state.keyboardTooltip.clear();
    --state.guiDepth;
    state.currentIDList = savedList;
    GUIClip::Pop(state.clipState, current);
    ws.drawnWindow = nullptr;
    state.drawnWindowID = -1;
    state.containerFocus = containerFocus;
}

// An unchanged rect does not set the mark, so the caller's rect still wins at the next
// declaration. Unknown ids are ignored.
void MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
{
    if (state.windowState == nullptr)
        return;
    GUIWindow* w = state.windowState->FindWindow(id);
    if (w == nullptr)
        return;
    if (w->rect.x != rect.x || w->rect.y != rect.y || w->rect.width != rect.width || w->rect.height != rect.height)
    {
        w->rect = rect;
        w->moved = 1;
    }
}

// An unknown id gives an empty rect at the origin.
Rectf GetWindowRect(GUIState& state, int32_t id)
{
    GUIWindow* w = state.windowState ? state.windowState->FindWindow(id) : nullptr;
    return w ? w->rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// The windows keep their place, order and ids; without a callback handle BeginWindows will not run
// them.
void ReleaseWindowReferences(GUIState& state)
{
    if (state.windowState == nullptr)
        return;
    for (GUIWindow* w : state.windowState->windows)
        ReleaseHandles(*w);
    if (state.windowState->modalWindow)
        ReleaseHandles(*state.windowState->modalWindow);
}
} // namespace GUIWindows
