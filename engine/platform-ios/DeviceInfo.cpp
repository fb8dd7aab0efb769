// Device, bundle and install information. Sections: the rules, the cached
// queries, the forwards to the shell, internal calls.
#include "engine/platform-ios/DeviceInfo.h"
#include "engine/platform-ios/WebViewController.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "Classes/ShellApi.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderLevel.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/files/FileHelpers.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/player/platform/PlatformIdentity.h"
#include "engine/player/settings/BuildSettings.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/SysInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PlistValue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/Reachability.h"
#include "platform/services/SystemFonts.h"
#include "platform/uikit/Application.h"

using plat::ns::PlistValue;

// ---------------------------------------------------------------- the rules

int32_t InstallModeFromProfile(const PlistValue* profile)
{
    // Null, or a value that is not a dictionary, counts as a store install. The tests below run in
    // a fixed order and the first match wins.
    if (profile == nullptr || profile->kind() != PlistValue::Kind::Dictionary)
        return kInstallModeStore;
    // The all-devices flag is tested before the device list, so a profile that carries both
    // answers enterprise. A flag that is present but false, or not a boolean, falls through to the
    // list.
    if (const PlistValue* all = profile->find("ProvisionsAllDevices"))
        if (all->kind() == PlistValue::Kind::Bool && all->asBool())
            return kInstallModeEnterprise;
    const PlistValue* devices = profile->find("ProvisionedDevices");
    // An empty list, or a value that is not an array, is treated like a missing one and ends in
    // the store answer at the bottom.
    if (devices && devices->kind() == PlistValue::Kind::Array && !devices->asArray().empty())
    {
        bool taskAllow = false;
        // The get-task-allow entitlement lets a debugger attach, which is what separates a
        // development profile from an ad-hoc one. With one listed device, true gives 2 and false
        // gives 3. Missing entitlements or a missing key leave the flag false, so the answer is
        // ad-hoc.
        if (const PlistValue* entitlements = profile->find("Entitlements"))
            if (const PlistValue* allow = entitlements->find("get-task-allow"))
                taskAllow = allow->kind() == PlistValue::Kind::Bool && allow->asBool();
        return taskAllow ? kInstallModeDevelopment : kInstallModeAdHoc;
    }
    return kInstallModeStore;
}

