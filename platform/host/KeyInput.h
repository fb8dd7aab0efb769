#pragma once
// Key codes as the engine's input manager numbers and names them (0..669;
// 0 is no key): printable keys by their character ("a", "1", "["), named
// keys ("escape", "return", "space", "up", "f1", "left shift", "page up",
// "[0]" for the keypad), "mouse N" from 323 and the joystick buttons from
// 330. The hosts report keys and the window's other mouse buttons in these
// codes to the key sink, which the program that joins the host to the
// engine installs; without one they go nowhere.
#include <functional>
#include <string>

namespace plat::host
{
inline constexpr int kKeyCodeCount = 670;
inline constexpr int kMouseButtonKeyBase = 323; // "mouse 0"

// The code of a key name (exact, case-sensitive); 0 for an unknown name.
int KeyCodeFromName(const std::string& name);
// The name of a code; empty for unnamed codes and codes outside 0..669.
std::string KeyNameOf(int code);

// Where key presses and releases go; main thread only.
using KeyStateSink = std::function<void(int code, bool down)>;
void SetKeyStateSink(KeyStateSink sink);
// Hands a key's new state to the sink; codes outside 1..669 are dropped.
void ReportKeyState(int code, bool down);
} // namespace plat::host
