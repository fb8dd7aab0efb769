#include "engine/web/analytics/DeviceDescriptionSources.h"

#include <cstring>

#include "engine/core/text/FormatString.h"
#include "engine/web/analytics/AnalyticsEvents.h"

namespace OrvexEngine
{
namespace Connect
{
namespace
{
DeviceDescriptionSources s_Sources;

CoreString Text(CoreString (*getter)())
{
    return getter != nullptr ? getter() : CoreString();
}
int32_t Number(int32_t (*getter)())
{
    return getter != nullptr ? getter() : 0;
}
// Counts and sizes are reported unsigned; a negative answer means unknown.
uint32_t Count(int32_t (*getter)())
{
    int32_t value = Number(getter);
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}
bool Switch(bool (*getter)())
{
    return getter != nullptr && getter();
}
dynamic_array<CoreString> List(dynamic_array<CoreString> (*getter)())
{
    return getter != nullptr ? getter() : dynamic_array<CoreString>();
}
} // namespace

void SetDeviceDescriptionSources(const DeviceDescriptionSources& sources)
{
    s_Sources = sources;
}

const DeviceDescriptionSources& GetDeviceDescriptionSources()
{
    return s_Sources;
}

CoreString FormatOsVersion(const CoreString& systemName, const CoreString& systemVersion)
{
    return FormatString("%s %s", systemName.c_str(), systemVersion.c_str());
}

uint32_t ComposeSensorBits(const SensorFacts& facts, const CoreString& deviceModel)
{
    uint32_t bits = 2u | 4u | 128u;
    if (facts.gyroscope)
        bits |= 1u;
    if (facts.compassHeading)
        bits |= 8u;
    if (facts.multipleTouch)
        bits |= 16u;
    if (std::strncmp(deviceModel.c_str(), "iPhone", 6) == 0)
        bits |= 32u;
    if (facts.deviceGenerationTest)
        bits |= 64u;
    return bits;
}

uint32_t ComposeDeviceFlags(bool switchLow, bool switchHigh)
{
    uint32_t flags = 0x840u | 0xC0000000u;
    if (switchLow)
        flags |= 0x1000000u;
    if (switchHigh)
        flags |= 0x2000000u;
    return flags;
}

uint32_t ComposeGfxFeatureFlags(const GfxFeatureFacts& facts)
{
    uint32_t flags = facts.deviceFeatureBits & 0x3FFFFu;
    if (facts.imageEffects)
        flags |= 0x40000u;
    if (facts.buildHasShadows && facts.deviceShadows && facts.shadowSwitch)
        flags |= 0x400000u;
    return flags;
}

void FillDeviceIdentity(DeviceDescription& out)
{
    out.osVersion = FormatOsVersion(Text(s_Sources.systemName), Text(s_Sources.systemVersion));
    out.appVersion = Text(s_Sources.appVersion);
    out.debugBuild = Switch(s_Sources.isDebugBuild);
    // No VR device interface on this system.
    out.vrDeviceName.clear();
    out.vrDeviceModel.clear();
}

void CompleteDeviceInfo(DeviceDescription& out)
{
    const DeviceDescriptionSources& s = s_Sources;
    out.model = Text(s.deviceModel);
    out.deviceName = Text(s.deviceName);
    out.cpu = Text(s.processorArchitecture);
    out.cpuCount = Count(s.processorCount);
    out.cpuFrequency = 0;
    out.ram = Count(s.physicalMemoryMB);
    out.vram = Count(s.graphicsMemoryMB);
    out.screenWidth = Count(s.screenWidth);
    out.screenHeight = Count(s.screenHeight);
    out.dpi = Count(s.screenDpi);
    out.language = Text(s.languageCode);
    SensorFacts sensors;
    sensors.gyroscope = Switch(s.hasGyroscope);
    sensors.compassHeading = Switch(s.hasCompassHeading);
    sensors.multipleTouch = Switch(s.multipleTouchEnabled);
    sensors.deviceGenerationTest = Switch(s.deviceGenerationTest);
    out.sensors = ComposeSensorBits(sensors, out.model);
    out.flags = ComposeDeviceFlags(Switch(s.flagSwitchLow), Switch(s.flagSwitchHigh));
    out.appName = Text(s.bundleIdentifier);
    out.installMode = Number(s.installMode);
    out.appBuildVersion = Text(s.buildVersion);
    out.vrDevices = List(s.vrDevices);
    out.buildTags = List(s.buildTags);
    out.gfxDeviceID = Number(s.gfxDeviceID);
    out.gfxVendorID = Number(s.gfxVendorID);
    out.gfxName = Text(s.gfxName);
    out.gfxVendor = Text(s.gfxVendor);
    out.gfxVersion = Text(s.gfxVersion);
    out.gfxDriver = Text(s.gfxDriver);
    out.gfxShader = Count(s.gfxShaderLevel);
    out.gfxApi = Count(s.gfxApi);
    out.gfxTex = static_cast<uint32_t>(Number(s.gfxTextureFormats));
    out.gfxRT = static_cast<uint32_t>(Number(s.gfxRenderTargetFormats));
    out.gfxFlags = static_cast<uint32_t>(Number(s.gfxFeatures));
    out.maxTextureSize = Number(s.maxTextureSize);
    out.maxCubemapSize = Number(s.maxCubemapSize);
    out.renderTargetCount = Number(s.renderTargetCount);
    out.copyTextureSupport = static_cast<uint32_t>(Number(s.copyTextureSupport));
}
} // namespace Connect
} // namespace OrvexEngine
