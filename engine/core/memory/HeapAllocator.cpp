// The labelled heap.
//
// Sections: per-label counters, thread exit, TLSF heap with thread caches,
// sanitizer back end (C library), overview.
#include "engine/core/memory/HeapAllocator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>

#include "platform/tlsf/TlsfHeap.h"

#define ORVEX_LIKELY(x) __builtin_expect(!!(x), 1)
#define ORVEX_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace memory_internal
{
namespace
{
// ---------------------------------------------------------------------------
// Per-label counters. Each thread writes only its own block (plain load + store,
// no read-modify-write), readers sum every block under the registry lock.
struct LabelCounter
{
    std::atomic<int64_t> bytes;
    std::atomic<int64_t> count;
};

struct CounterBlock
{
    LabelCounter labels[kMaxMemoryLabels];
    CounterBlock* next;
    CounterBlock* prev;
};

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

thread_local CounterBlock* t_Counters = nullptr;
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
    t_Counters = block;
    return block;
}

void RetireCounters()
{
    CounterBlock* block = t_Counters;
    if (!block)
        return;
    t_Counters = nullptr;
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
    if (ORVEX_UNLIKELY(static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMaxMemoryLabels)))
        label = kMemDefault;
    CounterBlock* block = t_Counters;
    if (ORVEX_UNLIKELY(!block))
        block = AcquireCounters();
    if (ORVEX_LIKELY(block != nullptr))
    {
        LabelCounter& c = block->labels[label];
        c.bytes.store(c.bytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
        c.count.store(c.count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
        return;
    }
    CounterRegistry& r = Counters();
    r.bytes[label].fetch_add(bytes, std::memory_order_relaxed);
    r.count[label].fetch_add(count, std::memory_order_relaxed);
}

void FlushThreadCache(bool release);

ThreadExitHook::~ThreadExitHook()
{
    FlushThreadCache(true);
    RetireCounters();
    t_ThreadExited = true;
}

#if !defined(ORVEX_SANITIZER_BUILD)
// ---------------------------------------------------------------------------
// TLSF heap with per-thread caches of small blocks. A cached block stays a used
// block of the heap, so its size is always readable from its header and it may be
// returned to the heap by any thread.
constexpr size_t kMaxCachedBytes = 512;
constexpr int kClassCount = static_cast<int>(kMaxCachedBytes / 16);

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

struct FreeList
{
    void* head;
    uint32_t count;
    uint32_t limit;
};

// Aligned and padded to whole cache-line pairs: two threads' caches must never
// share a line.
struct alignas(128) ThreadCache
{
    FreeList lists[kClassCount + 1];
};

thread_local ThreadCache* t_Cache = nullptr;

// A list holding more than this many batches gives one batch back to the heap.
constexpr uint32_t kListLimitBatches = 4;

// Blocks fetched per refill (about 8 KB, 8 to 64 blocks).
inline uint32_t BatchFor(int cls)
{
    uint32_t n = static_cast<uint32_t>(8192 / (cls * 16));
    return n < 8 ? 8 : (n > 64 ? 64 : n);
}

ThreadCache* CreateCache()
{
    if (t_ThreadExited)
        return nullptr;
    SharedHeap& s = Shared();
    void* mem;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        mem = s.heap.Allocate(sizeof(ThreadCache), alignof(ThreadCache));
    }
    if (!mem)
        return nullptr;
    ThreadCache* cache = new (mem) ThreadCache();
    for (int cls = 1; cls <= kClassCount; ++cls)
        cache->lists[cls].limit = kListLimitBatches * BatchFor(cls);
    t_ExitHook.armed = true;
    t_Cache = cache;
    return cache;
}

void FlushThreadCache(bool release)
{
    ThreadCache* cache = t_Cache;
    if (!cache)
        return;
    SharedHeap& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    for (FreeList& list : cache->lists)
    {
        void* p = list.head;
        while (p)
        {
            void* next = *static_cast<void**>(p);
            s.heap.Free(p);
            p = next;
        }
        list.head = nullptr;
        list.count = 0;
    }
    if (release)
    {
        t_Cache = nullptr;
        s.heap.Free(cache);
    }
}

__attribute__((noinline)) void* RefillAndPop(ThreadCache* cache, int cls)
{
    FreeList& list = cache->lists[cls];
    uint32_t batch = BatchFor(cls);
    size_t bytes = static_cast<size_t>(cls) * 16;
    SharedHeap& s = Shared();
    void* run[64];
    size_t got;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        got = s.heap.AllocateRun(bytes, batch, 64, run);
    }
    // Hand out the run front to back.
    for (size_t i = got; i-- > 0;)
    {
        *static_cast<void**>(run[i]) = list.head;
        list.head = run[i];
        list.count++;
    }
    void* p = list.head;
    if (p)
    {
        list.head = *static_cast<void**>(p);
        list.count--;
    }
    return p;
}

