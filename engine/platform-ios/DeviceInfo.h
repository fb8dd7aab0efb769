#pragma once
// The engine's questions about the device, the system and the application
// bundle. Most answers come from the shell's device functions; cached answers
// are computed on first use and kept for the process. Each rule is also
// reachable on its own (the functions taking their input), so it can be
// checked without the once-per-process caches.
#include <cstdint>

#include "engine/core/strings/CoreString.h"

namespace plat::darwin
{
struct VMStatistics;
}
namespace plat::ns
{
class PlistValue;
}

// ---- install mode: 1 store (also without a profile), 2 development,
// 3 ad-hoc, 4 enterprise.
enum InstallMode : int32_t
{
    kInstallModeStore = 1,
    kInstallModeDevelopment = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

// System languages: 0..39 as the code table of the platform identity, 40
// simplified Chinese, 41 traditional Chinese, 42 not recognised.
constexpr int32_t kSystemLanguageUnknown = 42;

struct SystemFontInfo
{
    CoreString fontName;
    CoreString familyName;
    CoreString styleName;
    CoreString path;
    bool bold = false;
    bool italic = false;
};

struct AdvertisingInfo
{
    CoreString identifier;
    bool trackingEnabled = false;
};

const char* GetEngineVersionText();
// EngineLaunchStoryboardName (the shell's splash asks) is declared with the
// other entry points in EngineShellApi.h.
// Cached in the caller's string (computed while it is empty).
void GetBundleIdentifier(CoreString& cache);
void GetBundleVersion(CoreString& cache);
// Cached in the caller's field (0 = not yet known).
int32_t GetInstallMode(int32_t& cache);
void GetInstallerName(CoreString& cache);
CoreString GetOperatingSystemText();
int32_t GetSystemVersionNumber();
CoreString GetProcessorType();
int32_t QueryPhysicalMemoryMegabytes();
int32_t QueryPhysicalMemoryRoundedMegabytes();
int32_t EngineSystemLanguage();
const char* const* EnginePreferredLanguageCode();
int32_t GetInternetReachability();
double GetSystemUptime();
bool IsIPhoneDevice();
int32_t EngineProcessorCount();
const char* EngineDeviceModel();
const char* EngineVendorIdentifier();
const char* EngineDeviceName();
const char* EngineSystemName();
const char* EngineSystemVersion();
CoreString EngineDocumentsPath();
CoreString EngineCachesPath();
// The application's Documents folder, created (with its parents) when
// missing; empty when the shell gives none.
CoreString GetPersistentDataPath();
// The application's Caches folder; empty when the shell gives none.
CoreString GetTemporaryCachePath();
SystemFontInfo FindSystemFont(const char* familyName, bool bold, bool italic);
bool GetAdvertisingInfo(AdvertisingInfo& out);
// Flag bits 0 and 3 ask for the file to stay out of backups.
bool SetFileBackupFlags(const char* path, uint32_t mask, uint32_t flags);

// ---- the rules
// The install mode a provisioning profile's dictionary gives (null: no profile).
int32_t InstallModeFromProfile(const plat::ns::PlistValue* profile);
// The dictionary inside an embedded provisioning profile's bytes (read as
// Latin-1; the property list between "<plist" and "</plist>"). False when
// there is none or it does not parse.
bool ParseProvisioningProfile(const char* bytes, size_t length, plat::ns::PlistValue* out);
// "%d.%d.%d": major * 10000 + minor * 100 + patch, missing parts 0.
int32_t ParseSystemVersionNumber(const char* version);
// The physical memory in megabytes (truncated): the "hw.memsize" sysctl's
// bytes when it answered (`memsize` not null), else the host statistics'
// free + active + inactive + wired pages times the page size in 64 bits
// (`stats` not null), else 0.
int32_t PhysicalMemoryMegabytesFrom(const char* memsize, const plat::darwin::VMStatistics* stats, uint32_t pageSize);
// The smallest power of two not below the megabytes, divided by 4.
int32_t RoundMemoryMegabytes(int32_t megabytes);
// A preferred-language code ("pt-BR") to the system language value.
int32_t SystemLanguageFromCode(const char* code);
// Reachability flags to 0 none, 1 carrier data, 2 local network.
int32_t ReachabilityFromFlags(bool flagsRead, uint32_t flags);

// Script-facing registrations of the device and application queries.
void RegisterDeviceInfoInternalCalls();
