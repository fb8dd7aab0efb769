/*
 * Keeps typed preference values in memory and saves them as one property list file. A lookup tries
 * the stored values first and then the registered defaults, and only the stored values reach the
 * file. Setters change memory alone, so a change is lost unless synchronize() runs after it. A
 * file that cannot be read is salvaged and renamed when the store is built, or else saving is
 * refused for that store's lifetime. One lock guards the shared instance, another its values, and
 * a third the saves.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/core/HostConfig.h"
#include "platform/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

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

// Destroys the shared object, so a reference taken earlier from Standard() must not be used
// afterwards. Values set since the last synchronize() are dropped.
void UserDefaults::ResetStandard()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    StandardStorage().reset();
}

UserDefaults::UserDefaults()
{
    std::string id = Bundle::Main()->bundleIdentifier();
    // The id has to be a single file name: "a/b" would otherwise put b.plist in a folder named a.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..")
        id = "orvex.player";
    m_Path = HostConfig::Current().home + "/Library/Preferences/" + id + ".plist";

    PlistValue::Array languages;
    for (const std::string& l : HostConfig::Current().device.languages)
        languages.push_back(PlistValue::String(l));
    // Registered rather than stored, so the device's languages are never saved, and a stored
    // "AppleLanguages" takes precedence over them.
    m_Registered["AppleLanguages"] = PlistValue::MakeArray(std::move(languages));

    bool isFolder = false;
    // With no file yet, m_OnDisk stays unset, so the first synchronize() writes one even if no
    // value was set.
    if (!FileManager::FileExists(m_Path, &isFolder))
        return;
    PlistValue stored;
    std::string error;
    if (ReadPropertyListFile(m_Path, &stored, &error) && stored.kind() == PlistValue::Kind::Dictionary)
    {
        m_Values = stored.asDictionary();
        // Serialised again instead of keeping the file's raw text, because synchronize() compares
        // against this writer's output; a file laid out differently but holding the same values
        // then counts as unchanged.
        m_OnDisk = WritePropertyList(stored);
        return;
    }
    if (error.empty())
        error = "its root is not a dictionary";
    if (isFolder)
    {
        // Nothing to keep aside or recover; saves fail, each with its reason.
        LogLine("preferences " + m_Path + " could not be read: " + error);
        return;
    }
    KeepUnreadableFileAside(error);
}

void UserDefaults::KeepUnreadableFileAside(const std::string& error)
{
    // What the damaged file still holds comes back; the file itself is kept
    // under another name, so no save ever writes over it.
    std::ifstream in(m_Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A longer file yields no values but is still renamed below.
    if (text.str().size() <= size_t(kPlistMaxFileBytes))
        m_Values = SalvagePropertyListDictionary(text.str());
    std::string aside;
    // Tries ".unreadable", then ".unreadable-1" up to ".unreadable-999". Names already taken are
    // skipped because a rename could replace the earlier file kept there; a failed rename also
    // moves on to the next name.
    for (int n = 0; n < 1000 && aside.empty(); ++n)
    {
        const std::string candidate = m_Path + ".unreadable" + (n ? "-" + std::to_string(n) : std::string());
        if (!FileManager::FileExists(candidate) && std::rename(m_Path.c_str(), candidate.c_str()) == 0)
            aside = candidate;
    }
    if (aside.empty())
    {
        // synchronize() starts from this text as its error, so each save by this object fails,
        // while the recovered values can still be read and changed in memory.
        m_SaveRefusal = "the unreadable " + m_Path + " could not be kept aside";
        LogLine("preferences " + m_Path + " could not be read (" + error + ") nor kept aside; " +
                std::to_string(m_Values.size()) + " values recovered, and they will not be saved over it");
        return;
    }
    LogLine("preferences " + m_Path + " could not be read (" + error + "); kept it as " + aside + ", " +
            std::to_string(m_Values.size()) + " values recovered");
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
// The extra true marks the value as single precision, which objCType() reports as 'f' instead of
// 'd'.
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

// Removes only the stored value: a registered default for the key shows through again.
void UserDefaults::removeObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.erase(key);
}

// Returns a copy made under the lock, so the result stays valid when another thread changes or
// removes the key.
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

// A missing key and a stored 0 look the same here; objectForKey() tells them apart.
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
    // Unlike the numeric getters, this does not convert: a stored integer 5 gives an empty string.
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

// Merges into the earlier registrations; a key registered twice takes the later value, and stored
// values are untouched.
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
    // Held to the end, so it also guards m_OnDisk. It is taken before m_Mutex, and any new code
    // needing both must keep that order.
    std::lock_guard<std::mutex> fileLock(fileMutex);
    PlistValue snapshot;
    {
        // The values are locked only while they are copied, so getters and setters do not wait for
        // the disk. A change made after this point goes into the next save.
        std::lock_guard<std::mutex> lock(m_Mutex);
        snapshot = PlistValue::MakeDictionary(m_Values);
    }
    std::string error = m_SaveRefusal;
    const std::string text = WritePropertyList(snapshot);
    // Nothing changed since the file was read or last written: a save would
    // only spend a file and three flushes to the disk on the same values.
    // Whatever keeps the file from being written still fails a save that
    // has something to write, and every failed save leaves m_OnDisk unset.
    bool isFolder = false;
    // Setting a key from 1 to 2 and back to 1 gives equal text and no write. A file deleted in the
    // meantime fails the existence test and is written again.
    if (error.empty() && m_OnDisk && *m_OnDisk == text && FileManager::FileExists(m_Path, &isFolder) && !isFolder)
        return true;
    m_OnDisk.reset();
    const size_t slash = m_Path.find_last_of('/');
    // The folder must exist before the write, and may not in a new home. Each step runs only while
    // error is empty, so the first reason is the one logged.
    if (error.empty() && slash != std::string::npos && !FileManager::CreateDirectories(m_Path.substr(0, slash)))
        error = "cannot make the folder " + m_Path.substr(0, slash);
    if (error.empty() && FileManager::WriteFileAtomically(m_Path, text, &error))
    {
        m_OnDisk = text;
        return true;
    }
    // Logged each time: every save tries again and says why it failed.
    LogLine("preferences could not be saved to " + m_Path + ": " + error);
    return false;
}

std::string UserDefaults::filePath() const
{
    return m_Path;
}
} // namespace plat::ns
