/*
 * Runs an HTTP request over a platform connection that is reached through a table of function
 * pointers. Send collects headers and body, creates the connection with this transport as its
 * context and starts it; the platform then reports back through the extern "C" functions at the
 * end, which forward to the On... methods. Those fill the response, feed the handlers and store
 * the error that GetResult reads after waiting. The connection pointer is guarded by a mutex and
 * the abort and error flags are atomic, because Abort may come from another thread.
 */
#include "engine/web/TransportiPhone.h"

#include <cstring>

#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/web/WebConnectionApi.h"
#include "engine/web/WebRequestErrors.h"
#include "engine/web/WebRequestHandlers.h"

namespace
{
WebConnectionApi s_Api;
}

void SetWebConnectionApi(const WebConnectionApi& api)
{
    // The table is copied without a lock, so it has to be installed before requests run. Send
    // refuses to work without the create and start entries.
    s_Api = api;
}

const WebConnectionApi& GetWebConnectionApi()
{
    return s_Api;
}

TransportiPhone::~TransportiPhone()
{
    Cleanup();
}

void TransportiPhone::Abort()
{
    // Both flags before the connection is cancelled: the waiting Send wakes
    // up and reads them at once. Also without a connection, so a Send about
    // to start one sees the abort.
    m_Error.store(kWebErrorAborted);
    m_Aborted.store(true);
    // Holding the lock during the call keeps Cleanup from taking the connection and destroying it
    // while it is being cancelled.
    std::lock_guard<std::mutex> lock(m_ConnectionLock);
    if (m_Connection != nullptr && s_Api.abortRequest != nullptr)
        s_Api.abortRequest(m_Connection);
}

void TransportiPhone::Cleanup()
{
    void* connection;
    {
        // The pointer is taken out under the lock and destroyed outside it. A second Cleanup, such
        // as the destructor's, finds null, so a connection is destroyed once.
        std::lock_guard<std::mutex> lock(m_ConnectionLock);
        connection = m_Connection;
        m_Connection = nullptr;
    }
    if (connection != nullptr && s_Api.destroyRequest != nullptr)
        s_Api.destroyRequest(connection);
}

void TransportiPhone::FinishTransfer()
{
    std::lock_guard<std::mutex> lock(m_ConnectionLock);
    if (m_Connection == nullptr)
        return;
    // Waits first, so the transfer can come to its end before the connection is cancelled.
    if (s_Api.waitRequest != nullptr)
        s_Api.waitRequest(m_Connection);
    if (s_Api.abortRequest != nullptr)
        s_Api.abortRequest(m_Connection);
}

int32_t TransportiPhone::GetResult()
{
    void* connection;
    {
        // Only the copy is made under the lock. Abort needs the same lock to cancel the
        // connection, and could not wake this wait if it were held throughout.
        std::lock_guard<std::mutex> lock(m_ConnectionLock);
        connection = m_Connection;
    }
    if (connection != nullptr && s_Api.waitRequest != nullptr)
        s_Api.waitRequest(connection);
    // The status outranks the stored error: 404 gives the generic HTTP error whatever m_Error
    // holds, while 399 and below, or -1 without a response, fall through to it.
    if (GetResponseCode() > 399)
        return kWebErrorGenericHttpError;
    return m_Error.load();
}

int64_t TransportiPhone::GetResponseCode()
{
    return m_Response != nullptr ? m_Response->GetStatus() : -1;
}

int32_t TransportiPhone::Send(const TransportRequest& request)
{
    if (m_Aborted.load())
        return kWebErrorAborted;

    const char* verb;
    switch (request.method)
    {
    case kWebRequestGET:
        verb = "GET";
        break;
    case kWebRequestPOST:
        verb = "POST";
        break;
    case kWebRequestPUT:
        verb = "PUT";
        break;
    case kWebRequestHEAD:
        verb = "HEAD";
        break;
    case kWebRequestCustom:
        verb = request.customMethod.c_str();
        break;
    default:
        verb = "unknown";
        break;
    }

    // Stored before the connection exists, because the callbacks read these members once it runs.
    m_UploadHandler = request.uploadHandler;
    m_DownloadHandler = request.downloadHandler;
    m_Response = request.response;
    // Clears the error of an earlier hop. m_Aborted is left alone, so an abort that arrives around
    // this line is still caught by the check before the start.
    m_Error.store(kWebErrorOK);

    if (s_Api.createRequest == nullptr || s_Api.startRequest == nullptr)
        return kWebErrorUnknown;

    void* dictionary = nullptr;
    if (s_Api.createHeaderDictionary != nullptr && request.headers != nullptr)
    {
        dictionary = s_Api.createHeaderDictionary(request.headers->GetCount());
        for (size_t i = 0; i < request.headers->GetCount(); ++i)
        {
            const WebRequestHeader& h = request.headers->GetAt(i);
            s_Api.addHeaderToDictionary(dictionary, h.name.c_str(), h.value.c_str());
        }
    }

    // A connection of an earlier hop goes before the next one is made.
    Cleanup();
    void* connection = s_Api.createRequest(this, verb, dictionary, request.url.c_str());
    // Given back whether or not a connection was made.
    if (dictionary != nullptr && s_Api.releaseHeaderDictionary != nullptr)
        s_Api.releaseHeaderDictionary(dictionary);
    {
        // From here on Abort can find the connection and cancel it.
        std::lock_guard<std::mutex> lock(m_ConnectionLock);
        m_Connection = connection;
    }
    if (connection == nullptr)
        return kWebErrorUnknown;

    uint8_t* body = nullptr;
    uint64_t bodyLength = 0;
    if (m_UploadHandler != nullptr)
    {
        // The whole body is gathered into one buffer, since startRequest takes it in a single
        // piece.
        uint64_t n = m_UploadHandler->GetRemaining();
        if (n > 0)
        {
            body = static_cast<uint8_t*>(AllocateWithLabel(n, 16, kMemWebRequest, 1, __FILE__, __LINE__));
            if (body == nullptr)
                return kWebErrorOutOfMemory;
        }
        // An empty body is still asked for once: a handler with no body at
        // all answers that it has none.
        bool probe = n == 0;
        while (bodyLength < n || probe)
        {
            probe = false;
            // Each read continues where the last one stopped: with 10 bytes remaining, a read of 6
            // is followed by a request for 4 at offset 6.
            uint64_t got = m_UploadHandler->ReadBody(body + bodyLength, 1, n - bodyLength);
            if (got == kUploadHandlerNoBody)
            {
                FreeWithLabel(body, kMemWebRequest);
                return kWebErrorAborted;
            }
            // A handler that runs dry early ends the loop, and only the bodyLength bytes read so
            // far are sent.
            if (got == 0)
                break;
            bodyLength += got;
        }
    }

    // An abort that came before the connection was stored had nothing to cancel, so the flag is
    // checked once more before starting.
    if (m_Aborted.load())
    {
        FreeWithLabel(body, kMemWebRequest);
        return kWebErrorAborted;
    }
    // Whole seconds for the platform; a request without a time-out passes all ones.
    const uint64_t timeout =
        request.timeoutMilliseconds == 0 ? kWebConnectionNoTimeout : request.timeoutMilliseconds / 1000;
    // A time-out of 2500 ms arrives here as 2. The body is freed right after the call, so
    // startRequest must not need the buffer once it has returned.
    s_Api.startRequest(connection, body, bodyLength, true, timeout);
    FreeWithLabel(body, kMemWebRequest);
    // Holds what a callback or an abort has stored by now; GetResult waits for the connection and
    // reads it again.
    return m_Error.load();
}

