#include "engine/web/analytics/CloudWebServicesManager.h"

#include <algorithm>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/files/FileHelpers.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/TransferMacros.h"

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
CloudServiceFolders s_Folders;
} // namespace

void SetCloudServiceFolders(const CloudServiceFolders& folders)
{
    s_Folders = folders;
}

CloudServiceHandler::CloudServiceHandler(int32_t type, const char* serviceName)
    : m_Type(type), m_ServiceName(serviceName, kMemCloudService), m_Dispatcher(m_RestClient)
{
}

CloudServiceHandler::~CloudServiceHandler()
{
    Stop();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->Forget(this);
}

void CloudServiceHandler::Release()
{
    if (m_References.fetch_sub(1) == 1)
        DeleteWithLabel(this, kMemCloudService);
}

bool CloudServiceHandler::Start(const char* projectId, uint32_t folderFlags)
{
    if (m_Started)
        return false;
    m_ProjectId.assign(projectId);
    CoreString base = s_Folders.persistentDataPath != nullptr ? s_Folders.persistentDataPath() : CoreString();
    if (base.empty() && s_Folders.temporaryCachePath != nullptr)
        base = s_Folders.temporaryCachePath();
    m_ServiceFolder = FormatString("%s%c%s%c%s%c%s", base.c_str(), '/', "Orvex", '/', m_ProjectId.c_str(), '/',
                                   m_ServiceName.c_str());
    if (folderFlags & kClearServiceFolder)
        DeletePathRecursive(m_ServiceFolder.c_str());
    m_ArchiveRoot = JoinPath(m_ServiceFolder, CoreString("ArchivedEvents"));
    if (folderFlags & kClearArchive)
        DeletePathRecursive(m_ArchiveRoot.c_str());
    if (!DirectoryExists(m_ArchiveRoot.c_str()))
        CreateDirectoryRecursive(m_ArchiveRoot.c_str());

    m_Scheduler = NewWithLabelImpl<CloudJobScheduler>(kMemCloudService, 16, __FILE__, __LINE__);
    m_ReadBuffer = static_cast<char*>(AllocateWithLabel(kReadBufferSize, 16, kMemCloudService, 0, __FILE__, __LINE__));
    m_Producer.Start(m_ArchiveRoot.c_str(), m_Scheduler);
    m_Dispatcher.Init(m_ArchiveRoot.c_str(), m_ReadBuffer, kReadBufferSize, m_Scheduler);
    m_Producer.SetListener(&m_Dispatcher);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->AddToUpdating(this);
    m_Started = true;
    return true;
}

bool CloudServiceHandler::Stop()
{
    if (!m_Started)
        return false;
    m_Started = false;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveFromUpdating(this);
    m_Producer.Stop();
    // From here no answer of a request still out hands work to the scheduler.
    m_Dispatcher.Shutdown();
    // Pending jobs run first; then nothing of this handler runs on the worker.
    DeleteWithLabel(m_Scheduler, kMemCloudService);
    m_Scheduler = nullptr;
    m_RestClient.Abort();
    FreeWithLabel(m_ReadBuffer, kMemCloudService);
    m_ReadBuffer = nullptr;
    for (ServiceFileDownloader* d : m_Downloads)
    {
        d->client.Abort();
        DeleteWithLabel(d, kMemCloudService);
    }
    m_Downloads.clear();
    return true;
}

void CloudServiceHandler::SetDispatchConfig(const DispatchConfig& config, const HeaderPairs& headers)
{
    m_Config = config;
    for (const auto& h : headers)
        m_RestClient.SetRequestHeader(h.first.c_str(), h.second.c_str());
    m_Dispatcher.Run(m_Config);
}

bool CloudServiceHandler::Flush()
{
    if (!m_Started)
        return false;
    m_Dispatcher.Wake();
    m_Producer.FlushCurrentBlock();
    return true;
}

bool CloudServiceHandler::DownloadFile(const char* name, const char* url, const HeaderPairs* headers,
                                       const char* postData)
{
    if (!m_Started)
        return false;
    ServiceFileDownloader* d = NewWithLabelImpl<ServiceFileDownloader>(kMemCloudService, 16, __FILE__, __LINE__);
    d->client.SetUrl(url);
    d->client.SetResultListener(d);
    d->name.assign(name);
    CoreString path = JoinPath(m_ServiceFolder, d->name);
    if (!d->Prepare(path.c_str()))
    {
        DeleteWithLabel(d, kMemCloudService);
        return false;
    }
    if (headers != nullptr)
        for (const auto& h : *headers)
            d->client.SetRequestHeader(h.first.c_str(), h.second.c_str());
    d->postData.assign(postData != nullptr ? postData : "");
    m_Downloads.push_back(d);
    if (m_Downloads.size() == 1)
        StartDownload(d);
    return true;
}

void CloudServiceHandler::StartDownload(ServiceFileDownloader* d)
{
    if (d->postData.empty())
        d->client.Get();
    else
    {
        d->client.SetBody(d->postData.c_str(), d->postData.size());
        d->client.Post();
    }
}

