/*
 * Supplies the web module with what it needs to know about the player, device and graphics. Small
 * getters turn settings, shell answers and capabilities into the types the module expects, and the
 * install functions collect them as function pointers in plain tables. The values are therefore
 * read when a getter is called, not at registration. RegisterWebModuleWithPlayer runs the whole
 * set-up and installs the connect module after its tables.
 */
#include "engine/platform-ios/WebModuleGlue.h"

#include "Classes/ShellApi.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderLevel.h"
#include "engine/core/text/Guid.h"
#include "engine/platform-ios/DeviceInfo.h"
#include "engine/platform-ios/PlayerPrefs.h"
#include "engine/platform-ios/input/TouchTracker.h"
#include "engine/player/platform/PlatformIdentity.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/web/OrvexWebRequestManager.h"
#include "engine/web/TextureScriptBindings.h"
#include "engine/web/WebRequestBindings.h"
#include "engine/web/analytics/CloudWebServicesManager.h"
#include "engine/web/analytics/DeviceDescriptionSources.h"
#include "engine/web/analytics/OrvexConnectClient.h"
#include "engine/web/analytics/OrvexConnectService.h"
#include "engine/web/analytics/RemoteSettingsBindings.h"
#include "engine/web/json/JsonScriptObjects.h"
#include "platform/darwin/SysInfo.h"

namespace
{
using namespace OrvexEngine::Connect;

CoreString CloudProjectId()
{
    // The settings may not exist yet; the project id is then empty, as is the product GUID below.
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings ? CoreString(settings->cloudProjectId.c_str()) : CoreString();
}

CoreString ProductGuid()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings ? GuidToString(settings->productGUID) : CoreString();
}

// The build settings' build GUID as 32 hexadecimal digits; empty without them.
CoreString BuildGuid()
{
    const BuildSettings* build = GetBuildSettingsIfLoaded();
    return build ? GuidToString(build->buildGUID) : CoreString();
}

CoreString AppVersion()
{
    CoreString version;
    GetBundleVersion(version);
    return version;
}

CoreString DeviceId()
{
    // A null identifier from the shell becomes an empty string.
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
    // A null default is replaced by an empty string before it reaches the preferences.
    return PlayerPrefs::GetString(key, defaultValue ? defaultValue : "");
}
void SetPreference(const char* key, const char* value)
{
    // A null value is stored as an empty string; the key is not removed.
    PlayerPrefs::SetString(key, value ? value : "");
}

// ---- the device description's getters
CoreString Text(const char* text)
{
    // Guards the string construction against null, so the shell getters that go through here can
    // pass their result on directly.
    return text != nullptr ? CoreString(text) : CoreString();
}

dynamic_array<CoreString> Strings(const std::vector<core::string>& list)
{
    // Builds a separate list in the module's own array and string types, keeping the order of the
    // build settings.
    dynamic_array<CoreString> out;
    for (const core::string& item : list)
        out.push_back(CoreString(item.c_str()));
    return out;
}

// Bit i: texture format i can be sampled.
int32_t TextureFormatBits()
{
    const GraphicsCaps& caps = GetGfxCaps();
    // Unsigned, so that setting bit 31 is well defined; the cast comes only at the end.
    uint32_t bits = 0;
    // Starts at 1, so bit 0 is always clear. If only formats 1 and 4 can be sampled, the result is
    // 2 + 16 = 18.
    for (int32_t format = 1; format < 32; ++format)
        if (caps.SupportsTextureFormat(format))
            bits |= 1u << format;
    return static_cast<int32_t>(bits);
}

// Bit i: render-texture format i can be rendered to.
int32_t RenderTargetFormatBits()
{
    const GraphicsCaps& caps = GetGfxCaps();
    uint32_t bits = 0;
    // Unlike the texture formats, these count from 0, so bit 0 is in use.
    for (int32_t format = 0; format < 32; ++format)
        if (caps.SupportsRenderTextureFormat(format))
            bits |= 1u << format;
    return static_cast<int32_t>(bits);
}

