#pragma once
// One queued GUI input event and the per-frame queue the immediate-mode GUI
// reads. Touch-made mouse events are pushed by the mouse emulation; the
// player loop empties the queue near the end of every frame, so events never
// outlive their frame.
#include <cstdint>
#include <deque>

#include "engine/core/input/InputEvent.h"

class GUIEventManager
{
public:
    void Push(const InputEvent& event) { m_Events.push_back(event); }
    // Copies the front event out and removes it; false (out untouched) when empty.
    bool TakeFront(InputEvent& out);
    void Clear() { m_Events.clear(); }
    size_t Count() const { return m_Events.size(); }
    // Index must be below Count().
    const InputEvent& At(size_t index) const { return m_Events[index]; }
    InputEvent& At(size_t index) { return m_Events[index]; }
    // Ignored past the end.
    void EraseAt(size_t index);
    // Newest event of the display (searching from the back); null when none.
    const InputEvent* FindNewestOfDisplay(int32_t display) const;

private:
    std::deque<InputEvent> m_Events;
};

// The queue object is created by the engine's run-time initialisation and
// destroyed, emptied, by its clean-up; created on first use before that.
GUIEventManager& GetGUIEventQueue();
