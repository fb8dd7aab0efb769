// The key-name table (670 codes) and its reverse map.
#include <cstdio>
#include <map>

#include "engine/player/input/InputManager.h"

namespace
{
// The first character of each pair is the key code itself. KeyName searches this table before its
// ranges, so code 32 yields "space"; the printable range starts at 33 and would leave it unnamed.
const char* const kNamedControlKeys[][2] = {{"\x08", "backspace"}, {"\x09", "tab"},   {"\x0c", "clear"},
                                            {"\x0d", "return"},    {"\x13", "pause"}, {"\x1b", "escape"},
                                            {" ", "space"}};

// Indexed by code - 256, so the order is the mapping: code 271 reads entry 15, "enter". An entry
// added or removed in the middle would rename every key after it.
const char* const kKeypadAndNavigation[] = {
    "[0]",  "[1]",   "[2]",  "[3]",    "[4]",  "[5]", "[6]",     "[7]",       "[8]",
    "[9]",  "[.]",   "[/]",  "[*]",    "[-]",  "[+]", "enter",   "equals",    "up",
    "down", "right", "left", "insert", "home", "end", "page up", "page down", // 256..281
};

// Indexed by code - 300 under the same rule: 23 entries for 300..322.
const char* const kModifierNames[] = {
    "numlock",      "caps lock", "scroll lock", "right shift", "left shift",  "right ctrl", "left ctrl", "right alt",
    "left alt",     "right cmd", "left cmd",    "left super",  "right super", "alt gr",     "compose",   "help",
    "print screen", "sys req",   "break",       "menu",        "power",       "euro",       "undo", // 300..322
};

// Fills `out` with the name of `code` (empty when it has none).
void KeyName(int32_t code, char (&out)[32])
{
    // Cleared first, so codes in the gaps, such as 65..90 or 297..299, come back as the empty
    // string.
    out[0] = 0;
    if (code < 0 || code >= kKeyCodeCount)
        return;
    for (const auto& pair : kNamedControlKeys)
        if (static_cast<unsigned char>(pair[0][0]) == code)
        {
            snprintf(out, sizeof(out), "%s", pair[1]);
            return;
        }
    // Printable codes are named by their own character; 37 and the capitals have no name. From 350
    // on each joystick owns 20 codes: 370 gives "joystick 2 button 0" and 669, the last code,
    // "joystick 16 button 19".
    if ((code >= 33 && code <= 64 && code != 37) || (code >= 91 && code <= 96) || (code >= 97 && code <= 122))
        snprintf(out, sizeof(out), "%c", static_cast<char>(code));
    else if (code == 127)
        snprintf(out, sizeof(out), "delete");
    else if (code >= 160 && code <= 255)
        snprintf(out, sizeof(out), "world %d", code - 160);
    else if (code >= 256 && code <= 281)
        snprintf(out, sizeof(out), "%s", kKeypadAndNavigation[code - 256]);
    else if (code >= 282 && code <= 296)
        snprintf(out, sizeof(out), "f%d", code - 281);
    else if (code >= 300 && code <= 322)
        snprintf(out, sizeof(out), "%s", kModifierNames[code - 300]);
    else if (code >= 323 && code <= 329)
        snprintf(out, sizeof(out), "mouse %d", code - 323);
    else if (code >= 330 && code <= 349)
        snprintf(out, sizeof(out), "joystick button %d", code - 330);
    else if (code >= 350)
        snprintf(out, sizeof(out), "joystick %d button %d", 1 + (code - 350) / 20, (code - 350) % 20);
}

typedef std::map<core::string, int32_t> KeyNameMap;
KeyNameMap* s_KeyNames = nullptr;

void BuildKeyNameMap()
{
    char name[32];
    // In code order, so a later code would win a shared name.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        KeyName(code, name);
        // Unnamed codes are left out of the map, or they would all collect under the empty name.
        if (name[0])
            (*s_KeyNames)[core::string(name, kMemResource)] = code;
    }
}
} // namespace

void InputManager::InitializeClass()
{
    // StringToKey calls this on every lookup with a name, so an existing map must be kept.
    if (s_KeyNames != nullptr)
        return;
    s_KeyNames = new KeyNameMap();
    BuildKeyNameMap();
}

void InputManager::CleanupClass()
{
    delete s_KeyNames;
    // Back to null, so that a later InitializeClass or StringToKey builds a fresh map.
    s_KeyNames = nullptr;
}

int32_t StringToKey(const core::string& name)
{
    if (name.empty())
        return 0;
    // Key names are needed before the class initialiser when axes are built
    // by code (tests, tools); the map is made on first use then.
    InputManager::InitializeClass();
    auto it = s_KeyNames->find(name);
    return it == s_KeyNames->end() ? 0 : it->second;
}

core::string KeyToString(int32_t keyCode)
{
    // Works straight from the code without the map, so it needs no class initialisation.
    char name[32];
    KeyName(keyCode, name);
    return core::string(name);
}
