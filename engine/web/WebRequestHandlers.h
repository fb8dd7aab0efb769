#pragma once
// The bodies of web requests: an UploadHandler supplies the request body, a
// DownloadHandler receives the response body. Both are shared by counted
// references (request, script object, REST client); the last release frees.
//
// Sections: 1. UploadHandler, UploadHandlerRaw  2. DownloadHandler, DownloadHandlerBuffer
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"

// ReadBody's answer for a handler that has no body at all.
constexpr uint64_t kUploadHandlerNoBody = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// 1. Upload handlers
class UploadHandler
{
public:
    UploadHandler();
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;
    virtual ~UploadHandler();

    virtual void OnScriptObjectDetached(ManagedObjectHandle) {}
    virtual void OnScriptObjectAttached(ManagedObjectHandle) {}
    virtual void Rewind() {}
    virtual uint64_t ReadBody(void* destination, uint64_t elementSize, uint64_t elementCount) = 0;
    virtual uint64_t GetRemaining() = 0;
    virtual const void* GetData() = 0;
    virtual uint64_t GetBytesSent() = 0;
    virtual float GetProgress() = 0;
    virtual void OnBytesSent(uint64_t) {}

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // Binds (or with 0 unbinds) the script object that wraps the handler.
    void BindScriptObject(ManagedObjectHandle object);
    ManagedObjectHandle GetScriptObject() const { return m_ScriptObject; }

    const CoreString& GetContentType() const { return m_ContentType; }
    void SetContentType(const char* type) { m_ContentType.assign(type); }

private:
    std::atomic<int32_t> m_RefCount;
    ManagedObjectHandle m_ScriptObject;
    CoreString m_ContentType;
};

class UploadHandlerRaw : public UploadHandler
{
public:
    // Copies the bytes when both are non-zero; otherwise the handler has no body.
    static UploadHandlerRaw* Create(const void* data, uint64_t size);
    UploadHandlerRaw(const void* data, uint64_t size);
    ~UploadHandlerRaw() override;

    void Rewind() override { m_Position = 0; }
    uint64_t ReadBody(void* destination, uint64_t elementSize, uint64_t elementCount) override;
    uint64_t GetRemaining() override { return m_Position >= m_Size ? 0 : m_Size - m_Position; }
    const void* GetData() override { return m_Data; }
    uint64_t GetBytesSent() override { return m_Position; }
    float GetProgress() override;

    uint64_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
};

// ---------------------------------------------------------------------------
// 2. Download handlers
class DownloadHandler
{
public:
    DownloadHandler();
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    virtual ~DownloadHandler();

    virtual void OnScriptObjectDetached(ManagedObjectHandle) {}
    virtual void OnScriptObjectAttached(ManagedObjectHandle) {}
    virtual uint64_t ReceiveData(const void* bytes, uint64_t length) = 0;
    virtual void ReceiveContentLength(uint64_t) {}
    virtual void OnRequestComplete() {}
    virtual void CompleteContent() { m_ContentComplete = true; }
    virtual bool NeedsMainThreadCompletion() { return false; }
    virtual const void* GetData() { return nullptr; }
    virtual uint64_t GetReservedSize() { return 0; }
    virtual uint64_t GetDataSize() { return 0; }
    virtual float GetProgress() { return 0.0f; }
    virtual int32_t OnTransferStart();
    virtual void OnAbort() {}
    virtual bool IsContentComplete() { return m_ContentComplete; }
    virtual int32_t GetResultCode() { return 0; }
    virtual bool HasPendingData() { return false; }
    virtual double EstimateRemainingSeconds();

    // Main-thread delivery of a handler kind that hands its bytes to its
    // script object there (the manager's pending list). True once the
    // handler is finished: it was finished before, or its completion flag was
    // set (and is cleared here), or its delivery says so.
    bool ServicePending();
    // Set by the transfer side when nothing more is to be delivered.
    void SetPendingComplete() { m_PendingComplete.store(true, std::memory_order_seq_cst); }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    void BindScriptObject(ManagedObjectHandle object);
    ManagedObjectHandle GetScriptObject() const { return m_ScriptObject; }

    uint64_t GetBytesReceived() const { return m_BytesReceived.load(std::memory_order_relaxed); }
    const CoreString& GetContentType() const { return m_ContentType; }
    void SetContentType(const char* type) { m_ContentType.assign(type); }

protected:
    ManagedObjectHandle m_ScriptObject;
    bool m_ContentComplete = false;
    std::atomic<int32_t> m_RefCount;
    // Written by the transfer threads, read by the main thread for progress.
    std::atomic<uint64_t> m_BytesReceived{0};
    double m_StartTime = 0.0;
    CoreString m_ContentType;

    // One frame's delivery of what arrived since the last; true when the
    // handler is finished. A kind with nothing to deliver never finishes here.
    virtual bool DeliverPending() { return false; }

private:
    std::atomic<bool> m_PendingComplete{false};
    bool m_PendingFinished = false;
};

class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static DownloadHandlerBuffer* Create();
    DownloadHandlerBuffer();

    uint64_t ReceiveData(const void* bytes, uint64_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    const void* GetData() override { return m_Data.data(); }
    uint64_t GetReservedSize() override { return m_Reserved.load(std::memory_order_relaxed); }
    uint64_t GetDataSize() override { return m_Size.load(std::memory_order_relaxed); }
    float GetProgress() override;

private:
    void PublishSizes();

    dynamic_array<uint8_t> m_Data;
    // The array's capacity and size as the main thread may read them while
    // the transfer threads still append.
    std::atomic<uint64_t> m_Reserved{0};
    std::atomic<uint64_t> m_Size{0};
};

// Either handler kind: a null pointer is ignored.
inline void RetainHandler(UploadHandler* h)
{
    if (h)
        h->Retain();
}
inline void RetainHandler(DownloadHandler* h)
{
    if (h)
        h->Retain();
}
