#pragma once
// Start-up of the web-request system for tests: the background worker, the
// manager, and the shell's URL connections over the platform stand-in.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/web/OrvexWebRequest.h"
#include "engine/web/OrvexWebRequestManager.h"
#include "engine/web/TransportiPhone.h"
#include "engine/web/WebConnectionApi.h"
#include "platform/foundation/URLConnection.h"

inline void InstallPlatformWebConnections()
{
    // Once per process, as the shell glue does: requests of an earlier test
    // may still be finishing on their worker.
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    WebConnectionApi api;
    api.createHeaderDictionary = [](size_t capacity) -> void* { return plat::ns::URLHeaderListCreate(capacity); };
    api.addHeaderToDictionary = [](void* d, const char* name, const char* value)
    { plat::ns::URLHeaderListAdd(static_cast<plat::ns::URLHeaderList*>(d), name, value); };
    api.releaseHeaderDictionary = [](void* d)
    { plat::ns::URLHeaderListDestroy(static_cast<plat::ns::URLHeaderList*>(d)); };
    api.createRequest = [](void* user, const char* verb, void* headers, const char* url) -> void*
    {
        plat::ns::URLConnectionCallbacks callbacks;
        callbacks.httpError = EngineWebRequestHttpError;
        callbacks.response = EngineWebRequestResponse;
        callbacks.receivedData = EngineWebRequestReceivedData;
        callbacks.failed = EngineWebRequestFailed;
        callbacks.finished = EngineWebRequestFinished;
        callbacks.sentData = EngineWebRequestSentData;
        return plat::ns::URLConnectionCreate(callbacks, user, verb, static_cast<plat::ns::URLHeaderList*>(headers),
                                             url);
    };
    api.startRequest = [](void* c, const void* body, size_t length, bool sync, uint64_t timeout)
    { plat::ns::URLConnectionStart(static_cast<plat::ns::URLConnection*>(c), body, length, sync, timeout); };
    api.waitRequest = [](void* c) { plat::ns::URLConnectionWait(static_cast<plat::ns::URLConnection*>(c)); };
    api.abortRequest = [](void* c) { plat::ns::URLConnectionAbort(static_cast<plat::ns::URLConnection*>(c)); };
    api.destroyRequest = [](void* c) { plat::ns::URLConnectionDestroy(static_cast<plat::ns::URLConnection*>(c)); };
    SetWebConnectionApi(api);
}

// Creates the worker and the manager once, and starts the system.
inline OrvexWebRequestManager* StartWebRequestSystem()
{
    CreateBackgroundWorker();
    CreateVirtualFileSystem();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    InstallPlatformWebConnections();
    OrvexWebRequestManager* manager = GetOrvexWebRequestManager();
    manager->Startup();
    return manager;
}

// Runs main-thread tasks, as the frame loop does, until `done` or 20 s.
inline bool PumpMainThreadUntil(const std::function<bool()>& done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        GetBackgroundWorker()->RunMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GetBackgroundWorker()->RunMainThreadTasks();
    return true;
}
