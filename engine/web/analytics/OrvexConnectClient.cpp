#include "engine/web/analytics/OrvexConnectClient.h"

#include <ctime>

#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/text/EngineVersion.h"
#include "engine/web/analytics/DeviceDescriptionSources.h"
#include "engine/web/analytics/OrvexConnectService.h"
#include "engine/web/analytics/OrvexConnectSettings.h"
#include "engine/web/json/JsonReadTransfer.h"

namespace OrvexEngine
{
namespace Connect
{
using namespace CloudWebService;

namespace
{
ConnectEnvironment s_Env;
OrvexConnectClient* s_Client = nullptr;

CoreString EnvText(CoreString (*getter)())
{
    return getter != nullptr ? getter() : CoreString();
}

void OnSessionState(int32_t state, uint64_t sessionId, uint64_t elapsedMs)
{
    if (s_Client != nullptr)
        s_Client->OnSessionStateChanged(state, sessionId, elapsedMs);
}

void ConnectSectionListener(void* userData, const char*, JsonReadTransfer& reader)
{
    ReadConnectSection(reader, *static_cast<ConnectConfig*>(userData));
}

// The heartbeat is off in this system, so the client's frame step has
// nothing to do; the slot stays filled so that the step order is kept.
void ConnectClientFrameStep() {}

// Main-thread tasks posted by the scheduler thread.
template <void (OrvexConnectClient::*Method)()> struct MainThreadCall
{
    static void Run(void* client)
    {
        if (client == s_Client && s_Client != nullptr)
            (s_Client->*Method)();
    }
};

void PostToMain(void (*run)(void*), OrvexConnectClient* client)
{
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->PostToMainThread(run, client);
    else
        run(client);
}

void ModuleStartup()
{
    CreateConnectService();
    CreateConnectClient();
}

void ModuleLate() {}

void ModuleShutdown()
{
    DestroyConnectClient();
    DestroyConnectService();
}
} // namespace

void SetConnectEnvironment(const ConnectEnvironment& environment)
{
    s_Env = environment;
}

const ConnectEnvironment& GetConnectEnvironment()
{
    return s_Env;
}

OrvexConnectClient::OrvexConnectClient()
{
    m_DispatchConfig.maxEventsPerRequest = 1;
    m_DispatchConfig.retryDelays.clear_dealloc();
}

OrvexConnectClient::~OrvexConnectClient()
{
    RemoveHooks();
    Shutdown();
    for (QueuedEvent* e : m_Pending)
        e->Release();
}

void OrvexConnectClient::InstallHooks()
{
    if (m_HooksInstalled)
        return;
    GetEngineEventCallbacks().analyticsSessionStateChanged().Register(&OnSessionState);
    gFrameSteps.analyticsSessionUpdate = &ConnectClientFrameStep;
    m_RemoteSettings.Register(*this);
    m_HooksInstalled = true;
}

void OrvexConnectClient::RemoveHooks()
{
    if (!m_HooksInstalled)
        return;
    GetEngineEventCallbacks().analyticsSessionStateChanged().Unregister(&OnSessionState);
    if (gFrameSteps.analyticsSessionUpdate == &ConnectClientFrameStep)
        gFrameSteps.analyticsSessionUpdate = nullptr;
    m_RemoteSettings.Unregister(*this);
    m_HooksInstalled = false;
}

bool OrvexConnectClient::Initialize(const char* cloudProjectId, const char* localProjectId, uint32_t initFlags)
{
    m_CloudProjectId.assign(cloudProjectId);
    m_LocalProjectId.assign(localProjectId);
    m_AppId = m_CloudProjectId.empty() ? CoreString("local.") + m_LocalProjectId : m_CloudProjectId;
    m_InitFlags = initFlags;
    ChangeState(kClientInitialized);
    return true;
}

bool OrvexConnectClient::InitializeFromSettings()
{
    OrvexConnectSettings* settings = GetOrvexConnectSettingsPtr();
    if (settings == nullptr)
        return false;
    int32_t initMode = -1;
    CoreString configUrl, eventUrl;
    if (settings->m_TestMode)
    {
        configUrl = settings->m_TestConfigUrl;
        eventUrl = settings->m_TestEventUrl;
        initMode = settings->m_TestInitMode;
    }
    else if (s_Env.isInteractive != nullptr && !s_Env.isInteractive())
        return false;
    if (!configUrl.empty())
        m_ConfigUrlOverride = configUrl;
    if (!eventUrl.empty())
        m_EventsUrlOverride = m_NewEventsUrlOverride = eventUrl;
    uint32_t flags = initMode == 1 || initMode == 2 ? static_cast<uint32_t>(initMode) : 0;
    return Initialize(EnvText(s_Env.cloudProjectId).c_str(), EnvText(s_Env.productGuid).c_str(), flags);
}

bool OrvexConnectClient::CanChangeState(int32_t current, int32_t requested, int32_t& resulting) const
{
    resulting = requested;
    if (requested == current)
        return false;
    switch (current)
    {
    case kClientNone:
    case kClientStopped:
        return requested == kClientInitialized;
    case kClientInitialized:
        if (requested == kClientPaused)
            return false;
        if (requested == kClientRunning)
            resulting = kClientStarting;
        return true;
    case kClientStarting:
        if (requested == kClientRunning && !m_AnalyticsEnabled)
            resulting = kClientPaused;
        return true;
    case kClientPaused:
        if (requested == kClientRunning && !(m_ConfigApplied && !m_NewSession))
            resulting = kClientStarting;
        return true;
    default:
        return true;
    }
}

bool OrvexConnectClient::ChangeState(int32_t requested)
{
    if (m_InTransition)
        return false;
    m_InTransition = true;
    int32_t resulting = requested;
    bool allowed = CanChangeState(m_State.load(), requested, resulting);
    if (allowed)
    {
        switch (resulting)
        {
        case kClientInitialized:
            OnInitialized();
            break;
        case kClientStarting:
            OnStarting();
            break;
        case kClientRunning:
            OnRunning();
            break;
        case kClientPaused:
            OnPaused();
            break;
        case kClientStopped:
            OnStopped();
            break;
        default:
            break;
        }
    }
    m_InTransition = false;
    return allowed;
}

void OrvexConnectClient::OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t)
{
    m_NewSession = sessionId != m_Header.sessionid;
    m_Header.sessionid = sessionId;
    if (sessionState == kSessionPaused)
    {
        ChangeState(kClientPaused);
        return;
    }
    if (sessionState == kSessionStopped)
    {
        Shutdown();
        return;
    }
    int32_t state = m_State.load();
    if ((state == kClientNone || state == kClientStopped) && !InitializeFromSettings())
        return;
    // A new session asks for the advertising identifier again.
    if (sessionState == kSessionStarted || m_NewSession)
    {
        if (ChangeState(kClientRunning))
            RequestAdsIdIfEnabled();
    }
    else
        ChangeState(kClientRunning);
}

void OrvexConnectClient::RequestAdsIdIfEnabled()
{
    // On this platform only the ads settings decide.
    OrvexConnectSettings* settings = GetOrvexConnectSettingsPtr();
    if (settings == nullptr || !settings->ads.m_Enabled)
        return;
    if (s_Env.isInteractive != nullptr && !s_Env.isInteractive())
        return;
    if (m_LimitUserTracking)
        return;
    GetAdsIdService().Request(this);
}

void OrvexConnectClient::OnAdsIdReceived(const CoreString& adsId, bool trackingEnabled, const CoreString& error)
{
    if (!error.empty() || adsId.empty())
        return;
    DeviceInfoEvent event(adsId.c_str(), trackingEnabled);
    QueueEvent(event, false);
}

void OrvexConnectClient::OnInitialized()
{
    m_State.store(kClientInitialized);
    m_ConfigApplied = false;
    m_Header.deviceid = EnvText(s_Env.deviceId);
    m_Header.buildGuid = EnvText(s_Env.buildGuid);
    m_Header.appid = m_AppId;
    m_Header.localprojectid = m_LocalProjectId;
    m_Header.debugDevice = s_Env.isDebugBuild != nullptr && s_Env.isDebugBuild();
    m_Header.userid = GetOrvexConnectSettingsPtr() != nullptr && GetConnectService() != nullptr
                          ? GetConnectService()->GetUserId()
                          : CoreString();
    m_UseServiceFiles = !EnvText(s_Env.persistentDataPath).empty();
    if (m_Container == nullptr)
    {
        if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
            m_Container = manager->GetCloudService(kCloudServiceAnalytics);
        if (m_Container != nullptr)
            m_Container->AddRef();
    }
    if (!m_ConnectListenerRegistered)
    {
        RegisterConfigListener("connect", &ConnectSectionListener, &m_Config);
        m_ConnectListenerRegistered = true;
    }
    if (m_Container != nullptr)
    {
        m_Container->Start(m_AppId.c_str(), m_InitFlags);
        m_Container->SetListener(this);
    }
}

void OrvexConnectClient::OnStarting()
{
    int32_t previous = m_State.exchange(kClientStarting);
    if (previous == kClientPaused && !m_ConfigApplied)
        return;
    m_ConfigApplied = false;
    if (m_FirstConfigHandled)
        SendConfigRequest();
    else if (m_Container != nullptr)
        m_Container->ReadFileAsync("config");
}

void OrvexConnectClient::OnFileRead(const CoreString& name, const CoreString& text, bool success)
{
    if (m_State.load() == kClientStopped || name != "config")
        return;
    if (success)
        DispatchConfigText(text);
    if (!m_FirstConfigHandled)
    {
        m_FirstConfigHandled = true;
        LoadPersistentValues();
        // The download queue belongs to the main thread.
        PostToMain(&MainThreadCall<&OrvexConnectClient::SendConfigRequest>::Run, this);
        return;
    }
    m_ConfigReceived = true;
    if (m_State.load() == kClientStarting)
        PostToMain(&MainThreadCall<&OrvexConnectClient::ApplyConfig>::Run, this);
}

void OrvexConnectClient::DispatchConfigText(const CoreString& text)
{
    CoreString error;
    JsonReadTransfer* reader = LoadJsonDocument(text.c_str(), text.size(), error, 0);
    if (reader == nullptr)
        return;
    MutexLockGuard lock(m_ListenerMutex);
    for (auto& entry : m_Listeners)
    {
        if (reader->GetMemberOfCurrentNode(entry.first.c_str()) == nullptr)
            continue;
        for (auto& listener : entry.second)
            listener.first(listener.second, entry.first.c_str(), *reader);
    }
    DestroyJsonDocument(reader);
}

void OrvexConnectClient::RegisterConfigListener(const char* section, ConfigSectionListener listener, void* userData)
{
    MutexLockGuard lock(m_ListenerMutex);
    m_Listeners[section].emplace_back(listener, userData);
}

void OrvexConnectClient::UnregisterConfigListener(const char* section, ConfigSectionListener listener, void* userData)
{
    MutexLockGuard lock(m_ListenerMutex);
    auto it = m_Listeners.find(section);
    if (it == m_Listeners.end())
        return;
    auto& list = it->second;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].first == listener && list[i].second == userData)
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void OrvexConnectClient::SendConfigRequest()
{
    if (m_Container == nullptr)
        return;
    CoreString url = !m_ConfigUrlOverride.empty() ? m_ConfigUrlOverride : m_Config.configURL;
    HeaderPairs headers = {{CoreString("Accept"), CoreString("*/*")},
                           {CoreString("Content-Type"), CoreString("application/json")}};
    CoreString body;
    m_Header.ToTextUnder("common", body);
    m_Container->DownloadFile("config", url.c_str(), &headers, body.c_str());
}

