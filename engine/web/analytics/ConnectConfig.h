#pragma once
// The analytics client's two records that outlive a run: the connect
// configuration (built-in defaults, replaced by the "connect" section of the
// remote configuration) and the persistent values kept as JSON between runs.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

class JsonReadTransfer;
class JsonWriteTransfer;

namespace OrvexEngine
{
namespace Connect
{
struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;
};

struct SessionConfig
{
    uint32_t resumeTimeout = 1800;
    dynamic_array<uint32_t> retryDelays;
    GroupingConfig grouping;
};

// The service endpoints the build was made with (settings of the build).
const char* DefaultEventsURL();
const char* DefaultNewEventsURL();
const char* DefaultConfigURL();

struct ConnectConfig
{
    ConnectConfig();
    bool enabled = true;
    CoreString eventsURL;
    CoreString newEventsURL;
    CoreString configURL;
    int32_t protocolVersion = -1;
    dynamic_array<uint32_t> appRunningTimeouts;
    SessionConfig session;
};

// Reads the member "connect" of the reader's current object into the config.
void ReadConnectSection(JsonReadTransfer& reader, ConnectConfig& config);

class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    virtual void Reset();
    virtual void Read(JsonReadTransfer& reader);
    virtual void Write(JsonWriteTransfer& writer);

    CoreString configEtag;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
    CoreString engineVersion;
    CoreString appVersion;
};

class PersistentValues : public BasePersistentValues
{
public:
    void Reset() override;
    void Read(JsonReadTransfer& reader) override;
    void Write(JsonWriteTransfer& writer) override;

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

// False for an empty or unparsable text (the values stay as they are).
bool PersistentValuesFromText(BasePersistentValues& values, const char* text, size_t length);
void PersistentValuesToText(BasePersistentValues& values, CoreString& out);

// The user id in an analytics "values" text: what follows the first
// "userid":" up to the next quotation mark; empty when either is missing.
CoreString ExtractLegacyUserId(const char* text, size_t length);
// Looks for the "values" file under "<documents>/Orvex/<cloud project>/Analytics",
// then ".../Cloud/Analytics".
CoreString ReadLegacyUserId(const char* documentsPath, const char* cloudProjectId);
} // namespace Connect
} // namespace OrvexEngine
