#pragma once
// The internal calls of the scripts' on-screen keyboard.

void RegisterKeyboardInternalCalls();
