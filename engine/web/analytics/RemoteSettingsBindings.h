#pragma once
// The scripts' remote settings: reads of the connect client's store, and the
// managed update event raised on the main thread after the store changed.
#include "Runtime/Nova/fields/ScriptingServices.h"

int32_t RemoteSettings_GetInt(ScriptingStringPtr key, int32_t defaultValue);
float RemoteSettings_GetFloat(ScriptingStringPtr key, float defaultValue);
bool RemoteSettings_GetBool(ScriptingStringPtr key, bool defaultValue);
ScriptingStringPtr RemoteSettings_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue);
bool RemoteSettings_HasKey(ScriptingStringPtr key);
int32_t RemoteSettings_GetCount();
// Calls the managed "CallOnUpdate" of "RemoteSettings".
void NotifyScriptsOfRemoteSettings();

// Registers the calls and installs the update notifier.
void RegisterRemoteSettingsInternalCalls();
