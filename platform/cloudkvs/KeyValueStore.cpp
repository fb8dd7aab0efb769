#include "platform/cloudkvs/KeyValueStore.h"

#include "platform/core/HostConfig.h"
#include "platform/core/HostTick.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

#include <memory>

namespace plat::cloudkvs
{
namespace
{
std::unique_ptr<KeyValueStore>& Instance()
{
    static std::unique_ptr<KeyValueStore> s;
    return s;
}
std::mutex g_InstanceMutex;

template <typename M> size_t TotalBytes(const M& values)
{
    size_t n = 0;
    for (const auto& [k, v] : values)
        n += k.size() + (v.isData ? v.bytes.size() : v.text.size());
    return n;
}
} // namespace

KeyValueStore& KeyValueStore::Default()
{
    std::lock_guard<std::mutex> lock(g_InstanceMutex);
    if (!Instance())
        Instance().reset(new KeyValueStore());
    return *Instance();
}

void KeyValueStore::ResetDefault()
{
    std::lock_guard<std::mutex> lock(g_InstanceMutex);
    Instance().reset();
}

std::string KeyValueStore::filePath() const
{
    const HostConfig& c = HostConfig::Current();
    return c.icloud.empty() ? c.home + "/Library/UbiquitousKeyValueStore.plist" : c.icloud;
}

bool KeyValueStore::readFile(std::map<std::string, Value>* out, std::string* error) const
{
    out->clear();
    std::string path = filePath();
    if (!ns::FileManager::FileExists(path))
        return true;
    ns::PlistValue root;
    if (!ns::ReadPropertyListFile(path, &root, error))
        return false;
    if (root.kind() != ns::PlistValue::Kind::Dictionary)
    {
        *error = "the root is not a dictionary";
        return false;
    }
    for (const auto& [k, v] : root.asDictionary())
    {
        if (k.empty() || k.size() > kMaxKeyBytes)
            continue; // a key the service would never have stored
        if (v.kind() == ns::PlistValue::Kind::String)
            (*out)[k] = Value{false, v.asString(), {}};
        else if (v.kind() == ns::PlistValue::Kind::Data)
            (*out)[k] = Value{true, {}, v.asData()};
    }
    return true;
}

bool KeyValueStore::writeFile(const std::map<std::string, Value>& values) const
{
    ns::PlistValue::Dictionary d;
    for (const auto& [k, v] : values)
        d[k] = v.isData ? ns::PlistValue::Data(v.bytes) : ns::PlistValue::String(v.text);
    std::string path = filePath();
    std::string error;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !ns::FileManager::CreateDirectories(path.substr(0, slash)))
        error = "cannot make the folder " + path.substr(0, slash);
    else if (ns::WritePropertyListFile(path, ns::PlistValue::MakeDictionary(std::move(d)), &error))
        return true;
    LogLine("key-value store could not be saved to " + path + ": " + error);
    return false;
}

void KeyValueStore::ensureLoaded() const
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    std::string error;
    if (!readFile(&m_Values, &error))
        LogLine("key-value store " + filePath() + " is malformed (" + error + "); starting empty");
}

bool KeyValueStore::synchronize()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loaded = true;
    std::map<std::string, Value> fresh;
    std::string error;
    if (!readFile(&fresh, &error))
    {
        LogLine("key-value store " + filePath() + " is malformed (" + error + ")");
        return false;
    }
    m_Values = std::move(fresh);
    return true;
}

bool KeyValueStore::set(const std::string& key, std::optional<Value> value)
{
    if (key.empty() || key.size() > kMaxKeyBytes)
    {
        LogLine("key-value store: refused key of " + std::to_string(key.size()) + " bytes");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    ensureLoaded();
    // Start from the file as it is now, so another device's keys survive.
    std::map<std::string, Value> next;
    std::string error;
    if (!readFile(&next, &error))
        next = m_Values;
    if (value)
        next[key] = *value;
    else
        next.erase(key);
    if (next.size() > kMaxKeys || TotalBytes(next) > kMaxTotalBytes)
    {
        LogLine("key-value store: refused \"" + key + "\": the store would pass its size limits");
        return false;
    }
    if (!writeFile(next))
        return false;
    m_Values = std::move(next);
    return true;
}

bool KeyValueStore::setString(const std::string& key, const std::string& value)
{
    return set(key, Value{false, value, {}});
}

bool KeyValueStore::setData(const std::string& key, const std::vector<uint8_t>& value)
{
    return set(key, Value{true, {}, value});
}

bool KeyValueStore::removeObject(const std::string& key)
{
    return set(key, std::nullopt);
}

std::optional<std::string> KeyValueStore::stringForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ensureLoaded();
    auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.isData)
        return std::nullopt;
    return it->second.text;
}

std::optional<std::vector<uint8_t>> KeyValueStore::dataForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ensureLoaded();
    auto it = m_Values.find(key);
    if (it == m_Values.end() || !it->second.isData)
        return std::nullopt;
    return it->second.bytes;
}

void KeyValueStore::requestString(const std::string& key, StringAnswer answer)
{
    if (!answer)
        return;
    // The answer reads the store in force when it is due (not this object,
    // which a reset may have replaced meanwhile).
    RunAfterHostTicks(HostConfig::Current().icloudLatency,
                      [key, answer]
                      {
                          ns::RunLoop::Main().performAfterDelay(0,
                                                                [key, answer]
                                                                {
                                                                    KeyValueStore& s = Default();
                                                                    s.synchronize();
                                                                    std::optional<std::string> v = s.stringForKey(key);
                                                                    answer(!v, v ? *v : std::string());
                                                                });
                      });
}

void KeyValueStore::requestData(const std::string& key, DataAnswer answer)
{
    if (!answer)
        return;
    RunAfterHostTicks(HostConfig::Current().icloudLatency,
                      [key, answer]
                      {
                          ns::RunLoop::Main().performAfterDelay(0,
                                                                [key, answer]
                                                                {
                                                                    KeyValueStore& s = Default();
                                                                    s.synchronize();
                                                                    std::optional<std::vector<uint8_t>> v =
                                                                        s.dataForKey(key);
                                                                    answer(!v, v ? *v : std::vector<uint8_t>());
                                                                });
                      });
}
} // namespace plat::cloudkvs
