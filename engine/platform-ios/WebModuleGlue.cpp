#include "engine/platform-ios/WebModuleGlue.h"

#include "engine/core/text/Guid.h"
#include "engine/platform-ios/DeviceInfo.h"
#include "engine/platform-ios/PlayerPrefs.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/web/OrvexWebRequestManager.h"
#include "engine/web/WebRequestBindings.h"
#include "engine/web/analytics/OrvexConnectClient.h"
#include "engine/web/analytics/OrvexConnectService.h"
#include "engine/web/analytics/RemoteSettingsBindings.h"
#include "engine/web/json/JsonScriptObjects.h"

namespace
{
using namespace OrvexEngine::Connect;

CoreString CloudProjectId()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings ? CoreString(settings->cloudProjectId.c_str()) : CoreString();
}

CoreString ProductGuid()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings ? GuidToString(settings->productGUID) : CoreString();
}

CoreString AppVersion()
{
    CoreString version;
    GetBundleVersion(version);
    return version;
}

CoreString DeviceId()
{
    const char* id = EngineVendorIdentifier();
    return id ? CoreString(id) : CoreString();
}

// The player is always the interactive, non-debug build.
bool IsInteractive()
{
    return true;
}
bool IsDebugBuild()
{
    return false;
}

CoreString GetPreference(const char* key, const char* defaultValue)
{
    return PlayerPrefs::GetString(key, defaultValue ? defaultValue : "");
}
void SetPreference(const char* key, const char* value)
{
    PlayerPrefs::SetString(key, value ? value : "");
}

} // namespace

void RegisterWebModuleWithPlayer()
{
    InstallWebRequestModule();
    InstallJsonScriptModule();
    RegisterJsonUtilityInternalCalls();
    RegisterWebRequestInternalCalls();
    RegisterRemoteSettingsInternalCalls();

    ConnectEnvironment environment;
    environment.cloudProjectId = &CloudProjectId;
    environment.productGuid = &ProductGuid;
    environment.isInteractive = &IsInteractive;
    environment.deviceId = &DeviceId;
    environment.appVersion = &AppVersion;
    environment.isDebugBuild = &IsDebugBuild;
    SetConnectEnvironment(environment);

    ConnectPreferences preferences;
    preferences.getString = &GetPreference;
    preferences.setString = &SetPreference;
    preferences.save = &PlayerPrefs::Sync;
    SetConnectPreferences(preferences);

    InstallConnectModule();
}