void OrvexConnectClient::OnFileDownloaded(const CoreString& name, const CoreString& etag, bool, uint32_t)
{
    if (m_State.load() == kClientStopped || m_Container == nullptr)
        return;
    if (!etag.empty())
        m_Values.configEtag = etag;
    m_Container->ReadFileAsync(name.c_str());
}

void OrvexConnectClient::ApplyConfig()
{
    m_AnalyticsEnabled = m_Config.enabled;
    if (!m_AnalyticsEnabled)
    {
        MutexLockGuard lock(m_PendingMutex);
        for (QueuedEvent* e : m_Pending)
            e->Release();
        m_Pending.clear();
    }
    if (m_Config.protocolVersion >= 0)
        m_ProtocolVersion = static_cast<uint32_t>(m_Config.protocolVersion);
    m_ConfigApplied = true;
    if (m_State.load() == kClientStarting)
        ChangeState(kClientRunning);
}

void OrvexConnectClient::OnRunning()
{
    m_State.store(kClientRunning);
    bool startNew = m_NewSession;
    if (m_Container != nullptr)
    {
        if (startNew)
            m_Container->ResetRetryDelay();
        CoreString header;
        m_Header.ToText(header);
        const GroupingConfig& g = m_Config.session.grouping;
        m_Container->BeginSession(header.c_str(), g.maxNumInQueue, g.maxTimeoutInSec);
        m_DispatchConfig.protocol = m_BaseProtocolVersion != 0 ? 2 : 1;
        m_DispatchConfig.eventsURL = !m_EventsUrlOverride.empty() ? m_EventsUrlOverride : m_Config.eventsURL;
        m_DispatchConfig.newEventsURL =
            !m_NewEventsUrlOverride.empty() ? m_NewEventsUrlOverride : m_Config.newEventsURL;
        m_DispatchConfig.maxEventsPerRequest = g.maxNumInGroup;
        m_DispatchConfig.retryDelays = m_Config.session.retryDelays;
        m_DispatchConfig.expiry = g.archivedSessionExpiryTimeInSec;
        m_DispatchConfig.maxContinuous = g.maxContinuousRequest;
        m_DispatchConfig.continuousPause = g.maxContinuousRequestTimeoutInSec;
        HeaderPairs headers;
        if (m_Header.debugDevice)
            headers.push_back({CoreString("debug_device"), CoreString("true")});
        m_Container->SetDispatchConfig(m_DispatchConfig, headers);
    }
    bool wasInstalled = m_Values.appInstalled;
    if (startNew)
    {
        AppStartEvent start;
        QueueEvent(start, true);
        if (!wasInstalled)
        {
            AppInstallEvent install;
            install.orvexVersion = kEngineVersionText;
            install.appVersion = EnvText(s_Env.appVersion);
            QueueEvent(install, true);
            m_Values.appInstalled = true;
        }
    }
    CheckDeviceInfo(wasInstalled);
    SavePersistentValues();
    {
        MutexLockGuard lock(m_PendingMutex);
        for (QueuedEvent* e : m_Pending)
        {
            if (m_Container != nullptr)
                m_Container->QueueEvent(e);
            e->Release();
        }
        m_Pending.clear();
    }
    m_NewSession = false;
}

