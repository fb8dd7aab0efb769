#pragma once
// The web-request system's global state: whether it runs, the live requests
// (so shut-down can abort the running ones), the frame step, and the async
// operation a script receives when it begins a request.
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/threads/Mutex.h"
#include "engine/loading/AsyncOperation.h"

class OrvexWebRequest;
class DownloadHandler;

class OrvexWebRequestManager
{
public:
    OrvexWebRequestManager();
    virtual ~OrvexWebRequestManager();
    virtual void OnSystemStart(OrvexWebRequest*) {}
    virtual void OnSystemStop(OrvexWebRequest*) {}

    // Null (with an error logged) unless the system has started.
    OrvexWebRequest* CreateRequest();
    void RegisterRequest(OrvexWebRequest* request);
    void UnregisterRequest(OrvexWebRequest* request);
    bool IsInitialized() const { return m_Initialized; }
    size_t GetLiveRequestCount();

    // The engine-initialisation and engine-shut-down callbacks.
    void Startup();
    void Shutdown();
    // Main thread, every frame (web-request slot of the frame steps):
    // services every pending handler and drops the finished ones.
    void FrameStep();
    // A handler whose bytes reach its script object on the main thread.
    void AddPendingHandler(DownloadHandler* handler);
    size_t GetPendingHandlerCount();

private:
    dynamic_array<DownloadHandler*> m_PendingHandlers;
    Mutex m_PendingLock;
    bool m_Initialized = false;
    dynamic_array<OrvexWebRequest*> m_Requests;
    Mutex m_RequestLock;
};

// Exists from runtime initialisation to runtime clean-up; null outside.
OrvexWebRequestManager* GetOrvexWebRequestManager();
// Registers the start-up and shut-down callbacks with the engine's lists
// (once; done by the module's static registration).
void InstallWebRequestModule();

class OrvexWebRequestAsyncOperation : public AsyncOperation
{
public:
    // Takes a reference on the request.
    explicit OrvexWebRequestAsyncOperation(OrvexWebRequest* request);
    ~OrvexWebRequestAsyncOperation() override;
    bool IsDone() override;
    float GetProgress() override;
    OrvexWebRequest* GetRequest() const { return m_Request; }

private:
    OrvexWebRequest* m_Request;
};

// What a script's begin does: a new operation holding a reference on the
// request, the request one on the operation, then Begin. Answers the
// operation (one reference for the caller) or null when Begin refused.
OrvexWebRequestAsyncOperation* BeginWebRequestWithOperation(OrvexWebRequest* request, int32_t* error);
