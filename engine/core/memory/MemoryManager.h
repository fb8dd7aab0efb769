#pragma once
// The memory manager: every engine allocation goes through AllocateWithLabel /
// FreeWithLabel under a MemoryLabel. The label selects the allocator (scratch
// labels go to per-thread stack allocators, everything else to the labelled heap)
// and attributes the memory in the statistics.
#include <cstddef>
#include <new>
#include <utility>

#include "engine/core/memory/MemoryLabel.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // bit 0: the caller accepts null
};

constexpr size_t kDefaultMemoryAlignment = 16;

void* AllocateWithLabel(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
void* ReallocateWithLabel(void* block, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
// null is allowed.
void FreeWithLabel(void* block, MemoryLabel label);

#define ORVEX_MALLOC(label, size) AllocateWithLabel((size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define ORVEX_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), 0, __FILE__, __LINE__)
#define ORVEX_REALLOC(label, ptr, size) ReallocateWithLabel((ptr), (size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define ORVEX_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Constructs a T in memory of the label (options 0: out of memory is reported).
template <typename T, typename... Args>
T* NewWithLabelImpl(MemoryLabel label, size_t alignment, const char* file, int line, Args&&... args)
{
    void* p = AllocateWithLabel(sizeof(T), alignment < alignof(T) ? alignof(T) : alignment, label, 0, file, line);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys and frees; never throws, so clean-up paths may use it.
template <typename T>
void DeleteWithLabel(T* object, MemoryLabel label) noexcept
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(const_cast<void*>(static_cast<const void*>(object)), label);
}

#define NewWithLabel(T, label, ...) NewWithLabelImpl<T>((label), kDefaultMemoryAlignment, __FILE__, __LINE__, ##__VA_ARGS__)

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
