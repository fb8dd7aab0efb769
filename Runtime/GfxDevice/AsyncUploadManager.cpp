/*
 * Streams texture data from disk to the graphics device in steps. QueueRequest puts a request in
 * the pending queue; IssueReads gives it staging memory and a read slot; CollectFinishedReads
 * takes finished slots in issue order, starts any conversion and fills the ready queue; Update
 * uploads from there within a time budget. Update drives all the steps after queueing, so requests
 * advance only while it keeps being called. Completion is a counter in the request, which keeps
 * counting when the pool hands the request out again.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <cstdlib>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/LockFreeStack.h"
#include "engine/core/time/EngineClock.h"

// Sections: requests and pools, staging ring, manager (queue, update, reads),
// device entry points, the global instance.

namespace
{
// One table for the whole process. Entries may be null and are tested before use: a missing
// formatExtraBytes counts as 0 bytes, a missing convert leaves the data as read, a missing
// upload2D or uploadCube fails the upload.
AsyncUploadTextureHooks s_TextureHooks;
// Get casts this raw memory to LockFreeQueueNode, so the size must not fall below that of the node
// type.
constexpr size_t kNodeBytes = 32;
// The largest staging ring: 2 GiB.
constexpr uint64_t kMaxStagingBytes = 0x80000000ull;

// The nodes' queues and pools share one label: a queue hands back whichever
// node held the oldest payload, so nodes move between a queue and its pool.
constexpr MemoryLabel kQueueLabel = kMemGfxDevice;

// A slot's read status: the read manager's thread sets it under its own lock
// while the read is in flight, so it is read under that lock too.
uint32_t ReadStatus(AsyncReadRequest& read)
{
    return AsyncReadManagerExists() ? AsyncReadManagerGetStatus(&read) : read.status;
}

void ConvertJob(void* userData)
{
    if (s_TextureHooks.convert)
        s_TextureHooks.convert(*static_cast<AsyncUploadRequest*>(userData));
}
} // namespace

// The copy takes no lock, while ConvertJob may read the table on a job worker, so the hooks belong
// in place before requests are queued.
void SetAsyncUploadTextureHooks(const AsyncUploadTextureHooks& hooks)
{
    s_TextureHooks = hooks;
}

// ---------------------------------------------------------------- requests and pools

AsyncUploadRequest::AsyncUploadRequest() : path(kMemString), name(kMemString) {}

AsyncUploadSlot::AsyncUploadSlot()
{
    // IssueReads takes a slot only when its status is idle, so a new slot has to start that way.
    read.status = kAsyncReadIdle;
}

// The count is a head start, not a limit: Get allocates another node when the stack is empty.
AsyncUploadNodePool* AsyncUploadNodePool::Create(int count, MemoryLabel label)
{
    AsyncUploadNodePool* pool = NewWithLabel(AsyncUploadNodePool, label);
    pool->m_Label = label;
    pool->m_Stack = LockFreeStack::Create(label);
    for (int i = 0; i < count; ++i)
    {
        void* node = AllocateWithLabel(kNodeBytes, 16, label, 0, __FILE__, __LINE__);
        pool->m_Stack->Push(node);
    }
    return pool;
}

// Frees just the nodes lying on the stack, so nodes still in a queue have to be put back first.
void AsyncUploadNodePool::Destroy(AsyncUploadNodePool* pool)
{
    if (!pool)
        return;
    const MemoryLabel label = pool->m_Label;
    while (void* node = pool->m_Stack->Pop())
        FreeWithLabel(node, label);
    LockFreeStack::Destroy(pool->m_Stack, label);
    DeleteWithLabel(pool, label);
}

LockFreeQueueNode* AsyncUploadNodePool::Get()
{
    void* node = m_Stack->Pop();
    if (!node)
        node = AllocateWithLabel(kNodeBytes, 16, m_Label, 0, __FILE__, __LINE__);
    return static_cast<LockFreeQueueNode*>(node);
}

// Ownership passes to the pool in either case: a node the stack refuses is freed at once. Null is
// ignored.
void AsyncUploadNodePool::Put(LockFreeQueueNode* node)
{
    if (node && !m_Stack->Push(node))
        FreeWithLabel(node, m_Label);
}

AsyncUploadRequestPool* AsyncUploadRequestPool::Create(int count, MemoryLabel label)
{
    AsyncUploadRequestPool* pool = NewWithLabel(AsyncUploadRequestPool, label);
    pool->m_Label = label;
    pool->m_Stack = LockFreeStack::Create(label);
    for (int i = 0; i < count; ++i)
        pool->m_Stack->Push(NewWithLabel(AsyncUploadRequest, label));
    return pool;
}

void AsyncUploadRequestPool::Destroy(AsyncUploadRequestPool* pool)
{
    if (!pool)
        return;
    const MemoryLabel label = pool->m_Label;
    while (void* node = pool->m_Stack->Pop())
        DeleteWithLabel(static_cast<AsyncUploadRequest*>(node), label);
    LockFreeStack::Destroy(pool->m_Stack, label);
    DeleteWithLabel(pool, label);
}

// A reused request still carries the values of its last use; NewRequest is what resets them.
AsyncUploadRequest* AsyncUploadRequestPool::Get()
{
    if (void* node = m_Stack->Pop())
        return static_cast<AsyncUploadRequest*>(node);
    return NewWithLabel(AsyncUploadRequest, m_Label);
}

void AsyncUploadRequestPool::Put(AsyncUploadRequest* request)
{
    if (request && !m_Stack->Push(request))
        DeleteWithLabel(request, m_Label);
}

// ---------------------------------------------------------------- staging ring

AsyncUploadStagingRing::AsyncUploadStagingRing(uint32_t wantedBytes)
{
    // Rounds the size up to a power of two: 20 MiB wanted gives 32 MiB, 0 gives 1 byte. Above 2
    // GiB nothing is allocated, and Allocate then returns null.
    uint64_t capacity = 1;
    while (capacity < wantedBytes)
        capacity <<= 1;
    if (capacity > 0x80000000ull)
        return;
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(size_t(capacity), 16, kMemGfxDevice, 1, __FILE__, __LINE__));
    if (m_Data)
        m_Capacity = uint32_t(capacity);
}

AsyncUploadStagingRing::~AsyncUploadStagingRing()
{
    FreeWithLabel(m_Data, kMemGfxDevice);
}

// Hands out one contiguous block or null, never a block split across the end. The live bytes run
// from the release position to the allocation position; once an allocation has wrapped, they run
// from the release position to the wrap mark and then from 0 to the allocation position.
uint8_t* AsyncUploadStagingRing::Allocate(uint32_t bytes)
{
    if (!m_Data)
        return nullptr;
    const uint32_t release = m_ReleasePos.load(std::memory_order_acquire);
    const uint32_t alloc = m_AllocPos.load(std::memory_order_relaxed);
    uint32_t freeBytes = 0;
    uint32_t offset = alloc;
    if (m_Wrapped.load(std::memory_order_acquire) == 1)
    {
        // Wrapped: only the gap up to the release position is free, less one byte. With release at
        // 600 and alloc at 200, that is 399. Equal positions mean full here, whereas unwrapped
        // they mean empty.
        freeBytes = release > alloc ? release - alloc - 1 : 0;
    }
    else if (release > alloc)
    {
        freeBytes = 0;
    }
    else
    {
        const uint32_t toEnd = m_Capacity - alloc;
        const uint32_t atStart = release == alloc ? m_Capacity : release;
        // The end of the ring is preferred; the start is taken only when the end is too short and
        // the start is large enough. With capacity 1024, alloc 900 and release 600, a request for
        // 200 finds 124 at the end and goes to offset 0. If neither fits, the check below fails.
        if (toEnd >= bytes || atStart < bytes)
            freeBytes = toEnd;
        else
        {
            offset = 0;
            freeBytes = atStart;
        }
    }
    if (freeBytes < bytes)
        return nullptr;
    if (offset == 0 && alloc != 0)
    {
        // The mark tells Release where the data before the wrap ends. It is written before the
        // flag is raised, so a thread that sees the flag also sees the mark.
        m_WrapMark = alloc;
        m_AllocPos.store(0, std::memory_order_relaxed);
        m_Wrapped.fetch_add(1, std::memory_order_acq_rel);
    }
    m_AllocPos.store(offset + bytes, std::memory_order_release);
    return m_Data + offset;
}

// Takes a byte count, not an address: it frees the oldest bytes, whichever block the caller has in
// mind.
void AsyncUploadStagingRing::Release(uint32_t bytes)
{
    const uint32_t alloc = m_AllocPos.load(std::memory_order_acquire);
    uint32_t release = m_ReleasePos.load(std::memory_order_relaxed);
    // The old tail is used up, so the release position follows the wrap to the start. With a mark
    // of 900, release at 900 and alloc at 200, releasing 200 bytes clears the flag and ends at
    // 200. While alloc is still 0 the wrapped block is not published yet, and the position stays.
    if (m_Wrapped.load(std::memory_order_acquire) == 1 && release >= m_WrapMark && alloc != 0)
    {
        m_ReleasePos.store(0, std::memory_order_relaxed);
        m_Wrapped.fetch_sub(1, std::memory_order_acq_rel);
        m_ReleasePos.store(bytes < alloc ? bytes : alloc, std::memory_order_release);
        return;
    }
    // The release stops at the end of the live data, so too large a count cannot push the position
    // past the mark or the allocation position.
    const uint32_t limit = m_Wrapped.load(std::memory_order_acquire) == 1 ? m_WrapMark : alloc;
    const uint32_t available = limit > release ? limit - release : 0;
    m_ReleasePos.store(release + (bytes < available ? bytes : available), std::memory_order_release);
}

// ---------------------------------------------------------------- manager

AsyncUploadManager::AsyncUploadManager()
{
    m_Pending = LockFreeQueue::Create(kQueueLabel);
    m_Ready = LockFreeQueue::Create(kQueueLabel);
    m_PendingNodes = AsyncUploadNodePool::Create(kSlotCount, kQueueLabel);
    m_ReadyNodes = AsyncUploadNodePool::Create(kSlotCount, kQueueLabel);
    m_Requests = AsyncUploadRequestPool::Create(kSlotCount, kMemGfxDevice);
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads still running write into the ring: they end before it goes.
    for (AsyncUploadSlot& slot : m_Slots)
        if (AsyncReadManagerExists() && ReadStatus(slot.read) != kAsyncReadIdle)
            AsyncReadManagerWait(&slot.read);
    // A stalled node has left the pending queue, so draining that queue would not find it.
    if (m_Stalled)
        m_PendingNodes->Put(m_Stalled);
    while (LockFreeQueueNode* node = m_Pending->Dequeue())
        m_PendingNodes->Put(node);
    while (LockFreeQueueNode* node = m_Ready->Dequeue())
        m_ReadyNodes->Put(node);
    LockFreeQueue::Destroy(m_Pending, kQueueLabel);
    LockFreeQueue::Destroy(m_Ready, kQueueLabel);
    AsyncUploadNodePool::Destroy(m_PendingNodes);
    AsyncUploadNodePool::Destroy(m_ReadyNodes);
    AsyncUploadRequestPool::Destroy(m_Requests);
    if (m_Ring)
        DeleteWithLabel(m_Ring, kMemGfxDevice);
}

AsyncUploadRequest* AsyncUploadManager::NewRequest()
{
    AsyncUploadRequest* request = m_Requests->Get();
    // The counter is not reset on reuse. A waiter holding 1 still sees its request as done after
    // the object has been recycled with counter 2.
    if (request->completionCounter.load(std::memory_order_relaxed) == 0)
        request->completionCounter.store(1, std::memory_order_relaxed);
    request->refCount.store(1, std::memory_order_relaxed);
    request->textureID = TextureID();
    request->secondaryTextureID = TextureID();
    request->imageSize = 0;
    request->imageCount = 0;
    request->format = 0;
    request->width = request->height = 0;
    request->packedDescription = 0;
    request->kind = 0;
    request->mipBias = 0.0f;
    request->count = 0;
    request->colorSpace = 0;
    request->flags = 0;
    request->stagingData = nullptr;
    request->convertedData = nullptr;
    request->convertedSize = 0;
    request->convertedImages[0] = request->convertedImages[1] = nullptr;
    request->texture = nullptr;
    request->fileOffset = 0;
    request->allocatedStaging = 0;
    request->path.clear();
    request->name.clear();
    request->conversionStarted = false;
    request->jobTicket = JobTicket();
    return request;
}

// Returns the value to pass to IsRequestDone. It is read before the enqueue, because afterwards
// the request may already be processed and its counter raised.
int32_t AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    const int32_t counter = request->completionCounter.load(std::memory_order_acquire);
    m_Pending->Enqueue(m_PendingNodes->Get(), request);
    m_RequestsQueued.fetch_add(1, std::memory_order_acq_rel);
    return counter;
}

bool AsyncUploadManager::IsRequestDone(const AsyncUploadRequest* request, int32_t counter) const
{
    return request->completionCounter.load(std::memory_order_acquire) != counter;
}

// A negative image count is taken as 0, so it cannot turn into a huge unsigned product.
uint64_t AsyncUploadManager::FileBytes(const AsyncUploadRequest& request) const
{
    const uint64_t extra = s_TextureHooks.formatExtraBytes ? s_TextureHooks.formatExtraBytes(request) : 0;
    return request.imageSize * uint64_t(request.imageCount < 0 ? 0 : request.imageCount) + extra;
}

// Ends a request, uploaded or failed. The counter has to move before the Put, since from then on
// the pool may give the request to someone else.
void AsyncUploadManager::FinishRequest(AsyncUploadRequest* request)
{
    ++m_RequestsFinished;
    request->completionCounter.fetch_add(1, std::memory_order_acq_rel);
    m_Requests->Put(request);
}

void AsyncUploadManager::Update(GfxDevice& device, int timeSliceMs, int stagingMB, TextureID stopAt)
{
    const uint64_t start = GetMonotonicTicks();
    const double budget = double(timeSliceMs) / 1000.0;
    CollectFinishedReads();
    // The budget is checked between uploads, so one long upload can overrun it. With a slice of 0
    // ms nothing is uploaded, yet reads are still collected and issued.
    while (double(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9 < budget)
    {
        LockFreeQueueNode* node = m_Ready->Dequeue();
        if (!node)
            break;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->payload);
        WaitForJobTicket(request->jobTicket);
        const bool uploaded = Upload(device, *request);
        if (request->convertedData)
        {
            // The convert hook has to allocate convertedData with this label, and ownership ends
            // here. The convertedImages pointers lie inside the staging block and are not freed
            // separately.
            FreeWithLabel(request->convertedData, kMemTempJobAlloc);
            request->convertedData = nullptr;
        }
        if (!uploaded)
            LogReport("AsyncResourceUpload failed.", 0, "", 0, kLogModeError);
        if (!request->name.empty())
            device.SetTextureName(request->textureID, request->name.c_str());
        // Copied now because FinishRequest gives the request back to the pool before the
        // comparison with stopAt.
        const TextureID uploadedID = request->textureID;
        if (m_Ring)
            m_Ring->Release(request->allocatedStaging);
        request->allocatedStaging = 0;
        FinishRequest(request);
        m_ReadyNodes->Put(node);
        if (stopAt.IsValid() && uploadedID == stopAt)
            break;
    }
    // Runs after the uploads, so that their requests count as finished, and before IssueReads,
    // which needs the ring it creates or enlarges.
    ManageStaging(stagingMB);
    IssueReads();
}

// Picks the source in order of preference: the convert hook's own buffer, then the converted
// region in the staging block, then the bytes as read. False makes Update log an error; the
// request is finished all the same.
bool AsyncUploadManager::Upload(GfxDevice& device, AsyncUploadRequest& request)
{
    const uint8_t* data = request.stagingData;
    uint64_t size = request.imageSize * uint64_t(request.imageCount);
    if (request.convertedData)
    {
        data = request.convertedData;
        size = request.convertedSize;
    }
    else if (request.convertedImages[0])
    {
        data = request.convertedImages[0];
        size = request.convertedSize;
    }
    const GraphicsCaps& caps = GetGfxCaps();
    const int32_t dimension = AsyncUploadDimension(request.packedDescription);
    const int32_t mips = int32_t(AsyncUploadMipCount(request.packedDescription));
    // Layered textures are sRGB as their synchronous uploads are: a texture
    // stored in sRGB while the active colour space is linear; volumes never.
    const bool sRGB = (request.colorSpace & 3) == 1 && QueryShaderColorSpace() == 1;
    switch (dimension)
    {
    case kTexDim2D:
    {
        if (!s_TextureHooks.upload2D)
            return false;
        device.DeleteTexture(request.textureID);
        bool ok = s_TextureHooks.upload2D(device, request, data, size, request.textureID);
        if (ok && (request.flags & kAsyncUploadSecondary))
        {
            // Without a second converted region, the secondary image is expected directly behind
            // the first one.
            const uint8_t* second = request.convertedImages[1] ? request.convertedImages[1] : data + size;
            device.DeleteTexture(request.secondaryTextureID);
            ok = s_TextureHooks.upload2D(device, request, second, size, request.secondaryTextureID);
        }
        return ok;
    }
    case kTexDim3D:
        // For volumes and both array kinds, a device lacking the capability skips the upload and
        // still returns true, so no error is logged.
        if (caps.has3DTextures)
        {
            device.UploadTexture3D(request.textureID, data, size_t(size), request.width, request.height,
                                   request.imageCount, GetGraphicsFormat(request.format, false), mips, 0);
            if (s_TextureHooks.applySettings)
                s_TextureHooks.applySettings(device, request, dimension);
        }
        return true;
    case kTexDimCUBE:
        return s_TextureHooks.uploadCube && s_TextureHooks.uploadCube(device, request, data, size);
    case kTexDim2DArray:
        if (caps.has2DArrayTextures)
        {
            device.UploadTexture2DArray(request.textureID, data, size_t(size), request.width, request.height,
                                        request.imageCount, GetGraphicsFormat(request.format, sRGB), mips, 0);
            if (s_TextureHooks.applySettings)
                s_TextureHooks.applySettings(device, request, dimension);
        }
        return true;
    case kTexDimCubeArray:
        if (caps.hasCubeArrayTextures)
        {
            // The image count includes the faces: 12 images make 2 cubes.
            device.UploadTextureCubeArray(request.textureID, data, size_t(size), request.width, request.imageCount / 6,
                                          GetGraphicsFormat(request.format, sRGB), mips, 0);
            if (s_TextureHooks.applySettings)
                s_TextureHooks.applySettings(device, request, dimension);
        }
        return true;
    default:
        return false;
    }
}

// Walks the slots from the oldest read and stops at the first that is idle, still in flight or
// still converting. A done slot left waiting on its conversion keeps its status, so the next
// Update comes back to it; conversionStarted keeps the job from being submitted twice.
void AsyncUploadManager::CollectFinishedReads()
{
    for (int n = 0; n < kSlotCount; ++n)
    {
        AsyncUploadSlot& slot = m_Slots[m_CompletionSlot];
        const uint32_t status = ReadStatus(slot.read);
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(slot.read.ownerData);
        if (status == kAsyncReadDone && request)
        {
            if (request->flags & kAsyncUploadConvert)
            {
                // Converted on a job worker, or here when there is none.
                if (!request->conversionStarted && s_TextureHooks.convert)
                {
                    request->conversionStarted = true;
                    if (JobQueueWorkerCount() > 0)
                        SubmitJob(request->jobTicket, ConvertJob, request);
                    else
                        s_TextureHooks.convert(*request);
                }
                // Requests leave in read order: the later ones wait for this one.
                if (!IsJobTicketComplete(request->jobTicket))
                    break;
            }
            m_Ready->Enqueue(m_ReadyNodes->Get(), request);
        }
        else if (status == kAsyncReadFailed && request)
        {
            // A failed read skips the ready queue and ends here. Its counter moves as it does on
            // success, so IsRequestDone does not tell the two apart.
            if (m_Ring)
                m_Ring->Release(request->allocatedStaging);
            request->allocatedStaging = 0;
            WaitForJobTicket(request->jobTicket);
            ConsolePrintf("async texture load: failed to load %s from %s\n", request->name.c_str(),
                          request->path.c_str());
            FinishRequest(request);
        }
        else
            break;
        {
            MutexLockGuard guard(m_Lock);
            // Idle status is what lets IssueReads use the slot again; by now the request has moved
            // to the ready queue or been finished.
            slot.read.status = kAsyncReadIdle;
            slot.read.buffer = nullptr;
            slot.read.size = 0;
            slot.read.ownerData = nullptr;
            slot.read.path.clear();
        }
        m_CompletionSlot = (m_CompletionSlot + 1) % kSlotCount;
    }
}

// Creates, enlarges or drops the ring, but only when as many requests have finished as were
// started. Until then reads or ready requests may still point into it.
void AsyncUploadManager::ManageStaging(int stagingMB)
{
    if (m_ReadsStarted != m_RequestsFinished)
        return;
    if (m_RequestsQueued.load(std::memory_order_acquire) == m_ReadsStarted)
    {
        // Everything queued is finished, so the ring is freed. Subtracting instead of storing 0
        // keeps the count of requests that other threads queue meanwhile.
        m_RequestsQueued.fetch_sub(m_ReadsStarted, std::memory_order_acq_rel);
        if (m_Ring)
            DeleteWithLabel(m_Ring, kMemGfxDevice);
        m_Ring = nullptr;
        m_StagingSize = m_WantedStagingSize = 0;
        m_ReadsStarted = m_RequestsFinished = 0;
        return;
    }
    // The size is the larger of the configured megabytes and what a request asked for in
    // IssueReads, up to 2 GiB. With 16 configured and a 20 MiB request waiting, 20 MiB is wanted.
    // It does not shrink until the ring is dropped.
    const uint64_t configured = uint64_t(stagingMB < 0 ? 0 : stagingMB) << 20;
    uint64_t wanted = m_WantedStagingSize > configured ? m_WantedStagingSize : configured;
    if (wanted > 0x80000000ull)
        wanted = 0x80000000ull;
    m_WantedStagingSize = uint32_t(wanted);
    if (m_WantedStagingSize > m_StagingSize || !m_Ring)
    {
        if (m_Ring)
            DeleteWithLabel(m_Ring, kMemGfxDevice);
        m_Ring = NewWithLabel(AsyncUploadStagingRing, kMemGfxDevice, m_WantedStagingSize);
        if (!m_Ring->IsValid())
        {
            // With no ring IssueReads returns at once; the requests stay queued and a later Update
            // tries again.
            DeleteWithLabel(m_Ring, kMemGfxDevice);
            m_Ring = nullptr;
            m_StagingSize = 0;
            return;
        }
        m_StagingSize = m_WantedStagingSize;
        if (m_StagingSize > m_PeakStagingSize)
            m_PeakStagingSize = m_StagingSize;
    }
}

// Starts reads in queue order until the queue, the slots or the staging memory run out.
void AsyncUploadManager::IssueReads()
{
    if (!m_Ring)
        return;
    for (;;)
    {
        // A node that could not be served is kept aside and retried first, as the queue offers no
        // way to put it back at the front.
        LockFreeQueueNode* node = m_Stalled ? m_Stalled : m_Pending->Dequeue();
        if (!node)
            return;
        AsyncUploadSlot& slot = m_Slots[m_IssueSlot];
        if (ReadStatus(slot.read) != kAsyncReadIdle)
        {
            m_Stalled = node;
            return;
        }
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->payload);
        const uint64_t fileBytes = FileBytes(*request);
        uint64_t converted = 0;
        if ((request->flags & kAsyncUploadConvert) && s_TextureHooks.convertedRegionBytes)
            converted = s_TextureHooks.convertedRegionBytes(*request);
        // The block holds the file bytes followed by two converted regions, rounded up to a
        // multiple of 4: 1001 file bytes and regions of 300 give 1601, rounded to 1604.
        const uint64_t allocation = (fileBytes + 2 * converted + 3) & ~uint64_t(3);
        if (allocation > kMaxStagingBytes)
        {
            // No ring can hold it: waiting would never end.
            LogReport("AsyncResourceUpload failed.", 0, "", 0, kLogModeError);
            ++m_ReadsStarted; // counted as started and finished, so the books balance
            FinishRequest(request);
            m_PendingNodes->Put(node);
            m_Stalled = nullptr;
            continue;
        }
        // Asks ManageStaging for a larger ring. The request usually stalls below, and once the
        // started ones have finished, the ring is replaced and the request retried.
        if (allocation >= m_StagingSize)
            m_WantedStagingSize = uint32_t(allocation);
        uint8_t* staging = m_Ring->Allocate(uint32_t(allocation));
        if (!staging)
        {
            m_Stalled = node;
            return;
        }
        {
            MutexLockGuard guard(m_Lock);
            request->allocatedStaging = uint32_t(allocation);
            request->stagingData = staging;
            if (converted)
            {
                request->convertedImages[0] = staging + fileBytes;
                request->convertedImages[1] = staging + fileBytes + converted;
            }
            slot.read.buffer = staging;
            slot.read.size = fileBytes;
            slot.read.offset = request->fileOffset;
            slot.read.path = request->path;
            slot.read.ownerData = request;
            // The slot is filled in completely and marked in flight before the submit, after which
            // the read manager works on it.
            slot.read.status = kAsyncReadInFlight;
        }
        if (!AsyncReadManagerExists())
            CreateAsyncReadManager();
        AsyncReadManagerSubmit(&slot.read);
        ++m_ReadsStarted;
        m_PendingNodes->Put(node);
        m_IssueSlot = (m_IssueSlot + 1) % kSlotCount;
        m_Stalled = nullptr;
    }
}

// Blocks on the slot CollectFinishedReads looks at next; waiting for a later one would not help,
// since slots are collected in order.
void AsyncUploadManager::WaitForOldestRead()
{
    if (m_RequestsQueued.load(std::memory_order_acquire) == 0)
        return;
    AsyncUploadSlot& slot = m_Slots[m_CompletionSlot];
    if (slot.read.ownerData && AsyncReadManagerExists() && AsyncReadManagerGetStatus(&slot.read) == kAsyncReadInFlight)
        AsyncReadManagerWait(&slot.read);
}

// ---------------------------------------------------------------- device entry points

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int stagingMB, TextureID stopAt)
{
    // Without a manager nothing was ever queued.
    if (AsyncUploadManager* manager = GetAsyncUploadManagerPtr())
        manager->Update(*this, timeSliceMs, stagingMB, stopAt);
}

// Blocks until the counter differs from the one QueueRequest returned. Requests ahead in the queue
// are uploaded on the way.
void GfxDevice::UploadTextureAsyncWait(TextureID texture, const AsyncUploadRequest* request, int32_t counter,
                                       int stagingMB)
{
    AsyncUploadManager& manager = GetAsyncUploadManager();
    while (!manager.IsRequestDone(request, counter))
    {
        // Naming the texture ends the upload loop right after it, so later requests do not prolong
        // the wait.
        manager.Update(*this, 2, stagingMB, texture);
        manager.WaitForOldestRead();
    }
}

// ---------------------------------------------------------------- global instance

namespace
{
AsyncUploadManager* s_Manager = nullptr;

void InitAsyncUploadManager(void*)
{
    CreateAsyncUploadManager();
}
void CleanupAsyncUploadManager(void*)
{
    DestroyAsyncUploadManager();
}
// Ties the manager's lifetime to the runtime's initialize and cleanup callbacks.
RegisterRuntimeInitializeAndCleanup s_RegisterAsyncUpload(InitAsyncUploadManager, CleanupAsyncUploadManager);
} // namespace

void CreateAsyncUploadManager()
{
    if (s_Manager)
        return;
    s_Manager = NewWithLabel(AsyncUploadManager, kMemManager);
    // Processes that never run the player's shut-down (the data tools, the
    // test suites) free it at exit; after a shut-down this finds nothing.
    static const bool s_CleanupAtExit = (std::atexit([] { DestroyAsyncUploadManager(); }), true);
    (void)s_CleanupAtExit;
}

// May be called repeatedly: the pointer is cleared, so a second call, such as the one at exit,
// does nothing.
void DestroyAsyncUploadManager()
{
    if (s_Manager)
        DeleteWithLabel(s_Manager, kMemManager);
    s_Manager = nullptr;
}

// Null before creation and after destruction; unlike GetAsyncUploadManager, it does not create the
// manager.
AsyncUploadManager* GetAsyncUploadManagerPtr()
{
    return s_Manager;
}

AsyncUploadManager& GetAsyncUploadManager()
{
    CreateAsyncUploadManager();
    return *s_Manager;
}