int32_t GfxFeatureBits()
{
    const GraphicsCaps& caps = GetGfxCaps();
    GfxFeatureFacts facts;
    // The position in this array is the bit number, so reordering or inserting entries changes the
    // reported flags. Instancing is bit 0, more than one render target is bit 7 and the
    // texture-size support test is bit 8. A device with just instancing and several render targets
    // gives 1 + 128 = 129.
    const bool device[] = {caps.hasInstancing,     caps.has3DTextures,   caps.has2DArrayTextures,
                           caps.hasDepthTextures,  caps.hasSRGBTextures, caps.hasAnisoFilter,
                           caps.hasShadowSamplers, caps.maxMRTs > 1,     caps.npotTextureSupport == 2};
    for (uint32_t bit = 0; bit < sizeof(device) / sizeof(device[0]); ++bit)
        if (device[bit])
            facts.deviceFeatureBits |= 1u << bit;
    // Support for render-texture format 0 decides both this fact and the shadow switch below.
    facts.imageEffects = caps.SupportsRenderTextureFormat(0);
    const BuildSettings* build = GetBuildSettingsIfLoaded();
    // Without loaded build settings the build counts as having no shadows.
    facts.buildHasShadows = build != nullptr && build->hasShadows;
    // Shadows need both shadow samplers and depth textures; one alone is not enough.
    facts.deviceShadows = caps.hasShadowSamplers && caps.hasDepthTextures;
    facts.shadowSwitch = facts.imageEffects;
    return static_cast<int32_t>(ComposeGfxFeatureFlags(facts));
}

} // namespace

void InstallDeviceDescriptionSources()
{
    DeviceDescriptionSources s;
    s.systemName = [] { return Text(EngineSystemName()); };
    s.systemVersion = [] { return Text(EngineSystemVersion()); };
    s.appVersion = &AppVersion;
    // Taken from the build settings, and false without them. The connect environment uses the
    // fixed answer of IsDebugBuild instead, so the two can differ.
    s.isDebugBuild = []
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        return build != nullptr && build->isDebugBuild;
    };
    s.deviceModel = [] { return Text(EngineDeviceModel()); };
    s.deviceName = [] { return Text(EngineDeviceName()); };
    s.processorArchitecture = [] { return Text(plat::darwin::ArchitectureName()); };
    s.processorCount = [] { return static_cast<int32_t>(EngineProcessorCount()); };
    s.physicalMemoryMB = &QueryPhysicalMemoryMegabytes;
    // The capability record keeps no memory size of its own; the device's
    // graphics share its memory, reported as the scripts see it.
    s.graphicsMemoryMB = &QueryPhysicalMemoryRoundedMegabytes;
    // The manager is looked up on every call, so a size or DPI asked for before it exists reads 0
    // and later calls give the real value.
    s.screenWidth = []
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetWidth() : 0;
    };
    s.screenHeight = []
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetHeight() : 0;
    };
    s.screenDpi = []
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // The cast drops the fraction: 326.7 would be reported as 326.
        return screen != nullptr ? static_cast<int32_t>(screen->GetDPI()) : 0;
    };
    s.languageCode = [] { return SystemLanguageToCode(EngineSystemLanguage()); };
    s.hasGyroscope = [] { return ShellIsGyroAvailable(); };
    s.hasCompassHeading = [] { return ShellIsHeadingAvailable(); };
    s.advertisingIdentifier = []
    {
        // The shell may have no identifier to give; null becomes an empty string.
        const char* id = ShellGetAdvertisingIdentifier();
        return CoreString(id ? id : "");
    };
    s.advertisingTrackingEnabled = [] { return ShellIsAdvertisingTrackingEnabled(); };
    s.multipleTouchEnabled = &IsMultiTouchEnabled;
    s.deviceGenerationTest = [] { return ShellIsDeviceGenerationInSet(); };
    s.flagSwitchLow = [] { return GetGfxCaps().hasMipMaxLevel; };
    s.flagSwitchHigh = [] { return GetGfxCaps().supportsWideColorGamut; };
    s.bundleIdentifier = []
    {
        CoreString identifier;
        GetBundleIdentifier(identifier);
        return identifier;
    };
    s.installMode = []
    {
        int32_t mode = 0;
        return GetInstallMode(mode);
    };
    // This and the two lists below come out empty while the build settings are not loaded.
    s.buildVersion = []
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        return build != nullptr ? CoreString(build->m_Version.c_str()) : CoreString();
    };
    s.vrDevices = []
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        return build != nullptr ? Strings(build->enabledVRDevices) : dynamic_array<CoreString>();
    };
    s.buildTags = []
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        return build != nullptr ? Strings(build->buildTags) : dynamic_array<CoreString>();
    };
    s.gfxName = [] { return GetGfxCaps().rendererString; };
    s.gfxVendor = [] { return GetGfxCaps().vendorString; };
    s.gfxVersion = [] { return GetGfxCaps().fixedVersionString; };
    s.gfxDriver = [] { return GetGfxCaps().driverVersionString; };
    s.gfxShaderLevel = [] { return static_cast<int32_t>(GetShaderLevelForCaps(GetGfxCaps().shaderCaps)); };
    s.gfxApi = []
    {
        GfxDevice* device = GetGfxDevicePtr();
        // Reads 0 as long as there is no graphics device.
        return device != nullptr ? device->GetRenderer() : 0;
    };
    s.gfxTextureFormats = &TextureFormatBits;
    s.gfxRenderTargetFormats = &RenderTargetFormatBits;
    s.gfxFeatures = &GfxFeatureBits;
    s.maxTextureSize = [] { return GetGfxCaps().maxTextureSize; };
    s.maxCubemapSize = [] { return GetGfxCaps().maxCubeMapSize; };
    s.renderTargetCount = [] { return GetGfxCaps().maxMRTs; };
    // The table is handed over only after its entries are filled in.
    SetDeviceDescriptionSources(s);
}

