#include "platform/foundation/UserDefaults.h"

#include "platform/core/HostConfig.h"
#include "platform/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <memory>

namespace plat::ns
{
namespace
{
std::mutex g_StandardMutex;
std::unique_ptr<UserDefaults>& StandardStorage()
{
    static std::unique_ptr<UserDefaults> s;
    return s;
}
} // namespace

UserDefaults& UserDefaults::Standard()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    auto& s = StandardStorage();
    if (!s)
        s.reset(new UserDefaults());
    return *s;
}

void UserDefaults::ResetStandard()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    StandardStorage().reset();
}

UserDefaults::UserDefaults()
{
    std::string id = Bundle::Main()->bundleIdentifier();
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..")
        id = "orvex.player";
    m_Path = HostConfig::Current().home + "/Library/Preferences/" + id + ".plist";

    PlistValue::Array languages;
    for (const std::string& l : HostConfig::Current().device.languages)
        languages.push_back(PlistValue::String(l));
    m_Registered["AppleLanguages"] = PlistValue::MakeArray(std::move(languages));

    if (!FileManager::FileExists(m_Path))
        return;
    PlistValue stored;
    std::string error;
    if (!ReadPropertyListFile(m_Path, &stored, &error))
        LogLine("preferences could not be read, starting empty: " + error);
    else
        m_Values = stored.asDictionary();
}

void UserDefaults::set(const std::string& key, PlistValue v)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values[key] = std::move(v);
}

void UserDefaults::setInteger(const std::string& key, int64_t v)
{
    set(key, PlistValue::Integer(v));
}
void UserDefaults::setBool(const std::string& key, bool v)
{
    set(key, PlistValue::Bool(v));
}
void UserDefaults::setFloat(const std::string& key, float v)
{
    set(key, PlistValue::Real(v, true));
}
void UserDefaults::setDouble(const std::string& key, double v)
{
    set(key, PlistValue::Real(v));
}
void UserDefaults::setString(const std::string& key, const std::string& v)
{
    set(key, PlistValue::String(v));
}
void UserDefaults::setData(const std::string& key, const std::vector<uint8_t>& v)
{
    set(key, PlistValue::Data(v));
}
void UserDefaults::setObject(const std::string& key, const PlistValue& v)
{
    set(key, v);
}

void UserDefaults::removeObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.erase(key);
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it != m_Values.end())
        return it->second;
    it = m_Registered.find(key);
    if (it != m_Registered.end())
        return it->second;
    return std::nullopt;
}

int64_t UserDefaults::integerForKey(const std::string& key) const
{
    auto v = objectForKey(key);
    return v ? v->asInteger() : 0;
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    auto v = objectForKey(key);
    return v ? v->asBool() : false;
}

float UserDefaults::floatForKey(const std::string& key) const
{
    auto v = objectForKey(key);
    return v ? float(v->asReal()) : 0.0f;
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    auto v = objectForKey(key);
    return v ? v->asReal() : 0.0;
}

std::string UserDefaults::stringForKey(const std::string& key) const
{
    auto v = objectForKey(key);
    return v && v->kind() == PlistValue::Kind::String ? v->asString() : std::string();
}

char UserDefaults::objCType(const std::string& key) const
{
    auto v = objectForKey(key);
    if (!v)
        return 0;
    switch (v->kind())
    {
    case PlistValue::Kind::Integer:
        return 'q';
    case PlistValue::Kind::Bool:
        return 'c';
    case PlistValue::Kind::Real:
        return v->isSinglePrecision() ? 'f' : 'd';
    default:
        return 0;
    }
}

void UserDefaults::registerDefaults(const PlistValue::Dictionary& defaults)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& [k, v] : defaults)
        m_Registered[k] = v;
}

bool UserDefaults::synchronize()
{
    // Two threads synchronising at once would share the temporary file.
    static std::mutex fileMutex;
    std::lock_guard<std::mutex> fileLock(fileMutex);
    PlistValue snapshot;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        snapshot = PlistValue::MakeDictionary(m_Values);
    }
    size_t slash = m_Path.find_last_of('/');
    if (slash != std::string::npos && !FileManager::CreateDirectories(m_Path.substr(0, slash)))
        return false;
    return WritePropertyListFile(m_Path, snapshot);
}

std::string UserDefaults::filePath() const
{
    return m_Path;
}
} // namespace plat::ns
