#pragma once
// One HTTP request or one "file://" read. Created through the
// OrvexWebRequestManager, configured on the main thread, then begun: its
// steps (prepare, send, finish) run as one background-worker job, pausing
// where a main-thread task (redirect resolution, main-thread content
// completion) has to run first. Shared by counted references: the creator's,
// the running steps' and the async operation's.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/web/HeaderHelper.h"
#include "engine/web/WebRequestTransport.h"

class UploadHandler;
class DownloadHandler;
class OrvexWebRequestAsyncOperation;
class OrvexWebRequestManager;

enum OrvexWebRequestState : int32_t
{
    kWebRequestCreated = 1,
    kWebRequestInProgress = 2,
    kWebRequestDone = 3,
    kWebRequestNetworkError = 4,
    kWebRequestHttpError = 5,
};

class AtomicRefCounter
{
public:
    void Retain() { m_Count.fetch_add(1, std::memory_order_seq_cst); }
    // True when the count reached 0.
    bool Release() { return m_Count.fetch_sub(1, std::memory_order_seq_cst) == 1; }
    int32_t Get() const { return m_Count.load(); }

private:
    std::atomic<int32_t> m_Count{1};
};

struct RedirectHelper
{
    static constexpr int32_t kDefaultLimit = 32;
    static constexpr int32_t kMaxLimit = 128;
    int32_t limit = kDefaultLimit; // -1: unlimited
    uint32_t count = 0;
};

// The responses of one request, one per transmission.
class ResponseHelper
{
public:
    ResponseHelper();
    ~ResponseHelper();
    StatusHelper* Append();
    StatusHelper* Last() const { return m_Responses.empty() ? nullptr : m_Responses.back(); }
    size_t GetCount() const { return m_Responses.size(); }
    StatusHelper* GetAt(size_t i) const { return m_Responses[i]; }

private:
    dynamic_array<StatusHelper*> m_Responses;
};

class OrvexWebRequestProto
{
public:
    typedef void (*Step)(OrvexWebRequestProto* request);

    OrvexWebRequestProto(const OrvexWebRequestProto&) = delete;
    OrvexWebRequestProto& operator=(const OrvexWebRequestProto&) = delete;

    virtual OrvexWebRequestTransport* CreateTransport() = 0;
    virtual ~OrvexWebRequestProto();
    virtual int32_t Begin();
    virtual void Abort();
    virtual float GetDownloadProgress();
    virtual uint64_t GetDownloadedBytes();
    virtual float GetUploadProgress();
    virtual uint64_t GetUploadedBytes();

    void Retain() { m_RefCount.Retain(); }
    // The last release aborts, destroys and frees the request.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.Get(); }

    int32_t SetRequestHeader(const char* name, const char* value, bool replace)
    {
        return m_RequestHeaders.SetRequestHeader(name, value, replace);
    }
    const HeaderHelper& GetRequestHeaders() const { return m_RequestHeaders; }
    int32_t SetRedirectLimit(int32_t limit);
    int32_t GetRedirectLimit() const { return m_Redirect.limit; }
    uint32_t GetRedirectCount() const { return m_Redirect.count; }
    int32_t SetUploadHandler(UploadHandler* handler);
    int32_t SetDownloadHandler(DownloadHandler* handler);
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }

    const CoreString& GetURL() const { return m_URL; }
    void SetURL(const char* url) { m_URL.assign(url); }
    int32_t GetMethod() const { return m_Method; }
    void SetMethod(int32_t method) { m_Method = method; }
    const CoreString& GetCustomMethod() const { return m_CustomMethod; }
    void SetCustomMethod(const char* verb) { m_CustomMethod.assign(verb); }
    uint64_t GetTimeoutMilliseconds() const { return m_Timeout; }
    void SetTimeoutMilliseconds(uint64_t ms) { m_Timeout = ms; }

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetError() const { return m_Error.load(std::memory_order_acquire); }
    bool HasBegun() const { return m_Begun.load(); }
    bool IsDone() const { return GetState() >= kWebRequestDone; }
    bool IsNetworkError() const { return GetState() == kWebRequestNetworkError; }
    int64_t GetResponseCode() const;
    const ResponseHelper& GetResponses() const { return m_Responses; }
    // Headers of the last response, null before one arrived.
    const HeaderHelper* GetResponseHeaders() const;

    void SetAsyncOperation(OrvexWebRequestAsyncOperation* operation) { m_AsyncOperation = operation; }
    OrvexWebRequestAsyncOperation* GetAsyncOperation() const { return m_AsyncOperation; }

    static const char* GetErrorText(int32_t code);

protected:
    OrvexWebRequestProto();

private:
    friend struct WebRequestSteps;
    void SetState(int32_t s) { m_State.store(s, std::memory_order_release); }
    void SetError(int32_t e) { m_Error.store(e, std::memory_order_release); }
    void PushStep(Step step) { m_Steps.push_back(step); }
    void SubmitRunSteps();

    AtomicRefCounter m_RefCount;
    OrvexWebRequestTransport* m_Transport = nullptr;
    RedirectHelper m_Redirect;
    HeaderHelper m_RequestHeaders;
    ResponseHelper m_Responses;
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    CoreString m_URL;
    int32_t m_Method = kWebRequestGET;
    CoreString m_CustomMethod;
    std::atomic<int32_t> m_Error{0};
    std::atomic<int32_t> m_State{kWebRequestCreated};
    dynamic_array<Step> m_Steps;
    Mutex m_StepLock;
    OrvexWebRequestAsyncOperation* m_AsyncOperation = nullptr;
    uint64_t m_Timeout = 0;
    // Set by the first Begin: the steps may already be reading the request.
    std::atomic<bool> m_Begun{false};
};

template <class TTransport> class OrvexWebRequestDefaultBase : public OrvexWebRequestProto
{
};

class TransportiPhone;
class OrvexWebRequestiPhone : public OrvexWebRequestDefaultBase<TransportiPhone>
{
};

class OrvexWebRequest : public OrvexWebRequestiPhone
{
public:
    // Through OrvexWebRequestManager::CreateRequest only.
    OrvexWebRequest();
    ~OrvexWebRequest() override;
    // TransportVFS for "file://" URLs (any letter case), else TransportiPhone.
    OrvexWebRequestTransport* CreateTransport() override;
};
