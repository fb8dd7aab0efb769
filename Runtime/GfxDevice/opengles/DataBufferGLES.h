#pragma once
// GL buffers of every kind (vertex, index, constant, compute) and the pool
// that recycles them. A released buffer the GPU may still read waits until
// its frame is known complete (by fence, or by a fixed lag of frames without
// fences); free buffers are handed out again by size; buffers that stay idle
// are deleted a few frames later, large ones sooner.
#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "engine/core/containers/dynamic_array.h"

// What a buffer is used for; decides its GL usage hint and binding point.
enum DataBufferUsageGLES : int32_t
{
    kDataBufferVertexStatic = 0,
    kDataBufferVertexDynamic = 1,
    kDataBufferVertexStream = 2,
    kDataBufferVertexReserved = 3,
    kDataBufferIndexStatic = 4,
    kDataBufferIndexDynamic = 5,
    kDataBufferIndexStream = 6,
    kDataBufferUnused = 7,
    kDataBufferConstant = 8,
    kDataBufferCompute = 9,
    kDataBufferCounter = 10,
    kDataBufferUsageCount = 11,
};

class DataBufferPoolGLES;

class DataBufferGLES
{
public:
    // A usage above 10 is reported and treated as dynamic; with `clear` the
    // storage is made at once and zero-filled.
    void Init(DataBufferPoolGLES* pool, uint64_t size, int usage, bool clear);
    // Makes (or re-specifies) the GL storage of `size` bytes from `data` or undefined.
    void EnsureStorage(uint64_t size, const void* data);
    void Reserve(uint64_t size);
    // A whole-buffer write before any storage exists makes the storage from the data.
    void Upload(uint64_t offset, uint64_t size, const void* data);
    void* Map(uint64_t offset, uint64_t length, GLbitfield access);
    void FlushMapped(uint64_t offset, uint64_t length);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    // True while the GPU may still read the buffer: writers that must not
    // wait take another buffer instead.
    bool IsInFlight() const;
    void MarkUsed();
    void MarkWritten();
    void Destroy();
    // Back to the pool.
    void Release();

    GLuint GetName() const { return m_Name; }
    uint64_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetUsageHint() const { return m_UsageHint; }
    bool HasStorage() const { return m_StorageAllocated; }
    uint32_t GetFrameAllocated() const { return m_FrameAllocated; }
    uint32_t GetFrameWritten() const { return m_FrameWritten; }
    uint32_t GetFrameUsed() const { return m_FrameUsed; }
    GLESBufferBinding GetBinding() const;

private:
    friend class DataBufferPoolGLES;
    GLESApi& Api() const;

    DataBufferPoolGLES* m_Pool = nullptr;
    GLuint m_Name = 0;
    uint64_t m_Size = 0;
    int32_t m_Usage = 0;
    GLenum m_UsageHint = GL_STATIC_DRAW;
    bool m_StorageAllocated = false;
    bool m_MappedReadOnly = false;
    uint32_t m_FrameAllocated = 0;
    uint32_t m_FrameWritten = 0;
    uint32_t m_FrameUsed = 0;
};

// One per process; used only on the thread that owns the GL context.
class DataBufferPoolGLES
{
public:
    // Made on first use; the API is the one buffers are created through.
    static DataBufferPoolGLES& Get();
    static bool Exists();
    void SetApi(GLESApi* api) { m_Api = api; }
    GLESApi& GetApi() const { return *m_Api; }

    DataBufferGLES* Acquire(uint64_t size, int usage, bool clear);
    void Release(DataBufferGLES* buffer);
    // Closes the frame: completion advances, released buffers that are no
    // longer in flight become free, and every tenth frame idle buffers go.
    void EndFrame();
    // After a lost context: forgets every GL name without deleting and frees the records.
    static void DropAll();
    // Device shutdown: deletes every pooled GL buffer and the pool.
    static void Destroy();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetFreeCount() const;
    size_t GetReleasedCount() const { return m_Released.size(); }

    // Use Get and Destroy; public only for the labelled allocation.
    DataBufferPoolGLES();
    ~DataBufferPoolGLES();

private:
    void AddFree(DataBufferGLES* buffer);
    void Trim();
    void FreeAll(bool deleteNames);

    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    GLESApi* m_Api = nullptr;
    uint32_t m_CurrentFrame = 4;
    uint32_t m_CompletedFrame = 0;
    dynamic_array<DataBufferGLES*> m_Released;
    // Per usage, free buffers in ascending size.
    dynamic_array<DataBufferGLES*> m_Free[kDataBufferUsageCount];
    dynamic_array<Fence> m_Fences;
};