// Cuts the property list out of the container, rebuilds it as an XML document of its own and hands
// that to the property list reader. The output is assigned only on success, so the caller's value
// is untouched after a false return.
bool ParseProvisioningProfile(const char* bytes, size_t length, PlistValue* out)
{
    if (bytes == nullptr || out == nullptr)
        return false;
    // The profile is a signed container; the property list sits inside it as
    // plain text. Each Latin-1 byte becomes one character: bytes above 127 are
    // re-encoded so the reader sees well-formed text.
    std::string_view all(bytes, length);
    // The closing bracket is left out of the search text because the opening tag usually carries
    // attributes, such as a version.
    const size_t begin = all.find("<plist");
    if (begin == std::string_view::npos)
        return false;
    // Searching from the opening tag ignores a closing tag that lies before it. The position found
    // is where the closing tag starts, so the copy loop stops short of it and the tag is appended
    // afterwards.
    const size_t end = all.find("</plist>", begin);
    if (end == std::string_view::npos)
        return false;
    std::string text;
    // The 8 is the length of the closing tag. This is only a first guess at the size: each byte
    // above 127 becomes two, and the string then grows as needed.
    text.reserve(end - begin + 8);
    for (size_t i = begin; i < end; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        if (c < 0x80)
            text.push_back(char(c));
        else
        {
            // The two-byte UTF-8 form holds the top two bits in the first byte and the low six in
            // the second. For 0xE9, the shift gives 3 and so 0xC3, and the mask gives 0x29 and so
            // 0xA9.
            text.push_back(char(0xC0 | (c >> 6)));
            text.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    text += "</plist>";
    // The cut starts at the plist tag, so a declaration that stood before it is gone. The new one
    // names UTF-8, which the text is after the re-encoding above.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text;
    PlistValue value;
    if (!plat::ns::ReadPropertyList(xml, &value) || value.kind() != PlistValue::Kind::Dictionary)
        return false;
    *out = std::move(value);
    return true;
}

// Packs the version into one integer that compares in release order as long as minor and patch
// stay below 100. "13.4.1" gives 130401. "17.2" gives 170200, because sscanf stops at the missing
// part and leaves its zero in place. Null, or text with no leading number, gives 0.
int32_t ParseSystemVersionNumber(const char* version)
{
    int major = 0, minor = 0, patch = 0;
    if (version != nullptr)
        std::sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
    return major * 10000 + minor * 100 + patch;
}

// Doubles from 1 until the size is reached: 3900 stops at 4096 and gives 1024, while an exact 2048
// stays and gives 512. Sizes 1 and 2 divide down to 0. The doubling runs in 64 bits because a size
// above 1073741824 needs 2147483648, which fits int32_t only after the division.
int32_t RoundMemoryMegabytes(int32_t megabytes)
{
    if (megabytes <= 0)
        return 0;
    int64_t power = 1;
    while (power < megabytes)
        power <<= 1;
    return int32_t(power / 4);
}

// Chinese is matched by script or region first, then every language by its first two letters, and
// the rest of the code is ignored. "pt-BR" gives 28, "zh-Hant-TW" gives 41 and plain "zh" gives 6.
// The comparison is case-sensitive.
int32_t SystemLanguageFromCode(const char* code)
{
    if (code == nullptr)
        return kSystemLanguageUnknown;
    struct Prefix
    {
        const char* prefix;
        int32_t value;
    };
    // These must be tried before the two-letter table, whose "zh" entry would match all of them
    // and answer 6.
    static const Prefix kChinese[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
    for (const Prefix& p : kChinese)
        if (std::strncmp(code, p.prefix, std::strlen(p.prefix)) == 0)
            return p.value;
    // Some languages have two codes with one value: "he" and "iw" give 17, "id" and "in" give 20,
    // "no" and "nb" give 26. No code appears twice, so the order of the entries does not affect
    // the result.
    static const Prefix kTwoLetter[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
        {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
        {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
        {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
        {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    // The loop below reads two characters, so shorter codes leave here. The first test also keeps
    // the second from reading past the terminator of an empty string.
    if (code[0] == '\0' || code[1] == '\0')
        return kSystemLanguageUnknown;
    for (const Prefix& p : kTwoLetter)
        if (code[0] == p.prefix[0] && code[1] == p.prefix[1])
            return p.value;
    return kSystemLanguageUnknown;
}

// Flags that could not be read count as no connection. Reachable alone gives 2, and reachable with
// the WWAN bit gives 1. Reachable with a connection still required gives 0, unless the WWAN bit is
// set too, in which case it stays 1.
int32_t ReachabilityFromFlags(bool flagsRead, uint32_t flags)
{
    using namespace plat::services;
    if (!flagsRead || (flags & kReachabilityReachable) == 0)
        return 0;
    if ((flags & kReachabilityConnectionRequired) != 0 && (flags & kReachabilityIsWWAN) == 0)
        return 0;
    return (flags & kReachabilityIsWWAN) != 0 ? 1 : 2;
}

// ---------------------------------------------------------------- cached queries

namespace
{
CoreString ToCoreString(const std::string& s)
{
    return CoreString(s.c_str(), s.size());
}

// Does the file work behind GetInstallMode: finds the embedded profile in the main bundle, reads
// it, and passes the bytes through ParseProvisioningProfile to InstallModeFromProfile. Every
// failure on the way answers store, so a caller cannot tell an unreadable profile from a missing
// one.
int32_t ComputeInstallMode()
{
    auto bundle = plat::ns::Bundle::Main();
    const std::string path = bundle ? bundle->pathForResource("embedded", "mobileprovision") : std::string();
    if (path.empty())
        return kInstallModeStore;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return kInstallModeStore;
    // A profile is a few kilobytes; anything far larger is not one.
    constexpr size_t kMaxProfileBytes = 1 << 20;
    std::string bytes;
    char buffer[4096];
    size_t n;
    // The size is tested after each read, so an oversized file is abandoned soon after 1048576
    // bytes instead of being loaded whole. The check after the loop then rejects it.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kMaxProfileBytes)
        bytes.append(buffer, n);
    std::fclose(file);
    if (bytes.size() > kMaxProfileBytes)
        return kInstallModeStore;
    PlistValue profile;
    if (!ParseProvisioningProfile(bytes.data(), bytes.size(), &profile))
        return kInstallModeStore;
    return InstallModeFromProfile(&profile);
}

// Gives null when there is no bundle, no such key, or a value that is not a string. The pointer
// leads to the text held by the dictionary value, not to a copy, so the callers here copy it
// straight away.
const std::string* InfoString(const char* key)
{
    auto bundle = plat::ns::Bundle::Main();
    const PlistValue* v = bundle ? bundle->objectForInfoDictionaryKey(key) : nullptr;
    return v && v->kind() == PlistValue::Kind::String ? &v->asString() : nullptr;
}
} // namespace

const char* GetEngineVersionText()
{
    return "7.3.0f1 (orvex-player)";
}

// The lookup runs once. The copy lives on the heap and is not freed, so the pointer given to the
// shell stays valid for the life of the process. A missing key is remembered as well, and later
// calls return null without looking again.
extern "C" const char* EngineLaunchStoryboardName(void)
{
    static const std::string* s_Name = []
    {
        const std::string* name = InfoString("UILaunchStoryboardName");
        return name ? new std::string(*name) : nullptr;
    }();
    return s_Name ? s_Name->c_str() : nullptr;
}

// A missing bundle or an empty identifier leaves the cache empty, so the next call asks again.
void GetBundleIdentifier(CoreString& cache)
{
    if (cache.empty())
        if (auto bundle = plat::ns::Bundle::Main())
            cache = ToCoreString(bundle->bundleIdentifier());
}

// The short version string wins, and CFBundleVersion is read only when the first is missing or not
// a string. The test is on null, so a short version that is present but empty is still the one
// used. With neither key the cache stays empty and the next call looks again.
void GetBundleVersion(CoreString& cache)
{
    if (!cache.empty())
        return;
    const std::string* version = InfoString("CFBundleShortVersionString");
    if (version == nullptr)
        version = InfoString("CFBundleVersion");
    if (version != nullptr)
        cache = ToCoreString(*version);
}

// There are two levels of cache. The static one is filled under call_once, so threads that arrive
// together share a single read of the profile. The caller's field is then filled if it is 0, which
// works because no install mode has that value; a field already set is returned as it is.
int32_t GetInstallMode(int32_t& cache)
{
    static std::once_flag s_Once;
    static int32_t s_Mode = kInstallModeStore;
    std::call_once(s_Once, [] { s_Mode = ComputeInstallMode(); });
    if (cache == 0)
        cache = s_Mode;
    return cache;
}

// A local zero makes GetInstallMode answer with the process-wide mode. For other modes the cache
// stays empty and the question is repeated on each call, which costs little because the profile is
// not read again.
void GetInstallerName(CoreString& cache)
{
    if (!cache.empty())
        return;
    int32_t mode = 0;
    if (GetInstallMode(mode) == kInstallModeStore)
        cache = "Apple Store";
}

CoreString GetOperatingSystemText()
{
    const char* name = EngineSystemName();
    const char* version = EngineSystemVersion();
    char text[256];
    // Null parts print as empty text. A result longer than 255 characters is cut to fit the buffer
    // and still terminated.
    std::snprintf(text, sizeof text, "%s %s", name ? name : "", version ? version : "");
    return CoreString(text);
}

// Parsed on the first call and kept, since the system version cannot change under a running
// process. PlayerStartupGraphics hands this function to the graphics device as a hook.
int32_t GetSystemVersionNumber()
{
    static const int32_t s_Number = ParseSystemVersionNumber(EngineSystemVersion());
    return s_Number;
}

CoreString GetProcessorType()
{
    const char* name = plat::darwin::ArchitectureName();
    return CoreString(name && *name ? name : "UNKNOWN");
}

int32_t QueryPhysicalMemoryMegabytes()
{
    // A failed query (0) is asked again next time.
    static int32_t s_Megabytes = 0;
    if (s_Megabytes == 0)
    {
        std::string text;
        // The host statistics are asked for only when the sysctl gave no answer. A null argument
        // tells PhysicalMemoryMegabytesFrom which source to leave aside, and if both fail it
        // returns 0.
        const bool sysctlRead = plat::darwin::SysctlByName("hw.memsize", &text);
        plat::darwin::VMStatistics stats;
        const bool statsRead = !sysctlRead && plat::darwin::HostVMStatistics(&stats);
        s_Megabytes = PhysicalMemoryMegabytesFrom(sysctlRead ? text.c_str() : nullptr, statsRead ? &stats : nullptr,
                                                  statsRead ? plat::darwin::HostPageSize() : 0);
    }
    return s_Megabytes;
}

int32_t PhysicalMemoryMegabytesFrom(const char* memsize, const plat::darwin::VMStatistics* stats, uint32_t pageSize)
{
    // A text of "4294967296" gives 4096. Text without leading digits gives 0, which
    // QueryPhysicalMemoryMegabytes does not keep as an answer.
    if (memsize != nullptr)
        return int32_t(std::strtoull(memsize, nullptr, 10) / 1048576ull);
    if (stats == nullptr)
        return 0;
    // Widening the first count makes the whole sum, and then the product with the page size, 64
    // bits wide. With 262144 pages of 16384 bytes the product is 4294967296, one more than 32 bits
    // can hold, and the result is 4096.
    const uint64_t pages = uint64_t(stats->freeCount) + stats->activeCount + stats->inactiveCount + stats->wireCount;
    return int32_t(pages * pageSize / 1048576ull);
}

int32_t QueryPhysicalMemoryRoundedMegabytes()
{
    return RoundMemoryMegabytes(QueryPhysicalMemoryMegabytes());
}

// Read once per process, so a later change of the preferred languages is not picked up until the
// next launch.
int32_t EngineSystemLanguage()
{
    static const int32_t s_Language = SystemLanguageFromCode(ShellGetPreferredLanguages());
    return s_Language;
}

const char* const* EnginePreferredLanguageCode()
{
    return ShellGetFallbackFontOrder();
}

// Asked afresh on every call, unlike the language or the install mode, because the connection can
// change while the application runs.
int32_t GetInternetReachability()
{
    uint32_t flags = 0;
    const bool read = plat::services::GetReachabilityFlags(&flags);
    return ReachabilityFromFlags(read, flags);
}

double GetSystemUptime()
{
    // Whole microseconds, as the system's time-of-day clock gives them.
    const double seconds = plat::darwin::SystemUptime();
    // Rounding down means the result does not run ahead of the clock: 12.3456789 becomes
    // 12.345678.
    return std::floor(seconds * 1e6) / 1e6;
}

// Only the first six characters are compared, so a model such as "iPhone14,2" matches and
// "iPad13,4" does not. A null model answers false, and the first answer is kept.
bool IsIPhoneDevice()
{
    static const bool s_IPhone = []
    {
        const char* model = EngineDeviceModel();
        return model != nullptr && std::strncmp(model, "iPhone", 6) == 0;
    }();
    return s_IPhone;
}

// ---------------------------------------------------------------- forwards

int32_t EngineProcessorCount()
{
    return ShellGetProcessorCount();
}
const char* EngineDeviceModel()
{
    return ShellGetDeviceModel();
}
const char* EngineVendorIdentifier()
{
    return ShellGetVendorIdentifier();
}
const char* EngineDeviceName()
{
    return ShellGetDeviceName();
}
const char* EngineSystemName()
{
    return ShellGetSystemName();
}
const char* EngineSystemVersion()
{
    return ShellGetSystemVersion();
}

// Turns a null path into an empty string, which GetPersistentDataPath tests before it creates the
// directory.
CoreString EngineDocumentsPath()
{
    const char* path = ShellGetDocumentsPath();
    return CoreString(path ? path : "");
}

CoreString EngineCachesPath()
{
    const char* path = ShellGetCachesPath();
    return CoreString(path ? path : "");
}

CoreString GetPersistentDataPath()
{
    CoreString path = EngineDocumentsPath();
    if (!path.empty())
        EnsureDirectoryExists(path.c_str(), true);
    return path;
}

CoreString GetTemporaryCachePath()
{
    return EngineCachesPath();
}

SystemFontInfo FindSystemFont(const char* familyName, bool bold, bool italic)
{
    // The default record, with empty strings and false flags, is also the answer for a null name
    // or a font that was not found.
    SystemFontInfo info;
    if (familyName == nullptr)
        return info;
    plat::services::SystemFont font = plat::services::FindSystemFont(familyName, bold, italic);
    if (!font.found)
        return info;
    // The path is a file-system path of at most 256 bytes.
    info.path = font.path.size() < 256 ? ToCoreString(font.path) : CoreString();
    // A path of 256 bytes or more is left empty while the names are still filled in, so a caller
    // that needs the file must check the path by itself. The style flags below are those of the
    // font found, not the ones asked for.
    info.familyName = ToCoreString(font.family);
    info.fontName = ToCoreString(font.name);
    info.styleName = ToCoreString(font.style);
    info.bold = font.bold;
    info.italic = font.italic;
    return info;
}

// Returns true in every case; a missing identifier shows only as an empty string.
bool GetAdvertisingInfo(AdvertisingInfo& out)
{
    const char* identifier = ShellGetAdvertisingIdentifier();
    out.identifier = identifier ? identifier : "";
    out.trackingEnabled = ShellIsAdvertisingTrackingEnabled();
    return true;
}

bool SetFileBackupFlags(const char* path, uint32_t mask, uint32_t flags)
{
    constexpr uint32_t kBits = 1u | 8u;
    // The shell is asked only when the mask covers one of the two bits and there is something to
    // change. Mask 1 with flags 1 excludes the file, and mask 8 with flags 0 includes it again.
    // Mask 1 with flags 0 leaves the file as it is and returns true without a call.
    if ((mask & kBits) != 0 && ((flags & kBits) != 0 || (mask & 8u) != 0))
        return ShellSetExcludeFromBackup(path, (flags & kBits) != 0);
    return true;
}

// ---------------------------------------------------------------- internal calls

namespace
{
int32_t Application_get_platform()
{
    return GetRuntimePlatform();
}
int32_t Application_get_systemLanguage()
{
    return EngineSystemLanguage();
}
int32_t Application_get_internetReachability()
{
    return GetInternetReachability();
}
int32_t Application_get_installMode()
{
    int32_t mode = 0;
    return GetInstallMode(mode);
}
ScriptingStringPtr Application_get_identifier()
{
    // The local string starts empty, so the bundle is asked on every script call. The version and
    // installer getters below work the same way.
    CoreString id;
    GetBundleIdentifier(id);
    return ScriptingStringNew(id.c_str());
}
ScriptingStringPtr Application_get_version()
{
    CoreString version;
    GetBundleVersion(version);
    return ScriptingStringNew(version.c_str());
}
ScriptingStringPtr Application_get_installerName()
{
    CoreString name;
    GetInstallerName(name);
    return ScriptingStringNew(name.c_str());
}
int32_t SystemInfo_get_operatingSystemFamily()
{
    return GetOperatingSystemFamily();
}
bool SystemInfo_get_supportsAccelerometer()
{
    return SupportsAccelerometer();
}
bool SystemInfo_get_supportsLocationService()
{
    return SupportsLocationService();
}
bool SystemInfo_get_supportsVibration()
{
    // Vibration support is judged by the device family alone, through the cached model test.
    return IsIPhoneDevice();
}
int32_t SystemInfo_get_systemMemorySize()
{
    return QueryPhysicalMemoryMegabytes();
}
int32_t SystemInfo_get_processorCount()
{
    return EngineProcessorCount();
}
ScriptingStringPtr SystemInfo_get_operatingSystem()
{
    return ScriptingStringNew(GetOperatingSystemText().c_str());
}
ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier()
{
    const char* id = EngineVendorIdentifier();
    return ScriptingStringNew(id ? id : "");
}
ScriptingStringPtr SystemInfo_get_deviceModel()
{
    const char* model = EngineDeviceModel();
    return ScriptingStringNew(model ? model : "");
}
ScriptingStringPtr SystemInfo_get_deviceName()
{
    const char* name = EngineDeviceName();
    return ScriptingStringNew(name ? name : "");
}
ScriptingStringPtr SystemInfo_get_processorType()
{
    return ScriptingStringNew(GetProcessorType().c_str());
}

// The graphics facts come from the device's capability record; before a
// device exists they are the record's defaults.
ScriptingStringPtr SystemInfo_get_graphicsDeviceName()
{
    return ScriptingStringNew(GetGfxCaps().rendererString.c_str());
}
ScriptingStringPtr SystemInfo_get_graphicsDeviceVendor()
{
    return ScriptingStringNew(GetGfxCaps().vendorString.c_str());
}
ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion()
{
    return ScriptingStringNew(GetGfxCaps().fixedVersionString.c_str());
}
// OpenGL ES names its device only by text: no numeric ids to report.
int32_t SystemInfo_get_graphicsDeviceID()
{
    return 0;
}
int32_t SystemInfo_get_graphicsDeviceVendorID()
{
    return 0;
}
// The device shares the system's memory: the record's rounded share of it.
int32_t SystemInfo_get_graphicsMemorySize()
{
    return QueryPhysicalMemoryRoundedMegabytes();
}
int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetShaderLevelForCaps(GetGfxCaps().shaderCaps);
}
// Image effects render into a colour texture and read it back.
bool SystemInfo_get_supportsImageEffects()
{
    return GetGfxCaps().SupportsRenderTextureFormat(0);
}
bool SystemInfo_get_supportsShadows()
{
    // A build without shadows, or build settings that are not loaded yet, answer false before the
    // device is considered. After that the device needs shadow samplers, depth textures and the
    // colour target that image effects use.
    const BuildSettings* build = GetBuildSettingsIfLoaded();
    if (build == nullptr || !build->hasShadows)
        return false;
    const GraphicsCaps& caps = GetGfxCaps();
    return caps.hasShadowSamplers && caps.hasDepthTextures && SystemInfo_get_supportsImageEffects();
}

// The system's open-URL service; a null text opens nothing.
void Application_OpenURL(ScriptingStringPtr url)
{
    if (url == nullptr)
        return;
    // Held in a local so that the character pointer stays valid until OpenURL returns.
    const CoreString text = ScriptingStringToUTF8(url);
    OpenURL(text.c_str());
}

// Erases the function's type for the registration table. The compiler therefore cannot check a
// function against the name it is registered under, and the return and argument types have to be
// kept in step with the script side by hand.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}
} // namespace

// PlayerStartupNoGraphics calls this before it initialises the scripting runtime. Each name is the
// full class name, two colons and the method, so a new query needs both a function above and a
// line here.
void RegisterDeviceInfoInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Application::get_platform", Fn(&Application_get_platform));
    RegisterInternalCall("OrvexEngine.Application::get_systemLanguage", Fn(&Application_get_systemLanguage));
    RegisterInternalCall("OrvexEngine.Application::get_internetReachability",
                         Fn(&Application_get_internetReachability));
    RegisterInternalCall("OrvexEngine.Application::get_installMode", Fn(&Application_get_installMode));
    RegisterInternalCall("OrvexEngine.Application::get_identifier", Fn(&Application_get_identifier));
    RegisterInternalCall("OrvexEngine.Application::get_version", Fn(&Application_get_version));
    RegisterInternalCall("OrvexEngine.Application::get_installerName", Fn(&Application_get_installerName));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_operatingSystemFamily",
                         Fn(&SystemInfo_get_operatingSystemFamily));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_supportsAccelerometer",
                         Fn(&SystemInfo_get_supportsAccelerometer));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_supportsLocationService",
                         Fn(&SystemInfo_get_supportsLocationService));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_supportsVibration", Fn(&SystemInfo_get_supportsVibration));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_systemMemorySize", Fn(&SystemInfo_get_systemMemorySize));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_processorCount", Fn(&SystemInfo_get_processorCount));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_operatingSystem", Fn(&SystemInfo_get_operatingSystem));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_deviceUniqueIdentifier",
                         Fn(&SystemInfo_get_deviceUniqueIdentifier));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_deviceModel", Fn(&SystemInfo_get_deviceModel));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_deviceName", Fn(&SystemInfo_get_deviceName));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_processorType", Fn(&SystemInfo_get_processorType));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_graphicsDeviceName", Fn(&SystemInfo_get_graphicsDeviceName));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_graphicsDeviceVendor", Fn(&SystemInfo_get_graphicsDeviceVendor));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_graphicsDeviceVersion",
                         Fn(&SystemInfo_get_graphicsDeviceVersion));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_graphicsDeviceID", Fn(&SystemInfo_get_graphicsDeviceID));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_graphicsDeviceVendorID",
                         Fn(&SystemInfo_get_graphicsDeviceVendorID));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_graphicsMemorySize", Fn(&SystemInfo_get_graphicsMemorySize));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_graphicsShaderLevel", Fn(&SystemInfo_get_graphicsShaderLevel));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_supportsImageEffects", Fn(&SystemInfo_get_supportsImageEffects));
    RegisterInternalCall("OrvexEngine.SystemInfo::get_supportsShadows", Fn(&SystemInfo_get_supportsShadows));
    RegisterInternalCall("OrvexEngine.Application::OpenURL", Fn(&Application_OpenURL));
}
