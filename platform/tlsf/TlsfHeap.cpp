/*
 * Runs the allocator over memory mapped from the system in chunks, growing when a request does not
 * fit. Requests go to the existing pools first; on failure Grow maps a chunk, adds it as a pool,
 * and the request is tried again. A chunk larger than the normal size is marked dedicated and can
 * be unmapped once it is empty. The chunk table holds each address range, with a begin of 0
 * marking a slot that can be reused. Nothing here locks, so calls that change the heap must be
 * serialised by the caller.
 */
#include "platform/tlsf/TlsfHeap.h"

#include <sys/mman.h>

namespace tlsf
{
namespace
{
constexpr size_t kMapGranularity = size_t(2) << 20;

size_t RoundUp(size_t v, size_t a)
{
    return (v + a - 1) / a * a;
}
} // namespace

// The chunk size is at least 2 MiB and rounds up to a multiple of it, so 3 MiB becomes 4 MiB.
Heap::Heap(size_t chunkBytes, bool releaseDedicated)
    : m_ChunkBytes(RoundUp(chunkBytes < kMapGranularity ? kMapGranularity : chunkBytes, kMapGranularity)),
      m_ReleaseDedicated(releaseDedicated)
{
    m_Control = CreateControl(m_ControlStorage);
    for (Chunk& c : m_Chunks)
    {
        c.begin.store(0, std::memory_order_relaxed);
        c.end.store(0, std::memory_order_relaxed);
        c.dedicated = false;
    }
}

// Unmaps every chunk still held, so blocks not yet freed become invalid with the heap.
Heap::~Heap()
{
    size_t n = m_ChunkCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < n; ++i)
    {
        uintptr_t b = m_Chunks[i].begin.load(std::memory_order_relaxed);
        uintptr_t e = m_Chunks[i].end.load(std::memory_order_relaxed);
        if (b)
            munmap(reinterpret_cast<void*>(b), e - b);
    }
}

bool Heap::Grow(size_t minimumBytes)
{
    // Pool bookkeeping: two headers plus the worst-case alignment lead-in.
    if (minimumBytes > kMaxBlockBytes / 2)
        return false;
    // A request is looked up in the size class above its own, which starts up
    // to 1/32 of the size higher: a chunk made for one large block must hold
    // that much more, or the block it was made for never fits in it.
    size_t need = RoundUp(minimumBytes + minimumBytes / 32 + 4 * kBlockOverhead, kMapGranularity);
    // With 2 MiB chunks, a request for 2 MiB needs 2 MiB plus 64 KiB plus 64 bytes, which rounds
    // to a dedicated chunk of 4 MiB.
    bool dedicated = need > m_ChunkBytes;
    size_t bytes = dedicated ? need : m_ChunkBytes;
    // A limit of 0 means no limit.
    if (m_ReserveLimit && m_Reserved + bytes > m_ReserveLimit)
        return false;
    // Reuse a slot left by a released dedicated chunk before taking a new one.
    size_t count = m_ChunkCount.load(std::memory_order_relaxed);
    size_t slot = count;
    for (size_t i = 0; i < count; ++i)
        if (m_Chunks[i].begin.load(std::memory_order_relaxed) == 0)
        {
            slot = i;
            break;
        }
    if (slot == kMaxChunks)
        return false;
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return false;
    if (!AddPool(m_Control, mem, bytes))
    {
        munmap(mem, bytes);
        return false;
    }
    Chunk& c = m_Chunks[slot];
    c.dedicated = dedicated;
    // The end is stored before begin is released, so Contains, which acquires begin first, then
    // sees the matching end. The count goes up last, once the new slot is filled in.
    c.end.store(reinterpret_cast<uintptr_t>(mem) + bytes, std::memory_order_relaxed);
    c.begin.store(reinterpret_cast<uintptr_t>(mem), std::memory_order_release);
    if (slot == count)
        m_ChunkCount.store(count + 1, std::memory_order_release);
    m_Reserved += bytes;
    return true;
}

