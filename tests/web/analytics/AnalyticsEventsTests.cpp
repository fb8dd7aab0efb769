// Analytics events in their JSON envelopes, the queued record and the
// session's common header.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/hash/XXHash.h"
#include "engine/web/analytics/AnalyticsEvents.h"

using namespace OrvexEngine::CloudWebService;
using namespace OrvexEngine::Connect;

namespace
{
// Turns analytics events, a queued record and the session header into JSON and compares the exact
// text, which pins field names, order and presence together. Events pass through this helper,
// whose defaults of version 0 and no prefix give the flat form used by most of the tests. It
// returns a std::string copy because the buffer that ToJsonText fills ends with the call.
// DeviceInfoEvent is checked by key order instead, and its hash is computed again from the joined
// fields.
std::string Text(CloudServiceEvent& e, uint32_t version = 0, const char* prefix = nullptr)
{
    CoreString out;
    ToJsonText(e, out, version, prefix);
    return out.c_str();
}

TEST(AnalyticsEvents, EnvelopesByVersion)
{
    AppStartEvent start;
    start.SetTimestamp(1700000000123ull);
    EXPECT_EQ(Text(start), "{\"type\":\"appStart\",\"ts\":1700000000123}");
    // A version above 0 changes the shape as well as the name: the fields move under "msg" and the
    // type gains ".v2". A prefix goes in front of the name, giving "analytics.appStart.v3".
    EXPECT_EQ(Text(start, 2), "{\"type\":\"appStart.v2\",\"msg\":{\"ts\":1700000000123}}");
    EXPECT_EQ(Text(start, 3, "analytics"), "{\"type\":\"analytics.appStart.v3\",\"msg\":{\"ts\":1700000000123}}");
    EXPECT_EQ(start.GetFlags(), kEventFlagDispatchNow);

    struct Case
    {
        CloudServiceEvent* event;
        const char* name;
        uint32_t flags;
    };
    AppInstallEvent install;
    AppUpdateEvent update;
    AppStopEvent stop;
    AppRunningEvent running(1, 0, 0, 0);
    DeviceInfoEvent info;
    XRDeviceInfoEvent xr;
    DeviceStatusEvent status;
    DataErrorEvent error;
    // The table holds pointers to the events above, so they must live as long as it does. Flags
    // are 1 for install, update, stop and error, 2 for the two device descriptions, and 0 for the
    // running and status events.
    Case cases[] = {{&install, "appInstall", 1},  {&update, "appUpdate", 1}, {&stop, "appStop", 1},
                    {&running, "appRunning", 0},  {&info, "deviceInfo", 2},  {&xr, "xrDeviceInfo", 2},
                    {&status, "deviceStatus", 0}, {&error, "error", 1}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.event->GetName().c_str(), c.name);
        EXPECT_EQ(c.event->GetFlags(), c.flags) << c.name;
    }
}

TEST(AnalyticsEvents, FieldsAndPresence)
{
    AppInstallEvent install;
    install.orvexVersion = "7.3.0f1";
    EXPECT_EQ(Text(install), "{\"type\":\"appInstall\",\"ts\":0,\"orvex_ver\":\"7.3.0f1\"}");
    AppUpdateEvent update;
    update.appVersion = "1.2";
    EXPECT_EQ(Text(update), "{\"type\":\"appUpdate\",\"ts\":0,\"app_ver\":\"1.2\"}");

    // Focus, play and user durations of 0 are left out of the text. The offset is written even
    // when it is 0, as the busy event below shows.
    AppRunningEvent quiet(30, 0, 0, 0);
    quiet.localTimeOffset = -3600000;
    EXPECT_EQ(Text(quiet), "{\"type\":\"appRunning\",\"ts\":0,\"duration\":30,\"local_time_offset\":-3600000}");
    AppRunningEvent busy(30, 20, 10, 5);
    EXPECT_EQ(Text(busy), "{\"type\":\"appRunning\",\"ts\":0,\"duration\":30,\"focus_duration\":20,"
                          "\"play_duration\":10,\"user_duration\":5,\"local_time_offset\":0}");

    // Built from an advertising id and a tracking flag, the event writes just those two fields and
    // none of the device description.
    DeviceInfoEvent ads("ABCD-1234", true);
    EXPECT_EQ(Text(ads), "{\"type\":\"deviceInfo\",\"ts\":0,\"adsid\":\"ABCD-1234\",\"ads_tracking\":true}");

    XRDeviceInfoEvent xr;
    EXPECT_EQ(Text(xr), "{\"type\":\"xrDeviceInfo\",\"ts\":0}");

    DeviceStatusEvent empty;
    EXPECT_EQ(Text(empty), "{\"type\":\"deviceStatus\",\"ts\":0}");
    DeviceStatusEvent status;
    // The setters add to the text in call order and do not overwrite an earlier value. Presence
    // set to 1 and then 0 therefore appears twice, around the controllers, and the timestamp comes
    // last.
    status.SetUserPresence(1);
    status.SetActiveControllers({CoreString("left"), CoreString("right")});
    status.SetUserPresence(0);
    EXPECT_EQ(Text(status), "{\"type\":\"deviceStatus\",\"vr_user_presence\":1,\"vr_active_controllers\":"
                            "[\"left\",\"right\"],\"vr_user_presence\":0,\"ts\":0}");

    DataErrorEvent error;
    error.path = "/data/analytics";
    error.folder = "0123abcd";
    // Each pair is the result followed by the locked flag. The events pair is written as file "e"
    // and the session pair as file "s".
    error.events = {0, 1};
    error.session = {1, 0};
    EXPECT_EQ(Text(error), "{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":"
                           "\"/data/analytics\",\"folder\":\"0123abcd\",\"files\":[{\"name\":\"e\",\"result\":0,"
                           "\"locked\":1},{\"name\":\"s\",\"result\":1,\"locked\":0}]}}");
}

