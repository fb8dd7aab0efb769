// The memory manager: routes each label to its allocator and reports running out
// of memory.
//
// Sections: allocator instances, scratch (TempAlloc), routing entry points,
// out-of-memory report, MemoryManager, pools registry.
#include "engine/core/memory/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/DebugAllocator.h"
#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/HeapAllocator.h"
#include "engine/core/memory/StackAllocator.h"
#include "engine/core/memory/TLSAllocator.h"
#include "engine/core/memory/TempJobAllocator.h"

using namespace memory_internal;

void LinkGlobalNewDelete();
// Taking the address makes the linker bring in the object that defines the function, even out of a
// static library. The attribute keeps the pointer although nothing reads it.
[[gnu::used]] static void (*const s_LinkGlobalNewDelete)() = &LinkGlobalNewDelete;

namespace
{
// ---------------------------------------------------------------------------
// Allocator instances. All are created on first use and never destroyed: blocks
// may be freed by static destructors that run after ours would have.
std::atomic<bool> s_UseDebugAllocator{false};
// Once the checking allocator has served a block, every free must ask it.
std::atomic<bool> s_DebugAllocatorUsed{false};

// Builds one T per type in static storage and keeps only a pointer to it, so no destructor is
// registered for exit. The instance is shared by type: a second Forever<std::mutex>() in this file
// would return the pools' mutex.
template <typename T> T& Forever()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* instance = new (storage) T();
    return *instance;
}

DebugAllocator& Debug()
{
    return Forever<DebugAllocator>();
}

inline void* BackingAllocate(size_t size, size_t alignment, MemoryLabel label, const char* file, int line)
{
    if (__builtin_expect(s_UseDebugAllocator.load(std::memory_order_relaxed), 0))
    {
        // Set before the block exists, so whoever receives the block and frees it finds the flag
        // already up. It is not cleared when the checking allocator is switched off, since its
        // blocks may still be live.
        s_DebugAllocatorUsed.store(true, std::memory_order_relaxed);
        return Debug().Allocate(size, alignment, label, file, line);
    }
    return HeapAllocate(size, alignment, label);
}

// The flag is tested first, so a run that never used the checking allocator neither creates it nor
// pays for the lookup.
inline bool IsDebugBlock(const void* block)
{
    return __builtin_expect(s_DebugAllocatorUsed.load(std::memory_order_relaxed), 0) && Debug().Contains(block);
}

inline void BackingFree(void* block, MemoryLabel label)
{
    if (IsDebugBlock(block))
        Debug().Free(block);
    else
        HeapFree(block, label);
}

// The current setting matters only for a null block, which is a plain allocation. An existing
// block is resized by its owner even if the checking allocator was switched on or off since.
void* BackingReallocate(void* block, size_t size, size_t alignment, MemoryLabel label, const char* file, int line)
{
    // A block stays with the allocator that made it.
    if (IsDebugBlock(block))
        return Debug().Reallocate(block, size, alignment, label, file, line);
    if (block == nullptr)
        return BackingAllocate(size, alignment, label, file, line);
    return HeapReallocate(block, size, alignment, label);
}

// Forever default-constructs its type, so this wrapper supplies the two backing functions that the
// job scratch allocator takes as constructor arguments.
struct TempJobHolder
{
    TempJobAllocator allocator{&BackingAllocate, &BackingFree};
};

TempJobAllocator& TempJob()
{
    return Forever<TempJobHolder>().allocator;
}

// ---------------------------------------------------------------------------
// Scratch: the per-thread stack allocator behind "TempAlloc".
constinit TLSAllocator<StackAllocator> s_TempAllocator("ALLOC_TEMP_THREAD");

// Releases a thread's scratch when the thread ends without doing it itself.
struct ScratchExitHook
{
    // Stays false on threads that never got scratch, so their exit does not touch s_TempAllocator.
    bool armed = false;
    ~ScratchExitHook()
    {
        if (armed)
            s_TempAllocator.ThreadCleanup();
    }
};
thread_local ScratchExitHook t_ScratchHook;

void* TempAllocate(size_t size, size_t alignment, const char* file, int line)
{
    if (StackAllocator* stack = TLSAllocator<StackAllocator>::Current())
        if (void* p = stack->Allocate(size, alignment))
            return p;
    // Full, or a thread without scratch: the heap takes it under its own label.
    return BackingAllocate(size, alignment, kMemTempOverflow, file, line);
}

