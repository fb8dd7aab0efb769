/*
 * Turns analytics events and the common header into compact JSON text. An event has its fields and
 * timestamp set first; then QueuedEvent::Create runs ToJsonText, which makes a writer, writes the
 * type and calls the event's virtual WriteFields. Each override adds its own members and calls the
 * base for "ts". The text then sits in a reference-counted QueuedEvent, independent of the event
 * it came from. The header has its own writer and carries neither type nor timestamp.
 */
#include "engine/web/analytics/AnalyticsEvents.h"

#include <sys/time.h>

#include <cstdio>

#include "engine/core/hash/XXHash.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/EngineVersion.h"
#include "engine/core/text/FormatString.h"
#include "engine/web/analytics/DeviceDescriptionSources.h"

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
// A nested object whose members a callable writes.
template <typename F> struct ObjectWriter
{
    // Run by Transfer with the writer as its argument; the wrapper lets WriteObject pass a lambda
    // where the writer takes a serializable value.
    F fill;
    static const char* GetTypeString() { return "Generic"; }
    template <class T> void Transfer(T& transfer) { fill(transfer); }
};
template <typename F> void WriteObject(JsonWriteTransfer& writer, const char* name, F fill)
{
    ObjectWriter<F> object{fill};
    writer.Transfer(object, name);
}

template <typename T> void Put(JsonWriteTransfer& writer, const char* name, T value)
{
    // The parameter is the function's own copy, so a literal such as true, or a field of a const
    // object, reaches Transfer as a modifiable lvalue.
    writer.Transfer(value, name);
}
void PutText(JsonWriteTransfer& writer, const char* name, const CoreString& text)
{
    CoreString copy(text);
    writer.Transfer(copy, name);
}
void PutTextIfAny(JsonWriteTransfer& writer, const char* name, const CoreString& text)
{
    if (!text.empty())
        PutText(writer, name, text);
}
} // namespace

CloudServiceEvent::CloudServiceEvent(const char* name, uint32_t flags)
    : m_Name(name, kMemCloudService), m_Flags(flags), m_Reserved(kMemCloudService)
{
}

void CloudServiceEvent::WriteFields(JsonWriteTransfer& writer)
{
    // Nothing on the way to the text stamps the event, so without an earlier StampNow or
    // SetTimestamp this writes 0.
    Put(writer, "ts", m_Timestamp);
}

uint64_t CurrentTimeMilliseconds()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // Seconds are widened to 64 bits before the multiplication, and the leftover microseconds are
    // cut, not rounded: 5 s and 250999 us give 5250.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
}

void CloudServiceEvent::StampNow()
{
    m_Timestamp = CurrentTimeMilliseconds();
}

void ToJsonText(CloudServiceEvent& event, CoreString& out, uint32_t version, const char* prefix)
{
    JsonWriteTransfer writer(0);
    if (version == 0)
    {
        PutText(writer, "type", event.GetName());
        event.WriteFields(writer);
    }
    else
    {
        // Name "appStart", version 1 and prefix "p" give "p.appStart.v1". A null prefix drops the
        // first dot too, while an empty one keeps it.
        CoreString type = prefix != nullptr ? FormatString("%s.%s.v%u", prefix, event.GetName().c_str(), version)
                                            : FormatString("%s.v%u", event.GetName().c_str(), version);
        PutText(writer, "type", type);
        WriteObject(writer, "msg", [&event](JsonWriteTransfer& w) { event.WriteFields(w); });
    }
    writer.OutputToString(out, false);
}

void DataErrorEvent::WriteFields(JsonWriteTransfer& writer)
{
    CloudServiceEvent::WriteFields(writer);
    // The event's own name stays "error" in "type"; this field says what failed, and the details
    // go under "custom_params".
    PutText(writer, "name", CoreString("delete_failed"));
    WriteObject(writer, "custom_params",
                [this](JsonWriteTransfer& w)
                {
                    PutText(w, "path", path);
                    PutText(w, "folder", folder);
                    // An array of the two file records, "e" then "s".
                    JsonValue* parent = w.GetCurrentNode();
                    JsonValue files(rapidjson::kArrayType);
                    const FileResult* results[2] = {&events, &session};
                    const char* names[2] = {"e", "s"};
                    // The nodes built here end up in the writer's document, so their memory must
                    // come from that document's allocator and live as long as it does.
                    auto& allocator = w.GetDocument().GetAllocator();
                    for (int i = 0; i < 2; ++i)
                    {
                        JsonValue file(rapidjson::kObjectType);
                        file.AddMember("name", JsonValue(names[i], allocator), allocator);
                        file.AddMember("result", results[i]->result, allocator);
                        file.AddMember("locked", results[i]->locked, allocator);
                        // PushBack moves the record out and leaves it null, hence a new object on
                        // each pass.
                        files.PushBack(file, allocator);
                    }
                    w.AppendToParent(*parent, "files", files);
                });
}

