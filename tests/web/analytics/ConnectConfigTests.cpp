// The connect configuration's defaults and remote values, the persistent
// values' JSON form and the legacy user id.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/VirtualFileSystem.h"
#include "engine/web/analytics/ConnectConfig.h"
#include "engine/web/json/JsonReadTransfer.h"

using namespace OrvexEngine::Connect;

namespace
{
// Copies the engine array into a std::vector so that gtest can compare it with a literal list and
// print both sides on a mismatch.
std::vector<uint32_t> List(const dynamic_array<uint32_t>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}

// Reads the section on top of a default ConnectConfig, so a field the text leaves out keeps its
// default. Text that doesn't parse marks the test failed and gives back the plain defaults instead
// of touching a null reader.
ConnectConfig Read(const std::string& text)
{
    ConnectConfig config;
    CoreString error;
    JsonReadTransfer* reader = LoadJsonDocument(text.data(), text.size(), error, 0);
    EXPECT_NE(reader, nullptr) << text;
    if (reader != nullptr)
    {
        ReadConnectSection(*reader, config);
        // The config is returned after the document is gone, so nothing in it may point into the
        // document.
        DestroyJsonDocument(reader);
    }
    return config;
}

TEST(ConnectConfig, Defaults)
{
    ConnectConfig c;
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.protocolVersion, -1);
    EXPECT_EQ(List(c.appRunningTimeouts), (std::vector<uint32_t>{60, 120, 120, 300, 600, 900}));
    EXPECT_EQ(List(c.session.retryDelays), (std::vector<uint32_t>{1, 2, 30, 60, 120, 300}));
    EXPECT_EQ(c.session.resumeTimeout, 1800u);
    EXPECT_EQ(c.session.grouping.maxNumInQueue, 300u);
    // 30 days: 30 * 86400 seconds.
    EXPECT_EQ(c.session.grouping.archivedSessionExpiryTimeInSec, 2592000u);
    EXPECT_EQ(std::strncmp(c.eventsURL.c_str(), "https://", 8), 0);
    EXPECT_NE(std::strstr(c.eventsURL.c_str(), "/v1/events"), nullptr);
}

TEST(ConnectConfig, RemoteValues)
{
    // Zeros and the boolean are dropped and a number in quotes is converted, so [5,0,7] gives {5,
    // 7} and ["9",true] gives {9}. When no usable entry is left, or the value is no array at all,
    // the default list stays whole.
    struct Case
    {
        const char* json;
        std::vector<uint32_t> timeouts;
    } lists[] = {
        {"{\"connect\":{\"app_running_timeout_in_sec\":[0,0]}}", {60, 120, 120, 300, 600, 900}},
        {"{\"connect\":{\"app_running_timeout_in_sec\":[5,0,7]}}", {5, 7}},
        {"{\"connect\":{\"app_running_timeout_in_sec\":[\"9\",true]}}", {9}},
        {"{\"connect\":{\"app_running_timeout_in_sec\":7}}", {60, 120, 120, 300, 600, 900}},
        {"{\"connect\":{\"app_running_timeout_in_sec\":null}}", {60, 120, 120, 300, 600, 900}},
    };
    for (const Case& c : lists)
        EXPECT_EQ(List(Read(c.json).appRunningTimeouts), c.timeouts) << c.json;

    // Writes the numbers 1 to 25. The last one is followed by the bracket and braces that close
    // the array and the three open objects.
    std::string many = "{\"connect\":{\"session\":{\"dispatch_retry_in_sec\":[";
    for (int i = 1; i <= 25; ++i)
        many += std::to_string(i) + (i < 25 ? "," : "]}}}");
    // The list is capped: 25 delays go in and 20 are kept.
    EXPECT_EQ(Read(many).session.retryDelays.size(), 20u);

    ConnectConfig c = Read("{\"connect\":{\"enabled\":false,\"events_end_point\":\"http://127.0.0.1:9/e\","
                           "\"protocol_version\":2,\"session\":{\"resume_timeout_in_sec\":0,"
                           "\"grouping\":{\"max_num_in_group\":0,\"max_timeout_in_sec\":\"12\"}}}}");
    EXPECT_FALSE(c.enabled);
    EXPECT_STREQ(c.eventsURL.c_str(), "http://127.0.0.1:9/e");
    // The two end points are separate: naming only the first leaves the second at its default.
    EXPECT_STREQ(c.newEventsURL.c_str(), DefaultNewEventsURL());
    EXPECT_EQ(c.protocolVersion, 2);
    // A resume timeout of 0 is refused and 1800 stays, whereas the group size below accepts 0 as a
    // real value.
    EXPECT_EQ(c.session.resumeTimeout, 1800u);
    EXPECT_EQ(c.session.grouping.maxNumInGroup, 0u);
    // The remote value is the string "12"; numbers in quotes are accepted for single values as
    // well as in lists.
    EXPECT_EQ(c.session.grouping.maxTimeoutInSec, 12u);
    EXPECT_EQ(c.session.grouping.maxNumInQueue, 300u);

    // A section of the wrong type is passed over as a whole and isn't treated as an error.
    ConnectConfig untouched = Read("{\"connect\":[1,2]}");
    EXPECT_TRUE(untouched.enabled);
    EXPECT_EQ(untouched.session.resumeTimeout, 1800u);
}

