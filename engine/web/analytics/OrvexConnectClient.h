#pragma once
// The engine's analytics client: owns the analytics session as the service
// sees it, decides when the usage events are raised, fetches the remote
// configuration and applies its "connect" section, and drives the event
// pipeline of the "Analytics" service handler.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/web/analytics/AdsIdService.h"
#include "engine/web/analytics/AnalyticsEvents.h"
#include "engine/web/analytics/CloudWebServicesManager.h"
#include "engine/web/analytics/ConnectConfig.h"
#include "engine/web/analytics/RemoteSettingsStore.h"

namespace OrvexEngine
{
namespace Connect
{
enum ConnectClientState : int32_t
{
    kClientNone = 0,
    kClientInitialized = 1,
    kClientStarting = 2,
    kClientRunning = 3,
    kClientPaused = 4,
    kClientStopped = 5,
};

// What the client reads of the player and the platform (installed by the
// player's glue; tests install their own).
struct ConnectEnvironment
{
    CoreString (*cloudProjectId)() = nullptr;
    CoreString (*productGuid)() = nullptr; // 32 lower-case hex digits
    bool (*isInteractive)() = nullptr;
    CoreString (*deviceId)() = nullptr;
    CoreString (*appVersion)() = nullptr;
    CoreString (*buildGuid)() = nullptr;
    bool (*isDebugBuild)() = nullptr;
    CoreString (*persistentDataPath)() = nullptr;
};
void SetConnectEnvironment(const ConnectEnvironment& environment);
const ConnectEnvironment& GetConnectEnvironment();

typedef void (*ConfigSectionListener)(void* userData, const char* section, JsonReadTransfer& reader);

class OrvexConnectClient : public CloudWebService::ICloudServiceHandlerListener, public IAdsIdListener
{
public:
    OrvexConnectClient();
    ~OrvexConnectClient() override;

    void InstallHooks();
    void RemoveHooks();

    bool Initialize(const char* cloudProjectId, const char* localProjectId, uint32_t initFlags);
    bool InitializeFromSettings();
    bool ChangeState(int32_t requested);
    bool Shutdown();
    void OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t elapsedMs);

    // Raises an event: stamped, turned into its text and handed to the
    // pipeline (or kept until the client runs).
    void QueueEvent(CloudWebService::CloudServiceEvent& event, bool immediate);

    void RegisterConfigListener(const char* section, ConfigSectionListener listener, void* userData);
    void UnregisterConfigListener(const char* section, ConfigSectionListener listener, void* userData);

    void OnFileDownloaded(const CoreString& name, const CoreString& etag, bool changed, uint32_t code) override;
    void OnFileRead(const CoreString& name, const CoreString& text, bool success) override;
    // The advertising identifier's answer: a known identifier goes out as the
    // advertising form of the device description.
    void OnAdsIdReceived(const CoreString& adsId, bool trackingEnabled, const CoreString& error);
    void OnAdsIdReceived(AdsIdService&, const CoreString& adsId, bool trackingEnabled, const CoreString& error) override
    {
        OnAdsIdReceived(adsId, trackingEnabled, error);
    }

    int32_t GetState() const { return m_State.load(); }
    const CloudWebService::CommonHeader& GetHeader() const { return m_Header; }
    const ConnectConfig& GetConfig() const { return m_Config; }
    PersistentValues& GetPersistentValues() { return m_Values; }
    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }
    size_t GetPendingEventCount();
    CloudWebService::CloudServiceHandler* GetContainer() const { return m_Container; }

private:
    bool CanChangeState(int32_t current, int32_t requested, int32_t& resulting) const;
    void OnInitialized();
    void OnStarting();
    void OnRunning();
    void OnPaused();
    void OnStopped();
    void OnSuspend();
    void SendAppRunning();
    void CheckDeviceInfo(bool wasInstalled);
    void RequestAdsIdIfEnabled();
    void SendConfigRequest();
    void ApplyConfig();
    void DispatchConfigText(const CoreString& text);
    void LoadPersistentValues();
    void SavePersistentValues();
    void QueueEventRecord(CloudWebService::QueuedEvent* record, bool immediate);

    std::atomic<int32_t> m_State{kClientNone};
    uint32_t m_BaseProtocolVersion = 0;
    uint32_t m_ProtocolVersion = 1;
    const char* m_ServiceName = "analytics";
    CoreString m_AppId, m_CloudProjectId, m_LocalProjectId;
    bool m_NewSession = false;
    bool m_LimitUserTracking = false; // never set: the device id is the vendor identifier
    bool m_ConfigReceived = false;
    bool m_UseServiceFiles = false;
    bool m_ConfigApplied = false;
    bool m_FirstConfigHandled = false;
    bool m_AnalyticsEnabled = true;
    bool m_InTransition = false;
    bool m_HooksInstalled = false;
    bool m_ConnectListenerRegistered = false;
    CoreString m_ConfigUrlOverride, m_EventsUrlOverride, m_NewEventsUrlOverride;
    CloudWebService::DispatchConfig m_DispatchConfig;
    CloudWebService::CloudServiceHandler* m_Container = nullptr;
    uint32_t m_InitFlags = 0;
    Mutex m_PendingMutex;
    CoreString m_StoredOsVersion, m_StoredAppVersion, m_StoredEngineVersion;
    bool m_StoredDebugBuild = false;
    CloudWebService::CommonHeader m_Header;
    std::map<std::string, std::vector<std::pair<ConfigSectionListener, void*>>> m_Listeners;
    Mutex m_ListenerMutex;
    ConnectConfig m_Config;
    PersistentValues m_Values;
    std::vector<CloudWebService::QueuedEvent*> m_Pending;
    RemoteSettingsStore m_RemoteSettings;
};

void CreateConnectClient();
void DestroyConnectClient();
OrvexConnectClient* GetConnectClient();
// Registers the session service and the client with the engine's start-up
// and shut-down lists (once).
void InstallConnectModule();
} // namespace Connect
} // namespace OrvexEngine
