#pragma once
// The analytics session service: turns the player's life cycle (first scene
// loaded, pause, resume, shut-down) into the session states Started, Paused,
// Resumed and Stopped, keeps the session id and the foreground and background
// times in player preferences, and raises the session-state list.
#include <cstdint>

#include "engine/core/strings/CoreString.h"

namespace OrvexEngine
{
namespace Connect
{
enum AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

// The player-preference store the service keeps its keys in (installed by
// the platform layer; tests install their own).
struct ConnectPreferences
{
    CoreString (*getString)(const char* key, const char* defaultValue) = nullptr;
    void (*setString)(const char* key, const char* value) = nullptr;
    void (*save)() = nullptr;
};
void SetConnectPreferences(const ConnectPreferences& preferences);
const ConnectPreferences& GetConnectPreferences();
// Wall-clock milliseconds since 1970; replaceable for tests (null: the real clock).
void SetConnectWallClock(uint64_t (*now)());
// Where the legacy "values" files are looked for, and the cloud project id.
void SetConnectLegacyUserIdSource(CoreString (*documentsPath)(), CoreString (*cloudProjectId)());
// The scripts' session event (state, session id, elapsed ms, new session),
// installed by the scripting bridge.
void SetSessionScriptNotifier(void (*notify)(int32_t, uint64_t, uint64_t, bool));

class OrvexConnectService
{
public:
    static constexpr uint64_t kNewSessionAfterBackgroundMs = 1800000;

    OrvexConnectService() = default;
    virtual ~OrvexConnectService();

    // Player pause, shut-down and scene-loaded hooks.
    void InstallHooks();
    void RemoveHooks();

    void SetSessionState(int32_t newState);
    uint64_t GetSessionElapsedTime() const;
    const CoreString& GetUserId();

    int32_t GetSessionState() const { return m_SessionState; }
    uint64_t GetSessionId() const { return m_SessionId; }

    static uint64_t NewSessionId();

private:
    bool m_Registered = false;
    int32_t m_SessionState = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_ElapsedMs = 0;
    uint64_t m_ResumedAtMs = 0;
    uint64_t m_BackgroundAtMs = 0;
    CoreString m_UserId;
};

void CreateConnectService();
void DestroyConnectService();
OrvexConnectService* GetConnectService();
} // namespace Connect
} // namespace OrvexEngine
