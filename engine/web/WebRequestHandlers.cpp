/*
 * Implements the shared lifetime of request bodies and the two in-memory kinds: an upload copy
 * read out in pieces and a download buffer that grows as bytes arrive. A handler starts with one
 * reference and deletes itself at the last Release. It may own a handle on its script wrapper,
 * freed on rebinding or in the destructor. The download buffer publishes its sizes through atomics
 * after each change, so progress can be read without touching the array.
 */
#include "engine/web/WebRequestHandlers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/EngineClock.h"
#include "engine/web/WebRequestScriptHooks.h"

// ---------------------------------------------------------------------------
// 1. Upload handlers
UploadHandler::UploadHandler() : m_RefCount(1), m_ScriptObject(kNoManagedObjectHandle), m_ContentType(kMemWebRequest) {}

UploadHandler::~UploadHandler()
{
    ReleaseWebRequestScriptHandle(m_ScriptObject);
}

// fetch_sub returns the count before the subtraction, so 1 means this was the last reference. The
// caller must not use the handler afterwards.
void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        DeleteWithLabel(this, kMemWebRequest);
}

// Takes ownership of the new handle and frees the old one. Passing the no-handle value only
// unbinds.
void UploadHandler::BindScriptObject(ManagedObjectHandle object)
{
    if (m_ScriptObject != kNoManagedObjectHandle)
    {
        OnScriptObjectDetached(object);
        ReleaseWebRequestScriptHandle(m_ScriptObject);
        m_ScriptObject = kNoManagedObjectHandle;
    }
    if (object != kNoManagedObjectHandle)
    {
        m_ScriptObject = object;
        OnScriptObjectAttached(object);
    }
}

UploadHandlerRaw* UploadHandlerRaw::Create(const void* data, uint64_t size)
{
    return NewWithLabelImpl<UploadHandlerRaw>(kMemWebRequest, 16, __FILE__, __LINE__, data, size);
}

// Null data, zero size or a failed allocation all leave both members at their defaults, which
// ReadBody reports as having no body.
UploadHandlerRaw::UploadHandlerRaw(const void* data, uint64_t size)
{
    if (data == nullptr || size == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(size, 16, kMemWebRequest, 0, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return;
    std::memcpy(m_Data, data, size);
    m_Size = size;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    FreeWithLabel(m_Data, kMemWebRequest);
}

// Copies the next piece of the body and advances the position. No body gives kUploadHandlerNoBody,
// while a body read to its end gives 0, so callers must tell the two apart.
uint64_t UploadHandlerRaw::ReadBody(void* destination, uint64_t elementSize, uint64_t elementCount)
{
    if (m_Data == nullptr || m_Size == 0)
        return kUploadHandlerNoBody;
    if (m_Position >= m_Size)
        return 0;
    // The product cannot be trusted not to wrap; cap each factor by the rest.
    uint64_t remaining = m_Size - m_Position;
    // With 10 bytes left, 3 elements of 4 exceed 10 / 4 = 2, so all 10 are taken and the last
    // element is partial; 2 elements of 4 take 8. An element size of 0 skips the division and asks
    // for nothing.
    uint64_t wanted =
        elementSize != 0 && elementCount > remaining / elementSize ? remaining : elementSize * elementCount;
    uint64_t n = std::min(wanted, remaining);
    std::memcpy(destination, m_Data + m_Position, n);
    m_Position += n;
    return n;
}

// An empty body counts as fully sent, which also avoids dividing by zero.
float UploadHandlerRaw::GetProgress()
{
    if (m_Size == 0)
        return 1.0f;
    return static_cast<float>(static_cast<double>(std::min(m_Position, m_Size)) / static_cast<double>(m_Size));
}

// ---------------------------------------------------------------------------
// 2. Download handlers
DownloadHandler::DownloadHandler()
    : m_ScriptObject(kNoManagedObjectHandle), m_RefCount(1), m_ContentType(kMemWebRequest)
{
}

DownloadHandler::~DownloadHandler()
{
    ReleaseWebRequestScriptHandle(m_ScriptObject);
}

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        DeleteWithLabel(this, kMemWebRequest);
}

void DownloadHandler::BindScriptObject(ManagedObjectHandle object)
{
    if (m_ScriptObject != kNoManagedObjectHandle)
    {
        OnScriptObjectDetached(object);
        ReleaseWebRequestScriptHandle(m_ScriptObject);
        m_ScriptObject = kNoManagedObjectHandle;
    }
    if (object != kNoManagedObjectHandle)
    {
        m_ScriptObject = object;
        OnScriptObjectAttached(object);
    }
}

int32_t DownloadHandler::OnTransferStart()
{
    m_StartTime = ReadEngineClock();
    return 0;
}

// Once finished, every later call returns true without delivering again. A set completion flag is
// consumed by the exchange and skips DeliverPending.
bool DownloadHandler::ServicePending()
{
    if (m_PendingFinished || m_PendingComplete.exchange(false, std::memory_order_seq_cst))
    {
        m_PendingFinished = true;
        return true;
    }
    m_PendingFinished = DeliverPending();
    return m_PendingFinished;
}

double DownloadHandler::EstimateRemainingSeconds()
{
    double size = static_cast<double>(GetDataSize());
    double received = static_cast<double>(GetBytesReceived());
    double remaining = size - received > 0.0 ? size - received : 0.0;
    if (remaining == 0.0)
        return 0.0;
    // The floor of 0.1 keeps a rate measured right after the start from exploding. With 250 of
    // 1000 bytes after 5 seconds the rate is 50 per second and the answer 15 seconds; with nothing
    // received it is 0.
    double elapsed = std::max(ReadEngineClock() - m_StartTime, 0.1);
    double rate = received / elapsed;
    return rate > 0.0 ? remaining / rate : 0.0;
}

DownloadHandlerBuffer* DownloadHandlerBuffer::Create()
{
    return NewWithLabelImpl<DownloadHandlerBuffer>(kMemWebRequest, 16, __FILE__, __LINE__);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(kMemWebRequest) {}

uint64_t DownloadHandlerBuffer::ReceiveData(const void* bytes, uint64_t length)
{
    if (length == 0)
        return 0;
    size_t size = m_Data.size();
    size_t needed = size + length;
    // Growing to at least double keeps many small pieces from reallocating each time: capacity
    // 100, size 90 and 20 new bytes reserve 200, not 110.
    if (needed > m_Data.capacity())
        m_Data.reserve(std::max(m_Data.capacity() * 2, needed));
    m_Data.resize_uninitialized(needed);
    std::memcpy(m_Data.data() + size, bytes, length);
    m_BytesReceived.fetch_add(length, std::memory_order_relaxed);
    PublishSizes();
    return length;
}

void DownloadHandlerBuffer::PublishSizes()
{
    m_Reserved.store(m_Data.capacity(), std::memory_order_relaxed);
    m_Size.store(m_Data.size(), std::memory_order_relaxed);
}

// Reserves the announced length up front, which spares regrowth and gives GetProgress its
// denominator. It never shrinks the buffer.
void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    if (length > m_Data.capacity())
        m_Data.reserve(length);
    PublishSizes();
}

// Size over capacity, so 250 bytes in a 1000-byte reservation read as 0.25. Without an announced
// length the capacity grows with the data, and the value can fall back after a regrowth.
float DownloadHandlerBuffer::GetProgress()
{
    if (m_ContentComplete)
        return 1.0f;
    uint64_t reserved = GetReservedSize();
    if (reserved == 0)
        return 0.0f;
    double p = static_cast<double>(GetDataSize()) / static_cast<double>(reserved);
    return static_cast<float>(std::min(p, 1.0));
}
