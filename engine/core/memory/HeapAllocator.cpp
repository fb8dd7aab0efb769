// The labelled heap.
//
// Sections: per-label counters, thread exit, small blocks from per-thread pages and
// the TLSF heap for the rest, sanitizer back end (C library), overview.
#include "engine/core/memory/HeapAllocator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>

#include "engine/core/memory/SmallBlockHeap.h"
#include "platform/tlsf/TlsfHeap.h"

#define ORVEX_LIKELY(x) __builtin_expect(!!(x), 1)
#define ORVEX_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace memory_internal
{
namespace
{
// ---------------------------------------------------------------------------
// Per-label counters (the per-thread blocks are in the header).
struct CounterRegistry
{
    std::mutex lock;
    CounterBlock* head = nullptr;
    // Totals of threads that have exited, and of frees that arrive after a
    // thread's own block is gone.
    std::atomic<int64_t> bytes[kMaxMemoryLabels];
    std::atomic<int64_t> count[kMaxMemoryLabels];
};

// Never destroyed: frees may arrive after every static destructor has run.
CounterRegistry& Counters()
{
    alignas(CounterRegistry) static unsigned char storage[sizeof(CounterRegistry)];
    static CounterRegistry* registry = new (storage) CounterRegistry();
    return *registry;
}

// Set once the thread's exit hook has run; later calls take the shared paths.
thread_local bool t_ThreadExited = false;

struct ThreadExitHook
{
    bool armed = false;
    ~ThreadExitHook();
};
thread_local ThreadExitHook t_ExitHook;

CounterBlock* AcquireCounters()
{
    if (t_ThreadExited)
        return nullptr;
    // Mapped directly: the counters must not depend on the heap they measure.
    void* mem = mmap(nullptr, sizeof(CounterBlock), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return nullptr;
    CounterBlock* block = new (mem) CounterBlock();
    CounterRegistry& r = Counters();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        block->next = r.head;
        block->prev = nullptr;
        if (r.head)
            r.head->prev = block;
        r.head = block;
    }
    t_ExitHook.armed = true;
    t_LabelCounters = block;
    return block;
}

void RetireCounters()
{
    CounterBlock* block = t_LabelCounters;
    if (!block)
        return;
    t_LabelCounters = nullptr;
    CounterRegistry& r = Counters();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        for (int i = 0; i < kMaxMemoryLabels; ++i)
        {
            int64_t b = block->labels[i].bytes.load(std::memory_order_relaxed);
            int64_t c = block->labels[i].count.load(std::memory_order_relaxed);
            if (b)
                r.bytes[i].fetch_add(b, std::memory_order_relaxed);
            if (c)
                r.count[i].fetch_add(c, std::memory_order_relaxed);
        }
        if (block->prev)
            block->prev->next = block->next;
        else
            r.head = block->next;
        if (block->next)
            block->next->prev = block->prev;
    }
    munmap(block, sizeof(CounterBlock));
}

inline void Count(int32_t label, int64_t bytes, int64_t count)
{
    CountLabel(static_cast<MemoryLabel>(label), bytes, count);
}

ThreadExitHook::~ThreadExitHook()
{
    RetireCounters();
    t_ThreadExited = true;
}

#if !defined(ORVEX_SANITIZER_BUILD)
// ---------------------------------------------------------------------------
// Small blocks come from the calling thread's pages (no lock, no header); the
// rest, and small blocks whose alignment the pages cannot give, from the shared
// TLSF heap under its lock.
struct SharedHeap
{
    std::mutex lock;
    tlsf::Heap heap;
};

SharedHeap& Shared()
{
    alignas(SharedHeap) static unsigned char storage[sizeof(SharedHeap)];
    static SharedHeap* heap = new (storage) SharedHeap();
    return *heap;
}

__attribute__((noinline)) void* LockedAllocate(size_t size, size_t alignment, MemoryLabel label)
{
    if (size > kMaxHeapRequest)
        return nullptr;
    void* p;
    {
        SharedHeap& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        p = s.heap.Allocate(size, alignment);
    }
    if (p)
        Count(label, static_cast<int64_t>(tlsf::BlockSize(p)), 1);
    return p;
}

__attribute__((noinline)) void LockedFree(void* block, MemoryLabel label)
{
    Count(label, -static_cast<int64_t>(tlsf::BlockSize(block)), -1);
    SharedHeap& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.heap.Free(block);
}
} // namespace

void* HeapAllocate(size_t size, size_t alignment, MemoryLabel label)
{
    if (ORVEX_LIKELY(size <= kMaxSmallBytes && alignment <= kMaxSmallAlignment))
    {
        uint32_t cls = SmallClassFor(size, alignment);
        if (void* p = SmallAllocate(cls); ORVEX_LIKELY(p != nullptr))
        {
            Count(label, kSmallClassBytes[cls], 1);
            return p;
        }
    }
    return LockedAllocate(size, alignment, label);
}

void HeapFree(void* block, MemoryLabel label)
{
    uintptr_t offset = SmallOffsetOf(block);
    if (ORVEX_LIKELY(IsSmallOffset(offset)))
    {
        Count(label, -static_cast<int64_t>(SmallFree(block, offset)), -1);
        return;
    }
    if (block)
        LockedFree(block, label);
}

