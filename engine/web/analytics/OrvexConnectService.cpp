/*
 * Runs the player's session as a small state machine and keeps its numbers in string preferences,
 * so that a session can outlive the process. The scene, pause and shutdown callbacks reach the
 * single service object through s_Service and end in SetSessionState, which loads or updates the
 * id and times and then informs the engine's listeners and the script notifier. The preference
 * functions are file-wide pointers that may be null, and they need to be in place before a session
 * starts, because the stored values are read at that moment.
 */
#include "engine/web/analytics/OrvexConnectService.h"

#include <cstdlib>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/text/Guid.h"
#include "engine/core/time/EngineClock.h"
#include "engine/web/analytics/AnalyticsEvents.h"
#include "engine/web/analytics/ConnectConfig.h"

namespace OrvexEngine
{
namespace Connect
{
namespace
{
ConnectPreferences s_Prefs;
uint64_t (*s_Now)() = nullptr;
CoreString (*s_DocumentsPath)() = nullptr;
CoreString (*s_CloudProjectId)() = nullptr;
OrvexConnectService* s_Service = nullptr;
void (*s_ScriptNotifier)(int32_t, uint64_t, uint64_t, bool) = nullptr;

const char kUserIdKey[] = "orvex.cloud_userid";
const char kSessionIdKey[] = "orvex.player_sessionid";
const char kElapsedKey[] = "orvex.player_session_elapsed_time";
const char kBackgroundKey[] = "orvex.player_session_background_time";

uint64_t Now()
{
    return s_Now != nullptr ? s_Now() : CloudWebService::CurrentTimeMilliseconds();
}

// Empty or non-numeric text gives 0, and so does a store without a getter. SetSessionState begins
// a new session when the id or the elapsed time reads as 0.
uint64_t ReadNumber(const char* key)
{
    if (s_Prefs.getString == nullptr)
        return 0;
    CoreString text = s_Prefs.getString(key, "");
    return std::strtoull(text.c_str(), nullptr, 10);
}

void WriteNumber(const char* key, uint64_t value)
{
    if (s_Prefs.setString == nullptr)
        return;
    // The largest 64-bit value has 20 digits, so 24 bytes hold it together with its terminator.
    char text[24];
    snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    s_Prefs.setString(key, text);
}

// A pause or resume that arrives before the first start, or after shutdown, has no effect, since
// the Stopped state accepts nothing but Started.
void OnPlayerPause(bool paused)
{
    if (s_Service != nullptr)
        s_Service->SetSessionState(paused ? kSessionPaused : kSessionResumed);
}

void OnBeforeShutdown()
{
    if (s_Service != nullptr)
        s_Service->SetSessionState(kSessionStopped);
}

void OnSceneLoaded(void*, void*, int mode)
{
    if (s_Service != nullptr && (mode == 2 || mode == 4))
        s_Service->SetSessionState(kSessionStarted);
}
} // namespace

void SetConnectPreferences(const ConnectPreferences& preferences)
{
    s_Prefs = preferences;
}

const ConnectPreferences& GetConnectPreferences()
{
    return s_Prefs;
}

void SetConnectWallClock(uint64_t (*now)())
{
    s_Now = now;
}

void SetSessionScriptNotifier(void (*notify)(int32_t, uint64_t, uint64_t, bool))
{
    s_ScriptNotifier = notify;
}

void SetConnectLegacyUserIdSource(CoreString (*documentsPath)(), CoreString (*cloudProjectId)())
{
    s_DocumentsPath = documentsPath;
    s_CloudProjectId = cloudProjectId;
}

OrvexConnectService::~OrvexConnectService()
{
    RemoveHooks();
}

void OrvexConnectService::InstallHooks()
{
    // The flag keeps the callbacks from being registered twice and lets RemoveHooks be called
    // repeatedly.
    if (m_Registered)
        return;
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.playerPauseChanged().Register(&OnPlayerPause);
    events.beforePlayerShutdown().Register(&OnBeforeShutdown);
    events.afterSceneLoaded().Register(&OnSceneLoaded);
    m_Registered = true;
}

void OrvexConnectService::RemoveHooks()
{
    if (!m_Registered)
        return;
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.playerPauseChanged().Unregister(&OnPlayerPause);
    events.beforePlayerShutdown().Unregister(&OnBeforeShutdown);
    events.afterSceneLoaded().Unregister(&OnSceneLoaded);
    m_Registered = false;
}

// Mixes the low 32 bits of the monotonic time into one value r and uses it for both halves of the
// id. The top bit is cleared, so the id stays positive when read as a signed 64-bit number: r =
// 0x80000001 gives 0x0000000180000001.
uint64_t OrvexConnectService::NewSessionId()
{
    uint32_t x = static_cast<uint32_t>(TicksToNanoseconds(GetMonotonicTicks()));
    uint32_t t = x ^ (x << 11);
    uint32_t y = x * 1790253981u + 1900727103u;
    uint32_t r = t ^ y ^ (t >> 8) ^ (y >> 19);
    return (static_cast<uint64_t>(r & 0x7FFFFFFFu) << 32) | r;
}

void OrvexConnectService::SetSessionState(int32_t newState)
{
    // Repeated states are dropped here, so listeners hear of real changes only.
    if (newState == m_SessionState || (m_SessionState == kSessionStopped && newState != kSessionStarted))
        return;
    uint64_t now = Now();
    m_SessionState = newState;
    bool changed = false;
    if (newState == kSessionStarted || newState == kSessionResumed)
    {
        if (newState == kSessionStarted)
        {
            // A start picks up what an earlier run stored, while a resume goes on with the values
            // already in memory.
            m_SessionId = ReadNumber(kSessionIdKey);
            m_ElapsedMs = ReadNumber(kElapsedKey);
            m_BackgroundAtMs = ReadNumber(kBackgroundKey);
        }
        m_ResumedAtMs = now;
        // The gap must exceed the limit: with an id and elapsed time present, a pause at 5,000,000
        // and a resume at 6,800,000 keep the session, and a resume at 6,800,001 replaces it. Zero
        // elapsed time also forces a new id, which covers a run that ended before any pause could
        // store its time.
        if (m_SessionId == 0 || now - m_BackgroundAtMs > kNewSessionAfterBackgroundMs || m_ElapsedMs == 0)
        {
            m_ElapsedMs = 0;
            m_SessionId = NewSessionId();
            WriteNumber(kSessionIdKey, m_SessionId);
            WriteNumber(kElapsedKey, m_ElapsedMs);
            changed = true;
        }
    }
    else
    {
        if (m_ResumedAtMs != 0)
            m_ElapsedMs += now - m_ResumedAtMs;
        // Stored as well as kept in memory, so that the next process can measure how long the
        // player was away.
        m_BackgroundAtMs = now;
        WriteNumber(kElapsedKey, m_ElapsedMs);
        WriteNumber(kBackgroundKey, m_BackgroundAtMs);
    }
    // Listeners run last, when the members and the preferences already hold the new values.
    GetEngineEventCallbacks().analyticsSessionStateChanged().Invoke<int32_t, uint64_t, uint64_t>(
        m_SessionState, m_SessionId, m_ElapsedMs);
    if (s_ScriptNotifier != nullptr)
        s_ScriptNotifier(m_SessionState, m_SessionId, m_ElapsedMs, changed);
}

// While in the foreground, the running stretch is added on the fly without being stored: 60,000 ms
// from before a pause plus 30,000 ms since the resume gives 90,000.
uint64_t OrvexConnectService::GetSessionElapsedTime() const
{
    if ((m_SessionState == kSessionStarted || m_SessionState == kSessionResumed) && m_ResumedAtMs != 0)
        return m_ElapsedMs + (Now() - m_ResumedAtMs);
    return m_ElapsedMs;
}

// Tries the cached id, then the preferences, then the legacy file, and only then creates a GUID.
// Once set, the id stays the same for the life of the service, and the returned reference is valid
// just as long.
const CoreString& OrvexConnectService::GetUserId()
{
    if (!m_UserId.empty())
        return m_UserId;
    CoreString stored = s_Prefs.getString != nullptr ? s_Prefs.getString(kUserIdKey, "") : CoreString();
    if (!stored.empty() && stored != "00000000000000000000000000000000")
    {
        m_UserId = stored;
        return m_UserId;
    }
    if (s_DocumentsPath != nullptr && s_CloudProjectId != nullptr)
    {
        CoreString legacy = ReadLegacyUserId(s_DocumentsPath().c_str(), s_CloudProjectId().c_str());
        if (!legacy.empty())
        {
            m_UserId = legacy;
            if (s_Prefs.setString != nullptr)
                s_Prefs.setString(kUserIdKey, m_UserId.c_str());
            return m_UserId;
        }
    }
    m_UserId = GuidToString(CreateGuid());
    if (s_Prefs.setString != nullptr)
        s_Prefs.setString(kUserIdKey, m_UserId.c_str());
    // Nothing else holds a freshly created id, so the store is told to save at once.
    if (s_Prefs.save != nullptr)
        s_Prefs.save();
    return m_UserId;
}

void CreateConnectService()
{
    if (s_Service != nullptr)
        return;
    s_Service = NewWithLabelImpl<OrvexConnectService>(kMemCloudService, 16, __FILE__, __LINE__);
    s_Service->InstallHooks();
}

void DestroyConnectService()
{
    if (s_Service == nullptr)
        return;
    // The hooks go before the object does; the destructor's own RemoveHooks call then finds
    // nothing left to remove.
    s_Service->RemoveHooks();
    DeleteWithLabel(s_Service, kMemCloudService);
    s_Service = nullptr;
}

OrvexConnectService* GetConnectService()
{
    return s_Service;
}
} // namespace Connect
} // namespace OrvexEngine