// TempAllocate may have served the block from the stack or from the heap, and the caller cannot
// tell which. Ownership by address decides, and the overflow label matches the one the heap block
// was counted under.
void TempFree(void* block)
{
    StackAllocator* stack = TLSAllocator<StackAllocator>::Current();
    if (stack && stack->Owns(block))
        stack->Free(block);
    else
        BackingFree(block, kMemTempOverflow);
}

// Tries to keep a stack block on the stack and moves it to the heap when that fails. A block that
// already overflowed stays on the heap, even if the stack has room again.
void* TempReallocate(void* block, size_t size, size_t alignment, const char* file, int line)
{
    StackAllocator* stack = TLSAllocator<StackAllocator>::Current();
    if (!block)
        return TempAllocate(size, alignment, file, line);
    if (!stack || !stack->Owns(block))
        return BackingReallocate(block, size, alignment, kMemTempOverflow, file, line);
    if (void* p = stack->Reallocate(block, size, alignment))
        return p;
    // Allocate, copy, then free: if the heap has no memory either, the old block is still intact
    // and the caller keeps it.
    void* fresh = BackingAllocate(size, alignment, kMemTempOverflow, file, line);
    if (!fresh)
        return nullptr;
    size_t old = stack->BlockSize(block);
    // Copies the smaller of the two sizes: growing from 100 to 300 bytes copies 100, shrinking
    // from 300 to 100 copies 100 as well.
    std::memcpy(fresh, block, old < size ? old : size);
    stack->Free(block);
    return fresh;
}

// Yields a power of two of at least 16, the form passed on to the allocators: 0 and 8 become 16,
// and 64 stays 64.
inline size_t NormaliseAlignment(size_t alignment)
{
    if (alignment <= kDefaultMemoryAlignment)
        return kDefaultMemoryAlignment;
    // Rounds up to the next power of two. For 48 there are 58 leading zeros, so the shift is 64 -
    // 58 = 6 and the result is 64.
    if (alignment & (alignment - 1))
        alignment = size_t(1) << (64 - __builtin_clzll(alignment));
    return alignment;
}

// Returns null in either case; the option only decides whether the failure is logged first.
// Callers of the allocation functions therefore have to handle null even without the option.
__attribute__((noinline, cold)) void* OutOfMemory(size_t size, size_t alignment, MemoryLabel label, int options,
                                                  const char* file, int line)
{
    if (options & kAllocateOptionReturnNullIfOutOfMemory)
        return nullptr;
    // Static, because 16 KB is much to ask of a small thread stack and the heap has just failed.
    // The mutex keeps two failing threads from writing into the buffer at once.
    static char message[16384];
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    FormatOutOfMemoryMessage(message, sizeof(message), size, alignment, label, file, line);
    LogReport(message, 0, file, line, kLogModeError);
    return nullptr;
}

// Turns the result of snprintf into the number of characters really in the buffer. snprintf
// returns the length it wanted to write: 25 with a capacity of 10 becomes 9, leaving out the
// terminator. An error counts as 0. The result stays below a non-zero capacity, so the space left
// after adding it is at least 1.
size_t Clamp(int n, size_t capacity)
{
    if (n < 0 || capacity == 0)
        return 0;
    return static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity - 1;
}

// ---------------------------------------------------------------------------
// Pools registry (intrusive through the pools themselves).
std::mutex& PoolsLock()
{
    return Forever<std::mutex>();
}
// Head of the list linked through m_NextRegistered; read and changed only under PoolsLock.
FixedSizePool* s_FirstPool = nullptr;
} // namespace

// ---------------------------------------------------------------------------
// Entry points. The common case (a small block under an ordinary label, no
// checking allocator) is served inline from the thread's pages; the rest goes
// through the routing below.
inline bool IsScratchLabel(MemoryLabel label)
{
    // One unsigned comparison covers both ends of the range. With TempAlloc as 1 and TempJobAlloc
    // as 2, label 0 wraps to a huge value and fails, 2 gives 1 <= 1 and passes, 3 gives 2 and
    // fails. The two labels must stay adjacent in the enum.
    return static_cast<uint32_t>(label - kMemTempAlloc) <= static_cast<uint32_t>(kMemTempJobAlloc - kMemTempAlloc);
}

