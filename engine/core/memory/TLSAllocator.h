#pragma once
// One allocator per thread behind a process-wide name: each thread creates its
// own instance (ThreadInitialize) and only that thread uses it. The scratch
// allocator "ALLOC_TEMP_THREAD" is TLSAllocator<StackAllocator>.
#include <cstddef>
#include <new>

#include "engine/core/memory/HeapAllocator.h"

template <typename Allocator> class TLSAllocator
{
public:
    explicit constexpr TLSAllocator(const char* name) : m_Name(name) {}

    const char* GetName() const { return m_Name; }

    // The calling thread's allocator, null when it has none.
    static Allocator* Current() { return t_Allocator; }

    // Creates the calling thread's allocator over `bytes` of heap memory under
    // `label`; does nothing when the thread already has one. False when out of memory.
    bool ThreadInitialize(size_t bytes, MemoryLabel label)
    {
        if (t_Allocator)
            return true;
        constexpr size_t kObjectBytes = (sizeof(Allocator) + 63) & ~size_t(63);
        void* mem = memory_internal::HeapAllocate(kObjectBytes + bytes, 64, label);
        if (!mem)
            return false;
        t_Allocator = new (mem) Allocator(static_cast<char*>(mem) + kObjectBytes, bytes);
        t_Label = label;
        return true;
    }

    // Releases the calling thread's allocator; its blocks must be gone by then.
    void ThreadCleanup()
    {
        Allocator* a = t_Allocator;
        if (!a)
            return;
        t_Allocator = nullptr;
        a->~Allocator();
        memory_internal::HeapFree(a, t_Label);
    }

private:
    const char* m_Name;
    static inline thread_local Allocator* t_Allocator = nullptr;
    static inline thread_local MemoryLabel t_Label = kMemTempAlloc;
};
