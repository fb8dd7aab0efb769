/*
 * Hands out control ids, works out which type an event has for one control, and finds where the
 * keyboard focus goes next. Ids come from a counter in the shared utility state and are remembered
 * in the current id list by hint, so a control that asks in the same order gets its old id back.
 * During a key-down the same walk notes the focusable neighbours of the keyboard control, and the
 * focus cycling reads those notes afterwards. The hot control lives in the shared state too and
 * lets its owner receive events from outside the clip.
 */
#include "engine/text-and-canvas/gui/GUIUtility.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"

namespace
{
GUIUtilityState* s_UtilityState = nullptr;

// A name is unique as well: if it is already in the table, its entry moves to the new control. The
// erase must stay ahead of the search, because target points into the vector and a later erase
// would shift what it points at.
void RegisterControlName(GUIState& state, int32_t controlID)
{
    // A control has one name: a name it held before is dropped first.
    for (size_t i = 0; i < state.namedControls.size(); ++i)
        if (state.namedControls[i].controlID == controlID)
        {
            state.namedControls.erase(state.namedControls.begin() + i);
            break;
        }
    GUINamedControl* target = nullptr;
    for (GUINamedControl& named : state.namedControls)
        if (named.name == state.nextControlName)
            target = &named;
    if (target == nullptr)
    {
        state.namedControls.push_back(GUINamedControl{});
        target = &state.namedControls.back();
        target->name = state.nextControlName;
    }
    target->controlID = controlID;
    target->windowID = state.drawnWindowID;
    // The pending name is used up here, so the next control does not inherit it.
    state.nextControlName.clear();
}

bool IsMouseLikeForControls(int32_t type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp || type == InputEvent::kMouseMove ||
           type == InputEvent::kMouseDrag || type == 20 || type == 21;
}

bool IsKeyOrWheel(int32_t type)
{
    return type == InputEvent::kKeyDown || type == InputEvent::kKeyUp || type == InputEvent::kScrollWheel;
}
} // namespace

GUIUtilityState& GetGUIUtilityState()
{
    // Lives as long as the process: GUI states in static storage keep a
    // reference to it until their own destruction.
    if (s_UtilityState == nullptr)
        s_UtilityState = NewWithLabel(GUIUtilityState, kMemEditorGui);
    return *s_UtilityState;
}

int32_t GUIState::FindNamedControl(const char* name) const
{
    for (const GUINamedControl& named : namedControls)
        if (std::strcmp(named.name.c_str(), name) == 0)
            return named.controlID;
    return 0;
}

// Searches for the hint from the list's cursor onwards and moves the cursor past the match, so
// controls sharing a hint are told apart by call order. With two entries of hint 7 and the cursor
// at 0, the first call gets entry 0 and the second entry 1. A used event yields -1 and leaves the
// list untouched.
int32_t GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect)
{
    const bool focusable = focusType == kGUIFocusKeyboard || focusType > kGUIFocusPassive;
    GUIUtilityState& utility = *state.utility;
    IDList* list = state.currentIDList;
    if (list == nullptr)
        return utility.nextControlID++;

    const int32_t type = state.GetCurrentEvent().type;
    int32_t id = -1;
    if (type != InputEvent::kUsed)
    {
        IDListEntry* entry = nullptr;
        const size_t count = list->entries.size();
        for (size_t i = list->position < 0 ? 0 : size_t(list->position); i < count; ++i)
            if (list->entries[i].hint == hint)
            {
                if (list->entries[i].id != 0)
                {
                    entry = &list->entries[i];
                    list->position = int32_t(i + 1);
                }
                break;
            }
        if (entry == nullptr)
        {
            IDListEntry added;
            added.hint = hint;
            added.id = utility.nextControlID++;
            added.keyboardFocusable = focusable ? 1 : 0;
            list->entries.push_back(added);
            // The cursor jumps to the end, so older entries between it and the new one are passed
            // over for the rest of this walk. The entry's address is taken after the push, which
            // may have moved the storage.
            list->position = int32_t(list->entries.size());
            entry = &list->entries.back();
        }
        id = entry->id;

        if (rect != nullptr && type != InputEvent::kLayout && focusable)
            entry->rect = *rect;

        // Collects the Tab neighbours. For focusable ids 5, 6, 7 with 6 focused, in a list
        // starting as not yet met with unset (-1) fields: 5 becomes first and previous, 6 switches
        // the state to just met, 7 becomes next, and last ends as 7.
        if (type == InputEvent::kKeyDown && state.enabled == 1)
        {
            if (focusable)
            {
                if (list->state == IDList::kFocusedJustMet)
                {
                    list->nextKeyboardControl = id;
                    list->state = IDList::kAfterFocused;
                }
                else if (list->state == IDList::kFocusedNotYetMet)
                {
                    if (list->firstKeyboardControl == -1)
                        list->firstKeyboardControl = id;
                    if (id == state.keyboardControl)
                    {
                        list->state = IDList::kFocusedJustMet;
                        list->hasKeyboardFocus = 1;
                    }
                    else
                        list->previousKeyboardControl = id;
                }
                list->lastKeyboardControl = id;
            }
            else if (id == state.keyboardControl)
            {
                // A control that is not focusable can still hold the keyboard; marking it as met
                // lets the following focusable control become next.
                list->state = IDList::kFocusedJustMet;
                list->hasKeyboardFocus = 1;
            }
        }
    }

    if (!state.nextControlName.empty())
        RegisterControlName(state, id);
    return id;
}

