#pragma once
// The engine side of the on-screen keyboard: the record behind a script's
// touch-screen keyboard, and the calls that forward to the shell's keyboard.
// A new request is shown at the next repaint, never from inside script code.
#include "engine/core/strings/CoreString.h"

#include <cstdint>

struct KeyboardParams
{
    int32_t keyboardType = 0;
    CoreString placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;

    // Stores the request, hands it to the shell and asks for the keyboard
    // to be shown at the next repaint.
    static void Set(KeyboardParams& record, const char* initialText, int32_t type, bool autocorrection, bool multiline,
                    bool secure, bool alert, const char* placeholder);
};

bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
bool KeyboardIsCreated();
CoreString KeyboardGetText();
void KeyboardSetText(const char* text);
void KeyboardSetVisible(bool visible);
// Also run when a scene load finishes.
void KeyboardHide();
void KeyboardSetInputHidden(bool hidden);
void KeyboardGetSelection(int32_t* start, int32_t* length);

// The keyboard-show request raised by a new request; shown (and cleared) by
// the repaint.
void RequestKeyboardShow();
void ShowKeyboardIfRequested();
bool IsKeyboardShowRequested();
