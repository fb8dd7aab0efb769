/*
 * Keeps one manager object for the web-request system and ties it to the engine's life cycle.
 * Runtime initialisation creates the manager and registers its callbacks; the start-up callback
 * lets CreateRequest work and fills the frame-step slot, and the shut-down callback aborts running
 * requests and makes CreateRequest refuse again. Live requests and pending handlers sit in two
 * lists, each behind its own mutex. BeginWebRequestWithOperation ties a request to an async
 * operation, with a reference held in both directions while the request runs.
 */
#include "engine/web/OrvexWebRequestManager.h"

#include <cstring>
#include <new>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/web/OrvexWebRequest.h"
#include "engine/web/WebRequestHandlers.h"

namespace
{
OrvexWebRequestManager* s_Manager = nullptr;

void InitializeManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = NewWithLabelImpl<OrvexWebRequestManager>(kMemWebRequest, 16, __FILE__, __LINE__);
    InstallWebRequestModule();
}

void CleanupManager(void*)
{
    DeleteWithLabel(s_Manager, kMemWebRequest);
    // Back at null, the callbacks and the frame step do nothing, and a later initialisation makes
    // a new manager.
    s_Manager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_ManagerRecord(InitializeManager, CleanupManager, 0, nullptr);

void WebRequestFrameStep()
{
    if (s_Manager != nullptr)
        s_Manager->FrameStep();
}

void WebRequestModuleStartup()
{
    if (s_Manager != nullptr)
        s_Manager->Startup();
}

void WebRequestModuleLate() {}

void WebRequestModuleShutdown()
{
    if (s_Manager != nullptr)
        s_Manager->Shutdown();
}
} // namespace

OrvexWebRequestManager* GetOrvexWebRequestManager()
{
    return s_Manager;
}

void InstallWebRequestModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The start-up callback stands for all three: they are registered together, so finding it
    // means a repeated call must add nothing.
    if (callbacks.initializeModules.Contains(&WebRequestModuleStartup))
        return;
    callbacks.initializeModules.Register(&WebRequestModuleStartup);
    callbacks.initializeModulesLate.Register(&WebRequestModuleLate);
    callbacks.shutdownModules.Register(&WebRequestModuleShutdown);
}

OrvexWebRequestManager::OrvexWebRequestManager() : m_PendingHandlers(kMemWebRequest), m_Requests(kMemWebRequest) {}

OrvexWebRequestManager::~OrvexWebRequestManager() = default;

