#pragma once
// One GUI input event: what the player queues for the immediate-mode GUI and
// what the GUI code reads and rewrites (mouse position and delta in the local
// coordinates of the innermost clip while GUI code runs).
#include <cstdint>

#include "engine/core/math/Vector2f.h"

struct InputEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kNone = 11, // "ignore": nothing for controls to act on
        kUsed = 12, // a control consumed the event
        kDragExited = 15,
        kContextClick = 16,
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
