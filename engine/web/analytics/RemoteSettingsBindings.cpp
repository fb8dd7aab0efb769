/*
 * Gives scripts typed read access to the connect client's remote settings and calls back into
 * managed code when they change. Each getter goes through Find, which copies one entry out of the
 * store, and then decides whether the entry's kind fits the requested type; if not, the caller's
 * default is returned. In the other direction, the registration function installs the notifier
 * that the store triggers after an update.
 */
#include "engine/web/analytics/RemoteSettingsBindings.h"

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/web/analytics/OrvexConnectClient.h"
#include "zaltro/metadata.h"

using namespace OrvexEngine::Connect;

namespace
{
// Returns false without a client, for a null key and for an unknown key, so the getters need no
// checks of their own. The entry is meaningful only when the result is true.
bool Find(ScriptingStringPtr key, RemoteSettingEntry& entry)
{
    OrvexConnectClient* client = GetConnectClient();
    if (client == nullptr || key == nullptr)
        return false;
    return client->GetRemoteSettings().Get(ScriptingStringToUTF8(key).c_str(), entry);
}

// Returns null when neither assembly has the class, in which case the update notification is
// skipped.
ScriptingClassPtr RemoteSettingsClass()
{
    // The engine assembly first, then the connect module's.
    const char* const kAssemblies[] = {"OrvexEngine.dll", "OrvexEngine.OrvexConnectModule.dll"};
    for (const char* assembly : kAssemblies)
        if (zaltro::Image* image = zaltro::FindImage(assembly))
            if (ScriptingClassPtr klass = ScriptingClassFromName(image, "OrvexEngine", "RemoteSettings"))
                return klass;
    return nullptr;
}
} // namespace

int32_t RemoteSettings_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    RemoteSettingEntry e;
    if (!Find(key, e))
        return defaultValue;
    if (e.kind == kRemoteSettingInt)
        return e.intValue;
    // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    if (e.kind == kRemoteSettingFloat)
        return static_cast<int32_t>(e.floatValue);
    return defaultValue;
}

float RemoteSettings_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    RemoteSettingEntry e;
    if (!Find(key, e))
        return defaultValue;
    if (e.kind == kRemoteSettingFloat)
        return static_cast<float>(e.floatValue);
    // Integers beyond 2^24 may be rounded: 16777217 is returned as 16777216.
    if (e.kind == kRemoteSettingInt)
        return static_cast<float>(e.intValue);
    return defaultValue;
}

// Numbers and strings are not converted here; a setting of 1 yields the default.
bool RemoteSettings_GetBool(ScriptingStringPtr key, bool defaultValue)
{
    RemoteSettingEntry e;
    return Find(key, e) && e.kind == kRemoteSettingBool ? e.boolValue : defaultValue;
}

// A match creates a new managed string on each call, while the fallback hands back the caller's
// own object, which may be null.
ScriptingStringPtr RemoteSettings_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    RemoteSettingEntry e;
    if (Find(key, e) && e.kind == kRemoteSettingString)
        return ScriptingStringNewLength(e.text.c_str(), e.text.size());
    return defaultValue;
}

// Ignores the kind, so a key can exist and GetInt still return its default, for example when the
// setting is a string.
bool RemoteSettings_HasKey(ScriptingStringPtr key)
{
    RemoteSettingEntry e;
    return Find(key, e);
}

int32_t RemoteSettings_GetCount()
{
    OrvexConnectClient* client = GetConnectClient();
    return client ? static_cast<int32_t>(client->GetRemoteSettings().GetCount()) : 0;
}

void NotifyScriptsOfRemoteSettings()
{
    ScriptingClassPtr klass = RemoteSettingsClass();
    if (klass == nullptr)
        return;
    ManagedCall call = ManagedCall::OnClass(klass, "CallOnUpdate");
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception); // logged by the call
}

void RegisterRemoteSettingsInternalCalls()
{
    // Without this, the store would still be updated, but scripts would not be told.
    SetRemoteSettingsUpdatedNotifier(&NotifyScriptsOfRemoteSettings);
    // The cast to a plain pointer removes the signature, so the compiler can't check it against
    // the managed declaration; names and parameters must be changed on both sides together.
    RegisterInternalCall("OrvexEngine.RemoteSettings::GetInt", reinterpret_cast<const void*>(&RemoteSettings_GetInt));
    RegisterInternalCall("OrvexEngine.RemoteSettings::GetFloat",
                         reinterpret_cast<const void*>(&RemoteSettings_GetFloat));
    RegisterInternalCall("OrvexEngine.RemoteSettings::GetBool", reinterpret_cast<const void*>(&RemoteSettings_GetBool));
    RegisterInternalCall("OrvexEngine.RemoteSettings::GetString",
                         reinterpret_cast<const void*>(&RemoteSettings_GetString));
    RegisterInternalCall("OrvexEngine.RemoteSettings::HasKey", reinterpret_cast<const void*>(&RemoteSettings_HasKey));
    RegisterInternalCall("OrvexEngine.RemoteSettings::GetCount",
                         reinterpret_cast<const void*>(&RemoteSettings_GetCount));
}

namespace
{
// Constructed during static initialization, this hands over the registration function without an
// explicit call from this file.
InternalCallRegistrar s_RemoteSettingsInternalCalls(&RegisterRemoteSettingsInternalCalls);
} // namespace
