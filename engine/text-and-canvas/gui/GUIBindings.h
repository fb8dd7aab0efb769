#pragma once
#include <cstdint>

// The internal calls through which the managed GUI classes reach the native
// GUI: events, controls, styles and their states, windows and utilities.
void RegisterIMGUIInternalCalls();

struct GUIStyle;
// The styles of the built-in skin, by index: 0 label, 1 button, 2 box;
// null past the end. Made on first request and kept for the process.
GUIStyle* GetBuiltinGUIStyle(int32_t index);