void* HeapReallocate(void* block, size_t size, size_t alignment, MemoryLabel label)
{
    if (!block)
        return HeapAllocate(size, alignment, label);
    if (size > kMaxHeapRequest)
        return nullptr;
    if (IsSmallBlock(block))
    {
        size_t old = SmallPageOf(block)->blockBytes;
        // Stays when it fits, is aligned as asked and does not waste more than half.
        if (size <= old && (old <= 64 || size >= old / 2) &&
            (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0)
            return block;
        void* p = HeapAllocate(size, alignment, label);
        if (!p)
            return nullptr;
        std::memcpy(p, block, old < size ? old : size);
        HeapFree(block, label);
        return p;
    }
    size_t old = tlsf::BlockSize(block);
    void* p;
    {
        SharedHeap& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        p = s.heap.Reallocate(block, size, alignment);
    }
    if (p)
        Count(label, static_cast<int64_t>(tlsf::BlockSize(p)) - static_cast<int64_t>(old), 0);
    return p;
}

size_t HeapBlockSize(const void* block)
{
    if (IsSmallBlock(block))
        return SmallPageOf(block)->blockBytes;
    return tlsf::BlockSize(block);
}

void HeapFlushCurrentThread()
{
    SmallHeapTrim(false);
}

size_t HeapFormatOverview(char* buffer, size_t capacity)
{
    SharedHeap& s = Shared();
    int n;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        tlsf::PoolUsage u = s.heap.Usage();
        n = std::snprintf(buffer, capacity,
                          "[ALLOC_DEFAULT] TLSF heap: %zu chunks, reserved %zu B, used %zu B in %zu blocks, free %zu B "
                          "in %zu blocks, largest free block %zu B\n",
                          s.heap.ChunkCount(), s.heap.ReservedBytes(), u.usedBytes, u.usedBlocks, u.freeBytes,
                          u.freeBlocks, u.largestFree);
    }
    size_t used = n < 0 ? 0
                        : (static_cast<size_t>(n) < capacity ? static_cast<size_t>(n)
                           : capacity                        ? capacity - 1
                                                             : 0);
    return used + SmallHeapFormatOverview(buffer + used, capacity - used);
}

bool HeapCheckIntegrity()
{
    SharedHeap& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.heap.CheckIntegrity();
}

#else // ORVEX_SANITIZER_BUILD
// ---------------------------------------------------------------------------
// Sanitizer builds: every block comes from the C library so that the sanitizer
// tracks it; the statistics stay, measured in usable sizes.
} // namespace

void* HeapAllocate(size_t size, size_t alignment, MemoryLabel label)
{
    if (size > kMaxHeapRequest)
        return nullptr;
    void* p = nullptr;
    if (alignment <= 16)
        p = std::malloc(size ? size : 1);
    else if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        p = nullptr;
    if (p)
        Count(label, static_cast<int64_t>(malloc_usable_size(p)), 1);
    return p;
}

void HeapFree(void* block, MemoryLabel label)
{
    if (!block)
        return;
    Count(label, -static_cast<int64_t>(malloc_usable_size(block)), -1);
    std::free(block);
}

void* HeapReallocate(void* block, size_t size, size_t alignment, MemoryLabel label)
{
    if (!block)
        return HeapAllocate(size, alignment, label);
    if (size > kMaxHeapRequest)
        return nullptr;
    size_t old = malloc_usable_size(block);
    void* p;
    if (alignment <= 16)
        p = std::realloc(block, size ? size : 1);
    else
    {
        p = nullptr;
        if (posix_memalign(&p, alignment, size ? size : 1) != 0)
            return nullptr;
        std::memcpy(p, block, old < size ? old : size);
        std::free(block);
    }
    if (p)
        Count(label, static_cast<int64_t>(malloc_usable_size(p)) - static_cast<int64_t>(old), 0);
    return p;
}

size_t HeapBlockSize(const void* block)
{
    return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

void HeapFlushCurrentThread() {}

size_t HeapFormatOverview(char* buffer, size_t capacity)
{
    int n = std::snprintf(buffer, capacity, "[ALLOC_DEFAULT] C library heap (sanitizer build)\n");
    return n < 0 ? 0 : (static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity ? capacity - 1 : 0);
}

bool HeapCheckIntegrity()
{
    return true;
}
#endif

__thread CounterBlock* t_LabelCounters = nullptr;

void CountLabelSlow(MemoryLabel label, int64_t bytes, int64_t count)
{
    if (static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMaxMemoryLabels))
        label = kMemDefault;
    if (CounterBlock* block = t_LabelCounters ? t_LabelCounters : AcquireCounters())
    {
        block->labels[label].Add(bytes, count);
        return;
    }
    CounterRegistry& r = Counters();
    r.bytes[label].fetch_add(bytes, std::memory_order_relaxed);
    r.count[label].fetch_add(count, std::memory_order_relaxed);
}

MemoryLabelStatistics SumLabel(MemoryLabel label)
{
    if (static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMaxMemoryLabels))
        return {0, 0};
    CounterRegistry& r = Counters();
    std::lock_guard<std::mutex> guard(r.lock);
    MemoryLabelStatistics s{r.bytes[label].load(std::memory_order_relaxed),
                            r.count[label].load(std::memory_order_relaxed)};
    for (CounterBlock* b = r.head; b; b = b->next)
    {
        s.bytes += b->labels[label].bytes.load(std::memory_order_relaxed);
        s.count += b->labels[label].count.load(std::memory_order_relaxed);
    }
    return s;
}
} // namespace memory_internal
