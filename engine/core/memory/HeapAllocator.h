#pragma once
// The labelled heap ("ALLOC_DEFAULT"): blocks up to 1 KB come from per-thread
// pages without a lock (SmallBlockHeap.h); bigger ones from the two-level
// segregated fit allocator under one lock. Sanitizer builds hand every block
// to the C library instead, so the sanitizer sees each one.
//
// Statistics are per label, kept in per-thread counters that are summed on
// demand; a thread's counters fold into the process totals when it exits.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/SmallBlockHeap.h"

namespace memory_internal
{
// Per-label counters. Each thread writes only its own block (plain load + store,
// no read-modify-write); readers sum every block under the registry lock.
struct LabelCounter
{
    std::atomic<int64_t> bytes;
    std::atomic<int64_t> count;

    void Add(int64_t b, int64_t c)
    {
        bytes.store(bytes.load(std::memory_order_relaxed) + b, std::memory_order_relaxed);
        count.store(count.load(std::memory_order_relaxed) + c, std::memory_order_relaxed);
    }
};

struct CounterBlock
{
    LabelCounter labels[kMaxMemoryLabels];
    CounterBlock* next;
    CounterBlock* prev;
};

// The calling thread's counters; null until its first count and after its exit.
extern __thread CounterBlock* t_LabelCounters;
void CountLabelSlow(MemoryLabel label, int64_t bytes, int64_t count);

// Adds to a label's totals from the calling thread (cheap, no lock).
inline void CountLabel(MemoryLabel label, int64_t bytes, int64_t count)
{
    CounterBlock* block = t_LabelCounters;
    if (__builtin_expect(block != nullptr && static_cast<uint32_t>(label) < static_cast<uint32_t>(kMaxMemoryLabels), 1))
        block->labels[label].Add(bytes, count);
    else
        CountLabelSlow(label, bytes, count);
}
MemoryLabelStatistics SumLabel(MemoryLabel label);

// Largest request the heap accepts; bigger ones fail as out of memory.
constexpr size_t kMaxHeapRequest = size_t(1) << 39;

void* HeapAllocate(size_t size, size_t alignment, MemoryLabel label);
// Null (block untouched) when out of memory.
void* HeapReallocate(void* block, size_t size, size_t alignment, MemoryLabel label);
void HeapFree(void* block, MemoryLabel label);
size_t HeapBlockSize(const void* block);

#if !defined(ORVEX_SANITIZER_BUILD)
// Lock-free paths for small blocks, inlined into the memory manager's entry
// points. They make no call, so the entry points need no stack frame; whatever
// they decline (no free block at hand, a first allocation of the thread, another
// thread's block, a page that fills or empties) goes the long way round, which
// handles every case.
//
// Allocation: size <= kMaxSmallBytes, alignment <= 16.
inline void* HeapTryAllocateSmall(size_t size, MemoryLabel label)
{
    CounterBlock* counters = t_LabelCounters;
    if (__builtin_expect(counters == nullptr || static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMaxMemoryLabels),
                         0))
        return nullptr;
    uint32_t cls = kSmallClassOfUnits[(size + 15) >> 4];
    SmallPage* page = t_SmallHeap->current[cls];
    void* block = page->free;
    if (__builtin_expect(block == nullptr, 0))
        return nullptr;
    page->free = *static_cast<void**>(block);
    page->used++;
    counters->labels[label].Add(kSmallClassBytes[cls], 1);
    return block;
}

enum class SmallFreeResult
{
    kDone,
    kPageChanged, // freed; the page was full or is now empty: call SmallPageLocalSlow
    kDeclined,    // nothing done
};

inline SmallFreeResult HeapTryFreeSmall(void* block, MemoryLabel label, SmallPage*& page)
{
    uintptr_t offset = SmallOffsetOf(block);
    CounterBlock* counters = t_LabelCounters;
    if (__builtin_expect(!IsSmallOffset(offset) || counters == nullptr ||
                             static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMaxMemoryLabels),
                         0))
        return SmallFreeResult::kDeclined;
    page = SmallPageAt(offset);
    if (__builtin_expect(page->owner.load(std::memory_order_relaxed) != t_SmallHeap, 0))
        return SmallFreeResult::kDeclined;
    counters->labels[label].Add(-static_cast<int64_t>(page->blockBytes), -1);
    *static_cast<void**>(block) = page->free;
    page->free = block;
    uint32_t used = --page->used;
    return __builtin_expect(used == 0 || !page->listed, 0) ? SmallFreeResult::kPageChanged : SmallFreeResult::kDone;
}
#endif

// Gives the calling thread's empty pages back and takes back the blocks other
// threads freed into its pages.
void HeapFlushCurrentThread();
size_t HeapFormatOverview(char* buffer, size_t capacity);
bool HeapCheckIntegrity();
} // namespace memory_internal
