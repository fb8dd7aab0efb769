#pragma once
// Where the deviceInfo event's values come from. The web module cannot see
// the shell, the player settings, the screen or the graphics device, so the
// player's glue installs one small getter per value; a getter left out reads
// as the empty text, 0, false or an empty list. The composition rules (the
// joined system text, the sensor and flag bit sets) live here so that every
// platform gets the same answers from the same facts.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

namespace OrvexEngine
{
namespace Connect
{
struct DeviceDescription;

struct DeviceDescriptionSources
{
    // The identity group: these decide the device-info hash and whether a
    // new description is due.
    CoreString (*systemName)() = nullptr;
    CoreString (*systemVersion)() = nullptr;
    // The bundle's short version, else its build version.
    CoreString (*appVersion)() = nullptr;
    bool (*isDebugBuild)() = nullptr;

    // The completion group, read only when a description is sent.
    CoreString (*deviceModel)() = nullptr;
    CoreString (*deviceName)() = nullptr;
    CoreString (*processorArchitecture)() = nullptr; // empty: "UNKNOWN" is written
    int32_t (*processorCount)() = nullptr;
    int32_t (*physicalMemoryMB)() = nullptr;
    int32_t (*graphicsMemoryMB)() = nullptr;
    int32_t (*screenWidth)() = nullptr;
    int32_t (*screenHeight)() = nullptr;
    int32_t (*screenDpi)() = nullptr;
    CoreString (*languageCode)() = nullptr;
    bool (*hasGyroscope)() = nullptr;
    bool (*hasCompassHeading)() = nullptr;
    bool (*multipleTouchEnabled)() = nullptr;
    bool (*deviceGenerationTest)() = nullptr;
    // The two capability switches of "flags".
    bool (*flagSwitchLow)() = nullptr;  // 0x1000000
    bool (*flagSwitchHigh)() = nullptr; // 0x2000000
    CoreString (*bundleIdentifier)() = nullptr;
    int32_t (*installMode)() = nullptr;
    CoreString (*buildVersion)() = nullptr;
    dynamic_array<CoreString> (*vrDevices)() = nullptr;
    dynamic_array<CoreString> (*buildTags)() = nullptr;
    int32_t (*gfxDeviceID)() = nullptr;
    int32_t (*gfxVendorID)() = nullptr;
    CoreString (*gfxName)() = nullptr;
    CoreString (*gfxVendor)() = nullptr;
    CoreString (*gfxVersion)() = nullptr;
    CoreString (*gfxDriver)() = nullptr;
    int32_t (*gfxShaderLevel)() = nullptr;
    int32_t (*gfxApi)() = nullptr; // 0 without a graphics device
    int32_t (*gfxTextureFormats)() = nullptr;
    int32_t (*gfxRenderTargetFormats)() = nullptr;
    int32_t (*gfxFeatures)() = nullptr; // see ComposeGfxFeatureFlags
    int32_t (*maxTextureSize)() = nullptr;
    int32_t (*maxCubemapSize)() = nullptr;
    int32_t (*renderTargetCount)() = nullptr;
    int32_t (*copyTextureSupport)() = nullptr;

    // The advertising identifier (empty when unavailable) and the tracking
    // flag, read by the advertising-identifier service.
    CoreString (*advertisingIdentifier)() = nullptr;
    bool (*advertisingTrackingEnabled)() = nullptr;
};
void SetDeviceDescriptionSources(const DeviceDescriptionSources& sources);
const DeviceDescriptionSources& GetDeviceDescriptionSources();

// "<system name> <system version>".
CoreString FormatOsVersion(const CoreString& systemName, const CoreString& systemVersion);

struct SensorFacts
{
    bool gyroscope = false;
    bool compassHeading = false;
    bool multipleTouch = false;
    bool deviceGenerationTest = false;
};
// Bits 0 gyroscope, 1 accelerometer (always), 2 location (always), 3 compass
// heading, 4 multiple touch, 5 vibration (a model named "iPhone..."), 6 the
// device-generation test, 7 always.
uint32_t ComposeSensorBits(const SensorFacts& facts, const CoreString& deviceModel);

// The constant bits 0x840 and 0xC0000000 and the two capability switches.
uint32_t ComposeDeviceFlags(bool switchLow, bool switchHigh);

struct GfxFeatureFacts
{
    uint32_t deviceFeatureBits = 0; // the device's own bits, below 0x40000
    bool imageEffects = false;
    bool buildHasShadows = false;
    bool deviceShadows = false;
    bool shadowSwitch = false;
};
// The device bits plus 0x40000 for image effects and 0x400000 when shadows
// are on in the build, on the device and by the further switch.
uint32_t ComposeGfxFeatureFlags(const GfxFeatureFacts& facts);

// The identity group (the deviceInfo event's constructor reads it).
void FillDeviceIdentity(DeviceDescription& out);
// The completion group (the client reads it when the identity changed).
void CompleteDeviceInfo(DeviceDescription& out);
} // namespace Connect
} // namespace OrvexEngine