// ---------------------------------------------------------------------------
QueuedEvent* QueuedEvent::Create(CloudServiceEvent& event, uint32_t version, const char* prefix)
{
    // The reference count starts at 1 and belongs to the caller, who gives it back with Release.
    // The text is rendered here, so the event may change or be destroyed afterwards.
    QueuedEvent* q = NewWithLabelImpl<QueuedEvent>(kMemCloudService, 16, __FILE__, __LINE__);
    ToJsonText(event, q->text, version, prefix);
    q->flags = event.GetFlags();
    q->kind = version != 0 ? 2 : 0;
    return q;
}

QueuedEvent* QueuedEvent::Create(const char* text, size_t length, uint32_t flags, int32_t kind, const char* url)
{
    QueuedEvent* q = NewWithLabelImpl<QueuedEvent>(kMemCloudService, 16, __FILE__, __LINE__);
    q->text.assign(text, length);
    q->url.assign(url != nullptr ? url : "");
    q->flags = flags;
    q->kind = kind;
    return q;
}

void QueuedEvent::Release()
{
    // fetch_sub returns the count before the subtraction, so just one holder sees 1 and destroys
    // the object; with two holders the first sees 2 and leaves it alive. After its own Release a
    // holder must not touch the object.
    if (m_References.fetch_sub(1) == 1)
        DeleteWithLabel(this, kMemCloudService);
}

// ---------------------------------------------------------------------------
CommonHeader::CommonHeader() : platform("iPhonePlayer"), platformid(8)
{
    sdkVersion = FormatString("u%s", kEngineVersionText);
}

void CommonHeader::Write(JsonWriteTransfer& writer)
{
    PutText(writer, "appid", appid);
    PutText(writer, "userid", userid);
    Put(writer, "sessionid", sessionid);
    PutText(writer, "platform", platform);
    Put(writer, "platformid", platformid);
    PutText(writer, "sdk_ver", sdkVersion);
    // Left out when false. The identifiers below are likewise left out when empty, whereas "appid"
    // and "userid" are written even then.
    if (debugDevice)
        Put(writer, "debug_device", true);
    PutTextIfAny(writer, "clouduserid", clouduserid);
    PutTextIfAny(writer, "cloudprojectid", cloudprojectid);
    PutTextIfAny(writer, "organizationid", organizationid);
    PutTextIfAny(writer, "localprojectid", localprojectid);
    PutTextIfAny(writer, "build_guid", buildGuid);
    PutTextIfAny(writer, "machineid", machineid);
    PutTextIfAny(writer, "deviceid", deviceid);
}

void CommonHeader::ToText(CoreString& out)
{
    JsonWriteTransfer writer(0);
    Write(writer);
    writer.OutputToString(out, false);
}

void CommonHeader::ToTextUnder(const char* name, CoreString& out)
{
    JsonWriteTransfer writer(0);
    WriteObject(writer, name, [this](JsonWriteTransfer& w) { Write(w); });
    writer.OutputToString(out, false);
}
} // namespace CloudWebService

