#pragma once
// Last-in-first-out scratch arena of one world step: a 100 KB arena inside the
// object, spilling to the heap beyond it.

#include "engine/physics2d/solver/common/b2Settings.h"

constexpr int32 b2_stackSize = 100 * 1024;
constexpr int32 b2_maxStackEntries = 32;

struct b2StackEntry
{
    char* data;
    int32 size;
    bool usedMalloc;
};

class b2StackAllocator
{
public:
    b2StackAllocator();
    ~b2StackAllocator();
    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    void* Allocate(int32 size);
    // Frees the most recently allocated block.
    void Free(void* p);
    int32 GetMaxAllocation() const { return m_maxAllocation; }
    int32 GetIndex() const { return m_index; }
    int32 GetEntryCount() const { return m_entryCount; }

private:
    alignas(16) char m_data[b2_stackSize];
    int32 m_index;
    int32 m_allocation;
    int32 m_maxAllocation;
    b2StackEntry m_entries[b2_maxStackEntries];
    int32 m_entryCount;
};
