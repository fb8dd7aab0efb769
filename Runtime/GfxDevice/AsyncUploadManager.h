#pragma once
// Streamed texture uploads: a texture whose pixels stay in a resource file
// hands a request to the manager; the manager reads the bytes on the read
// manager's thread into a staging ring of its own and uploads a few requests
// per frame within a time slice. What a request means for a texture (its
// upload, the bytes past its images, its conversion) is the texture module's,
// reached through the hooks below.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/files/AsyncReadManager.h"

class GfxDevice;
class LockFreeStack;
class LockFreeQueue;
struct LockFreeQueueNode;

enum AsyncUploadRequestFlags : uint8_t
{
    kAsyncUploadConvert = 1u << 2,   // the bytes are converted before upload
    kAsyncUploadSecondary = 1u << 3, // a second texture follows in the same bytes
};

// Packed description: mip count in the low byte, dimension in bits 8 to 11;
// the rest is the texture module's (sampler settings, colour space).
inline uint32_t AsyncUploadMipCount(uint32_t packed)
{
    return packed & 0xFFu;
}
inline int32_t AsyncUploadDimension(uint32_t packed)
{
    return int32_t((packed >> 8) & 0xFu);
}

struct AsyncUploadRequest
{
    AsyncUploadRequest();
    AsyncUploadRequest(const AsyncUploadRequest&) = delete;
    AsyncUploadRequest& operator=(const AsyncUploadRequest&) = delete;

    void* poolLink = nullptr; // first word: the pool's free-list link
    std::atomic<int32_t> refCount{1};
    TextureID textureID;
    TextureID secondaryTextureID;
    uint64_t imageSize = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
    // Shape of the top level (a cube's face edge in both).
    int32_t width = 0;
    int32_t height = 0;
    uint32_t packedDescription = 0;
    // What the texture adds: 1 for a 2D kind, 0 for arrays and volumes; the
    // sampler's mip bias; 0 for a 2D kind, else the mip count; the stored
    // colour space in the low two bits.
    int32_t kind = 0;
    float mipBias = 0.0f;
    int32_t count = 0;
    uint8_t colorSpace = 0;
    uint8_t flags = 0;
    uint8_t* stagingData = nullptr;
    // Made by the conversion (label "TempJobAlloc"), freed after the upload.
    uint8_t* convertedData = nullptr;
    uint64_t convertedSize = 0;
    // Conversion destinations inside the staging allocation, past the file bytes.
    uint8_t* convertedImages[2] = {nullptr, nullptr};
    void* texture = nullptr;
    uint64_t fileOffset = 0;
    std::atomic<int32_t> completionCounter{0};
    uint32_t allocatedStaging = 0;
    CoreString path;
    CoreString name;
    bool conversionStarted = false;
    // The conversion job, when it runs on a job worker.
    JobTicket jobTicket;
};

// The texture module's part of an upload; absent hooks make the upload fail.
struct AsyncUploadTextureHooks
{
    // Bytes the file holds past image size x image count for this format.
    uint64_t (*formatExtraBytes)(const AsyncUploadRequest& request) = nullptr;
    // Bytes of one converted region in the staging area (0 = none).
    uint64_t (*convertedRegionBytes)(const AsyncUploadRequest& request) = nullptr;
    // Converts the read bytes (into convertedImages or convertedData).
    void (*convert)(AsyncUploadRequest& request) = nullptr;
    // Uploads one 2D texture from `data` and applies its settings.
    bool (*upload2D)(GfxDevice& device, const AsyncUploadRequest& request, const uint8_t* data, uint64_t size,
                     TextureID id) = nullptr;
    bool (*uploadCube)(GfxDevice& device, const AsyncUploadRequest& request, const uint8_t* data,
                       uint64_t size) = nullptr;
    // Applies the packed sampler settings to a volume or array texture.
    void (*applySettings)(GfxDevice& device, const AsyncUploadRequest& request, int32_t dimension) = nullptr;
};
void SetAsyncUploadTextureHooks(const AsyncUploadTextureHooks& hooks);