void OrvexConnectClient::CheckDeviceInfo(bool wasInstalled)
{
    DeviceInfoEvent info;
    const DeviceDescription& d = info.description;
    bool debug = s_Env.isDebugBuild != nullptr && s_Env.isDebugBuild();
    uint32_t hash = ComputeDeviceInfoHash(d);
    bool same = (d.osVersion == m_StoredOsVersion && d.appVersion == m_StoredAppVersion &&
                 m_StoredEngineVersion == kEngineVersionText && debug == m_StoredDebugBuild) ||
                hash == m_Values.appInfoHash;
    m_StoredOsVersion = d.osVersion;
    m_StoredAppVersion = d.appVersion;
    m_StoredEngineVersion = kEngineVersionText;
    m_StoredDebugBuild = debug;
    if (same)
        return;
    m_Values.appInfoHash = hash;
    CoreString appVersion = EnvText(s_Env.appVersion);
    bool versionsDiffer = false;
    if (wasInstalled)
    {
        AppUpdateEvent update;
        if (m_Values.engineVersion != kEngineVersionText)
            update.orvexVersion = kEngineVersionText;
        if (m_Values.appVersion != appVersion)
            update.appVersion = appVersion;
        versionsDiffer = !update.orvexVersion.empty() || !update.appVersion.empty();
        if (versionsDiffer)
            QueueEvent(update, true);
    }
    CompleteDeviceInfo(info.description);
    QueueEvent(info, true);
    if (versionsDiffer || !wasInstalled)
    {
        m_Values.engineVersion = kEngineVersionText;
        m_Values.appVersion = appVersion;
    }
}

