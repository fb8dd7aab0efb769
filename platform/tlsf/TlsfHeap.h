#pragma once
// A growable heap over the two-level segregated fit allocator: pools come from
// big chunks mapped from the system; a request bigger than a chunk gets a chunk of
// its own, handed back to the system as soon as it is free again.
//
// Not thread-safe: the owner serialises calls. Contains() alone may be called
// concurrently with the others when dedicated chunks are kept (see the constructor).
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/tlsf/Tlsf.h"

namespace tlsf
{
class Heap
{
public:
    // chunkBytes: size of each mapped pool. releaseDedicated: unmap the chunk of a
    // freed oversize block (Contains() then must not race with Free()).
    explicit Heap(size_t chunkBytes = size_t(32) << 20, bool releaseDedicated = true);
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // Null when the system refuses more memory or the size cannot be served.
    void* Allocate(size_t size, size_t alignment);
    void* Reallocate(void* block, size_t size, size_t alignment);
    void Free(void* block);
    // See tlsf::AllocateRun; grows the heap when no run fits.
    size_t AllocateRun(size_t blockSize, size_t count, size_t alignment, void** out);

    bool Contains(const void* block) const;

    size_t ReservedBytes() const { return m_Reserved; }
    size_t ChunkCount() const { return m_ChunkCount.load(std::memory_order_relaxed); }
    PoolUsage Usage() const;
    bool CheckIntegrity() const;

    // Test hook: caps the bytes the heap may map (0 = no cap).
    void SetReserveLimit(size_t bytes) { m_ReserveLimit = bytes; }

private:
    bool Grow(size_t minimumBytes);
    void ReleaseIfDedicated(void* block);

    struct Chunk
    {
        std::atomic<uintptr_t> begin;
        std::atomic<uintptr_t> end;
        bool dedicated;
    };
    static constexpr size_t kMaxChunks = 4096;

    alignas(16) unsigned char m_ControlStorage[kControlBytes];
    Control* m_Control;
    size_t m_ChunkBytes;
    size_t m_Reserved = 0;
    size_t m_ReserveLimit = 0;
    bool m_ReleaseDedicated;
    std::atomic<size_t> m_ChunkCount{0};
    Chunk m_Chunks[kMaxChunks];
};
} // namespace tlsf