TEST(AnalyticsEvents, DeviceInfoOrderAndHash)
{
    DeviceInfoEvent info;
    info.description.osVersion = "iOS 12.1";
    info.description.appVersion = "1.0";
    info.description.installMode = 1;
    // The driver name at the end of the version is cut off before writing, so "OpenGL ES 3.0
    // Driver-7" becomes "OpenGL ES 3.0".
    info.description.gfxVersion = "OpenGL ES 3.0 Driver-7";
    info.description.gfxDriver = "Driver-7";
    info.description.screenWidth = 1334;
    info.description.screenHeight = 750;
    std::string text = Text(info);
    const char* order[] = {"\"os_ver\"",
                           "\"app_ver\"",
                           "\"debug_build\"",
                           "\"device_info_hash\"",
                           "\"make\"",
                           "\"cpu\":\"UNKNOWN\"",
                           "\"screen\":\"1334 x 750\"",
                           "\"app_install_mode\":\"store\"",
                           "\"app_install_store\":\"Apple Store\"",
                           "\"gfx_ver\":\"OpenGL ES 3.0\"",
                           "\"render_target_count\""};
    size_t at = 0;
    for (const char* key : order)
    {
        // Each search starts where the last key was found, so a key that is present but too early
        // fails just like a missing one.
        size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in " << text;
        at = found;
    }
    EXPECT_EQ(text.find("vr_devices"), std::string::npos);
    // The hash input is the fields joined without separators: "iOS 12.1", "1.0", "7.3.0f1" and
    // then "00". A change to the order or to any of these parts changes the hash.
    std::string hashed = "iOS 12.11.07.3.0f100";
    EXPECT_EQ(ComputeDeviceInfoHash(info.description), XXH32(hashed.data(), hashed.size(), 0x8f37154b));
}

TEST(AnalyticsEvents, QueuedEventAndHeader)
{
    AppStartEvent start;
    QueuedEvent* q = QueuedEvent::Create(start, 2, nullptr);
    EXPECT_EQ(q->kind, 2);
    EXPECT_EQ(q->flags, 1u);
    // The record holds finished JSON, made with version 2 when it was created, next to the flags
    // of its event.
    EXPECT_STREQ(q->text.c_str(), "{\"type\":\"appStart.v2\",\"msg\":{\"ts\":0}}");
    // Create gives the caller one reference and this adds a second, so two releases are needed.
    // After the last one q must not be used.
    q->Retain();
    q->Release();
    q->Release();

    CommonHeader header;
    header.appid = "local.proj";
    header.userid = "u1";
    // The largest unsigned 64-bit value shows that the session id is written in full, neither
    // signed nor rounded.
    header.sessionid = 18446744073709551615ull;
    CoreString text;
    header.ToText(text);
    EXPECT_STREQ(text.c_str(), "{\"appid\":\"local.proj\",\"userid\":\"u1\",\"sessionid\":18446744073709551615,"
                               "\"platform\":\"iPhonePlayer\",\"platformid\":8,\"sdk_ver\":\"u7.3.0f1\"}");
    // The debug flag and device id were absent from the text above while unset. Once set they
    // follow the other fields.
    header.debugDevice = true;
    header.deviceid = "unknown";
    // The same header is nested under the given key. The new text replaces what the buffer held
    // from the call before.
    header.ToTextUnder("common", text);
    EXPECT_STREQ(text.c_str(), "{\"common\":{\"appid\":\"local.proj\",\"userid\":\"u1\",\"sessionid\":"
                               "18446744073709551615,\"platform\":\"iPhonePlayer\",\"platformid\":8,\"sdk_ver\":"
                               "\"u7.3.0f1\",\"debug_device\":true,\"deviceid\":\"unknown\"}}");
}
} // namespace
