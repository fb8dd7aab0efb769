#pragma once
// The ubiquitous key-value store: strings and bytes under short keys,
// persisted to one property-list file (HostConfig's icloud file, else
// home/Library/UbiquitousKeyValueStore.plist). Two homes pointed at the
// same file behave as two devices of one account: every write goes through
// to the file (last writer wins per key) and synchronize() reads what the
// other wrote.
//
// The native-services requests answer later, as the service does: the
// answer is posted to the main run loop after HostConfig's icloudLatency
// host ticks, read from the file as it is then.
//
// Limits as the service keeps them: keys of 1 to 64 bytes, at most 1024
// keys and 1 MB of keys and values together; a write past them is refused.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat::cloudkvs
{
constexpr size_t kMaxKeyBytes = 64;
constexpr size_t kMaxKeys = 1024;
constexpr size_t kMaxTotalBytes = 1024 * 1024;

class KeyValueStore
{
public:
    static KeyValueStore& Default();
    // Forgets the loaded values and the file choice (between tests, new home).
    static void ResetDefault();

    // False (nothing stored) when a limit would be passed or the file cannot be written.
    bool setString(const std::string& key, const std::string& value);
    bool setData(const std::string& key, const std::vector<uint8_t>& value);
    bool removeObject(const std::string& key);
    // Null when absent or of the other kind.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<std::vector<uint8_t>> dataForKey(const std::string& key) const;
    // Reads the file again (what another device wrote); false when it is
    // malformed (the values in memory are kept then).
    bool synchronize();
    std::string filePath() const;

    // Answer on the main run loop a few ticks later: error set and empty text
    // when the key holds no string (no bytes).
    using StringAnswer = std::function<void(bool error, const std::string& text)>;
    using DataAnswer = std::function<void(bool error, const std::vector<uint8_t>& bytes)>;
    void requestString(const std::string& key, StringAnswer answer);
    void requestData(const std::string& key, DataAnswer answer);

private:
    struct Value
    {
        bool isData = false;
        std::string text;
        std::vector<uint8_t> bytes;
    };
    bool set(const std::string& key, std::optional<Value> value);
    bool readFile(std::map<std::string, Value>* out, std::string* error) const;
    bool writeFile(const std::map<std::string, Value>& values) const;
    void ensureLoaded() const;

    mutable std::mutex m_Mutex;
    mutable bool m_Loaded = false;
    mutable std::map<std::string, Value> m_Values;
};
} // namespace plat::cloudkvs
