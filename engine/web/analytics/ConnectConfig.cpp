#include "engine/web/analytics/ConnectConfig.h"

#include <cstring>

#include "engine/core/text/FormatString.h"
#include "engine/files/FileHelpers.h"
#include "engine/web/json/JsonReadTransfer.h"
#include "engine/web/json/JsonWriteTransfer.h"

#ifndef ORVEX_ANALYTICS_HOST
#define ORVEX_ANALYTICS_HOST "analytics.orvexhub.com"
#endif
#ifndef ORVEX_CONFIG_HOST
#define ORVEX_CONFIG_HOST "config.orvexhub.com"
#endif

namespace OrvexEngine
{
namespace Connect
{
const char* DefaultEventsURL()
{
    return "https://" ORVEX_ANALYTICS_HOST "/v1/events";
}
const char* DefaultNewEventsURL()
{
    return "https://cdp." ORVEX_ANALYTICS_HOST "/v1/events";
}
const char* DefaultConfigURL()
{
    return "https://" ORVEX_CONFIG_HOST;
}

ConnectConfig::ConnectConfig()
    : eventsURL(DefaultEventsURL()), newEventsURL(DefaultNewEventsURL()), configURL(DefaultConfigURL())
{
    appRunningTimeouts = {60, 120, 120, 300, 600, 900};
    session.retryDelays = {1, 2, 30, 60, 120, 300};
}

namespace
{
// A list member: when any of its first 20 elements is not 0, the field gets
// exactly the non-zero ones among them; otherwise it keeps its value.
void ReadNonZeroList(JsonReadTransfer& reader, const char* name, dynamic_array<uint32_t>& field)
{
    dynamic_array<int32_t> read;
    reader.Transfer(read, name);
    dynamic_array<uint32_t> kept;
    for (size_t i = 0; i < read.size() && i < 20; ++i)
        if (read[i] != 0)
            kept.push_back(static_cast<uint32_t>(read[i]));
    if (!kept.empty())
        field = kept;
}

struct GroupingReader
{
    GroupingConfig& g;
    static const char* GetTypeString() { return "GroupingConfig"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(g.maxNumInQueue, "max_num_in_queue");
        t.Transfer(g.maxNumInGroup, "max_num_in_group");
        t.Transfer(g.minWaitNumInGroup, "min_wait_num_in_group");
        t.Transfer(g.maxTimeoutInSec, "max_timeout_in_sec");
        t.Transfer(g.archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
        t.Transfer(g.maxContinuousRequest, "max_continuous_request");
        t.Transfer(g.maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
    }
};

struct SessionReader
{
    SessionConfig& s;
    static const char* GetTypeString() { return "SessionConfig"; }
    void Transfer(JsonReadTransfer& t)
    {
        uint32_t resume = 0;
        t.Transfer(resume, "resume_timeout_in_sec");
        if (t.DidReadLastField() && resume != 0)
            s.resumeTimeout = resume;
        ReadNonZeroList(t, "dispatch_retry_in_sec", s.retryDelays);
        GroupingReader grouping{s.grouping};
        t.Transfer(grouping, "grouping");
    }
};

struct ConnectReader
{
    ConnectConfig& c;
    static const char* GetTypeString() { return "ConfigValue"; }
    void Transfer(JsonReadTransfer& t)
    {
        t.Transfer(c.enabled, "enabled");
        t.Transfer(c.eventsURL, "events_end_point");
        t.Transfer(c.newEventsURL, "events_new_end_point");
        t.Transfer(c.protocolVersion, "protocol_version");
        ReadNonZeroList(t, "app_running_timeout_in_sec", c.appRunningTimeouts);
        SessionReader session{c.session};
        t.Transfer(session, "session");
    }
};
} // namespace

void ReadConnectSection(JsonReadTransfer& reader, ConnectConfig& config)
{
    ConnectReader connect{config};
    reader.Transfer(connect, "connect");
}

void BasePersistentValues::Reset()
{
    configEtag.clear();
    appInfoHash = 0;
    appInstalled = false;
}

void BasePersistentValues::Read(JsonReadTransfer& reader)
{
    reader.Transfer(configEtag, "config_etag");
    reader.Transfer(appInfoHash, "app_info_hash");
    reader.Transfer(appInstalled, "app_installed");
    reader.Transfer(engineVersion, "engine_ver");
    reader.Transfer(appVersion, "app_ver");
}

void BasePersistentValues::Write(JsonWriteTransfer& writer)
{
    writer.Transfer(configEtag, "config_etag");
    writer.Transfer(appInfoHash, "app_info_hash");
    writer.Transfer(appInstalled, "app_installed");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(appVersion, "app_ver");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::Read(JsonReadTransfer& reader)
{
    BasePersistentValues::Read(reader);
    reader.Transfer(customEventTime, "custom_event_time");
    reader.Transfer(customEventCount, "custom_event_count");
}

void PersistentValues::Write(JsonWriteTransfer& writer)
{
    BasePersistentValues::Write(writer);
    writer.Transfer(customEventTime, "custom_event_time");
    writer.Transfer(customEventCount, "custom_event_count");
}

bool PersistentValuesFromText(BasePersistentValues& values, const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return false;
    CoreString error;
    JsonReadTransfer* reader = LoadJsonDocument(text, length, error, 0);
    if (reader == nullptr)
        return false;
    values.Read(*reader);
    DestroyJsonDocument(reader);
    return true;
}

void PersistentValuesToText(BasePersistentValues& values, CoreString& out)
{
    JsonWriteTransfer writer(0);
    values.Write(writer);
    writer.OutputToString(out, false);
}

CoreString ExtractLegacyUserId(const char* text, size_t length)
{
    static const char kKey[] = "\"userid\":\"";
    const size_t keyLength = sizeof(kKey) - 1;
    for (size_t i = 0; i + keyLength <= length; ++i)
    {
        if (std::memcmp(text + i, kKey, keyLength) != 0)
            continue;
        const char* start = text + i + keyLength;
        const char* end = static_cast<const char*>(std::memchr(start, '"', length - i - keyLength));
        return end != nullptr ? CoreString(start, static_cast<size_t>(end - start)) : CoreString();
    }
    return CoreString();
}

CoreString ReadLegacyUserId(const char* documentsPath, const char* cloudProjectId)
{
    const char* const kFolders[] = {"%s/Orvex/%s/Analytics", "%s/Orvex/%s/Cloud/Analytics"};
    for (const char* format : kFolders)
    {
        CoreString path = FormatString(format, documentsPath, cloudProjectId) + "/values";
        CoreString text;
        if (ReadTextFile(path.c_str(), text))
            return ExtractLegacyUserId(text.c_str(), text.size());
    }
    return CoreString();
}
} // namespace Connect
} // namespace OrvexEngine