// An enabled GUI loses only button, drag-and-drop and context-click events outside the clip;
// moves, drags and keys pass. A disabled GUI still gets repaint, layout and used.
int32_t GetFilteredEventType(const GUIState& state, const InputEvent& event)
{
    const int32_t t = event.type;
    if (state.enabled != 0)
    {
        if (state.clipState.mouseInClip != 0)
            return t;
        const bool mouseLocated = t == InputEvent::kMouseDown || t == InputEvent::kMouseUp ||
                                  t == InputEvent::kDragUpdated || t == InputEvent::kDragPerform ||
                                  t == InputEvent::kContextClick;
        return mouseLocated ? int32_t(InputEvent::kNone) : t;
    }
    if (t == InputEvent::kRepaint || t == InputEvent::kLayout || t == InputEvent::kUsed)
        return t;
    return InputEvent::kNone;
}

int32_t GetEventTypeForControl(const GUIState& state, const InputEvent& event, int32_t controlID)
{
    const int32_t hot = state.utility->hotControl;
    const int32_t t = event.type;
    if (hot == 0)
        return GetFilteredEventType(state, event);
    if (t > 21)
        return t;
    const bool inClip = state.clipState.mouseInClip != 0;
    if (IsMouseLikeForControls(t))
    {
        if (state.enabled == 0)
            return InputEvent::kNone;
        // The hot control keeps getting the mouse outside the clip, so a drag that leaves its area
        // still reaches it.
        return inClip || controlID == hot ? t : int32_t(InputEvent::kNone);
    }
    if (IsKeyOrWheel(t))
    {
        if (state.enabled == 0)
            return InputEvent::kNone;
        return inClip || controlID == hot || controlID == state.keyboardControl ? t : int32_t(InputEvent::kNone);
    }
    return t;
}

// The capture callback runs before the new id is stored, so it still sees the previous hot
// control. An id of 0 releases the capture.
void SetHotControl(GUIState& state, int32_t controlID)
{
    GUIUtilityState& utility = *state.utility;
    if (controlID != 0)
    {
        if (utility.takeCapture)
            utility.takeCapture();
    }
    else if (utility.removeCapture)
        utility.removeCapture();
    utility.hotControl = controlID;
}

// Relies on the notes GetControlID left during a key-down. Null entries in lists are skipped.
int32_t CycleKeyboardControl(IDList* const* lists, size_t count, bool forward)
{
    if (lists == nullptr || count == 0)
        return 0;
    size_t focused = count;
    for (size_t i = 0; i < count; ++i)
        if (lists[i] && lists[i]->hasKeyboardFocus)
        {
            focused = i;
            break;
        }
    const bool found = focused < count;
    if (forward)
    {
        if (found && lists[focused]->nextKeyboardControl != -1)
            return lists[focused]->nextKeyboardControl;
        // Starts after the focused list and wraps, so that list comes last: of 3 lists with focus
        // in list 2, the order is 0, 1, 2.
        const size_t start = found ? (focused + 1) % count : 0;
        for (size_t step = 0; step < count; ++step)
        {
            const IDList* list = lists[(start + step) % count];
            if (list && list->firstKeyboardControl != -1)
                return list->firstKeyboardControl;
        }
        return 0;
    }
    if (found && lists[focused]->previousKeyboardControl != -1)
        return lists[focused]->previousKeyboardControl;
    // Adding count before subtracting keeps the unsigned index from going below zero. With 3 lists
    // and focus in list 0 the order is 2, 1, 0; with no focus, before is 3 and the order is the
    // same.
    const size_t before = found ? focused : count;
    for (size_t step = 1; step <= count; ++step)
    {
        const IDList* list = lists[(before + count - step) % count];
        if (list && list->lastKeyboardControl != -1)
            return list->lastKeyboardControl;
    }
    return 0;
}