void InstallServiceFolders()
{
    // Passes the path functions and not the paths, so the folders are looked up when they are
    // needed.
    OrvexEngine::CloudWebService::CloudServiceFolders folders;
    folders.persistentDataPath = &GetPersistentDataPath;
    folders.temporaryCachePath = &GetTemporaryCachePath;
    OrvexEngine::CloudWebService::SetCloudServiceFolders(folders);
}

void InstallConnectEnvironment()
{
    // Project id, product GUID and build GUID come from settings that may be absent, so the
    // receiver has to cope with empty strings.
    ConnectEnvironment environment;
    environment.cloudProjectId = &CloudProjectId;
    environment.productGuid = &ProductGuid;
    environment.isInteractive = &IsInteractive;
    environment.deviceId = &DeviceId;
    environment.appVersion = &AppVersion;
    environment.buildGuid = &BuildGuid;
    environment.isDebugBuild = &IsDebugBuild;
    environment.persistentDataPath = &GetPersistentDataPath;
    SetConnectEnvironment(environment);
}

void RegisterWebModuleWithPlayer()
{
    InstallWebRequestModule();
    InstallJsonScriptModule();
    RegisterJsonUtilityInternalCalls();
    RegisterWebRequestInternalCalls();
    RegisterTextureScriptInternalCalls();
    RegisterRemoteSettingsInternalCalls();

    InstallConnectEnvironment();
    InstallDeviceDescriptionSources();
    InstallServiceFolders();

    // Null handling sits in the two wrappers above, while saving goes straight to the player
    // preferences.
    ConnectPreferences preferences;
    preferences.getString = &GetPreference;
    preferences.setString = &SetPreference;
    preferences.save = &PlayerPrefs::Sync;
    SetConnectPreferences(preferences);

    // Comes last, so the environment, device description, folders and preferences are already in
    // place for whatever the connect module reads as it is installed.
    InstallConnectModule();
}
