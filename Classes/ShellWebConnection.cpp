// The shell's web connections: each is a URL connection of the platform whose
// delegate reports to the engine's web-request entry points. Redirects are
// reported, never followed: the engine follows them itself.
#include "Classes/ShellApi.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/foundation/URLConnection.h"

extern "C"
{
    void* ShellWebCreateRequest(void* userData, const char* method, void* headerDictionary, const char* url)
    {
        plat::ns::URLConnectionCallbacks callbacks;
        callbacks.httpError = EngineWebRequestHttpError;
        callbacks.response = EngineWebRequestResponse;
        callbacks.receivedData = EngineWebRequestReceivedData;
        callbacks.failed = EngineWebRequestFailed;
        callbacks.finished = EngineWebRequestFinished;
        callbacks.sentData = EngineWebRequestSentData;
        return plat::ns::URLConnectionCreate(callbacks, userData, method,
                                             static_cast<const plat::ns::URLHeaderList*>(headerDictionary), url);
    }

    void ShellWebStartRequest(void* connection, const void* body, size_t bodyLength, int synchronous,
                              uint64_t timeoutSeconds)
    {
        plat::ns::URLConnectionStart(static_cast<plat::ns::URLConnection*>(connection), body, bodyLength,
                                     synchronous != 0, timeoutSeconds);
    }

    void ShellWebWaitRequest(void* connection)
    {
        plat::ns::URLConnectionWait(static_cast<plat::ns::URLConnection*>(connection));
    }

    void ShellWebAbortRequest(void* connection)
    {
        plat::ns::URLConnectionAbort(static_cast<plat::ns::URLConnection*>(connection));
    }

    void ShellWebDestroyRequest(void* connection)
    {
        plat::ns::URLConnectionDestroy(static_cast<plat::ns::URLConnection*>(connection));
    }
}
