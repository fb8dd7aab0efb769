#pragma once
// "TempJobAlloc": blocks that live while a frame's jobs run. Each block records
// the frame it was taken in; frame maintenance reports blocks that have outlived
// four frames, which is always a leak in the job chain that owns them.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/core/memory/MemoryLabel.h"

class TempJobAllocator
{
public:
    static constexpr uint32_t kMaxFrameAge = 4;

    // The backing blocks come from the heap (or the checking allocator).
    typedef void* (*BackingAllocate)(size_t size, size_t alignment, MemoryLabel label, const char* file, int line);
    typedef void (*BackingFree)(void* block, MemoryLabel label);

    TempJobAllocator(BackingAllocate allocate, BackingFree free) : m_Allocate(allocate), m_Free(free) {}

    void* Allocate(size_t size, size_t alignment, const char* file, int line);
    void* Reallocate(void* block, size_t size, size_t alignment, const char* file, int line);
    void Free(void* block);
    size_t BlockSize(const void* block) const;

    // Advances the frame; returns how many blocks just became older than four
    // frames (they are reported once, the frame they cross the limit).
    uint32_t FrameMaintenance();
    uint32_t FrameIndex() const;
    uint64_t LiveBlocks() const;

private:
    struct Header;
    static constexpr uint32_t kSlots = 8;

    BackingAllocate m_Allocate;
    BackingFree m_Free;
    mutable std::mutex m_Lock;
    uint32_t m_Frame = 0;
    // Live blocks per frame of allocation (frame % kSlots) for the last kSlots
    // frames; older ones are folded into m_Old when their slot is reused.
    uint64_t m_PerFrame[kSlots] = {};
    uint64_t m_Old = 0;
};
