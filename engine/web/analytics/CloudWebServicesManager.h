#pragma once
// The cloud web services manager owns one service handler per cloud service
// type; each handler has a job thread, an on-disk service folder, a REST
// client, a data producer and a data dispatcher, and offers the connect
// client its operations (start, stop, events, sessions, file downloads and
// the service folder's files). Only the analytics service is made here.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/web/analytics/DataDispatcher.h"

namespace OrvexEngine
{
namespace CloudWebService
{
enum CloudServiceType : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
    kCloudServiceTypeCount = 3,
};

class ICloudServiceHandlerListener
{
public:
    virtual void OnFileDownloaded(const CoreString& name, const CoreString& etag, bool changed,
                                  uint32_t responseCode) = 0;
    virtual void OnFileRead(const CoreString& name, const CoreString& text, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

// A file download with its own REST client.
template <class TClient, class THeaderMap> class WebFileDownloader : public RestFileDownloader
{
public:
    bool Prepare(const char* path) override { return RestFileDownloader::Prepare(path); }
    TClient client;
    CoreString etag;
    bool changed = true;
    CoreString name;
    CoreString postData;
};
typedef WebFileDownloader<WebRequestRestClient, WebRequestRestHeaderMap> ServiceFileDownloader;

// Where service folders go: the persistent-data folder, else the caches
// folder (the platform layer installs the getters).
struct CloudServiceFolders
{
    CoreString (*persistentDataPath)() = nullptr;
    CoreString (*temporaryCachePath)() = nullptr;
};
void SetCloudServiceFolders(const CloudServiceFolders& folders);

typedef std::vector<std::pair<CoreString, CoreString>> HeaderPairs;

class CloudServiceHandler
{
public:
    enum FolderFlags : uint32_t
    {
        kClearArchive = 1 << 0,
        kClearServiceFolder = 1 << 1,
    };
    static constexpr size_t kReadBufferSize = 2048;

    CloudServiceHandler(int32_t type, const char* serviceName);
    ~CloudServiceHandler();

    bool Start(const char* projectId, uint32_t folderFlags);
    bool Stop();
    void AddRef() { m_References.fetch_add(1); }
    void Release();
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }
    void SetDispatchConfig(const DispatchConfig& config, const HeaderPairs& headers);

    bool QueueEvent(QueuedEvent* event) { return m_Producer.QueueEvent(event); }
    bool BeginSession(const char* header, uint32_t maxEvents, uint32_t timeout)
    {
        return m_Producer.BeginSession(header, maxEvents, timeout);
    }
    void PauseSession(bool closeNow) { m_Producer.PauseSession(closeNow); }
    void EndSession() { m_Producer.EndSession(); }
    void StopDispatch() { m_Dispatcher.Stop(); }
    void ResetRetryDelay() { m_Dispatcher.ResetRetryDelay(); }
    bool Flush();

    bool DownloadFile(const char* name, const char* url, const HeaderPairs* headers, const char* postData);
    bool WriteFile(const char* name, const void* data, size_t length);
    bool ReadFile(const char* name, CoreString& out);
    bool ReadFileAsync(const char* name);
    // Main thread, every frame; true when the handler leaves the update list.
    bool Update();

    bool IsStarted() const { return m_Started; }
    int32_t GetType() const { return m_Type; }
    const CoreString& GetServiceFolder() const { return m_ServiceFolder; }
    const CoreString& GetArchiveRoot() const { return m_ArchiveRoot; }
    CloudJobScheduler& GetScheduler() { return *m_Scheduler; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }

private:
    void StartDownload(ServiceFileDownloader* d);

    int32_t m_Type;
    CoreString m_ProjectId;
    CoreString m_ServiceName;
    CoreString m_ServiceFolder;
    CoreString m_ArchiveRoot;
    DispatchConfig m_Config;
    CloudJobScheduler* m_Scheduler = nullptr;
    WebRequestRestClient m_RestClient;
    DataProducer m_Producer;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    bool m_Started = false;
    std::atomic<int32_t> m_References{1};
    std::vector<ServiceFileDownloader*> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
};
} // namespace CloudWebService
} // namespace OrvexEngine

class CloudWebServicesManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;

    // The handler of a type, made on first use; null for types 0 and 3.
    OrvexEngine::CloudWebService::CloudServiceHandler* GetCloudService(int32_t type);
    void AddToUpdating(OrvexEngine::CloudWebService::CloudServiceHandler* handler);
    void RemoveFromUpdating(OrvexEngine::CloudWebService::CloudServiceHandler* handler);
    void Forget(OrvexEngine::CloudWebService::CloudServiceHandler* handler);
    // The manager's frame step.
    void Update();

private:
    std::map<int32_t, OrvexEngine::CloudWebService::CloudServiceHandler*> m_Services;
    std::vector<OrvexEngine::CloudWebService::CloudServiceHandler*> m_Updating;
};

// The manager-table entry, null when absent.
CloudWebServicesManager* GetCloudWebServicesManagerPtr();
// Registers the manager's type record with the object system's classes.
void RegisterCloudWebServicesClasses();
