/*
 * Turns key codes into names and names into codes, and passes key state changes to one installed
 * receiver. The reverse lookup is filled by running the forward naming over the whole code range,
 * so a name added there is found the other way too. A report calls the receiver directly, on the
 * caller's thread, and nothing is queued while none is installed.
 */
#include "platform/host/KeyInput.h"

#include <cstdio>
#include <map>

namespace plat::host
{
namespace
{
// The same numbering as the engine's key table: scripts and the window name
// keys as scripts read them.
struct NamedCode
{
    int code;
    const char* name;
};
constexpr NamedCode kControlKeys[] = {{8, "backspace"}, {9, "tab"},     {12, "clear"}, {13, "return"},
                                      {19, "pause"},    {27, "escape"}, {32, "space"}, {127, "delete"}};

const char* const kKeypadAndNavigation[] = {
    "[0]",  "[1]",   "[2]",  "[3]",    "[4]",  "[5]", "[6]",     "[7]",       "[8]",
    "[9]",  "[.]",   "[/]",  "[*]",    "[-]",  "[+]", "enter",   "equals",    "up",
    "down", "right", "left", "insert", "home", "end", "page up", "page down", // 256..281
};

const char* const kModifiers[] = {
    "numlock",      "caps lock", "scroll lock", "right shift", "left shift",  "right ctrl", "left ctrl", "right alt",
    "left alt",     "right cmd", "left cmd",    "left super",  "right super", "alt gr",     "compose",   "help",
    "print screen", "sys req",   "break",       "menu",        "power",       "euro",       "undo", // 300..322
};
} // namespace

std::string KeyNameOf(int code)
{
    if (code <= 0 || code >= kKeyCodeCount)
        return {};
    for (const NamedCode& k : kControlKeys)
        if (k.code == code)
            return k.name;
    // Zeroed, so a code that falls in none of the ranges below comes back as an empty name.
    char out[32] = {0};
    // A printable code is its own character. Codes 65 to 90 stay unnamed, so a letter is known by
    // its lower case alone (97 is "a"), and so does 37.
    if ((code >= 33 && code <= 64 && code != 37) || (code >= 91 && code <= 122))
        out[0] = char(code);
    else if (code >= 160 && code <= 255)
        std::snprintf(out, sizeof out, "world %d", code - 160);
    else if (code >= 256 && code <= 281)
        return kKeypadAndNavigation[code - 256];
    else if (code >= 282 && code <= 296)
        std::snprintf(out, sizeof out, "f%d", code - 281);
    else if (code >= 300 && code <= 322)
        return kModifiers[code - 300];
    else if (code >= 323 && code <= 329)
        std::snprintf(out, sizeof out, "mouse %d", code - 323);
    else if (code >= 330 && code <= 349)
        std::snprintf(out, sizeof out, "joystick button %d", code - 330);
    else if (code >= 350)
        std::snprintf(out, sizeof out, "joystick %d button %d", 1 + (code - 350) / 20, (code - 350) % 20);
    return out;
}

int KeyCodeFromName(const std::string& name)
{
    // Built once, on the first lookup, then only read.
    static const std::map<std::string, int> byName = []
    {
        std::map<std::string, int> m;
        for (int code = 1; code < kKeyCodeCount; ++code)
        {
            std::string n = KeyNameOf(code);
            // Unnamed codes are left out, so looking up an empty name gives 0 and not some unnamed
            // code.
            if (!n.empty())
                m[n] = code;
        }
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? 0 : it->second;
}

namespace
{
KeyStateSink& Sink()
{
    static KeyStateSink sink;
    return sink;
}
} // namespace

void SetKeyStateSink(KeyStateSink sink)
{
    Sink() = std::move(sink);
}

void ReportKeyState(int code, bool down)
{
    // Calling an empty std::function throws, hence the test for an installed sink.
    if (code <= 0 || code >= kKeyCodeCount || !Sink())
        return;
    Sink()(code, down);
}
} // namespace plat::host