namespace Connect
{
namespace
{
// Repeated for this namespace because the helpers above sit in the unnamed namespace of
// CloudWebService, where unqualified calls from here do not look.
template <typename T> void Put(JsonWriteTransfer& writer, const char* name, T value)
{
    writer.Transfer(value, name);
}
void PutText(JsonWriteTransfer& writer, const char* name, const CoreString& text)
{
    CoreString copy(text);
    writer.Transfer(copy, name);
}
} // namespace

void AppInstallEvent::WriteFields(JsonWriteTransfer& writer)
{
    CloudServiceEvent::WriteFields(writer);
    if (!orvexVersion.empty())
        PutText(writer, "orvex_ver", orvexVersion);
    if (!appVersion.empty())
        PutText(writer, "app_ver", appVersion);
}

AppRunningEvent::AppRunningEvent(uint32_t duration_, uint32_t focus, uint32_t play, uint32_t user)
    : CloudServiceEvent("appRunning", 0), duration(duration_), focusDuration(focus), playDuration(play),
      userDuration(user)
{
}

void AppRunningEvent::WriteFields(JsonWriteTransfer& writer)
{
    CloudServiceEvent::WriteFields(writer);
    Put(writer, "duration", duration);
    // A zero focus, play or user time is left out; the total duration and the time offset are
    // written even at 0.
    if (focusDuration != 0)
        Put(writer, "focus_duration", focusDuration);
    if (playDuration != 0)
        Put(writer, "play_duration", playDuration);
    if (userDuration != 0)
        Put(writer, "user_duration", userDuration);
    Put(writer, "local_time_offset", localTimeOffset);
}

uint32_t ComputeDeviceInfoHash(const DeviceDescription& d)
{
    // The pieces are joined in this order without separators: "17", "2.0", engine version "E", a
    // debug build and no display give "172.0E01". Changing the order or format changes the hash of
    // an unchanged device. The display list and build tags take no part.
    CoreString text = FormatString("%s%s%s%d%d%s%s", d.osVersion.c_str(), d.appVersion.c_str(), kEngineVersionText, 0,
                                   d.debugBuild ? 1 : 0, d.vrDeviceName.c_str(), d.vrDeviceModel.c_str());
    return XXH32Engine(text.c_str(), text.size());
}

DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2)
{
    FillDeviceIdentity(description);
}

DeviceInfoEvent::DeviceInfoEvent(const char* adsid_, bool tracking)
    : CloudServiceEvent("deviceInfo", 2), adsid(adsid_), adsTracking(tracking)
{
}