// Handles what the inline path declines, including a thread's first allocation, when its counters
// are still null. Kept out of line so that AllocateWithLabel stays small.
__attribute__((noinline)) static void* AllocateRouted(size_t size, size_t alignment, MemoryLabel label, int options,
                                                      const char* file, int line)
{
    alignment = NormaliseAlignment(alignment);
    void* p;
    if (__builtin_expect(label >= kMemTempAlloc && label <= kMemTempJobAlloc, 0))
        p = label == kMemTempAlloc ? TempAllocate(size, alignment, file, line)
                                   : TempJob().Allocate(size, alignment, file, line);
    else
        p = BackingAllocate(size, alignment, label, file, line);
    if (__builtin_expect(p == nullptr, 0))
        return OutOfMemory(size, alignment, label, options, file, line);
    return p;
}

__attribute__((noinline)) static void FreeRouted(void* block, MemoryLabel label)
{
    // Null stops here, so the scratch allocators and BackingFree are not handed it by this
    // function.
    if (block == nullptr)
        return;
    if (__builtin_expect(label >= kMemTempAlloc && label <= kMemTempJobAlloc, 0))
    {
        if (label == kMemTempAlloc)
            TempFree(block);
        else
            TempJob().Free(block);
        return;
    }
    BackingFree(block, label);
}

// Alignments up to the default skip normalising, because the small-block path accepts any of them.
// The checking allocator has to be ruled out first, or small blocks would bypass its guard bytes.
void* AllocateWithLabel(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
#if !defined(ORVEX_SANITIZER_BUILD)
    if (__builtin_expect(size <= kMaxSmallBytes && alignment <= kDefaultMemoryAlignment && !IsScratchLabel(label) &&
                             !s_UseDebugAllocator.load(std::memory_order_relaxed),
                         1))
        if (void* p = HeapTryAllocateSmall(size, label); __builtin_expect(p != nullptr, 1))
            return p;
#endif
    return AllocateRouted(size, alignment, label, options, file, line);
}

// The label must be the one the block was allocated under. It selects the allocator, and the
// block's size is subtracted from that label's totals, so another label would leave both totals
// wrong.
void FreeWithLabel(void* block, MemoryLabel label)
{
#if !defined(ORVEX_SANITIZER_BUILD)
    // Blocks of the checking allocator never lie in the small-page range.
    if (__builtin_expect(!IsScratchLabel(label), 1))
    {
        // Not set when the block lies outside the small pages, so it is read only after
        // kPageChanged.
        SmallPage* page;
        SmallFreeResult r = HeapTryFreeSmall(block, label, page);
        if (__builtin_expect(r == SmallFreeResult::kDone, 1))
            return;
        // The block is already freed and counted at this point; only the page's bookkeeping
        // remains. Going on to FreeRouted would free it a second time.
        if (r == SmallFreeResult::kPageChanged)
            return SmallPageLocalSlow(page);
    }
#endif
    FreeRouted(block, label);
}

// Has no inline path: the label alone picks the allocator, and each branch treats a null block as
// its own case or passes it on.
void* ReallocateWithLabel(void* block, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                          int line)
{
    alignment = NormaliseAlignment(alignment);
    void* p;
    if (label == kMemTempAlloc)
        p = TempReallocate(block, size, alignment, file, line);
    else if (label == kMemTempJobAlloc)
        p = TempJob().Reallocate(block, size, alignment, file, line);
    else
        p = BackingReallocate(block, size, alignment, label, file, line);
    if (p == nullptr)
        return OutOfMemory(size, alignment, label, options, file, line);
    return p;
}

void InitializeMainThreadScratch()
{
    InitializeCurrentThreadScratch(kMainThreadScratchSize);
}

void InitializeCurrentThreadScratch(size_t bytes)
{
    // A second call on the same thread keeps the existing scratch and ignores the new size.
    if (TLSAllocator<StackAllocator>::Current())
        return;
    if (!s_TempAllocator.ThreadInitialize(bytes, kMemTempAlloc))
    {
        // Reported but not fatal: without scratch, TempAllocate serves the thread from the heap
        // under the overflow label.
        OutOfMemory(bytes, 64, kMemTempAlloc, 0, __FILE__, __LINE__);
        return;
    }
    // Armed only after success. Using the thread_local here also gets its destructor registered
    // for this thread, which is what releases the scratch at exit.
    t_ScratchHook.armed = true;
}