void TransportiPhone::OnHttpError(int status)
{
    if (m_Response != nullptr)
        m_Response->SetStatus(status);
    m_Error.store(kWebErrorGenericHttpError);
}

void TransportiPhone::OnResponse(int status, int expectedLength, const char* headerText)
{
    if (m_Response == nullptr)
        return;
    // The status has to be set before body data arrives: OnReceivedData uses it to recognise a
    // redirect.
    m_Response->SetStatus(status);
    if (headerText != nullptr)
    {
        // Parsed first, so the Content-Type lookup below sees the headers of this response.
        m_Response->GetHeaders().ParseHeaderText(headerText, std::strlen(headerText));
        if (m_DownloadHandler != nullptr)
            if (const CoreString* type = m_Response->GetHeaders().GetHeader("Content-Type"))
                m_DownloadHandler->SetContentType(type->c_str());
    }
    if (expectedLength != 0 && m_DownloadHandler != nullptr)
        m_DownloadHandler->ReceiveContentLength(static_cast<uint64_t>(expectedLength));
}

void TransportiPhone::OnReceivedData(const void* bytes, int length, int expectedLength)
{
    // Data that still arrives after an abort is dropped before it reaches the handler.
    if (m_Aborted.load() || length <= 0)
        return;
    // The body of a redirect is dropped; the request follows the redirect.
    if (m_Response != nullptr && IsRedirectStatus(m_Response->GetStatus()))
        return;
    if (m_DownloadHandler == nullptr)
        return;
    if (expectedLength > 0)
        m_DownloadHandler->ReceiveContentLength(static_cast<uint64_t>(expectedLength));
    m_DownloadHandler->ReceiveData(bytes, static_cast<uint64_t>(length));
}

void TransportiPhone::OnFailed(int platformError)
{
    m_Error.store(MapPlatformWebError(platformError));
}

void TransportiPhone::OnFinished()
{
    // Later data finds no handler and is ignored, so the handler is no longer touched through this
    // transport.
    m_DownloadHandler = nullptr;
}

void TransportiPhone::OnSentData(int totalWritten)
{
    // Counts of zero or below are skipped, as a negative one would turn huge in the unsigned cast.
    if (m_UploadHandler != nullptr && totalWritten > 0)
        m_UploadHandler->OnBytesSent(static_cast<uint64_t>(totalWritten));
}

// C linkage keeps these names unmangled for the platform code. The transport argument must be the
// pointer Send passed to createRequest, and the object must still exist, because the cast checks
// neither.
extern "C"
{
    void EngineWebRequestHttpError(void* transport, int status, const char*)
    {
        static_cast<TransportiPhone*>(transport)->OnHttpError(status);
    }
    void EngineWebRequestResponse(void* transport, int status, int expectedLength, const char* headerText)
    {
        static_cast<TransportiPhone*>(transport)->OnResponse(status, expectedLength, headerText);
    }
    void EngineWebRequestReceivedData(void* transport, const void* bytes, int length, int expectedLength)
    {
        static_cast<TransportiPhone*>(transport)->OnReceivedData(bytes, length, expectedLength);
    }
    void EngineWebRequestFailed(void* transport, int errorCode, const char*)
    {
        static_cast<TransportiPhone*>(transport)->OnFailed(errorCode);
    }
    void EngineWebRequestFinished(void* transport)
    {
        static_cast<TransportiPhone*>(transport)->OnFinished();
    }
    void EngineWebRequestSentData(void* transport, int totalWritten, int)
    {
        static_cast<TransportiPhone*>(transport)->OnSentData(totalWritten);
    }
}