__attribute__((noinline)) void Trim(FreeList& list, int cls)
{
    uint32_t drop = BatchFor(cls);
    SharedHeap& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    while (drop-- && list.head)
    {
        void* p = list.head;
        list.head = *static_cast<void**>(p);
        list.count--;
        s.heap.Free(p);
    }
}

void* LockedAllocate(size_t size, size_t alignment)
{
    SharedHeap& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.heap.Allocate(size, alignment);
}
} // namespace

void* HeapAllocate(size_t size, size_t alignment, MemoryLabel label)
{
    void* p;
    if (ORVEX_LIKELY(size <= kMaxCachedBytes && alignment <= 16))
    {
        ThreadCache* cache = t_Cache;
        if (ORVEX_UNLIKELY(!cache))
            cache = CreateCache();
        if (ORVEX_LIKELY(cache != nullptr))
        {
            int cls = size ? static_cast<int>((size + 15) >> 4) : 1;
            FreeList& list = cache->lists[cls];
            p = list.head;
            if (ORVEX_LIKELY(p != nullptr))
            {
                list.head = *static_cast<void**>(p);
                list.count--;
            }
            else
                p = RefillAndPop(cache, cls);
        }
        else
            p = LockedAllocate(size, alignment);
    }
    else
    {
        if (size > kMaxHeapRequest)
            return nullptr;
        p = LockedAllocate(size, alignment);
    }
    if (ORVEX_LIKELY(p != nullptr))
        Count(label, static_cast<int64_t>(tlsf::BlockSize(p)), 1);
    return p;
}

void HeapFree(void* block, MemoryLabel label)
{
    if (!block)
        return;
    size_t bytes = tlsf::BlockSize(block);
    Count(label, -static_cast<int64_t>(bytes), -1);
    ThreadCache* cache = t_Cache;
    if (ORVEX_LIKELY(bytes <= kMaxCachedBytes && cache != nullptr))
    {
        int cls = static_cast<int>(bytes >> 4);
        FreeList& list = cache->lists[cls];
        *static_cast<void**>(block) = list.head;
        list.head = block;
        if (ORVEX_UNLIKELY(++list.count > list.limit))
            Trim(list, cls);
        return;
    }
    SharedHeap& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.heap.Free(block);
}

void* HeapReallocate(void* block, size_t size, size_t alignment, MemoryLabel label)
{
    if (!block)
        return HeapAllocate(size, alignment, label);
    if (size > kMaxHeapRequest)
        return nullptr;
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
    return tlsf::BlockSize(block);
}

void HeapFlushCurrentThread()
{
    FlushThreadCache(false);
}

size_t HeapFormatOverview(char* buffer, size_t capacity)
{
    SharedHeap& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    tlsf::PoolUsage u = s.heap.Usage();
    int n = std::snprintf(buffer, capacity,
                          "[ALLOC_DEFAULT] TLSF heap: %zu chunks, reserved %zu B, used %zu B in %zu blocks "
                          "(including thread caches), free %zu B in %zu blocks, largest free block %zu B\n",
                          s.heap.ChunkCount(), s.heap.ReservedBytes(), u.usedBytes, u.usedBlocks, u.freeBytes,
                          u.freeBlocks, u.largestFree);
    return n < 0 ? 0 : (static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity ? capacity - 1 : 0);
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
void FlushThreadCache(bool) {}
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

void CountLabel(MemoryLabel label, int64_t bytes, int64_t count)
{
    Count(label, bytes, count);
}

MemoryLabelStatistics SumLabel(MemoryLabel label)
{
    if (static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMaxMemoryLabels))
        return {0, 0};
    CounterRegistry& r = Counters();
    std::lock_guard<std::mutex> guard(r.lock);
    MemoryLabelStatistics s{r.bytes[label].load(std::memory_order_relaxed), r.count[label].load(std::memory_order_relaxed)};
    for (CounterBlock* b = r.head; b; b = b->next)
    {
        s.bytes += b->labels[label].bytes.load(std::memory_order_relaxed);
        s.count += b->labels[label].count.load(std::memory_order_relaxed);
    }
    return s;
}
} // namespace memory_internal
