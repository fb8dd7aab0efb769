#pragma once
// The control ids of one owner of GUI code (a behaviour or a window): ids are
// found again by matching hints in call order, so a control keeps its id from
// one event to the next while its GUI code calls the same controls.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Rectf.h"

struct IDListEntry
{
    int32_t hint = 0;
    int32_t id = 0;
    uint8_t keyboardFocusable = 0;
    Rectf rect{-1.0f, -1.0f, -1.0f, -1.0f};
};

struct IDList
{
    enum State : int32_t
    {
        kFocusedNotYetMet = 1,
        kFocusedJustMet = 2,
        kAfterFocused = 3,
    };

    int32_t state = kFocusedNotYetMet;
    int32_t firstKeyboardControl = -1;
    int32_t lastKeyboardControl = -1;
    int32_t previousKeyboardControl = -1;
    int32_t nextKeyboardControl = -1;
    uint8_t hasKeyboardFocus = 0;
    dynamic_array<IDListEntry> entries{kMemDynamicArray};
    int32_t position = 0;

    // Before each run of the owner's GUI code; the entries stay so ids persist.
    void BeginOnGUI()
    {
        state = kFocusedNotYetMet;
        firstKeyboardControl = lastKeyboardControl = previousKeyboardControl = nextKeyboardControl = -1;
        hasKeyboardFocus = 0;
        position = 0;
    }
};