void OrvexConnectClient::OnSuspend()
{
    SendAppRunning();
    SavePersistentValues();
}

void OrvexConnectClient::SendAppRunning()
{
    OrvexConnectService* service = GetConnectService();
    uint64_t elapsed = service != nullptr ? service->GetSessionElapsedTime() : 0;
    AppRunningEvent running(static_cast<uint32_t>(elapsed / 1000), 0, 0, 0);
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    utc.tm_isdst = -1;
    running.localTimeOffset = static_cast<int32_t>((static_cast<int64_t>(std::mktime(&utc)) - now) * 1000);
    QueueEvent(running, false);
}

void OrvexConnectClient::OnPaused()
{
    OnSuspend();
    m_State.store(kClientPaused);
    if (m_Container != nullptr)
    {
        m_Container->Flush();
        m_Container->PauseSession(true);
    }
}

void OrvexConnectClient::OnStopped()
{
    if (m_State.load() == kClientRunning)
        OnSuspend();
    AppStopEvent stop;
    QueueEvent(stop, true);
    if (m_Container != nullptr)
        m_Container->Flush();
    m_State.store(kClientStopped);
    if (m_Container != nullptr)
    {
        m_Container->EndSession();
        m_Container->StopDispatch();
    }
}

bool OrvexConnectClient::Shutdown()
{
    if (m_State.load() == kClientNone || m_Container == nullptr || m_InTransition)
        return false;
    ChangeState(kClientStopped);
    if (m_ConnectListenerRegistered)
    {
        UnregisterConfigListener("connect", &ConnectSectionListener, &m_Config);
        m_ConnectListenerRegistered = false;
    }
    m_Container->SetListener(nullptr);
    m_Container->Release();
    m_Container = nullptr;
    return true;
}