void ReleaseCurrentThreadAllocators()
{
    if (StackAllocator* stack = TLSAllocator<StackAllocator>::Current())
    {
        if (stack->LiveBlocks() != 0)
        {
            // Its blocks would dangle: keep the scratch alive rather than free it under them.
            ErrorString(
                "ReleaseCurrentThreadAllocators: the thread still holds \"TempAlloc\" blocks; its scratch is kept");
        }
        else
            s_TempAllocator.ThreadCleanup();
    }
    // Runs even when the scratch was kept, since the heap pages do not depend on it.
    HeapFlushCurrentThread();
}

// Writes the failed request first and the allocator overview after it, so a short buffer cuts off
// the overview before the essentials.
size_t FormatOutOfMemoryMessage(char* buffer, size_t capacity, size_t size, size_t alignment, MemoryLabel label,
                                const char* file, int line)
{
    if (capacity == 0)
        return 0;
    size_t n =
        Clamp(std::snprintf(buffer, capacity,
                            "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu "
                            "alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
                            size, alignment, GetMemoryLabelName(label), line, file ? file : ""),
              capacity);
    // Starts on the terminator of the first part. Clamp left n below capacity, so at least one
    // byte remains for the overview.
    n += MemoryManagerInstance().FormatOverview(buffer + n, capacity - n);
    return n;
}

// ---------------------------------------------------------------------------
// MemoryManager.
namespace
{
// Zero until InitialiseLabelMap has run, which would send every label to number 0. MapLabel
// therefore checks the flag before it reads an entry.
std::atomic<int32_t> s_LabelMap[kMemLabelBuiltinCount];
std::atomic<bool> s_LabelMapInitialised{false};
std::once_flag s_LabelMapOnce;

// Fills the table with the identity mapping once, however many threads arrive together.
void InitialiseLabelMap()
{
    std::call_once(s_LabelMapOnce,
                   []
                   {
                       for (int32_t i = 0; i < kMemLabelBuiltinCount; ++i)
                           s_LabelMap[i].store(i, std::memory_order_relaxed);
                       // The release store comes after the loop, so a reader that sees true
                       // through its acquire load also sees the filled table.
                       s_LabelMapInitialised.store(true, std::memory_order_release);
                   });
}
} // namespace

// The object has no data members; its state lives in this file's statics. Creating it on first use
// lets static initialisers call it.
MemoryManager& MemoryManagerInstance()
{
    static MemoryManager instance;
    return instance;
}

void SetUseDebugAllocator(bool enable)
{
    MemoryManagerInstance().SetUseDebugAllocator(enable);
}

// The final flush reaches only the calling thread's pages; other threads flush theirs through
// ReleaseCurrentThreadAllocators.
void MemoryManager::FrameMaintenance(bool finalCleanup)
{
    TempJob().FrameMaintenance();
    if (finalCleanup)
        HeapFlushCurrentThread();
}

uint32_t MemoryManager::GetFrameIndex() const
{
    return TempJob().FrameIndex();
}

// Run-time labels, negative values and any label asked about before the first mapping come back
// unchanged.
MemoryLabel MemoryManager::MapLabel(MemoryLabel label) const
{
    if (label < 0 || label >= kMemLabelBuiltinCount || !s_LabelMapInitialised.load(std::memory_order_acquire))
        return label;
    return static_cast<MemoryLabel>(s_LabelMap[label].load(std::memory_order_relaxed));
}

void MemoryManager::SetLabelMapping(MemoryLabel from, MemoryLabel to)
{
    if (from < 0 || from >= kMemLabelBuiltinCount)
        return;
    // The identity mapping has to be in place before the entry is written, or the later fill would
    // overwrite it.
    InitialiseLabelMap();
    s_LabelMap[from].store(to, std::memory_order_relaxed);
}

// Mapping a label to itself is the unmapped state, so no separate marker is needed.
void MemoryManager::ClearLabelMapping(MemoryLabel from)
{
    SetLabelMapping(from, from);
}

MemoryLabelStatistics MemoryManager::GetLabelStatistics(MemoryLabel label) const
{
    return SumLabel(label);
}

void MemoryManager::SetUseDebugAllocator(bool enable)
{
    if (enable)
        Debug(); // create it before any thread can route a block to it
    s_UseDebugAllocator.store(enable, std::memory_order_relaxed);
}

// Tells only where new blocks go. After switching off it returns false, while older checked blocks
// are still recognised when they are freed.
bool MemoryManager::IsUsingDebugAllocator() const
{
    return s_UseDebugAllocator.load(std::memory_order_relaxed);
}

