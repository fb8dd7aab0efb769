#pragma once
// One queued GUI input event and the per-frame queue the immediate-mode GUI
// reads. Touch-made mouse events are pushed by the mouse emulation; the
// player loop empties the queue near the end of every frame, so events never
// outlive their frame.
#include <cstdint>
#include <deque>

#include "engine/core/math/Vector2f.h"

struct InputEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kNone = 11,
    };

    int32_t type = kNone;
    Vector2f mousePosition{0.0f, 0.0f}; // y counted from the top of the screen
    Vector2f delta{0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    int32_t displayIndex = 0;
    char* commandName = nullptr; // owned; duplicated on copy

    InputEvent() = default;
    explicit InputEvent(int32_t display) : displayIndex(display) {}
    InputEvent(const InputEvent& other);
    InputEvent(InputEvent&& other) noexcept;
    InputEvent& operator=(const InputEvent& other);
    InputEvent& operator=(InputEvent&& other) noexcept;
    ~InputEvent();

    const char* GetCommandName() const { return commandName; }
    void SetCommandName(const char* name); // null clears
};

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
