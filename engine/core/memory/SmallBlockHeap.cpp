// Small-block pages: size classes, the page source (one reserved address range,
// committed in steps), thread heaps and their slow paths.
//
// Sections: size classes, page source, page lists, remote frees, allocation slow
// path, local free slow path, thread heaps, overview.
#include "engine/core/memory/SmallBlockHeap.h"

#if !defined(ORVEX_SANITIZER_BUILD)

#include <cstdio>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace memory_internal
{
// ---------------------------------------------------------------------------
// Size classes.
namespace
{
constexpr uint32_t ClassBytes(uint32_t cls)
{
    return cls <= 16 ? cls * 16 : (cls <= 24 ? 256 + (cls - 16) * 32 : 512 + (cls - 24) * 64);
}

struct ClassTables
{
    uint8_t ofUnits[kMaxSmallBytes / 16 + 1] = {};
    uint16_t bytes[kSmallClassCount + 1] = {};
    constexpr ClassTables()
    {
        uint32_t cls = 1;
        for (uint32_t units = 0; units <= kMaxSmallBytes / 16; ++units)
        {
            while (ClassBytes(cls) < units * 16)
                ++cls;
            ofUnits[units] = static_cast<uint8_t>(cls);
        }
        for (uint32_t c = 0; c <= kSmallClassCount; ++c)
            bytes[c] = static_cast<uint16_t>(ClassBytes(c));
    }
};
constexpr ClassTables kTables;
static_assert(ClassBytes(kSmallClassCount) == kMaxSmallBytes);
} // namespace

const uint8_t kSmallClassOfUnits[kMaxSmallBytes / 16 + 1] = {
#define ORVEX_ROW(i) kTables.ofUnits[i]
    ORVEX_ROW(0),  ORVEX_ROW(1),  ORVEX_ROW(2),  ORVEX_ROW(3),  ORVEX_ROW(4),  ORVEX_ROW(5),  ORVEX_ROW(6),
    ORVEX_ROW(7),  ORVEX_ROW(8),  ORVEX_ROW(9),  ORVEX_ROW(10), ORVEX_ROW(11), ORVEX_ROW(12), ORVEX_ROW(13),
    ORVEX_ROW(14), ORVEX_ROW(15), ORVEX_ROW(16), ORVEX_ROW(17), ORVEX_ROW(18), ORVEX_ROW(19), ORVEX_ROW(20),
    ORVEX_ROW(21), ORVEX_ROW(22), ORVEX_ROW(23), ORVEX_ROW(24), ORVEX_ROW(25), ORVEX_ROW(26), ORVEX_ROW(27),
    ORVEX_ROW(28), ORVEX_ROW(29), ORVEX_ROW(30), ORVEX_ROW(31), ORVEX_ROW(32), ORVEX_ROW(33), ORVEX_ROW(34),
    ORVEX_ROW(35), ORVEX_ROW(36), ORVEX_ROW(37), ORVEX_ROW(38), ORVEX_ROW(39), ORVEX_ROW(40), ORVEX_ROW(41),
    ORVEX_ROW(42), ORVEX_ROW(43), ORVEX_ROW(44), ORVEX_ROW(45), ORVEX_ROW(46), ORVEX_ROW(47), ORVEX_ROW(48),
    ORVEX_ROW(49), ORVEX_ROW(50), ORVEX_ROW(51), ORVEX_ROW(52), ORVEX_ROW(53), ORVEX_ROW(54), ORVEX_ROW(55),
    ORVEX_ROW(56), ORVEX_ROW(57), ORVEX_ROW(58), ORVEX_ROW(59), ORVEX_ROW(60), ORVEX_ROW(61), ORVEX_ROW(62),
    ORVEX_ROW(63), ORVEX_ROW(64),
#undef ORVEX_ROW
};

const uint16_t kSmallClassBytes[kSmallClassCount + 1] = {
    ClassBytes(0),  ClassBytes(1),  ClassBytes(2),  ClassBytes(3),  ClassBytes(4),  ClassBytes(5),  ClassBytes(6),
    ClassBytes(7),  ClassBytes(8),  ClassBytes(9),  ClassBytes(10), ClassBytes(11), ClassBytes(12), ClassBytes(13),
    ClassBytes(14), ClassBytes(15), ClassBytes(16), ClassBytes(17), ClassBytes(18), ClassBytes(19), ClassBytes(20),
    ClassBytes(21), ClassBytes(22), ClassBytes(23), ClassBytes(24), ClassBytes(25), ClassBytes(26), ClassBytes(27),
    ClassBytes(28), ClassBytes(29), ClassBytes(30), ClassBytes(31), ClassBytes(32),
};

// ---------------------------------------------------------------------------
// Page source: one address range reserved without access, made usable in steps
// as pages are needed, followed by the table of page descriptors (made usable in
// the same steps). Pages given back stay in the range; beyond a small cache their
// memory is returned to the system (the range keeps them reserved).
namespace
{
constexpr size_t kCommitStep = size_t(4) << 20;
constexpr size_t kTableBytesPerPage = sizeof(SmallPage);
static_assert(kCommitStep / kSmallPageBytes * kTableBytesPerPage % 4096 == 0, "table steps are whole system pages");
constexpr size_t kIdlePagesKept = 64;
// Largest range tried first; halved until the system grants one.
constexpr size_t kLargestRange = size_t(16) << 30;
constexpr size_t kSmallestRange = size_t(64) << 20;

struct PageSource
{
    std::mutex lock;
    bool reserveTried = false;
    uintptr_t base = 0;
    size_t reserved = 0;
    size_t committed = 0;
    // Idle pages: the most recently given back first and still backed by memory;
    // beyond kIdlePagesKept the oldest lose their memory and move to `cold`.
    SmallPage* warm = nullptr;
    SmallPage* warmTail = nullptr;
    size_t warmCount = 0;
    SmallPage* cold = nullptr;
    size_t idleCount = 0;
    size_t pagesInUse = 0;
    SmallHeap* idleHeaps = nullptr;
    size_t heapCount = 0;
};

// Never destroyed: blocks are freed by static destructors after ours would run.
PageSource& Source()
{
    alignas(PageSource) static unsigned char storage[sizeof(PageSource)];
    static PageSource* source = new (storage) PageSource();
    return *source;
}

constinit SmallPage s_EmptyPage;
constinit SmallHeap s_EmptyHeap(&s_EmptyPage);

char* PageMemory(const SmallPage* page)
{
    return reinterpret_cast<char*>(g_SmallRegionBase.load(std::memory_order_relaxed) +
                                   (page - g_SmallPageTable.load(std::memory_order_relaxed)) * kSmallPageBytes);
}

// Caller holds the lock.
bool Reserve(PageSource& s)
{
    if (s.reserveTried)
        return s.reserved != 0;
    s.reserveTried = true;
    for (size_t bytes = kLargestRange; bytes >= kSmallestRange; bytes /= 2)
    {
        size_t table = bytes / kSmallPageBytes * kTableBytesPerPage;
        void* mem = mmap(nullptr, bytes + kSmallPageBytes + table, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mem == MAP_FAILED)
            continue;
        uintptr_t raw = reinterpret_cast<uintptr_t>(mem);
        s.base = (raw + kSmallPageBytes - 1) & ~(uintptr_t(kSmallPageBytes) - 1);
        s.reserved = bytes;
        // The table first, the range last: a block can only be seen as small once
        // its descriptor can be found.
        g_SmallPageTable.store(reinterpret_cast<SmallPage*>(s.base + bytes), std::memory_order_relaxed);
        g_SmallRegionBase.store(s.base, std::memory_order_relaxed);
        g_SmallRegionBytes.store(bytes, std::memory_order_relaxed);
        return true;
    }
    return false;
}

SmallPage* TakePage(SmallHeap* heap, uint32_t cls)
{
    PageSource& s = Source();
    char* mem = nullptr;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (SmallPage* p = s.warm ? s.warm : s.cold)
        {
            if (p == s.warm)
            {
                s.warm = p->next;
                if (s.warm)
                    s.warm->prev = nullptr;
                else
                    s.warmTail = nullptr;
                s.warmCount--;
            }
            else
                s.cold = p->next;
            s.idleCount--;
            mem = PageMemory(p);
        }
        else
        {
            if (!Reserve(s))
                return nullptr;
            size_t carved = s.pagesInUse + s.idleCount;
            size_t offset = carved * kSmallPageBytes;
            if (offset + kSmallPageBytes > s.reserved)
                return nullptr;
            if (offset + kSmallPageBytes > s.committed)
            {
                // The range is a whole number of steps (a power of two of at least 64 MB).
                char* table =
                    reinterpret_cast<char*>(s.base + s.reserved) + s.committed / kSmallPageBytes * kTableBytesPerPage;
                if (mprotect(table, kCommitStep / kSmallPageBytes * kTableBytesPerPage, PROT_READ | PROT_WRITE) != 0 ||
                    mprotect(reinterpret_cast<void*>(s.base + s.committed), kCommitStep, PROT_READ | PROT_WRITE) != 0)
                    return nullptr;
                s.committed += kCommitStep;
            }
            mem = reinterpret_cast<char*>(s.base + offset);
            fresh = true;
        }
        s.pagesInUse++;
    }
    // A descriptor is constructed once, when its page is first carved; a page
    // given back and taken again has its fields reset (a heap that parked the page
    // may still read its owner).
    SmallPage* page = SmallPageOf(mem);
    if (fresh)
        new (page) SmallPage();
    uint32_t bytes = kSmallClassBytes[cls];
    page->free = nullptr;
    page->used = 0;
    page->blockBytes = bytes;
    page->next = page->prev = nullptr;
    page->bump = mem;
    page->end = mem + kSmallPageBytes / bytes * bytes;
    page->sizeClass = cls;
    page->listed = false;
    page->remoteFree.store(0, std::memory_order_relaxed);
    page->notifiedNext = nullptr;
    page->owner.store(heap, std::memory_order_relaxed);
    return page;
}

// Pages are only ever carved from the front of the range, so the idle ones plus
// those in use are exactly the carved ones.
void ReleasePage(SmallPage* page)
{
    PageSource& s = Source();
    page->owner.store(nullptr, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(s.lock);
    page->prev = nullptr;
    page->next = s.warm;
    if (s.warm)
        s.warm->prev = page;
    else
        s.warmTail = page;
    s.warm = page;
    s.warmCount++;
    s.idleCount++;
    s.pagesInUse--;
    if (s.warmCount <= kIdlePagesKept)
        return;
    SmallPage* oldest = s.warmTail;
    s.warmTail = oldest->prev;
    s.warmTail->next = nullptr;
    s.warmCount--;
    madvise(PageMemory(oldest), kSmallPageBytes, MADV_DONTNEED); // reads as zeros when taken again
    oldest->next = s.cold;
    s.cold = oldest;
}

// ---------------------------------------------------------------------------
// Page lists (owner only).
void Link(SmallHeap* h, SmallPage* page)
{
    uint32_t cls = page->sizeClass;
    page->prev = nullptr;
    page->next = h->pages[cls];
    if (page->next)
        page->next->prev = page;
    h->pages[cls] = page;
    page->listed = true;
}

void Unlink(SmallHeap* h, SmallPage* page)
{
    if (page->prev)
        page->prev->next = page->next;
    else
        h->pages[page->sizeClass] = page->next;
    if (page->next)
        page->next->prev = page->prev;
    page->next = page->prev = nullptr;
    page->listed = false;
}

// Returns an empty page unless it is the one its class allocates from (keeping
// that one saves a round trip when a class keeps going up and down by a block).
bool ReleaseIfEmpty(SmallHeap* h, SmallPage* page)
{
    if (page->used != 0 || h->current[page->sizeClass] == page ||
        (page->remoteFree.load(std::memory_order_relaxed) & kPageStateMask) == kPageNotified)
        return false;
    if (page->listed)
        Unlink(h, page);
    ReleasePage(page);
    return true;
}

// Parks a page that just became empty; gives back the one it pushes out if that
// one is still empty and still ours (it may have filled up, or been given back
// and taken by anyone since).
void ReleaseLater(SmallHeap* h, SmallPage* page)
{
    if (page->used != 0)
        return;
    SmallPage*& slot = h->emptied[h->emptiedNext++ % SmallHeap::kEmptiedPages];
    SmallPage* old = slot;
    slot = page;
    if (old && old != page && old->owner.load(std::memory_order_relaxed) == h)
        ReleaseIfEmpty(h, old);
}

// Puts a list of blocks another thread freed back on the page's free list.
void TakeBack(SmallPage* page, uintptr_t list)
{
    void* head = reinterpret_cast<void*>(list & ~kPageStateMask);
    if (!head)
        return;
    uint32_t n = 1;
    void* tail = head;
    while (void* next = *static_cast<void**>(tail))
    {
        tail = next;
        ++n;
    }
    *static_cast<void**>(tail) = page->free;
    page->free = head;
    page->used -= n;
}

// Takes the blocks other threads freed, leaving the page's state as it is.
void Collect(SmallPage* page)
{
    uintptr_t old = page->remoteFree.load(std::memory_order_relaxed);
    while (!page->remoteFree.compare_exchange_weak(old, old & kPageStateMask, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
    {
    }
    TakeBack(page, old);
}

// Pages announced as having been handed blocks while full: back into the lists,
// or back to the source when every block has come home.
void CollectNotified(SmallHeap* h)
{
    SmallPage* page = h->notified.exchange(nullptr, std::memory_order_acquire);
    while (page)
    {
        SmallPage* next = page->notifiedNext;
        uintptr_t old = page->remoteFree.load(std::memory_order_relaxed);
        while (!page->remoteFree.compare_exchange_weak(old, kPageListed, std::memory_order_acquire,
                                                       std::memory_order_relaxed))
        {
        }
        TakeBack(page, old);
        if (!page->listed)
            Link(h, page);
        ReleaseLater(h, page);
        page = next;
    }
}

// Marks a dry page full before it leaves the list. False when another thread has
// just handed a block back (collect and look again).
bool MarkFull(SmallPage* page)
{
    uintptr_t old = page->remoteFree.load(std::memory_order_relaxed);
    for (;;)
    {
        if (old & ~kPageStateMask)
            return false;
        // Already announced (it was full before, and a local free relisted it):
        // it comes back through the notified list.
        if ((old & kPageStateMask) == kPageNotified)
            return true;
        if (page->remoteFree.compare_exchange_weak(old, kPageFull, std::memory_order_acq_rel,
                                                   std::memory_order_relaxed))
            return true;
    }
}

// Carves the next few blocks of the page's untouched remainder, in address order.
void Extend(SmallPage* page)
{
    uint32_t bytes = page->blockBytes;
    size_t left = static_cast<size_t>(page->end - page->bump) / bytes;
    size_t count = 4096 / bytes;
    if (count < 8)
        count = 8;
    if (count > left)
        count = left;
    if (count == 0)
        return;
    char* first = page->bump;
    char* last = first + (count - 1) * bytes;
    for (char* b = first; b < last; b += bytes)
        *reinterpret_cast<void**>(b) = b + bytes;
    *reinterpret_cast<void**>(last) = page->free;
    page->free = first;
    page->bump = last + bytes;
}

inline void* Pop(SmallPage* page)
{
    void* block = page->free;
    page->free = *static_cast<void**>(block);
    page->used++;
    return block;
}

__thread bool t_HeapRetired = false;

struct HeapExitHook
{
    bool armed = false;
    ~HeapExitHook()
    {
        if (armed)
            SmallHeapTrim(true);
        t_HeapRetired = true;
    }
};
thread_local HeapExitHook t_HeapExitHook;

SmallHeap* AcquireHeap()
{
    if (t_HeapRetired)
        return nullptr;
    PageSource& s = Source();
    SmallHeap* h = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.idleHeaps)
        {
            h = s.idleHeaps;
            s.idleHeaps = h->nextIdle;
            h->nextIdle = nullptr;
        }
    }
    if (!h)
    {
        // Mapped directly: heaps live for the whole process and must not come from
        // the allocator they stand for.
        void* mem = mmap(nullptr, sizeof(SmallHeap), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED)
            return nullptr;
        h = new (mem) SmallHeap(&s_EmptyPage);
        std::lock_guard<std::mutex> guard(s.lock);
        s.heapCount++;
    }
    t_HeapExitHook.armed = true;
    t_SmallHeap = h;
    return h;
}
} // namespace

__thread SmallHeap* t_SmallHeap = &s_EmptyHeap;
constinit std::atomic<uintptr_t> g_SmallRegionBase{0};
constinit std::atomic<uintptr_t> g_SmallRegionBytes{0};
constinit std::atomic<SmallPage*> g_SmallPageTable{nullptr};

// ---------------------------------------------------------------------------
// Remote frees: push the block; the first block into a full page announces the
// page to its heap. The owner is read before the push: once the block is in, the
// owner may take it and give the page away.
void SmallFreeRemote(SmallPage* page, void* block)
{
    SmallHeap* owner = page->owner.load(std::memory_order_relaxed);
    uintptr_t old = page->remoteFree.load(std::memory_order_relaxed);
    uintptr_t state;
    do
    {
        *static_cast<uintptr_t*>(block) = old & ~kPageStateMask;
        state = old & kPageStateMask;
    } while (!page->remoteFree.compare_exchange_weak(
        old, reinterpret_cast<uintptr_t>(block) | (state == kPageFull ? kPageNotified : state),
        std::memory_order_release, std::memory_order_relaxed));
    if (state != kPageFull)
        return;
    // Only this thread saw the page full, so the page is announced once; it stays
    // in use until its heap has taken it off the notified list.
    SmallPage* head = owner->notified.load(std::memory_order_relaxed);
    do
        page->notifiedNext = head;
    while (!owner->notified.compare_exchange_weak(head, page, std::memory_order_release, std::memory_order_relaxed));
}

// ---------------------------------------------------------------------------
// Allocation slow path: the current page of the class is dry.
void* SmallAllocateSlow(uint32_t cls)
{
    SmallHeap* h = t_SmallHeap;
    if (h == &s_EmptyHeap && !(h = AcquireHeap()))
        return nullptr;
    if (h->notified.load(std::memory_order_relaxed))
        CollectNotified(h);
    SmallPage* page = h->pages[cls];
    while (page)
    {
        if (page->remoteFree.load(std::memory_order_relaxed) & ~kPageStateMask)
            Collect(page);
        if (!page->free)
            Extend(page);
        if (page->free)
        {
            h->current[cls] = page;
            return Pop(page);
        }
        SmallPage* next = page->next;
        if (!MarkFull(page))
            continue;
        Unlink(h, page);
        page = next;
    }
    page = TakePage(h, cls);
    if (!page)
    {
        h->current[cls] = &s_EmptyPage;
        return nullptr;
    }
    Link(h, page);
    Extend(page);
    h->current[cls] = page;
    return Pop(page);
}

// ---------------------------------------------------------------------------
// Local free slow path: the page was out of the list (full) or is now empty.
void SmallPageLocalSlow(SmallPage* page)
{
    SmallHeap* h = page->owner.load(std::memory_order_relaxed);
    if (!page->listed)
    {
        // Full -> listed, so that the next remote free does not announce it; an
        // announced page is relisted here and also comes through the notified list.
        uintptr_t old = page->remoteFree.load(std::memory_order_relaxed);
        while ((old & kPageStateMask) == kPageFull &&
               !page->remoteFree.compare_exchange_weak(old, old & ~kPageStateMask, std::memory_order_acq_rel,
                                                       std::memory_order_relaxed))
        {
        }
        Link(h, page);
    }
    ReleaseLater(h, page);
}

// ---------------------------------------------------------------------------
// Thread heaps.
void SmallHeapTrim(bool release)
{
    SmallHeap* h = t_SmallHeap;
    if (h == &s_EmptyHeap)
        return;
    CollectNotified(h);
    for (uint32_t cls = 1; cls <= kSmallClassCount; ++cls)
    {
        SmallPage* page = h->pages[cls];
        while (page)
        {
            SmallPage* next = page->next;
            Collect(page);
            if (page->used == 0 && h->current[cls] == page)
                h->current[cls] = &s_EmptyPage;
            ReleaseIfEmpty(h, page);
            page = next;
        }
    }
    if (!release)
        return;
    t_SmallHeap = &s_EmptyHeap;
    PageSource& s = Source();
    std::lock_guard<std::mutex> guard(s.lock);
    h->nextIdle = s.idleHeaps;
    s.idleHeaps = h;
}

// ---------------------------------------------------------------------------
// Overview.
SmallHeapUsage GetSmallHeapUsage()
{
    PageSource& s = Source();
    std::lock_guard<std::mutex> guard(s.lock);
    return {s.pagesInUse, s.idleCount, s.heapCount};
}

size_t SmallHeapFormatOverview(char* buffer, size_t capacity)
{
    PageSource& s = Source();
    int n;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        n = std::snprintf(
            buffer, capacity,
            "[ALLOC_DEFAULT] small-block pages of %zu KB: %zu in use, %zu idle, %zu MB committed of %zu MB "
            "reserved, %zu thread heaps\n",
            kSmallPageBytes / 1024, s.pagesInUse, s.idleCount, s.committed >> 20, s.reserved >> 20, s.heapCount);
    }
    return n < 0 ? 0 : (static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity ? capacity - 1 : 0);
}
} // namespace memory_internal

#endif // !ORVEX_SANITIZER_BUILD