OrvexWebRequest* OrvexWebRequestManager::CreateRequest()
{
    if (!m_Initialized)
    {
        LogReport("Cannot create web request without initializing the system", 0, "", 0, kLogModeError);
        return nullptr;
    }
    void* memory = AllocateWithLabel(sizeof(OrvexWebRequest), 16, kMemWebRequest, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Zero is only the base: the constructor then sets the members with other defaults, such as
    // the reference count of 1 that belongs to the creator.
    std::memset(memory, 0, sizeof(OrvexWebRequest));
    return new (memory) OrvexWebRequest();
}

void OrvexWebRequestManager::RegisterRequest(OrvexWebRequest* request)
{
    OnSystemStart(request);
    MutexLockGuard lock(m_RequestLock);
    m_Requests.push_back(request);
}

void OrvexWebRequestManager::UnregisterRequest(OrvexWebRequest* request)
{
    OnSystemStop(request);
    MutexLockGuard lock(m_RequestLock);
    for (size_t i = 0; i < m_Requests.size(); ++i)
    {
        if (m_Requests[i] != request)
            continue;
        // Order is not kept: removing A from A, B, C leaves C, B. A request that is not in the
        // list changes nothing.
        m_Requests[i] = m_Requests.back();
        m_Requests.pop_back();
        return;
    }
}

size_t OrvexWebRequestManager::GetLiveRequestCount()
{
    MutexLockGuard lock(m_RequestLock);
    return m_Requests.size();
}

void OrvexWebRequestManager::Startup()
{
    if (!m_Initialized)
    {
        OnSystemStart(nullptr);
        m_Initialized = true;
    }
    gFrameSteps.webRequestsUpdate = &WebRequestFrameStep;
}

void OrvexWebRequestManager::Shutdown()
{
    if (!m_Initialized)
        return;
    {
        // Aborting cannot free a request (the running steps hold a
        // reference), so the list stays valid while it is walked.
        MutexLockGuard lock(m_RequestLock);
        for (OrvexWebRequest* request : m_Requests)
            if (request->GetState() == kWebRequestInProgress)
                request->Abort();
    }
    OnSystemStop(nullptr);
    m_Initialized = false;
}

void OrvexWebRequestManager::FrameStep()
{
    // No handler kind of the engine delivers its data on the main thread yet,
    // so the list stays empty; a kind that does services itself here.
    MutexLockGuard lock(m_PendingLock);
    size_t i = 0;
    while (i < m_PendingHandlers.size())
    {
        if (!m_PendingHandlers[i]->ServicePending())
        {
            ++i;
            continue;
        }
        // The last entry takes the finished one's place and is serviced next.
        m_PendingHandlers[i] = m_PendingHandlers.back();
        m_PendingHandlers.pop_back();
    }
}

void OrvexWebRequestManager::AddPendingHandler(DownloadHandler* handler)
{
    if (handler == nullptr)
        return;
    MutexLockGuard lock(m_PendingLock);
    // Only the pointer is kept, without a reference, so the handler must stay alive until
    // FrameStep has dropped it.
    m_PendingHandlers.push_back(handler);
}

size_t OrvexWebRequestManager::GetPendingHandlerCount()
{
    MutexLockGuard lock(m_PendingLock);
    return m_PendingHandlers.size();
}

// ---------------------------------------------------------------------------
OrvexWebRequestAsyncOperation::OrvexWebRequestAsyncOperation(OrvexWebRequest* request)
    : AsyncOperation(kMemWebRequest), m_Request(request)
{
    // Keeps the request alive for IsDone and GetProgress even after the script has let go of it;
    // the destructor gives the reference back.
    m_Request->Retain();
}

OrvexWebRequestAsyncOperation::~OrvexWebRequestAsyncOperation()
{
    m_Request->Release();
}

bool OrvexWebRequestAsyncOperation::IsDone()
{
    return m_Request->IsDone();
}

float OrvexWebRequestAsyncOperation::GetProgress()
{
    // Failed requests report 1 as well, since IsDone also covers the two error states.
    if (IsDone())
        return 1.0f;
    int n = (m_Request->GetUploadHandler() != nullptr ? 1 : 0) + (m_Request->GetDownloadHandler() != nullptr ? 1 : 0);
    if (n == 0)
        return 0.0f;
    // Average over the handlers present: an upload at 1.0 and a download at 0.5 give 0.75.
    float p = (m_Request->GetUploadProgress() + m_Request->GetDownloadProgress()) / static_cast<float>(n);
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

OrvexWebRequestAsyncOperation* BeginWebRequestWithOperation(OrvexWebRequest* request, int32_t* error)
{
    OrvexWebRequestAsyncOperation* op =
        NewWithLabelImpl<OrvexWebRequestAsyncOperation>(kMemWebRequest, 16, __FILE__, __LINE__, request);
    op->Retain(); // the request's reference, released after completion
    // Has to come before Begin: the steps run on a worker and may already be under way when Begin
    // returns.
    request->SetAsyncOperation(op);
    int32_t result = request->Begin();
    if (error != nullptr)
        *error = result;
    if (result != 0)
    {
        // The request forgets the operation before the two releases give up the request's
        // reference and the creator's. The operation's destructor in turn releases the request.
        request->SetAsyncOperation(nullptr);
        op->Release();
        op->Release();
        return nullptr;
    }
    return op;
}