void DeviceInfoEvent::WriteFields(JsonWriteTransfer& writer)
{
    CloudServiceEvent::WriteFields(writer);
    // The identifier's text decides the form, not the constructor used: a non-empty one ends the
    // event after these two fields, an empty one goes on to the full description.
    if (!adsid.empty())
    {
        PutText(writer, "adsid", adsid);
        Put(writer, "ads_tracking", adsTracking);
        return;
    }
    const DeviceDescription& d = description;
    PutText(writer, "os_ver", d.osVersion);
    PutText(writer, "app_ver", d.appVersion);
    Put(writer, "debug_build", d.debugBuild);
    if (!d.vrDeviceName.empty())
        PutText(writer, "vr_device_name", d.vrDeviceName);
    if (!d.vrDeviceModel.empty())
        PutText(writer, "vr_device_model", d.vrDeviceModel);
    if (!d.vrDevices.empty())
    {
        dynamic_array<CoreString> copy(d.vrDevices);
        writer.Transfer(copy, "vr_devices");
    }
    if (!d.buildTags.empty())
    {
        dynamic_array<CoreString> copy(d.buildTags);
        writer.Transfer(copy, "build_tags");
    }
    Put(writer, "device_info_hash", ComputeDeviceInfoHash(d));
    PutText(writer, "make", CoreString("iPhonePlayer"));
    PutText(writer, "model", d.model);
    PutText(writer, "device_name", d.deviceName);
    PutText(writer, "cpu", d.cpu.empty() ? CoreString("UNKNOWN") : d.cpu);
    Put(writer, "cpu_count", d.cpuCount);
    Put(writer, "cpu_freq", d.cpuFrequency);
    Put(writer, "ram", d.ram);
    Put(writer, "vram", d.vram);
    PutText(writer, "screen", FormatString("%u x %u", d.screenWidth, d.screenHeight));
    Put(writer, "dpi", d.dpi);
    PutText(writer, "lang", d.language);
    Put(writer, "sensors", d.sensors);
    Put(writer, "flags", d.flags);
    PutText(writer, "app_name", d.appName);
    // Index 0 is a filler, so modes 1 to 5 index the table directly: 3 gives "adhoc". The range
    // test guards the lookup, and 0, 6 or a negative mode gives an empty string.
    static const char* const kInstallModes[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor"};
    PutText(writer, "app_install_mode",
            CoreString(d.installMode >= 1 && d.installMode <= 5 ? kInstallModes[d.installMode] : ""));
    PutText(writer, "app_install_store", CoreString(d.installMode == 1 ? "Apple Store" : ""));
    PutText(writer, "app_build_ver", d.appBuildVersion);
    Put(writer, "gfx_device_id", d.gfxDeviceID);
    Put(writer, "gfx_device_vendor_id", d.gfxVendorID);
    PutText(writer, "gfx_name", d.gfxName);
    PutText(writer, "gfx_vendor", d.gfxVendor);
    // The driver text (and the character before it) is cut out of the
    // version when it stands at position 2 or later.
    CoreString version = d.gfxVersion;
    if (!d.gfxDriver.empty())
    {
        // Version "GL 1.2 rc" with driver "1.2" matches at 3, so 4 characters from index 2 go and
        // "GL rc" remains. A match at 0 or 1 leaves the version whole; at 0 the subtraction below
        // would wrap round.
        size_t at = version.find(d.gfxDriver.c_str());
        if (at != CoreString::npos && at >= 2)
            version.erase(at - 1, d.gfxDriver.size() + 1);
    }
    PutText(writer, "gfx_ver", version);
    PutText(writer, "gfx_driver", d.gfxDriver);
    Put(writer, "gfx_shader", d.gfxShader);
    Put(writer, "gfx_api", d.gfxApi);
    Put(writer, "gfx_tex", d.gfxTex);
    Put(writer, "gfx_rt", d.gfxRT);
    Put(writer, "gfx_flags", d.gfxFlags);
    Put(writer, "max_texture_size", d.maxTextureSize);
    Put(writer, "copy_texture_support", d.copyTextureSupport);
    Put(writer, "max_cubemap_size", d.maxCubemapSize);
    Put(writer, "render_target_count", d.renderTargetCount);
}

void XRDeviceInfoEvent::WriteFields(JsonWriteTransfer& writer)
{
    CloudServiceEvent::WriteFields(writer);
    if (!deviceName.empty())
        PutText(writer, "xr_device_name", deviceName);
    if (!deviceModel.empty())
        PutText(writer, "xr_device_model", deviceModel);
    if (refreshRate != 0.0f)
        Put(writer, "vr_refresh_rate", refreshRate);
    // One non-zero component is enough: (0, 0, 2) is written, while (0, 0, 0) counts as unset.
    auto anyComponent = [](const Vector3f& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; };
    if (anyComponent(playAreaDimension))
        writer.Transfer(playAreaDimension, "vr_play_area_dimension");
    if (anyComponent(trackedAreaDimension))
        writer.Transfer(trackedAreaDimension, "vr_tracked_area_dimension");
    if (!playAreaGeometry.empty())
        writer.Transfer(playAreaGeometry, "vr_play_area_geometry");
    if (!trackedAreaGeometry.empty())
        writer.Transfer(trackedAreaGeometry, "vr_tracked_area_geometry");
    if (renderScale != 0.0f)
        Put(writer, "vr_render_scale", renderScale);
    // Unset is -1 here, not 0 as for the other numbers, so a ratio of 0 is still written.
    if (aspectRatio >= 0.0f)
        Put(writer, "vr_aspectratio", aspectRatio);
    if (fieldOfView != 0.0f)
        Put(writer, "vr_field_of_view", fieldOfView);
}

// m_Values is a writer of its own: the setters put values into it at once, and WriteFields copies
// them out later. A setter called after the text was made does not change that text.
DeviceStatusEvent::DeviceStatusEvent() : CloudServiceEvent("deviceStatus", 0), m_Values(0) {}

void DeviceStatusEvent::SetUserPresence(int32_t presence)
{
    Put(m_Values, "vr_user_presence", presence);
}

void DeviceStatusEvent::SetActiveControllers(const dynamic_array<CoreString>& controllers)
{
    dynamic_array<CoreString> copy(controllers);
    m_Values.Transfer(copy, "vr_active_controllers");
}

void DeviceStatusEvent::SetAspectRatio(float ratio)
{
    Put(m_Values, "vr_aspect_ratio", ratio);
}

void DeviceStatusEvent::WriteFields(JsonWriteTransfer& writer)
{
    // The recorded values, deep-copied in recording order, then "ts".
    JsonValue* target = writer.GetCurrentNode();
    auto& allocator = writer.GetDocument().GetAllocator();
    const JsonValue& values = m_Values.GetDocument();
    auto it = values.MemberBegin();
    for (rapidjson::SizeType i = 0; i < values.MemberCount(); ++i, ++it)
    {
        // Nodes of m_Values belong to another document, so the copy is built with the target's
        // allocator. m_Values stays intact and the event can be written again.
        JsonValue copy(it->value, allocator);
        writer.AppendToParent(*target, it->name.GetString(), copy);
    }
    CloudServiceEvent::WriteFields(writer);
}
} // namespace Connect
} // namespace OrvexEngine
