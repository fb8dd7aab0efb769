#include "engine/platform-ios/PlayerPrefs.h"

#include "platform/foundation/UserDefaults.h"

#include <cstring>
#include <string>

namespace
{
std::string StoreKey(const CoreString& key)
{
    std::string k(key.c_str(), key.size());
    for (char& c : k)
        if (c == '@')
            c = '_';
    return k;
}

bool IsIntegerType(char t)
{
    return t != 0 && std::strchr("cCiIsSlLqQ", t) != nullptr;
}

bool IsFloatType(char t)
{
    return t == 'f' || t == 'd';
}
}

CoreString PlayerPrefsKey(const CoreString& key)
{
    std::string k = StoreKey(key);
    return CoreString(k.c_str(), k.size());
}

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
    plat::ns::UserDefaults::Standard().setString(StoreKey(key), std::string(value.c_str(), value.size()));
    return true;
}

int32_t PlayerPrefs::GetInt(const CoreString& key, int32_t defaultValue)
{
    auto& defaults = plat::ns::UserDefaults::Standard();
    std::string k = StoreKey(key);
    auto value = defaults.objectForKey(k);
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
    if (!value || value->kind() != plat::ns::PlistValue::Kind::String)
        return defaultValue;
    const std::string& s = value->asString();
    return CoreString(s.c_str(), s.size());
}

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
