#pragma once
// The standard user defaults: typed values persisted as a property list at
// home/Library/Preferences/<bundle id>.plist, over a registration domain that
// supplies defaults ("AppleLanguages" from the device profile). Each value
// keeps the type it was stored with, as a number object would report it:
// 'q' integer, 'c' boolean, 'f' after setFloat, 'd' double (and any real read
// back from the file); other kinds answer 0.
#include "platform/foundation/PlistValue.h"

#include <mutex>
#include <optional>
#include <string>

namespace plat::ns
{
class UserDefaults
{
public:
    static UserDefaults& Standard();
    // Drops the loaded state so the next use reads the file again (tests, new home).
    static void ResetStandard();

    void setInteger(const std::string& key, int64_t v);
    void setBool(const std::string& key, bool v);
    void setFloat(const std::string& key, float v);
    void setDouble(const std::string& key, double v);
    void setString(const std::string& key, const std::string& v);
    void setData(const std::string& key, const std::vector<uint8_t>& v);
    void setObject(const std::string& key, const PlistValue& v);
    void removeObject(const std::string& key);

    // The stored value, else the registered one.
    std::optional<PlistValue> objectForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::string stringForKey(const std::string& key) const;
    char objCType(const std::string& key) const;

    void registerDefaults(const PlistValue::Dictionary& defaults);

    // Writes the persisted domain (tmp + rename). False, with the reason
    // logged, when it cannot be written. A domain that the file is known to
    // hold already, value for value, is not written again.
    bool synchronize();
    std::string filePath() const;

private:
    UserDefaults();
    void set(const std::string& key, PlistValue v);
    void KeepUnreadableFileAside(const std::string& error);

    mutable std::mutex m_Mutex;
    std::string m_Path;
    PlistValue::Dictionary m_Values;
    PlistValue::Dictionary m_Registered;
    // Set when saving would write over a file that could not be read.
    std::string m_SaveRefusal;
    // The text of the domain that the file holds, as this store writes it:
    // set by a clean read or a save that went through, cleared by a failed
    // save (what the file then holds is unknown).
    std::optional<std::string> m_OnDisk;
};
} // namespace plat::ns