// A free list of 32-byte queue nodes (label given at creation).
class AsyncUploadNodePool
{
public:
    static AsyncUploadNodePool* Create(int count, MemoryLabel label);
    static void Destroy(AsyncUploadNodePool* pool);
    LockFreeQueueNode* Get();
    void Put(LockFreeQueueNode* node);

private:
    LockFreeStack* m_Stack = nullptr;
    MemoryLabel m_Label = kMemGfxDevice;
};

class AsyncUploadRequestPool
{
public:
    static AsyncUploadRequestPool* Create(int count, MemoryLabel label);
    static void Destroy(AsyncUploadRequestPool* pool);
    AsyncUploadRequest* Get();
    void Put(AsyncUploadRequest* request);

private:
    LockFreeStack* m_Stack = nullptr;
    MemoryLabel m_Label = kMemGfxDevice;
};

// One read slot: the file read of one request.
struct AsyncUploadSlot
{
    AsyncUploadSlot();
    AsyncReadRequest read; // status 3 (free) until a read is issued
};

// Power-of-two ring of staging bytes: one side allocates, the other releases
// in allocation order.
class AsyncUploadStagingRing
{
public:
    explicit AsyncUploadStagingRing(uint32_t wantedBytes);
    ~AsyncUploadStagingRing();
    AsyncUploadStagingRing(const AsyncUploadStagingRing&) = delete;
    AsyncUploadStagingRing& operator=(const AsyncUploadStagingRing&) = delete;

    bool IsValid() const { return m_Data != nullptr; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint8_t* GetData() const { return m_Data; }
    uint8_t* Allocate(uint32_t bytes);
    void Release(uint32_t bytes);

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_ReleasePos{0};
    std::atomic<uint32_t> m_AllocPos{0};
    std::atomic<int32_t> m_Wrapped{0};
    uint32_t m_WrapMark = 0;
};

class AsyncUploadManager
{
public:
    static constexpr int kSlotCount = 32;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    AsyncUploadRequest* NewRequest();
    // Returns the completion counter the request has now.
    int32_t QueueRequest(AsyncUploadRequest* request);
    bool IsRequestDone(const AsyncUploadRequest* request, int32_t counter) const;
    void Update(GfxDevice& device, int timeSliceMs, int stagingMB, TextureID stopAt);
    void WaitForOldestRead();

    uint32_t GetStagingSize() const { return m_StagingSize; }
    uint32_t GetPeakStagingSize() const { return m_PeakStagingSize; }
    uint32_t GetStagingCapacity() const { return m_Ring ? m_Ring->GetCapacity() : 0; }
    uint32_t GetReadsStarted() const { return m_ReadsStarted; }
    uint32_t GetRequestsFinished() const { return m_RequestsFinished; }

private:
    void CollectFinishedReads();
    void ManageStaging(int stagingMB);
    void IssueReads();
    bool Upload(GfxDevice& device, AsyncUploadRequest& request);
    void FinishRequest(AsyncUploadRequest* request);
    uint64_t FileBytes(const AsyncUploadRequest& request) const;

    uint32_t m_ReadsStarted = 0;
    uint32_t m_RequestsFinished = 0;
    std::atomic<uint32_t> m_RequestsQueued{0};
    uint32_t m_StagingSize = 0;
    uint32_t m_WantedStagingSize = 0;
    int32_t m_CompletionSlot = 0;
    int32_t m_IssueSlot = 0;
    uint32_t m_PeakStagingSize = 0;
    LockFreeQueue* m_Pending = nullptr;
    LockFreeQueue* m_Ready = nullptr;
    LockFreeQueueNode* m_Stalled = nullptr;
    Mutex m_Lock;
    AsyncUploadSlot m_Slots[kSlotCount];
    AsyncUploadStagingRing* m_Ring = nullptr;
    AsyncUploadNodePool* m_PendingNodes = nullptr;
    AsyncUploadNodePool* m_ReadyNodes = nullptr;
    AsyncUploadRequestPool* m_Requests = nullptr;
};

// The process-wide manager (made at engine start-up, or on first use).
AsyncUploadManager& GetAsyncUploadManager();
// Null until the manager exists.
AsyncUploadManager* GetAsyncUploadManagerPtr();
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();