bool CloudServiceHandler::WriteFile(const char* name, const void* data, size_t length)
{
    if (!m_Started)
        return false;
    RestFileDownloader writer;
    CoreString path = JoinPath(m_ServiceFolder, CoreString(name));
    if (!writer.Prepare(path.c_str()))
        return false;
    return length == 0 || writer.Write(data, length) == length;
}

bool CloudServiceHandler::ReadFile(const char* name, CoreString& out)
{
    if (!m_Started)
        return false;
    return ReadTextFile(JoinPath(m_ServiceFolder, CoreString(name)).c_str(), out);
}

bool CloudServiceHandler::ReadFileAsync(const char* name)
{
    if (!m_Started)
        return false;
    CoreString fileName(name, kMemCloudService);
    AddRef();
    bool scheduled = m_Scheduler->Schedule(
        [this, fileName]
        {
            CoreString text;
            bool ok = ReadFile(fileName.c_str(), text);
            if (m_Listener != nullptr)
                m_Listener->OnFileRead(fileName, text, ok);
            Release();
        });
    if (!scheduled)
        Release();
    return scheduled;
}

bool CloudServiceHandler::Update()
{
    if (!m_Started || m_Type == kCloudServiceEditor)
        return true;
    if (!m_Downloads.empty() && m_Downloads.front()->IsDone())
    {
        ServiceFileDownloader* d = m_Downloads.front();
        d->changed = true;
        if (const CoreString* etag = d->client.GetResponseHeader("ETag"))
        {
            d->etag = *etag;
            if (const CoreString* sent = d->client.GetRequestHeader("If-None-Match"))
                d->changed = *sent != d->etag;
        }
        if (m_Listener != nullptr)
            m_Listener->OnFileDownloaded(d->name, d->etag, d->changed, d->client.GetResponseCode());
        m_Downloads.erase(m_Downloads.begin());
        DeleteWithLabel(d, kMemCloudService);
        if (!m_Downloads.empty())
            StartDownload(m_Downloads.front());
    }
    m_Producer.Update();
    m_Dispatcher.Update();
    return false;
}
} // namespace CloudWebService
} // namespace OrvexEngine

using OrvexEngine::CloudWebService::CloudServiceHandler;

ORVEX_DEFINE_OBJECT_CLASS(CloudWebServicesManager, "CloudWebServicesManager", "", kClassID_CloudWebServicesManager,
                          false, false)

namespace
{
void CloudWebServicesStep()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->Update();
}
} // namespace

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    gFrameSteps.cloudWebServicesUpdate = &CloudWebServicesStep;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    std::vector<CloudServiceHandler*> handlers;
    for (auto& entry : m_Services)
        handlers.push_back(entry.second);
    m_Services.clear();
    m_Updating.clear();
    for (CloudServiceHandler* h : handlers)
        h->Release();
}

template <class TransferFunction> void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ORVEX_IMPLEMENT_TRANSFERS(CloudWebServicesManager)

CloudServiceHandler* CloudWebServicesManager::GetCloudService(int32_t type)
{
    auto it = m_Services.find(type);
    if (it != m_Services.end())
        return it->second;
    if (type <= OrvexEngine::CloudWebService::kCloudServiceUnknown ||
        type >= OrvexEngine::CloudWebService::kCloudServiceTypeCount)
        return nullptr;
    static const char* const kNames[] = {"UnknownType", "Analytics", "Editor"};
    CloudServiceHandler* h =
        NewWithLabelImpl<CloudServiceHandler>(kMemCloudService, 16, __FILE__, __LINE__, type, kNames[type]);
    m_Services[type] = h;
    return h;
}

void CloudWebServicesManager::AddToUpdating(CloudServiceHandler* handler)
{
    if (std::find(m_Updating.begin(), m_Updating.end(), handler) == m_Updating.end())
        m_Updating.push_back(handler);
}

void CloudWebServicesManager::RemoveFromUpdating(CloudServiceHandler* handler)
{
    m_Updating.erase(std::remove(m_Updating.begin(), m_Updating.end(), handler), m_Updating.end());
}

void CloudWebServicesManager::Forget(CloudServiceHandler* handler)
{
    RemoveFromUpdating(handler);
    for (auto it = m_Services.begin(); it != m_Services.end(); ++it)
        if (it->second == handler)
        {
            m_Services.erase(it);
            break;
        }
}

void CloudWebServicesManager::Update()
{
    for (size_t i = 0; i < m_Updating.size();)
    {
        if (m_Updating[i]->Update())
            m_Updating.erase(m_Updating.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return static_cast<CloudWebServicesManager*>(GetGameManagerByIndex(kManagerCloudWebServicesManager));
}

void RegisterCloudWebServicesClasses()
{
    TypeRegistry::RegisterType({&CloudWebServicesManager::s_TypeRecord});
}
