/*
 * Keeps the "prefs" section of the remote configuration as typed entries and offers tolerant
 * readers for single configuration values. The client calls OnPrefsSection, which forwards to
 * Update; that replaces the whole table under the mutex and then has the notifier run, on the main
 * thread if a background worker exists. Get and GetCount take the same mutex, so readers see
 * either the old table or the complete new one.
 */
#include "engine/web/analytics/RemoteSettingsStore.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/web/analytics/OrvexConnectClient.h"
#include "engine/web/json/JsonReadTransfer.h"
#include "engine/web/json/JsonWriteTransfer.h"

namespace OrvexEngine
{
namespace Connect
{
namespace
{
void (*s_Notify)() = nullptr;

// The notifier is looked up when the task runs, not when it is posted, so a replacement made in
// between takes effect.
void NotifyRemoteSettingsUpdated(void*)
{
    if (s_Notify != nullptr)
        s_Notify();
}

// Expects a number, as the last branch reads an unsigned 64-bit value without a test. Integers
// above 2^53 may lose their lowest digits.
double NumberAsDouble(const JsonValue& v)
{
    if (v.IsDouble())
        return v.GetDouble();
    if (v.IsInt())
        return v.GetInt();
    if (v.IsUint())
        return v.GetUint();
    if (v.IsInt64())
        return static_cast<double>(v.GetInt64());
    return static_cast<double>(v.GetUint64());
}

} // namespace

void SetRemoteSettingsUpdatedNotifier(void (*notify)())
{
    s_Notify = notify;
}

void RemoteSettingsStore::Register(OrvexConnectClient& client)
{
    if (m_Registered)
        return;
    // The store's address serves as user data, so the store must stay in place while registered,
    // and Unregister has to pass the same three values.
    client.RegisterConfigListener("prefs", &OnPrefsSection, this);
    m_Registered = true;
}

void RemoteSettingsStore::Unregister(OrvexConnectClient& client)
{
    if (!m_Registered)
        return;
    client.UnregisterConfigListener("prefs", &OnPrefsSection, this);
    m_Registered = false;
}

void RemoteSettingsStore::OnPrefsSection(void* store, const char* sectionName, JsonReadTransfer& reader)
{
    if (sectionName == nullptr || std::strcmp(sectionName, "prefs") != 0)
        return;
    static_cast<RemoteSettingsStore*>(store)->Update(reader);
}

// A missing or non-object section leaves the table alone and notifies nobody. An empty object, by
// contrast, clears the table and does notify.
void RemoteSettingsStore::Update(JsonReadTransfer& reader)
{
    const JsonValue* prefs = reader.GetMemberOfCurrentNode("prefs");
    if (prefs == nullptr || !prefs->IsObject())
        return;
    {
        // Held for the whole rebuild, but released before the notification: without a worker the
        // notifier runs right here, and a script reading a setting from it would need this mutex
        // again.
        MutexLockGuard lock(m_Mutex);
        m_Entries.clear();
        // Members of other kinds keep the kind and value read before them.
        RemoteSettingEntry last;
        for (const auto& member : prefs->GetObject())
        {
            const JsonValue& v = member.value;
            // The copy carries over the kind and numbers but not the text. After "a": 5, a null
            // "b" becomes the integer 5; after "a": "x", it becomes an empty string.
            RemoteSettingEntry entry = last;
            entry.text.clear();
            if (v.IsInt())
            {
                entry.kind = kRemoteSettingInt;
                entry.intValue = v.GetInt();
            }
            else if (v.IsDouble())
            {
                entry.kind = kRemoteSettingFloat;
                entry.floatValue = v.GetDouble();
            }
            else if (v.IsBool())
            {
                entry.kind = kRemoteSettingBool;
                entry.boolValue = v.GetBool();
            }
            else if (v.IsString())
            {
                entry.kind = kRemoteSettingString;
                entry.text.assign(v.GetString(), v.GetStringLength());
            }
            last = entry;
            m_Entries.emplace(std::string(member.name.GetString(), member.name.GetStringLength()), entry);
        }
    }
    // Scripts are called from the main thread, whichever thread delivered the configuration; the
    // direct call is used only when there is no worker to post through.
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->PostToMainThread(&NotifyRemoteSettingsUpdated, nullptr);
    else
        NotifyRemoteSettingsUpdated(nullptr);
}

bool RemoteSettingsStore::Get(const char* key, RemoteSettingEntry& out)
{
    MutexLockGuard lock(m_Mutex);
    auto it = m_Entries.find(key ? key : "");
    if (it == m_Entries.end())
        return false;
    // Copied while the lock is held, so the caller's entry stays valid when a later update clears
    // the table.
    out = it->second;
    return true;
}

size_t RemoteSettingsStore::GetCount()
{
    MutexLockGuard lock(m_Mutex);
    return m_Entries.size();
}

// Accepts several JSON kinds for a switch. Of the strings, only "true" in any letter case counts
// as true, so "1" gives false, while the number 1 or 0.5 gives true. Null, arrays and objects give
// false.
bool ReadConfigBool(JsonReadTransfer& reader, bool& destination, const char* name, TransferMetaFlags flags)
{
    reader.TransferMemberWith(name, flags, "bool",
                              [&](const JsonValue& v)
                              {
                                  if (v.IsBool())
                                      destination = v.GetBool();
                                  else if (v.IsString())
                                      destination = strcasecmp(v.GetString(), "true") == 0;
                                  else if (v.IsNumber())
                                      destination = NumberAsDouble(v) != 0.0;
                                  else
                                      destination = false;
                              });
    return reader.DidReadLastField();
}

// Values that fit are taken directly, and other numbers go through double and JsonConvert. Strings
// are parsed as decimal up to the first non-digit: "12abc" gives 12 and "abc" gives 0.
bool ReadConfigUInt32(JsonReadTransfer& reader, uint32_t& destination, const char* name, TransferMetaFlags flags)
{
    reader.TransferMemberWith(name, flags, "unsigned int",
                              [&](const JsonValue& v)
                              {
                                  if (v.IsUint())
                                      destination = v.GetUint();
                                  else if (v.IsNumber())
                                      destination = JsonConvert::ToUnsigned32(NumberAsDouble(v));
                                  else if (v.IsString())
                                      destination = static_cast<uint32_t>(std::strtoul(v.GetString(), nullptr, 10));
                                  else
                                      destination = 0;
                              });
    return reader.DidReadLastField();
}
} // namespace Connect
} // namespace OrvexEngine
