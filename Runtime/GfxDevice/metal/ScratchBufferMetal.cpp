// Sections: the ring (allocation, chunks, accounting and trimming), the host.
#include "Runtime/GfxDevice/metal/ScratchBufferMetal.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/EngineClock.h"
#include "platform/mtl/Resources.h"

namespace mtl = plat::mtl;

namespace
{
// The measuring window restarts this often, so the target follows the load.
constexpr double kMeasureWindowSeconds = 10.0;
// Trimming runs once every this many frames.
constexpr int32_t kTrimInterval = 60;

// Rounds by division, so the alignment need not be a power of two: 100 at 256 gives 355 / 256 *
// 256 = 256, and 13 at 12 gives 24.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}
} // namespace

// ---------------------------------------------------------------- the ring

MetalScratchBuffer::MetalScratchBuffer(MetalScratchHost& host, int32_t kind, uint32_t minimumSize, int32_t maximumFree,
                                       uint32_t keepCount)
    : m_Host(host), m_Kind(kind), m_MinimumSize(minimumSize), m_MaximumFree(std::max(maximumFree, 1)),
      m_KeepCount(keepCount)
{
    m_WindowStart = ReadEngineClock();
    Reset();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    // The host is asked about the current chunk here, so it must outlive the ring.
    Reset();
}

// Each block starts at the aligned end of the one before, and blocks are not freed singly. With
// 100 bytes used, alignment 256 and size 64, the offset is 256 and 320 bytes are then used.
void* MetalScratchBuffer::Allocate(uint32_t size, MetalBufferSlice* out, uint32_t alignment)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int32_t frame = m_Host.FrameNumber();
    uint32_t used = m_Current ? AlignUp(m_Current->used, alignment) : 0;
    // A chunk serves one frame only: the first allocation of a frame retires
    // the current chunk even when it still has room.
    if (!m_Current || m_Current->frame != frame || uint64_t(m_Current->length) < uint64_t(used) + size)
    {
        TakeNewChunk(size);
        used = m_Current ? AlignUp(m_Current->used, alignment) : 0;
    }
    // A chunk whose buffer could not be made stays current with length 0, so the next request for
    // a nonzero size tries again through TakeNewChunk.
    if (!m_Current || !m_Current->buffer || uint64_t(m_Current->length) < uint64_t(used) + size)
        return nullptr;
    if (out)
    {
        out->buffer = m_Current->buffer;
        out->contents = m_Current->contents;
        out->offset = used;
        out->size = size;
        out->frame = frame;
    }
    m_Current->used = used + size;
    return m_Current->contents + used;
}

// Retires the current chunk to the back of the free list, then takes the oldest free chunk as it
// is, makes a new chunk, or gives the oldest one a new buffer. Allocate calls it with m_Mutex
// held.
void MetalScratchBuffer::TakeNewChunk(uint32_t size)
{
    if (m_Current)
    {
        m_Free.push_back(m_Current);
        m_Current = nullptr;
    }
    // Counted before a chunk is popped below. As m_MaximumFree is at least 1, reaching the last
    // branch without a popped chunk means the list still has a front to take.
    const size_t n = m_Free.size();
    Chunk* chunk = nullptr;
    // Chunks retire in frame order, so when the GPU is not yet past the front one, none behind it
    // is ready either. While the list is shorter than m_TargetFree a chunk is not reused, which
    // lets the ring grow; a target of 0 means nothing has been measured yet.
    if ((m_TargetFree == 0 || n >= size_t(m_TargetFree)) && !m_Free.empty() && m_Host.IsComplete(m_Free.front()->frame))
    {
        chunk = m_Free.front();
        m_Free.pop_front();
        chunk->used = 0;
        if (chunk->length >= size)
        {
            m_Current = chunk;
            m_Current->frame = m_Host.FrameNumber();
            ++m_ChunksThisFrame;
            return;
        }
        // Too small for this request: released or given a new buffer below.
    }
    if (n < size_t(m_MaximumFree))
    {
        Release(chunk);
        chunk = NewWithLabel(Chunk, kMemGfxDevice);
        chunk->kind = m_Kind;
        chunk->buffer = MakeBuffer(size, &chunk->length);
    }
    else
    {
        // Every free chunk is kept: the oldest gets a new buffer (the GPU
        // holds its own reference to the old one while it still reads it).
        if (!chunk)
        {
            chunk = m_Free.front();
            m_Free.pop_front();
        }
        chunk->buffer = MakeBuffer(size, &chunk->length);
    }
    chunk->contents = chunk->buffer ? static_cast<uint8_t*>(chunk->buffer->contents()) : nullptr;
    if (!chunk->buffer)
        chunk->length = 0;
    m_Current = chunk;
    m_Current->used = 0;
    m_Current->frame = m_Host.FrameNumber();
    ++m_ChunksThisFrame;
}

