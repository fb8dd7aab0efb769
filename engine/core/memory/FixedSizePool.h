#pragma once
// A pool of equal-size blocks carved from "bubbles" (big blocks of the pool's
// label). Allocation pops a free block, taking a new bubble when none is left;
// the pool frees all its bubbles when destroyed.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/threads/ThreadId.h"

class FixedSizePool
{
public:
    // threadCheck: the pool belongs to the thread that first uses it; use from
    // another thread is reported. The bubble size is rounded up to 4096 bytes.
    FixedSizePool(MemoryLabel label, bool threadCheck, const char* name, size_t blockSize, size_t bubbleSize,
                  size_t alignment);
    ~FixedSizePool();
    FixedSizePool(const FixedSizePool&) = delete;
    FixedSizePool& operator=(const FixedSizePool&) = delete;

    // Null (with an error) when size exceeds the block size, or when out of memory.
    void* Allocate(size_t size);
    // Null is ignored.
    void Deallocate(void* block);

    const char* GetName() const { return m_Name; }
    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_BubbleCount; }
    size_t GetAllocatedBlockCount() const { return m_Allocated; }

private:
    friend void RegisterPoolForStatistics(FixedSizePool*);
    friend void UnregisterPoolForStatistics(FixedSizePool*);
    friend class MemoryManager;

    bool AddBubble();
    void CheckThread();

    MemoryLabel m_Label;
    bool m_ThreadCheck;
    const char* m_Name;
    size_t m_BlockSize;
    size_t m_BubbleSize;
    size_t m_Alignment;
    size_t m_BlocksPerBubble;
    size_t m_Stride;
    void* m_FreeList = nullptr;
    // The bubbles themselves, kept apart so that every byte of a bubble holds blocks.
    void** m_Bubbles = nullptr;
    size_t m_BubbleCount = 0;
    size_t m_BubbleCapacity = 0;
    size_t m_Allocated = 0;
    ThreadId m_Owner = 0;
    bool m_HasOwner = false;
    bool m_ReportedThread = false;
    FixedSizePool* m_NextRegistered = nullptr;
};