TEST(PersistentValues, TextRoundTrip)
{
    PersistentValues values;
    values.configEtag = "W/\"abc\"";
    // Above the signed 32-bit maximum of 2147483647, so a signed conversion on the way out or back
    // would show.
    values.appInfoHash = 4000000000u;
    values.appInstalled = true;
    values.engineVersion = "7.3.0f1";
    values.appVersion = "1.0";
    // The largest 64-bit value; passing it through a double or a signed integer would change its
    // digits.
    values.customEventTime = 18446744073709551615ull;
    values.customEventCount = 3;
    CoreString text;
    PersistentValuesToText(values, text);
    // Comparing the exact text pins the key names, their order and the escaping of the quotes
    // inside the etag.
    EXPECT_STREQ(text.c_str(), "{\"config_etag\":\"W/\\\"abc\\\"\",\"app_info_hash\":4000000000,\"app_installed\":true,"
                               "\"engine_ver\":\"7.3.0f1\",\"app_ver\":\"1.0\",\"custom_event_time\":"
                               "18446744073709551615,\"custom_event_count\":3}");
    PersistentValues back;
    EXPECT_TRUE(PersistentValuesFromText(back, text.c_str(), text.size()));
    EXPECT_STREQ(back.configEtag.c_str(), values.configEtag.c_str());
    EXPECT_EQ(back.appInfoHash, values.appInfoHash);
    EXPECT_TRUE(back.appInstalled);
    EXPECT_EQ(back.customEventTime, values.customEventTime);
    EXPECT_EQ(back.customEventCount, 3u);

    EXPECT_FALSE(PersistentValuesFromText(back, "", 0));
    EXPECT_FALSE(PersistentValuesFromText(back, "{oops", 5));
    // The two failed reads above left the earlier values in place; the count is still the 3 from
    // the round trip.
    EXPECT_EQ(back.customEventCount, 3u);
    back.Reset();
    EXPECT_TRUE(back.configEtag.empty());
    EXPECT_EQ(back.customEventCount, 0u);
    // Reset isn't a full clear: the etag and the count go, the engine version stays.
    EXPECT_STREQ(back.engineVersion.c_str(), "7.3.0f1");
}

TEST(PersistentValues, LegacyUserId)
{
    // Failure has no signal of its own. An unterminated value, empty text and the bare word
    // without a value each give an empty id.
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {{"{\"a\":1,\"userid\":\"abc\",\"x\":2}", "abc"}, {"{\"userid\":\"abc", ""}, {"", ""}, {"userid", ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(ExtractLegacyUserId(c.text, std::strlen(c.text)).c_str(), c.expected) << c.text;

    CreateVirtualFileSystem();
    // The process id keeps test processes that run side by side out of each other's folder.
    std::filesystem::path docs = std::filesystem::temp_directory_path() / ("web_docs_" + std::to_string(getpid()));
    // Read before the folder exists: a missing file gives an empty id.
    EXPECT_STREQ(ReadLegacyUserId(docs.c_str(), "proj").c_str(), "");
    std::filesystem::create_directories(docs / "Orvex" / "proj" / "Cloud" / "Analytics");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the next line reads it.
    std::ofstream((docs / "Orvex" / "proj" / "Cloud" / "Analytics" / "values").string()) << "{\"userid\":\"u-77\"}";
    EXPECT_STREQ(ReadLegacyUserId(docs.c_str(), "proj").c_str(), "u-77");
    std::filesystem::remove_all(docs);
}
} // namespace