void* Heap::Allocate(size_t size, size_t alignment)
{
    void* p = AllocateAligned(m_Control, alignment, size);
    if (p)
        return p;
    // Covers the lead-in that AllocateAligned may have to cut off in front of the block.
    size_t extra = alignment > kAlignment ? alignment + 2 * kBlockOverhead : 0;
    if (size > kMaxBlockBytes / 2 || !Grow(size + extra))
        return nullptr;
    return AllocateAligned(m_Control, alignment, size);
}

size_t Heap::AllocateRun(size_t blockSize, size_t count, size_t alignment, void** out)
{
    size_t n = tlsf::AllocateRun(m_Control, blockSize, count, alignment, out);
    // The bounds on size and count keep the multiplication below from overflowing. Beyond them,
    // the shorter run is returned as it is.
    if (n == count || blockSize > kMaxBlockBytes / 4 || count > kMaxBlockBytes / 4 / (blockSize + kBlockOverhead))
        return n;
    // The short run is given back first, because a full run has to lie in one piece. If the heap
    // cannot grow, a run of the old length is taken again.
    for (size_t i = 0; i < n; ++i)
        tlsf::Free(m_Control, out[i]);
    if (!Grow(count * (blockSize + kBlockOverhead) + alignment + 2 * kBlockOverhead))
        return n ? tlsf::AllocateRun(m_Control, blockSize, n, alignment, out) : 0;
    return tlsf::AllocateRun(m_Control, blockSize, count, alignment, out);
}

void* Heap::Reallocate(void* block, size_t size, size_t alignment)
{
    if (!block)
        return Allocate(size, alignment);
    void* p = tlsf::Reallocate(m_Control, block, size, alignment);
    if (p)
        return p;
    // Move through Allocate so that the heap may grow.
    p = Allocate(size, alignment);
    // On failure the caller still owns the old block with its contents.
    if (!p)
        return nullptr;
    size_t old = BlockSize(block);
    __builtin_memcpy(p, block, old < size ? old : size);
    Free(block);
    return p;
}

void Heap::Free(void* block)
{
    if (!block)
        return;
    // Read before freeing, since merging can change the size in the header. Small blocks skip the
    // scan of the chunk table.
    bool large = BlockSize(block) >= m_ChunkBytes / 2;
    tlsf::Free(m_Control, block);
    if (large && m_ReleaseDedicated)
        ReleaseIfDedicated(block);
}

// The block is already free, so its address serves only to find the chunk.
void Heap::ReleaseIfDedicated(void* block)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(block);
    size_t count = m_ChunkCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i)
    {
        Chunk& c = m_Chunks[i];
        uintptr_t b = c.begin.load(std::memory_order_relaxed);
        uintptr_t e = c.end.load(std::memory_order_relaxed);
        if (p < b || p >= e)
            continue;
        // The pool's free block must leave the lists before the unmapping, or a later search would
        // touch memory that is gone.
        if (c.dedicated && RemovePoolIfEmpty(m_Control, reinterpret_cast<void*>(b)))
        {
            c.begin.store(0, std::memory_order_relaxed);
            c.end.store(0, std::memory_order_relaxed);
            munmap(reinterpret_cast<void*>(b), e - b);
            m_Reserved -= e - b;
        }
        return;
    }
}

bool Heap::Contains(const void* block) const
{
    uintptr_t p = reinterpret_cast<uintptr_t>(block);
    size_t count = m_ChunkCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
    {
        uintptr_t b = m_Chunks[i].begin.load(std::memory_order_acquire);
        // A released slot has an end of 0, so no address falls inside it.
        if (p >= b && p < m_Chunks[i].end.load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

PoolUsage Heap::Usage() const
{
    PoolUsage total{};
    size_t count = m_ChunkCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i)
    {
        uintptr_t b = m_Chunks[i].begin.load(std::memory_order_relaxed);
        if (!b)
            continue;
        PoolUsage u = WalkPool(reinterpret_cast<const void*>(b));
        total.usedBytes += u.usedBytes;
        total.freeBytes += u.freeBytes;
        total.usedBlocks += u.usedBlocks;
        total.freeBlocks += u.freeBlocks;
        // A maximum, not a sum, since free blocks in different chunks never merge.
        if (u.largestFree > total.largestFree)
            total.largestFree = u.largestFree;
    }
    return total;
}

bool Heap::CheckIntegrity() const
{
    return tlsf::CheckIntegrity(m_Control);
}
} // namespace tlsf
