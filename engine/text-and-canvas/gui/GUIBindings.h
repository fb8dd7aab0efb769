#pragma once
#include <cstdint>

// The internal calls through which the managed GUI classes reach the native
// GUI: events, controls, styles and their states, windows and utilities.
void RegisterIMGUIInternalCalls();
// Lets script fields of the managed GUIStyle class store the record behind it.
void RegisterGUIStyleFieldAccess();
void UnregisterGUIStyleFieldAccess();

class Object;
// Finds the default skin among the built-in resources (a script object);
// installed by the player, which owns them. Null when it is missing.
typedef Object* (*DefaultSkinFinder)();
void SetDefaultSkinFinder(DefaultSkinFinder finder);
// The default skin's script object, looked up once and then kept by
// instance id; null (reported once) when it is missing.
Object* GetDefaultSkinObject();

struct GUIStyle;
// The styles the managed side falls back on when the stored default skin is
// missing, by index: 0 label, 1 button, 2 box; null past the end. Made on
// first request and kept for the process.
GUIStyle* GetBuiltinGUIStyle(int32_t index);
// Whether `style` is one of those (made or not, it never makes them).
bool IsBuiltinGUIStyle(const GUIStyle* style);
