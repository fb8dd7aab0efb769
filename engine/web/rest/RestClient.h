#pragma once
// The small REST client the analytics and cloud-service code talks to its
// web services with: each GET or POST becomes an OrvexWebRequest with two
// adapter handlers, one sending the caller's body in place, one forwarding
// the response bytes and the outcome to a RestDownloader.
//
// Sections: 1. downloaders  2. adapter handlers  3. clients
#include <atomic>
#include <cstdint>

#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/web/HeaderHelper.h"
#include "engine/web/WebRequestHandlers.h"

class OrvexWebRequest;

namespace OrvexEngine
{
namespace CloudWebService
{
typedef HeaderHelper WebRequestRestHeaderMap;

// ---------------------------------------------------------------------------
// 1. Downloaders
class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloaderDone(RestDownloader* downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

// Receives one response: the base accepts and drops the bytes.
class RestDownloader
{
public:
    RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;
    virtual ~RestDownloader() = default;
    virtual uint64_t Write(const void* data, uint64_t length) { return length; }
    virtual void Reset(uint64_t expectedLength) {}
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() const { return m_Done.load(); }
    virtual bool HasError() const { return m_Error.load(); }
    virtual void Clear();

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    void Notify();

    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Error{false};
    IRestDownloaderListener* m_Listener = nullptr;
};

// Writes the response body into a file (created with its folders).
class RestFileDownloader : public RestDownloader
{
public:
    ~RestFileDownloader() override;
    uint64_t Write(const void* data, uint64_t length) override;
    void Reset(uint64_t expectedLength) override { m_ExpectedLength = expectedLength; }
    void OnSuccess() override;
    void OnFailure() override;
    virtual bool Prepare(const char* path);

    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    const CoreString& GetPath() const { return m_Path; }

private:
    void CloseFile();

    bool m_Prepared = false;
    bool m_Opened = false;
    bool m_OpenFailed = false;
    CoreString m_Path;
    FileEntry m_Entry;
    FileAccessor m_File;
    uint64_t m_ExpectedLength = 0;
    uint64_t m_BytesWritten = 0;
};

// ---------------------------------------------------------------------------
// 2. Adapter handlers
// Sends its own copy of the caller's bytes: the request runs on a worker and
// may still be reading after the caller's body is gone (a service shut down
// with a request out).
class WebRequestUploadHandler : public UploadHandler
{
public:
    WebRequestUploadHandler(const void* data, uint64_t size)
        : m_Bytes(data != nullptr ? static_cast<const char*>(data) : "", data != nullptr ? size : 0, kMemWebRequest),
          m_Data(data != nullptr && size != 0 ? reinterpret_cast<const uint8_t*>(m_Bytes.data()) : nullptr),
          m_Size(data != nullptr ? size : 0)
    {
    }
    void Rewind() override { m_Position = 0; }
    uint64_t ReadBody(void* destination, uint64_t elementSize, uint64_t elementCount) override;
    uint64_t GetRemaining() override { return m_Position >= m_Size ? 0 : m_Size - m_Position; }
    const void* GetData() override { return m_Data; }
    uint64_t GetBytesSent() override { return m_Position; }
    float GetProgress() override;

private:
    CoreString m_Bytes;
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// Forwards bytes and outcome to a downloader until detached by its client.
class WebRequestDownloadHandler : public DownloadHandler
{
public:
    explicit WebRequestDownloadHandler(RestDownloader* downloader) : m_Downloader(downloader) {}
    uint64_t ReceiveData(const void* bytes, uint64_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    void OnAbort() override;
    const void* GetData() override { return nullptr; }
    uint64_t GetReservedSize() override { return GetBytesReceived(); }
    uint64_t GetDataSize() override { return GetBytesReceived(); }
    float GetProgress() override;
    // After this, nothing of the request reaches the downloader: it waits
    // for a call into the downloader still running on the request's thread,
    // so the downloader may go as soon as it returns.
    void Detach();

private:
    RestDownloader* m_Downloader;
    std::atomic<uint64_t> m_ExpectedLength{0};
    std::atomic<bool> m_Detached{false};
    // Held around every call into the downloader and by Detach (recursive: a
    // downloader may drop its own request from inside a call).
    Mutex m_CallMutex;
};

// ---------------------------------------------------------------------------
// 3. Clients
class IRestClient
{
public:
    virtual void SetUrl(const char* url) = 0;
    virtual void SetBody(const void* data, uint64_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Get() = 0;  // true: failed
    virtual bool Post() = 0; // true: failed
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual int ReservedQuery() { return 0; }
    virtual void ReservedHook() {}
    virtual uint32_t GetResponseCode() = 0;
    virtual void SetResultListener(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const char* name, const char* value) = 0;
    virtual const CoreString* GetRequestHeader(const char* name) = 0;
    virtual const CoreString* GetResponseHeader(const char* name) = 0;
    virtual ~IRestClient() = default;
    virtual WebRequestRestHeaderMap& GetRequestHeaders() = 0;
    virtual WebRequestRestHeaderMap& GetResponseHeaders() = 0;
};

template <class THeaderMap> class RestClient : public IRestClient
{
public:
    void SetUrl(const char* url) override { m_Url.assign(url); }
    void SetBody(const void* data, uint64_t length) override
    {
        m_BodyData = data;
        m_BodyLength = length;
    }
    void SetResultListener(RestDownloader* downloader) override { m_Listener = downloader; }
    void SetRequestHeader(const char* name, const char* value) override
    {
        GetRequestHeaders().SetHeader(name, value, true);
    }
    const CoreString* GetRequestHeader(const char* name) override { return GetRequestHeaders().GetHeader(name); }
    const CoreString* GetResponseHeader(const char* name) override { return GetResponseHeaders().GetHeader(name); }

protected:
    CoreString m_Url;
    const void* m_BodyData = nullptr;
    uint64_t m_BodyLength = 0;
    RestDownloader* m_Listener = nullptr;
};

class WebRequestRestClient : public RestClient<WebRequestRestHeaderMap>
{
public:
    WebRequestRestClient() = default;
    ~WebRequestRestClient() override;

    void Reset() override;
    bool Get() override;
    bool Post() override;
    bool IsDone() override;
    void Abort() override;
    uint32_t GetResponseCode() override;
    void SetRequestHeader(const char* name, const char* value) override;
    WebRequestRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    WebRequestRestHeaderMap& GetResponseHeaders() override;
    virtual bool Send();

    OrvexWebRequest* GetRequest() const { return m_Request; }

private:
    bool PrepareRequest();
    bool Start(int32_t method);

    OrvexWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    uint32_t m_ResponseCode = 0;
    WebRequestRestHeaderMap m_RequestHeaders;
    WebRequestRestHeaderMap m_ResponseHeaders;
    CoreString m_ContentType;
};
} // namespace CloudWebService
} // namespace OrvexEngine
