#pragma once
// The checking allocator chosen by "debugallocator": each block sits between
// guard bytes in its own heap; freeing checks the guards and the header, reports
// a corrupted block through LogReport and fills freed memory with a pattern so
// that use after free shows. Freed blocks stay in a short quarantine before
// their memory is reused.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/core/memory/MemoryLabel.h"
#include "platform/tlsf/TlsfHeap.h"

class DebugAllocator
{
public:
    static constexpr size_t kGuardBytes = 16;
    static constexpr uint8_t kGuardFill = 0xFD;
    static constexpr uint8_t kNewFill = 0xCD;
    static constexpr uint8_t kFreedFill = 0xDD;

    DebugAllocator();

    void* Allocate(size_t size, size_t alignment, MemoryLabel label, const char* file, int line);
    // Null (block untouched) when out of memory.
    void* Reallocate(void* block, size_t size, size_t alignment, MemoryLabel label, const char* file, int line);
    // Returns false when the block's guards or header were damaged (reported).
    bool Free(void* block);

    // Whether the block lies in this allocator's memory; safe from any thread.
    bool Contains(const void* block) const { return m_Heap.Contains(block); }
    size_t UsableSize(const void* block) const;
    uint64_t CorruptionCount() const { return m_Corruptions.load(std::memory_order_relaxed); }
    size_t FormatOverview(char* buffer, size_t capacity);

private:
    struct Header;
    bool Check(const Header* header, const void* block);

    std::mutex m_Lock;
    tlsf::Heap m_Heap;
    void Release(void* block);

    // Freed blocks wait here before going back to the heap, so that a second
    // free of a recent block is recognised rather than corrupting the heap.
    static constexpr size_t kQuarantine = 256;
    void* m_Quarantine[kQuarantine] = {};
    size_t m_QuarantineNext = 0;
    std::atomic<uint64_t> m_Corruptions{0};
    size_t m_LiveBlocks = 0;
    size_t m_LiveBytes = 0;
};
