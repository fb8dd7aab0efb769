#include "engine/platform-ios/input/KeyboardParams.h"

#include "Classes/ShellApi.h"

namespace
{
bool s_ShowRequested = false;
}

void KeyboardParams::Set(KeyboardParams& record, const char* initialText, int32_t type, bool autocorrection,
                         bool multiline, bool secure, bool alert, const char* placeholder)
{
    record.keyboardType = type;
    record.placeholder = placeholder ? placeholder : "";
    record.autocorrection = autocorrection;
    record.multiline = multiline;
    record.secure = secure;
    record.alert = alert;
    // Types outside the platform's range fall back to the default keyboard.
    const unsigned shellType = type >= 0 && type <= 10 ? unsigned(type) : 0u;
    ShellKeyboardSetParams(shellType, autocorrection ? 1 : 0, multiline ? 1 : 0, secure ? 1 : 0, alert ? 1 : 0,
                           initialText, record.placeholder.c_str());
    RequestKeyboardShow();
}

bool KeyboardIsActive()
{
    return ShellKeyboardIsActive();
}

bool KeyboardIsDone()
{
    return ShellKeyboardIsDone();
}

bool KeyboardWasCanceled()
{
    return ShellKeyboardWasCanceled();
}

bool KeyboardIsCreated()
{
    return ShellKeyboardIsCreated();
}

CoreString KeyboardGetText()
{
    const char* text = ShellKeyboardGetText();
    return text ? CoreString(text) : CoreString();
}

void KeyboardSetText(const char* text)
{
    ShellKeyboardSetText(text ? text : "");
}

void KeyboardSetVisible(bool visible)
{
    if (visible)
        ShellKeyboardShow();
    else
        ShellKeyboardHide();
}

void KeyboardHide()
{
    ShellKeyboardHide();
}

void KeyboardSetInputHidden(bool hidden)
{
    ShellKeyboardSetInputHidden(hidden ? 1 : 0);
}

void KeyboardGetSelection(int32_t* start, int32_t* length)
{
    int s = 0, l = 0;
    ShellKeyboardGetSelection(&s, &l);
    if (start)
        *start = s;
    if (length)
        *length = l;
}

void RequestKeyboardShow()
{
    s_ShowRequested = true;
}

void ShowKeyboardIfRequested()
{
    if (!s_ShowRequested)
        return;
    ShellKeyboardShow();
    s_ShowRequested = false;
}

bool IsKeyboardShowRequested()
{
    return s_ShowRequested;
}
