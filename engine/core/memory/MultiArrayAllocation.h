#pragma once
// Plans one labelled block holding several arrays: Add records where each array's
// pointer goes and its size; Commit allocates the block once and points every
// entry into it. The block is freed through the first array added (it starts the
// block) under the same label.
#include <cstddef>

#include "engine/core/memory/MemoryLabel.h"

class MultiArrayAllocation
{
public:
    static constexpr int kMaxArrays = 16;

    // where: receives the array's address on Commit. owner: optional record that
    // receives the block's address too (null when the caller frees through the
    // first array). Returns false when the plan is full or the size overflows.
    bool Add(void** where, void** owner, size_t elementSize, size_t count, size_t alignment);

    template <typename T> bool Add(T*& where, size_t count, size_t alignment = alignof(T))
    {
        return Add(reinterpret_cast<void**>(&where), nullptr, sizeof(T), count, alignment);
    }

    // Allocates and distributes; every pointer is null when it fails.
    void* Commit(MemoryLabel label);

    size_t GetTotalBytes() const { return m_Total; }

private:
    struct Entry
    {
        void** where;
        void** owner;
        size_t offset;
    };
    Entry m_Entries[kMaxArrays];
    int m_Count = 0;
    size_t m_Total = 0;
    size_t m_Alignment = 16;
    bool m_Failed = false;
};
