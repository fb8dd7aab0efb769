#pragma once
// The memory manager: every engine allocation goes through AllocateWithLabel /
// FreeWithLabel under a MemoryLabel. The label selects the allocator (scratch
// labels go to per-thread stack allocators, everything else to the labelled heap)
// and attributes the memory in the statistics.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/core/memory/MemoryLabel.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // bit 0: the caller accepts null
};

constexpr size_t kDefaultMemoryAlignment = 16;
// Built-in plus run-time labels that the statistics can tell apart; labels
// created beyond this are refused (CreateMemoryLabel answers "Default").
constexpr int32_t kMaxMemoryLabels = 1024;

void* AllocateWithLabel(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
void* ReallocateWithLabel(void* block, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                          int line);
// null is allowed.
void FreeWithLabel(void* block, MemoryLabel label);

#define ORVEX_MALLOC(label, size) AllocateWithLabel((size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define ORVEX_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), 0, __FILE__, __LINE__)
#define ORVEX_REALLOC(label, ptr, size)                                                                                \
    ReallocateWithLabel((ptr), (size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define ORVEX_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Constructs a T in memory of the label (options 0: out of memory is reported).
template <typename T, typename... Args>
T* NewWithLabelImpl(MemoryLabel label, size_t alignment, const char* file, int line, Args&&... args)
{
    void* p = AllocateWithLabel(sizeof(T), alignment < alignof(T) ? alignof(T) : alignment, label, 0, file, line);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys and frees; never throws, so clean-up paths may use it.
template <typename T> void DeleteWithLabel(T* object, MemoryLabel label) noexcept
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(const_cast<void*>(static_cast<const void*>(object)), label);
}

#define NewWithLabel(T, label, ...)                                                                                    \
    NewWithLabelImpl<T>((label), kDefaultMemoryAlignment, __FILE__, __LINE__, ##__VA_ARGS__)

// Per-thread scratch ("TempAlloc", "ALLOC_TEMP_THREAD"): a stack allocator owned by
// the calling thread, created when an engine thread starts. Blocks are freed in
// reverse order on the same thread.
constexpr size_t kMainThreadScratchSize = 1024 * 1024;
constexpr size_t kJobWorkerScratchSize = 256 * 1024;
constexpr size_t kBackgroundWorkerScratchSize = 32 * 1024;
constexpr size_t kThreadDefaultScratchSize = 64 * 1024;

void InitializeMainThreadScratch();
void InitializeCurrentThreadScratch(size_t bytes);
// Releases the calling thread's scratch allocator (thread exit).
void ReleaseCurrentThreadAllocators();

// Per-label totals: bytes currently held (usable block sizes) and live blocks.
struct MemoryLabelStatistics
{
    int64_t bytes;
    int64_t count;
};

class FixedSizePool;

// The process-wide manager: maintenance, statistics, label mapping and the choice
// of the checking allocator. The heap itself starts on first use, so allocations
// made during static initialisation are served.
class MemoryManager
{
public:
    // Once per frame with false, once at the final clean-up with true: every
    // allocator does its maintenance (the job scratch ages its blocks here).
    void FrameMaintenance(bool finalCleanup);
    uint32_t GetFrameIndex() const;

    // Built-in labels may be redirected (a subsystem folding its memory under
    // another owner); run-time labels are never mapped.
    MemoryLabel MapLabel(MemoryLabel label) const;
    void SetLabelMapping(MemoryLabel from, MemoryLabel to);
    void ClearLabelMapping(MemoryLabel from);

    MemoryLabelStatistics GetLabelStatistics(MemoryLabel label) const;

    // "debugallocator": heap blocks allocated from now on carry guard bytes that
    // are checked when they are freed. Blocks allocated before keep their
    // allocator, so switching at any time is safe.
    void SetUseDebugAllocator(bool enable);
    bool IsUsingDebugAllocator() const;
    // Corrupted blocks the checking allocator has found so far.
    uint64_t GetDetectedCorruptionCount() const;

    // Writes the allocator overview (heap, scratch, pools, busiest labels) into
    // the buffer; returns the length written.
    size_t FormatOverview(char* buffer, size_t capacity) const;
};

MemoryManager& MemoryManagerInstance();

// Selects the checking allocator; the command-line switch "debugallocator" calls
// this during start-up.
void SetUseDebugAllocator(bool enable);

// Pools the statistics and the out-of-memory overview walk; a pool leaves the
// list when it is destroyed.
void RegisterPoolForStatistics(FixedSizePool* pool);
void UnregisterPoolForStatistics(FixedSizePool* pool);

// The out-of-memory report (message and allocator overview) as the memory
// manager logs it; returns the length written.
size_t FormatOutOfMemoryMessage(char* buffer, size_t capacity, size_t size, size_t alignment, MemoryLabel label,
                                const char* file, int line);
