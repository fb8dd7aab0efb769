#pragma once
// Small blocks (up to 1 KB) live in 64 KB pages. A page holds blocks of one size
// class and belongs to one thread's heap. Every page comes from one reserved
// address range, and each page's descriptor sits in a table beside that range:
// the block's offset in the range tells whether it is a small block (one compare)
// and, shifted, which descriptor holds its size and owner. Freeing reads no
// per-block header, and blocks carry none. The descriptors are packed together
// rather than placed at each page's start, where, all 64 KB apart, they would
// compete for the same few cache sets.
//
// Only the owning thread touches a page's free list. Other threads push the blocks
// they free onto the page's atomic list; the owner takes them back when the page
// runs dry. A page that ran completely dry leaves its heap's list; the first block
// another thread hands back to it announces the page to its heap.
//
// Not built for sanitizer builds: there every block comes from the C library.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace memory_internal
{
constexpr size_t kSmallPageShift = 16;
constexpr size_t kSmallPageBytes = size_t(1) << kSmallPageShift;
constexpr size_t kMaxSmallBytes = 1024;
constexpr size_t kMaxSmallAlignment = 64;
// Classes 1..kSmallClassCount; 16-byte steps to 256, 32-byte steps to 512,
// 64-byte steps to 1024. A request rounded up to a multiple of its alignment (up
// to 64) lands in a class whose size is a multiple of that alignment, and pages
// are 64 KB aligned, so its block is aligned as asked.
constexpr uint32_t kSmallClassCount = 32;

extern const uint8_t kSmallClassOfUnits[kMaxSmallBytes / 16 + 1];
extern const uint16_t kSmallClassBytes[kSmallClassCount + 1];

struct SmallHeap;

// State in the two low bits of SmallPage::remoteFree.
constexpr uintptr_t kPageListed = 0;   // in its heap's list (or idle)
constexpr uintptr_t kPageFull = 1;     // out of the list, nothing handed back yet
constexpr uintptr_t kPageNotified = 2; // announced to its heap (a local free may have relisted it)
constexpr uintptr_t kPageStateMask = 3;

// Descriptor of one page.
struct alignas(64) SmallPage
{
    // Touched by the owner only (owner and blockBytes are read by any thread that
    // holds a block of the page; they do not change while blocks are out).
    void* free = nullptr;
    uint32_t used = 0; // blocks out of the free list, including uncollected remote frees
    uint32_t blockBytes = 0;
    std::atomic<SmallHeap*> owner{nullptr};
    SmallPage* next = nullptr;
    SmallPage* prev = nullptr;
    char* bump = nullptr; // blocks not yet carved into the free list
    char* end = nullptr;
    uint32_t sizeClass = 0;
    bool listed = false;

    // Written by other threads: its own cache line.
    alignas(64) std::atomic<uintptr_t> remoteFree{0};
    SmallPage* notifiedNext = nullptr;
};
static_assert(sizeof(SmallPage) == 128);

// One per thread that allocates small blocks; reused by a later thread once its
// thread has ended, together with the pages it still holds.
struct SmallHeap
{
    // Page each class allocates from; a sentinel page with no free block when none.
    SmallPage* current[kSmallClassCount + 1];
    // Pages of each class that may have room.
    SmallPage* pages[kSmallClassCount + 1];
    // Full pages another thread has handed a block back to.
    std::atomic<SmallPage*> notified{nullptr};
    // Pages that became empty lately, given back only once pushed out of here
    // while still empty: a class that shrinks by a page and grows again keeps it.
    static constexpr uint32_t kEmptiedPages = 16;
    SmallPage* emptied[kEmptiedPages];
    uint32_t emptiedNext = 0;
    SmallHeap* nextIdle = nullptr;

    explicit constexpr SmallHeap(SmallPage* empty)
    {
        for (SmallPage*& p : current)
            p = empty;
        for (SmallPage*& p : pages)
            p = nullptr;
        for (SmallPage*& p : emptied)
            p = nullptr;
    }
};

// The calling thread's heap; a shared empty heap (every class dry) until the
// thread's first small allocation.
extern __thread SmallHeap* t_SmallHeap;
extern std::atomic<uintptr_t> g_SmallRegionBase;
extern std::atomic<uintptr_t> g_SmallRegionBytes;
extern std::atomic<SmallPage*> g_SmallPageTable;

// Class for a request the small heap accepts (size <= kMaxSmallBytes, alignment a
// power of two <= kMaxSmallAlignment).
inline uint32_t SmallClassFor(size_t size, size_t alignment)
{
    // A size of 0 still takes a block aligned as asked.
    size = ((size ? size : 1) + alignment - 1) & ~(alignment - 1);
    return kSmallClassOfUnits[(size + 15) >> 4];
}

// Offset of the block in the small-page range; small blocks only when below
// g_SmallRegionBytes.
inline uintptr_t SmallOffsetOf(const void* block)
{
    return reinterpret_cast<uintptr_t>(block) - g_SmallRegionBase.load(std::memory_order_relaxed);
}

inline bool IsSmallOffset(uintptr_t offset)
{
    return offset < g_SmallRegionBytes.load(std::memory_order_relaxed);
}

inline bool IsSmallBlock(const void* block)
{
    return IsSmallOffset(SmallOffsetOf(block));
}

inline SmallPage* SmallPageAt(uintptr_t offset)
{
    return g_SmallPageTable.load(std::memory_order_relaxed) + (offset >> kSmallPageShift);
}

inline SmallPage* SmallPageOf(const void* block)
{
    return SmallPageAt(SmallOffsetOf(block));
}

// Null when no page can be had (address range exhausted, system out of memory,
// or the thread is past its exit); the caller then takes the general heap.
void* SmallAllocateSlow(uint32_t sizeClass);
void SmallFreeRemote(SmallPage* page, void* block);
void SmallPageLocalSlow(SmallPage* page);

inline void* SmallAllocate(uint32_t sizeClass)
{
    SmallPage* page = t_SmallHeap->current[sizeClass];
    void* block = page->free;
    if (__builtin_expect(block != nullptr, 1))
    {
        page->free = *static_cast<void**>(block);
        page->used++;
        return block;
    }
    return SmallAllocateSlow(sizeClass);
}

// `offset` is SmallOffsetOf(block). Returns the block's usable size (what it was
// counted as).
inline uint32_t SmallFree(void* block, uintptr_t offset)
{
    SmallPage* page = SmallPageAt(offset);
    uint32_t bytes = page->blockBytes;
    if (__builtin_expect(page->owner.load(std::memory_order_relaxed) == t_SmallHeap, 1))
    {
        *static_cast<void**>(block) = page->free;
        page->free = block;
        uint32_t used = --page->used;
        if (__builtin_expect(used == 0 || !page->listed, 0))
            SmallPageLocalSlow(page);
    }
    else
        SmallFreeRemote(page, block);
    return bytes;
}

// Gives back the calling thread's empty pages and takes back what other threads
// freed into its pages; with `release`, the heap itself goes idle for a later
// thread (thread exit).
void SmallHeapTrim(bool release);
size_t SmallHeapFormatOverview(char* buffer, size_t capacity);

struct SmallHeapUsage
{
    size_t pagesInUse; // held by thread heaps
    size_t idlePages;  // given back, ready for any class
    size_t heaps;      // thread heaps ever created (running or idle)
};
SmallHeapUsage GetSmallHeapUsage();
} // namespace memory_internal
