/*
 * Turns an SDL key symbol into the engine's key code by one of two routes. Symbols in the 7-bit
 * range pass through unchanged; the others are looked up in a table that yields a name, and
 * KeyCodeFromName turns that name into the code. The table therefore holds no codes of its own.
 */
#include "platform/host-sdl/SdlKeys.h"

#include "platform/host/KeyInput.h"

namespace plat::host
{
namespace
{
// One row of the table. The name is handed to KeyCodeFromName as it stands, so its spelling
// decides which code the key gets.
struct SdlKeyName
{
    SDL_Keycode sym;
    const char* name;
};
// Keys outside the 7-bit range, by the engine's names. Keypad digits and
// signs are the keypad's own keys, not the main row's.
constexpr SdlKeyName kNamedKeys[] = {
    {SDLK_KP_0, "[0]"},
    {SDLK_KP_1, "[1]"},
    {SDLK_KP_2, "[2]"},
    {SDLK_KP_3, "[3]"},
    {SDLK_KP_4, "[4]"},
    {SDLK_KP_5, "[5]"},
    {SDLK_KP_6, "[6]"},
    {SDLK_KP_7, "[7]"},
    {SDLK_KP_8, "[8]"},
    {SDLK_KP_9, "[9]"},
    {SDLK_KP_PERIOD, "[.]"},
    {SDLK_KP_DIVIDE, "[/]"},
    {SDLK_KP_MULTIPLY, "[*]"},
    {SDLK_KP_MINUS, "[-]"},
    {SDLK_KP_PLUS, "[+]"},
    {SDLK_KP_ENTER, "enter"},
    {SDLK_KP_EQUALS, "equals"},
    {SDLK_UP, "up"},
    {SDLK_DOWN, "down"},
    {SDLK_RIGHT, "right"},
    {SDLK_LEFT, "left"},
    {SDLK_INSERT, "insert"},
    {SDLK_HOME, "home"},
    {SDLK_END, "end"},
    {SDLK_PAGEUP, "page up"},
    {SDLK_PAGEDOWN, "page down"},
    {SDLK_F1, "f1"},
    {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},
    {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},
    {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},
    {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},
    {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},
    {SDLK_F12, "f12"},
    {SDLK_F13, "f13"},
    {SDLK_F14, "f14"},
    {SDLK_F15, "f15"},
    {SDLK_NUMLOCKCLEAR, "numlock"},
    {SDLK_CAPSLOCK, "caps lock"},
    {SDLK_SCROLLLOCK, "scroll lock"},
    {SDLK_RSHIFT, "right shift"},
    {SDLK_LSHIFT, "left shift"},
    {SDLK_RCTRL, "right ctrl"},
    {SDLK_LCTRL, "left ctrl"},
    {SDLK_RALT, "right alt"},
    {SDLK_LALT, "left alt"},
    {SDLK_LGUI, "left super"},
    {SDLK_RGUI, "right super"},
    {SDLK_MODE, "alt gr"},
    {SDLK_APPLICATION, "compose"},
    {SDLK_HELP, "help"},
    {SDLK_PRINTSCREEN, "print screen"},
    {SDLK_SYSREQ, "sys req"},
    {SDLK_MENU, "menu"},
    {SDLK_POWER, "power"},
    {SDLK_UNDO, "undo"},
    {SDLK_PAUSE, "pause"},
    {SDLK_CLEAR, "clear"},
};
} // namespace

// SDLK_a is 97 and comes back as 97, while SDLK_UP lies far above 127 and goes through the table
// as "up". Symbol 0 fails the first test and matches no row.
int KeyCodeForSdl(SDL_Keycode sym)
{
    // Below 128 SDL's symbols are the characters, as the engine's codes are;
    // letters come lower case.
    if (sym > 0 && sym < 128)
        return int(sym);
    // The first matching row wins, so a symbol should have one row.
    for (const SdlKeyName& k : kNamedKeys)
        if (k.sym == sym)
            return KeyCodeFromName(k.name);
    return 0;
}
} // namespace plat::host
