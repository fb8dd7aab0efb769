#pragma once
// What a web request hands its transport: the response record of one
// transmission, the request record of one Send, and the transport interface.
// Transports are synchronous: Send returns when the transfer has ended.
#include <cstdint>

#include "engine/core/strings/CoreString.h"
#include "engine/web/HeaderHelper.h"

class UploadHandler;
class DownloadHandler;
class OrvexWebRequest;

inline bool IsRedirectStatus(int64_t status)
{
    return status >= 300 && status <= 308 && status != 304 && status != 306;
}

// One response (one per transmission, so one per redirect hop).
class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual int64_t GetStatus() const { return m_Status; }
    virtual int32_t SetStatus(int64_t code)
    {
        m_Status = code;
        return 0;
    }
    virtual bool IsError() const { return m_Status > 399; }
    virtual bool IsFinal() const { return !IsRedirect() && m_Status != 100 && m_Status != 101; }
    virtual bool IsRedirect() const { return IsRedirectStatus(m_Status); }

    HeaderHelper& GetHeaders() { return m_Headers; }
    const HeaderHelper& GetHeaders() const { return m_Headers; }

private:
    int64_t m_Status = 0;
    HeaderHelper m_Headers;
};

enum OrvexWebRequestMethod : int32_t
{
    kWebRequestGET = 0,
    kWebRequestPOST = 1,
    kWebRequestPUT = 2,
    kWebRequestHEAD = 3,
    kWebRequestCustom = 4,
};

struct TransportRequest
{
    CoreString url;
    uint64_t timeoutMilliseconds = 0;
    int32_t method = kWebRequestGET;
    CoreString customMethod;
    const HeaderHelper* headers = nullptr;
    UploadHandler* uploadHandler = nullptr;
    DownloadHandler* downloadHandler = nullptr;
    StatusHelper* response = nullptr;
    OrvexWebRequest* request = nullptr;
};

class OrvexWebRequestTransport
{
public:
    OrvexWebRequestTransport() = default;
    OrvexWebRequestTransport(const OrvexWebRequestTransport&) = delete;
    OrvexWebRequestTransport& operator=(const OrvexWebRequestTransport&) = delete;
    virtual ~OrvexWebRequestTransport() = default;

    // Any thread, while Send runs on the worker.
    virtual void Abort() = 0;
    // Releases the platform connection.
    virtual void Cleanup() = 0;
    // After a successful transfer.
    virtual void FinishTransfer() = 0;
    // The error before sending, 0 normally.
    virtual int32_t GetError() = 0;
    virtual int32_t Send(const TransportRequest& request) = 0;
    // The error after a response.
    virtual int32_t GetResult() = 0;
    virtual int64_t GetResponseCode() = 0;
    virtual bool IsResponseComplete() = 0;
};