void OrvexConnectClient::QueueEvent(CloudServiceEvent& event, bool immediate)
{
    event.StampNow();
    QueuedEvent* record = QueuedEvent::Create(event, m_ProtocolVersion, m_ServiceName);
    record->kind = m_ProtocolVersion == m_BaseProtocolVersion ? 0 : (m_ProtocolVersion == 0 ? 1 : 2);
    QueueEventRecord(record, immediate);
}

void OrvexConnectClient::QueueEventRecord(QueuedEvent* record, bool immediate)
{
    if (m_Container != nullptr && (immediate || m_State.load() == kClientRunning))
    {
        m_Container->QueueEvent(record);
        record->Release();
        return;
    }
    MutexLockGuard lock(m_PendingMutex);
    m_Pending.push_back(record);
}

size_t OrvexConnectClient::GetPendingEventCount()
{
    MutexLockGuard lock(m_PendingMutex);
    return m_Pending.size();
}

namespace
{
// Where the values live when the service has no folder of its own.
const char kPersistentValuesKey[] = "orvex.analytics_values";
} // namespace

void OrvexConnectClient::LoadPersistentValues()
{
    CoreString text;
    if (m_UseServiceFiles)
    {
        if (m_Container != nullptr && m_Container->ReadFile("values", text))
            PersistentValuesFromText(m_Values, text.c_str(), text.size());
        return;
    }
    const ConnectPreferences& prefs = GetConnectPreferences();
    if (prefs.getString == nullptr)
        return;
    text = prefs.getString(kPersistentValuesKey, "");
    if (!text.empty())
        PersistentValuesFromText(m_Values, text.c_str(), text.size());
}

void OrvexConnectClient::SavePersistentValues()
{
    CoreString text;
    PersistentValuesToText(m_Values, text);
    if (m_UseServiceFiles)
    {
        if (m_Container != nullptr)
            m_Container->WriteFile("values", text.c_str(), text.size());
        return;
    }
    const ConnectPreferences& prefs = GetConnectPreferences();
    if (prefs.setString != nullptr)
        prefs.setString(kPersistentValuesKey, text.c_str());
}

void CreateConnectClient()
{
    if (s_Client != nullptr)
        return;
    s_Client = NewWithLabelImpl<OrvexConnectClient>(kMemCloudService, 16, __FILE__, __LINE__);
    s_Client->InstallHooks();
}

void DestroyConnectClient()
{
    if (s_Client == nullptr)
        return;
    OrvexConnectClient* client = s_Client;
    client->RemoveHooks();
    DeleteWithLabel(client, kMemCloudService);
    s_Client = nullptr;
}

OrvexConnectClient* GetConnectClient()
{
    return s_Client;
}

void InstallConnectModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (callbacks.initializeModules.Contains(&ModuleStartup))
        return;
    callbacks.initializeModules.Register(&ModuleStartup);
    callbacks.initializeModulesLate.Register(&ModuleLate);
    callbacks.shutdownModules.Register(&ModuleShutdown);
}
} // namespace Connect
} // namespace OrvexEngine
