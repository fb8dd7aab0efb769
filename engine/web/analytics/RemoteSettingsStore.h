#pragma once
// The "prefs" section of the remote configuration: its key/value pairs, kept
// for the scripts, who hear of each change on the main thread. Also the two
// typed readers with which configuration sections read booleans and unsigned
// integers.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/transfer/TransferFlags.h"

class JsonReadTransfer;

namespace OrvexEngine
{
namespace Connect
{
class OrvexConnectClient;

enum RemoteSettingKind : int32_t
{
    kRemoteSettingInt = 0,
    kRemoteSettingFloat = 1,
    kRemoteSettingBool = 2,
    kRemoteSettingString = 3,
};

struct RemoteSettingEntry
{
    int32_t kind = kRemoteSettingInt;
    int32_t intValue = 0;
    double floatValue = 0.0;
    bool boolValue = false;
    CoreString text;
};

class RemoteSettingsStore
{
public:
    void Register(OrvexConnectClient& client);
    void Unregister(OrvexConnectClient& client);
    bool IsRegistered() const { return m_Registered; }

    static void OnPrefsSection(void* store, const char* sectionName, JsonReadTransfer& reader);
    // Replaces the entries from the current object's "prefs" member; a
    // missing or non-object member changes nothing and notifies nobody.
    void Update(JsonReadTransfer& reader);

    // Scripts' reads: false when the key is absent.
    bool Get(const char* key, RemoteSettingEntry& out);
    size_t GetCount();

private:
    std::map<std::string, RemoteSettingEntry> m_Entries;
    Mutex m_Mutex;
    bool m_Registered = false;
};

// What a change runs on the main thread (installed by the script bindings).
void SetRemoteSettingsUpdatedNotifier(void (*notify)());

// Typed readers of a configuration member: false (and `destination`
// unchanged) when the member is absent or the flags skip it.
bool ReadConfigBool(JsonReadTransfer& reader, bool& destination, const char* name, TransferMetaFlags flags);
bool ReadConfigUInt32(JsonReadTransfer& reader, uint32_t& destination, const char* name, TransferMetaFlags flags);
} // namespace Connect
} // namespace OrvexEngine
