#pragma once
// Analytics events: small JSON objects reporting what happens to the
// application. Each event becomes one line of compact JSON the moment it is
// queued; from then on only the text travels, inside a QueuedEvent.
//
// Sections: 1. the event base and text  2. event classes  3. queued event
//           4. common header
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/web/json/JsonWriteTransfer.h"

namespace OrvexEngine
{
namespace CloudWebService
{
// Delivery flags of an event.
enum : uint32_t
{
    kEventFlagDispatchNow = 1 << 0, // its block is closed and dispatched at once
    kEventFlagPersistNow = 1 << 1,  // its block is archived as soon as the event is added
};

// ---------------------------------------------------------------------------
// 1. The event base and text
class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, uint32_t flags);
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;
    virtual ~CloudServiceEvent() = default;
    // Writes the event's fields into the writer's current object; the base
    // writes "ts" only.
    virtual void WriteFields(JsonWriteTransfer& writer);

    const CoreString& GetName() const { return m_Name; }
    uint32_t GetFlags() const { return m_Flags; }
    uint64_t GetTimestamp() const { return m_Timestamp; }
    void SetTimestamp(uint64_t ms) { m_Timestamp = ms; }
    // Stamps the current wall-clock time in milliseconds since 1970 UTC.
    void StampNow();

protected:
    CoreString m_Name;
    uint32_t m_Flags;
    uint64_t m_Timestamp = 0;
    CoreString m_Reserved;
};

// The event as one compact JSON line. Version 0: "type" = name beside the
// fields; otherwise "type" = "prefix.name.vN" (or "name.vN") and the fields
// inside "msg".
void ToJsonText(CloudServiceEvent& event, CoreString& out, uint32_t version, const char* prefix = nullptr);

// Wall-clock milliseconds since 1970 UTC.
uint64_t CurrentTimeMilliseconds();
} // namespace CloudWebService

namespace Connect
{
using CloudWebService::CloudServiceEvent;

// ---------------------------------------------------------------------------
// 2. Event classes
class AppInstallEvent : public CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void WriteFields(JsonWriteTransfer& writer) override;
    CoreString orvexVersion;
    CoreString appVersion;

protected:
    AppInstallEvent(const char* name, uint32_t flags) : CloudServiceEvent(name, flags) {}
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate", 1) {}
};

class AppStartEvent : public CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppRunningEvent : public CloudServiceEvent
{
public:
    AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration);
    void WriteFields(JsonWriteTransfer& writer) override;
    uint32_t duration, focusDuration, playDuration, userDuration;
    int32_t localTimeOffset = 0;
};

// The device description a deviceInfo event carries, in writing order.
struct DeviceDescription
{
    CoreString osVersion, appVersion;
    bool debugBuild = false;
    CoreString vrDeviceName, vrDeviceModel;
    dynamic_array<CoreString> vrDevices, buildTags;
    CoreString model, deviceName, cpu;
    uint32_t cpuCount = 0, cpuFrequency = 0, ram = 0, vram = 0;
    uint32_t screenWidth = 0, screenHeight = 0, dpi = 0;
    CoreString language;
    uint32_t sensors = 0, flags = 0;
    CoreString appName;
    int32_t installMode = 0;
    CoreString appBuildVersion;
    int32_t gfxDeviceID = 0, gfxVendorID = 0;
    CoreString gfxName, gfxVendor, gfxVersion, gfxDriver;
    uint32_t gfxShader = 0, gfxApi = 0, gfxTex = 0, gfxRT = 0, gfxFlags = 0;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0, renderTargetCount = 0;
};

// XXH32 of os_ver, app_ver, the engine version, 0, debug_build and the
// display's name and model.
uint32_t ComputeDeviceInfoHash(const DeviceDescription& d);

class DeviceInfoEvent : public CloudServiceEvent
{
public:
    // Reads the identity group of the description (FillDeviceIdentity); the
    // client completes it (CompleteDeviceInfo) when one is due.
    DeviceInfoEvent();
    // The advertising-id variant.
    DeviceInfoEvent(const char* adsid, bool adsTracking);
    void WriteFields(JsonWriteTransfer& writer) override;
    DeviceDescription description;
    CoreString adsid;
    bool adsTracking = false;
};

class XRDeviceInfoEvent : public CloudServiceEvent
{
public:
    XRDeviceInfoEvent() : CloudServiceEvent("xrDeviceInfo", 2) {}
    void WriteFields(JsonWriteTransfer& writer) override;
    CoreString deviceName, deviceModel;
    float refreshRate = 0.0f;
    Vector3f playAreaDimension, trackedAreaDimension;
    dynamic_array<Vector3f> playAreaGeometry, trackedAreaGeometry;
    float renderScale = 0.0f;
    float aspectRatio = -1.0f; // unknown without a display
    float fieldOfView = 0.0f;
};

class DeviceStatusEvent : public CloudServiceEvent
{
public:
    DeviceStatusEvent();
    void SetUserPresence(int32_t presence);
    void SetActiveControllers(const dynamic_array<CoreString>& controllers);
    void SetAspectRatio(float ratio);
    void WriteFields(JsonWriteTransfer& writer) override;

private:
    JsonWriteTransfer m_Values;
};
} // namespace Connect

namespace CloudWebService
{
class DataErrorEvent : public CloudServiceEvent
{
public:
    DataErrorEvent() : CloudServiceEvent("error", 1) {}
    void WriteFields(JsonWriteTransfer& writer) override;
    struct FileResult
    {
        int32_t result = 0; // 1: the file is gone
        int32_t locked = 0; // 1: it reported itself locked when the first delete failed
    };
    CoreString path;
    CoreString folder;
    FileResult events;  // "e"
    FileResult session; // "s"
};

// ---------------------------------------------------------------------------
// 3. Queued event
class QueuedEvent
{
public:
    // Text built from the event; kind 2 for versioned events, 0 for plain ones.
    static QueuedEvent* Create(CloudServiceEvent& event, uint32_t version, const char* prefix);
    static QueuedEvent* Create(const char* text, size_t length, uint32_t flags, int32_t kind, const char* url);

    void Retain() { m_References.fetch_add(1); }
    void Release();

    CoreString text;
    CoreString url;
    uint32_t flags = 0;
    int32_t kind = 0;

    // Through Create.
    QueuedEvent() = default;

private:
    std::atomic<int32_t> m_References{1};
};

// ---------------------------------------------------------------------------
// 4. Common header
struct CommonHeader
{
    CoreString appid, userid;
    uint64_t sessionid = 0;
    CoreString platform;
    uint32_t platformid = 0;
    CoreString sdkVersion;
    bool debugDevice = false;
    CoreString clouduserid, cloudprojectid, organizationid, localprojectid, buildGuid, machineid, deviceid;

    CommonHeader();
    void Write(JsonWriteTransfer& writer);
    void ToText(CoreString& out);
    // {"<name>":{header}}
    void ToTextUnder(const char* name, CoreString& out);
};
} // namespace CloudWebService
} // namespace OrvexEngine