// Answers 0 without creating the checking allocator if it has not served a block.
uint64_t MemoryManager::GetDetectedCorruptionCount() const
{
    return s_DebugAllocatorUsed.load(std::memory_order_relaxed) ? Debug().CorruptionCount() : 0;
}

// Each section is written at buffer + n and adds its clamped length, so a full buffer truncates
// the text instead of overrunning. The scratch line describes the calling thread only.
size_t MemoryManager::FormatOverview(char* buffer, size_t capacity) const
{
    if (capacity == 0)
        return 0;
    size_t n = Clamp(std::snprintf(buffer, capacity, "Allocator overview:\n"), capacity);
    n += HeapFormatOverview(buffer + n, capacity - n);
    if (s_DebugAllocatorUsed.load(std::memory_order_relaxed))
        n += Debug().FormatOverview(buffer + n, capacity - n);
    if (StackAllocator* stack = TLSAllocator<StackAllocator>::Current())
        n += Clamp(std::snprintf(
                       buffer + n, capacity - n, "[%s] this thread: used %zu B of %zu B, peak %zu B, %zu live blocks\n",
                       s_TempAllocator.GetName(), stack->Used(), stack->Capacity(), stack->Peak(), stack->LiveBlocks()),
                   capacity - n);
    else
        n += Clamp(
            std::snprintf(buffer + n, capacity - n, "[%s] this thread has no scratch\n", s_TempAllocator.GetName()),
            capacity - n);
    n += Clamp(std::snprintf(buffer + n, capacity - n, "[ALLOC_TEMP_JOB] frame %u, %llu live blocks\n",
                             TempJob().FrameIndex(), static_cast<unsigned long long>(TempJob().LiveBlocks())),
               capacity - n);
    {
        // Held for the whole walk, so a pool cannot unregister while its figures are being read.
        std::lock_guard<std::mutex> guard(PoolsLock());
        for (FixedSizePool* pool = s_FirstPool; pool; pool = pool->m_NextRegistered)
            n += Clamp(std::snprintf(buffer + n, capacity - n, "[Pool %s] %zu bubbles, %zu blocks of %zu B in use\n",
                                     pool->GetName(), pool->GetBubbleCount(), pool->GetAllocatedBlockCount(),
                                     pool->GetBlockSize()),
                       capacity - n);
    }
    // Stops once only the terminator's byte is left, which spares summing the remaining labels for
    // text that would not fit.
    for (int32_t label = 0; label < kMaxMemoryLabels && n + 1 < capacity; ++label)
    {
        MemoryLabelStatistics s = SumLabel(static_cast<MemoryLabel>(label));
        // Both must be zero to skip a label, so one whose counts cancel out while its bytes do not
        // still shows up.
        if (s.count == 0 && s.bytes == 0)
            continue;
        n += Clamp(std::snprintf(buffer + n, capacity - n, "  %s: %lld B in %lld blocks\n",
                                 GetMemoryLabelName(static_cast<MemoryLabel>(label)), static_cast<long long>(s.bytes),
                                 static_cast<long long>(s.count)),
                   capacity - n);
    }
    return n;
}

void RegisterPoolForStatistics(FixedSizePool* pool)
{
    if (!pool)
        return;
    std::lock_guard<std::mutex> guard(PoolsLock());
    // Registering a pool twice has no effect. Linking it again would point m_NextRegistered back
    // into the list and make the walks endless.
    for (FixedSizePool* p = s_FirstPool; p; p = p->m_NextRegistered)
        if (p == pool)
            return;
    pool->m_NextRegistered = s_FirstPool;
    s_FirstPool = pool;
}

// A pool that is not in the list, or null, leaves it unchanged.
void UnregisterPoolForStatistics(FixedSizePool* pool)
{
    std::lock_guard<std::mutex> guard(PoolsLock());
    // Walks the links rather than the pools, so removing the first pool updates s_FirstPool
    // through the same assignment as any other.
    for (FixedSizePool** link = &s_FirstPool; *link; link = &(*link)->m_NextRegistered)
        if (*link == pool)
        {
            *link = pool->m_NextRegistered;
            // Drops the stale link, so the removed pool no longer points at one that may be
            // destroyed before it.
            pool->m_NextRegistered = nullptr;
            return;
        }
}