std::shared_ptr<mtl::Buffer> MetalScratchBuffer::MakeBuffer(uint32_t size, uint32_t* length)
{
    // A request within the minimum gets the minimum, a larger one the next power of two: with a
    // minimum of 4096, size 5000 gives 8192. The count is 64-bit because sizes above 2^31 need
    // 2^32, which would wrap to 0 in 32 bits and never end the loop.
    uint64_t bytes = m_MinimumSize;
    if (size > m_MinimumSize)
    {
        bytes = 1;
        while (bytes < size)
            bytes <<= 1;
    }
    auto buffer = m_Host.NewBuffer(size_t(bytes));
    *length = buffer ? uint32_t(std::min<uint64_t>(buffer->length(), UINT32_MAX)) : 0;
    if (!buffer)
        return buffer;
    ++m_Serial;
    char label[48];
    std::snprintf(label, sizeof label, "ScratchBuffer%d_%i", m_Kind, m_Serial);
    buffer->setLabel(label);
    return buffer;
}

void MetalScratchBuffer::Release(Chunk* chunk)
{
    if (chunk)
        DeleteWithLabel(chunk, kMemGfxDevice);
}

void MetalScratchBuffer::OnNewFrame()
{
    const int32_t frame = m_Host.FrameNumber();
    if (m_LastFrameSeen == frame)
        return;
    m_LastFrameSeen = frame;
    const double now = ReadEngineClock();
    // A restart clears the sums only; the average and the target hold until the next frame that
    // took a chunk.
    if (now - m_WindowStart >= kMeasureWindowSeconds)
    {
        m_WindowStart = now;
        m_FramesSampled = 0;
        m_ChunksSampled = 0;
    }
    // Frames that took no chunk are not sampled.
    if (m_ChunksThisFrame != 0)
    {
        ++m_FramesSampled;
        m_ChunksSampled += m_ChunksThisFrame;
        m_ChunksThisFrame = 0;
        // Whole-number division: 7 chunks over 4 frames average 1, for a target of 3. A sampled
        // frame took at least one chunk, so the average cannot fall to 0 here.
        m_AverageChunks = m_ChunksSampled / m_FramesSampled;
        m_TargetFree = int32_t(3 * m_AverageChunks);
    }
    Trim();
}

void MetalScratchBuffer::Trim()
{
    if (++m_TrimFrames < kTrimInterval)
        return;
    int32_t reusable = 0;
    for (const Chunk* chunk : m_Free)
        if (m_Host.IsComplete(chunk->frame))
            ++reusable;
    reusable = std::min(reusable, m_MaximumFree);
    // With 8 reusable chunks the allowance is 7 / 3 = 2; with 2 it is raised from 0 to 1.
    if (reusable >= 2)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // At most a third of the reusable chunks go at a time.
        int32_t allowance = std::max(1, (reusable - 1) / 3);
        for (auto it = m_Free.begin(); it != m_Free.end() && allowance > 0;)
        {
            // Tested again after each erase, so trimming stops at m_KeepCount or at the target,
            // whichever is larger.
            if (m_Free.size() <= m_KeepCount || (m_TargetFree != 0 && m_Free.size() <= size_t(m_TargetFree)))
                break;
            if (m_Host.IsComplete((*it)->frame))
            {
                Release(*it);
                it = m_Free.erase(it);
                --allowance;
            }
            else
                ++it;
        }
    }
    m_TrimFrames = 0;
}

void MetalScratchBuffer::Reset()
{
    for (Chunk* chunk : m_Free)
        Release(chunk);
    m_Free.clear();
    if (m_Current)
    {
        // Deferring passes ownership to the host, which deletes the chunk later.
        if (m_Host.IsComplete(m_Current->frame))
            Release(m_Current);
        else
            m_Host.Defer(m_Current);
        m_Current = nullptr;
    }
    m_TrimFrames = 0;
}

// ---------------------------------------------------------------- the host

MetalScratchHost::~MetalScratchHost()
{
    PurgeDeferredChunks(true);
}

std::shared_ptr<mtl::Buffer> MetalScratchHost::NewBuffer(size_t length)
{
    // Shared storage, default CPU cache mode.
    return m_Device ? m_Device->newBuffer(length, 0) : nullptr;
}

void MetalScratchHost::FrameCompleted(int32_t frame)
{
    // Completion handlers of one queue run in commit order; keep the latest.
    int32_t seen = m_LastCompleted.load(std::memory_order_relaxed);
    // A failed exchange reloads the stored value, so the loop ends once that is as late: with 7
    // stored, frame 5 changes nothing.
    while (seen < frame && !m_LastCompleted.compare_exchange_weak(seen, frame, std::memory_order_relaxed))
    {
    }
}

void MetalScratchHost::Defer(MetalScratchBuffer::Chunk* chunk)
{
    if (chunk)
        m_Deferred.push_back(chunk);
}

void MetalScratchHost::PurgeDeferredChunks(bool force)
{
    if (!force && FrameNumber() % 10 != 0)
        return;
    for (auto it = m_Deferred.begin(); it != m_Deferred.end();)
    {
        if (force || IsComplete((*it)->frame))
        {
            DeleteWithLabel(*it, kMemGfxDevice);
            it = m_Deferred.erase(it);
        }
        else
            ++it;
    }
}
