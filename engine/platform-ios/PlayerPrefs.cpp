/*
 * Serves the scripts' preference calls from the platform's standard user defaults. An internal
 * call converts its managed strings to CoreString and forwards to the PlayerPrefs method, which
 * cleans the key with StoreKey before touching the store. Getters also check the type of the
 * stored value before they convert it. Setters change the defaults only; Sync is the separate step
 * that asks for them to be written out.
 */
#include "engine/platform-ios/PlayerPrefs.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "platform/foundation/UserDefaults.h"

#include <cstring>
#include <string>

namespace
{
// Decodes each sequence to its code point, since correct lead and continuation bits alone do not
// make valid text. For example, C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, which is accepted. A
// zero byte counts as plain ASCII and passes.
bool IsValidUTF8(const char* s, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07;
        else
            return false;
        // The lead byte and its `extra` followers must all fit: with one byte left and extra = 1,
        // the text is cut short and the loop below would read past the end.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are
        // not text.
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, and ED A0 80 decodes to the
        // surrogate 0xD800; both are refused.
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Text as the store takes it: text that is not UTF-8 becomes the empty text,
// so nothing malformed ever reaches the preferences file.
std::string StoreText(const CoreString& text)
{
    if (!IsValidUTF8(text.c_str(), text.size()))
        return std::string();
    return std::string(text.c_str(), text.size());
}

// The replacement can work byte by byte because no byte of a multi-byte UTF-8 sequence equals an
// ASCII character. "a@b" and "a_b" therefore name the same entry.
std::string StoreKey(const CoreString& key)
{
    std::string k = StoreText(key);
    for (char& c : k)
        if (c == '@')
            c = '_';
    return k;
}

// Takes an Objective-C type code, upper case being the unsigned forms. Zero is tested first
// because strchr would match it against the string's own terminator.
bool IsIntegerType(char t)
{
    return t != 0 && std::strchr("cCiIsSlLqQ", t) != nullptr;
}

bool IsFloatType(char t)
{
    return t == 'f' || t == 'd';
}
} // namespace

// Gives other code the same key mapping that the methods below apply, for when it addresses the
// store directly.
CoreString PlayerPrefsKey(const CoreString& key)
{
    std::string k = StoreKey(key);
    return CoreString(k.c_str(), k.size());
}

// The setters return true in every case; no failure of the store is reported through them.
bool PlayerPrefs::SetInt(const CoreString& key, int32_t value)
{
    plat::ns::UserDefaults::Standard().setInteger(StoreKey(key), value);
    return true;
}

bool PlayerPrefs::SetFloat(const CoreString& key, float value)
{
    plat::ns::UserDefaults::Standard().setFloat(StoreKey(key), value);
    return true;
}

bool PlayerPrefs::SetString(const CoreString& key, const CoreString& value)
{
    plat::ns::UserDefaults::Standard().setString(StoreKey(key), StoreText(value));
    return true;
}

int32_t PlayerPrefs::GetInt(const CoreString& key, int32_t defaultValue)
{
    auto& defaults = plat::ns::UserDefaults::Standard();
    std::string k = StoreKey(key);
    auto value = defaults.objectForKey(k);
    // The type code tells integers from reals, so a value stored as 1.5 is not cut to 1 here but
    // gives the default.
    if (!value || !IsIntegerType(defaults.objCType(k)))
        return defaultValue;
    return int32_t(value->asInteger());
}

float PlayerPrefs::GetFloat(const CoreString& key, float defaultValue)
{
    auto& defaults = plat::ns::UserDefaults::Standard();
    std::string k = StoreKey(key);
    auto value = defaults.objectForKey(k);
    if (!value || !IsFloatType(defaults.objCType(k)))
        return defaultValue;
    return float(value->asReal());
}

CoreString PlayerPrefs::GetString(const CoreString& key, const CoreString& defaultValue)
{
    auto value = plat::ns::UserDefaults::Standard().objectForKey(StoreKey(key));
    // Numbers are not turned into text; only a stored string is returned.
    if (!value || value->kind() != plat::ns::PlistValue::Kind::String)
        return defaultValue;
    const std::string& s = value->asString();
    return CoreString(s.c_str(), s.size());
}

// Looks at presence alone, whatever the type, so it can be true for a key whose GetInt still
// returns the default.
bool PlayerPrefs::HasKey(const CoreString& key)
{
    return plat::ns::UserDefaults::Standard().objectForKey(StoreKey(key)).has_value();
}

void PlayerPrefs::DeleteKey(const CoreString& key)
{
    plat::ns::UserDefaults::Standard().removeObject(StoreKey(key));
}

void PlayerPrefs::Sync()
{
    plat::ns::UserDefaults::Standard().synchronize();
}

// ---------------------------------------------------------------- internal calls

namespace
{
CoreString KeyOf(ScriptingStringPtr key)
{
    return ScriptingStringToCoreString(&key);
}

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(KeyOf(key), value);
}
bool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefs::SetFloat(KeyOf(key), value);
}
// The doubled "Set" is part of the name registered below, so the two read alike.
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(KeyOf(key), ScriptingStringToCoreString(&value));
}
int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(KeyOf(key), defaultValue);
}
float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(KeyOf(key), defaultValue);
}
ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    const CoreString value = PlayerPrefs::GetString(KeyOf(key), ScriptingStringToCoreString(&defaultValue));
    return ScriptingStringNewLength(value.c_str(), value.size());
}
bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(KeyOf(key));
}
void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefs::DeleteKey(KeyOf(key));
}
void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}

// Drops the function's type, so nothing checks a signature against the script's declaration; a
// changed parameter must be changed on both sides.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}
} // namespace

void RegisterPlayerPrefsInternalCalls()
{
    RegisterInternalCall("OrvexEngine.PlayerPrefs::TrySetInt", Fn(&PlayerPrefs_TrySetInt));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::TrySetFloat", Fn(&PlayerPrefs_TrySetFloat));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::TrySetSetString", Fn(&PlayerPrefs_TrySetSetString));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::GetInt", Fn(&PlayerPrefs_GetInt));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::GetFloat", Fn(&PlayerPrefs_GetFloat));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::GetString", Fn(&PlayerPrefs_GetString));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::HasKey", Fn(&PlayerPrefs_HasKey));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::DeleteKey", Fn(&PlayerPrefs_DeleteKey));
    RegisterInternalCall("OrvexEngine.PlayerPrefs::Save", Fn(&PlayerPrefs_Save));
}
