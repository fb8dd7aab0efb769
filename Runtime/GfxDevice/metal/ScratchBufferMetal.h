#pragma once
// CPU-written GPU memory on Metal: rings of shared-storage buffers (chunks)
// carved front to back within one frame and handed out again only once the
// GPU has finished the frame that last used them. The device owns one ring
// for per-draw data; every buffer owns a private one for its storage.
//
// Frame numbers are signed 32-bit and compared as such: memory stamped with
// frame F may be reused once F is less than the last completed frame.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/mtl/Device.h"

// A block handed out by a ring (also the storage of a buffer).
struct MetalBufferSlice
{
    std::shared_ptr<plat::mtl::Buffer> buffer;
    uint8_t* contents = nullptr; // the buffer's first byte
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frame = 0; // at hand-out, or at the last completed write
};

class MetalScratchHost;

class MetalScratchBuffer
{
public:
    struct Chunk
    {
        int32_t kind = 0;
        std::shared_ptr<plat::mtl::Buffer> buffer;
        int32_t frame = 0; // when it last became current
        uint32_t used = 0;
        uint32_t length = 0;
        uint8_t* contents = nullptr;
    };

    // Kind: 0 the device ring, 1 a buffer's ring, 4 a compute buffer's ring.
    MetalScratchBuffer(MetalScratchHost& host, int32_t kind, uint32_t minimumSize, int32_t maximumFree,
                       uint32_t keepCount);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // `size` bytes of the current frame's chunk at an offset rounded up to
    // `alignment` (0: none); null when no buffer could be made.
    void* Allocate(uint32_t size, MetalBufferSlice* out, uint32_t alignment);
    // Per-frame accounting and trimming; once per device frame.
    void OnNewFrame();
    // Gives up every chunk; one the GPU may still read goes to the host's
    // deferred queue.
    void Reset();

    uint32_t MinimumSize() const { return m_MinimumSize; }
    size_t FreeCount() const { return m_Free.size(); }
    int32_t TargetFree() const { return m_TargetFree; }
    const Chunk* Current() const { return m_Current; }
    const std::deque<Chunk*>& FreeList() const { return m_Free; }

private:
    void TakeNewChunk(uint32_t size);
    void Trim();
    std::shared_ptr<plat::mtl::Buffer> MakeBuffer(uint32_t size, uint32_t* length);
    void Release(Chunk* chunk);

    MetalScratchHost& m_Host;
    int32_t m_Kind;
    int32_t m_Serial = -1;
    int32_t m_LastFrameSeen = -1;
    uint32_t m_MinimumSize;
    int32_t m_MaximumFree;
    uint32_t m_KeepCount;
    int32_t m_TargetFree = 0;
    uint32_t m_FramesSampled = 0, m_ChunksSampled = 0;
    uint32_t m_ChunksThisFrame = 0;
    uint32_t m_AverageChunks = 0;
    double m_WindowStart = 0.0;
    int32_t m_TrimFrames = 0;
    Chunk* m_Current = nullptr;
    std::deque<Chunk*> m_Free;
    std::mutex m_Mutex;
};

// What the rings of one device share: the Metal device that makes their
// buffers, the frame clock, and the chunks of destroyed rings that the GPU
// may still read.
class MetalScratchHost
{
public:
    explicit MetalScratchHost(std::shared_ptr<plat::mtl::Device> device) : m_Device(std::move(device)) {}
    ~MetalScratchHost();

    std::shared_ptr<plat::mtl::Buffer> NewBuffer(size_t length);

    int32_t FrameNumber() const { return m_Frame.load(std::memory_order_relaxed); }
    int32_t LastCompletedFrame() const { return m_LastCompleted.load(std::memory_order_relaxed); }
    // True once the GPU finished every frame up to and including `frame`.
    bool IsComplete(int32_t frame) const { return frame < LastCompletedFrame(); }
    // The device's present.
    void AdvanceFrame() { m_Frame.store(FrameNumber() + 1, std::memory_order_relaxed); }
    // A command buffer committed during `frame` completed (any thread).
    void FrameCompleted(int32_t frame);

    void Defer(MetalScratchBuffer::Chunk* chunk);
    // Every tenth frame, or with `force`, releases the deferred chunks the
    // GPU finished with (with `force`, all of them).
    void PurgeDeferredChunks(bool force);
    size_t DeferredCount() const { return m_Deferred.size(); }

private:
    std::shared_ptr<plat::mtl::Device> m_Device;
    std::atomic<int32_t> m_Frame{0};
    std::atomic<int32_t> m_LastCompleted{-1};
    std::deque<MetalScratchBuffer::Chunk*> m_Deferred;
};
