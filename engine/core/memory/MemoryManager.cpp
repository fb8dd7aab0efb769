// Provisional heap: aligned malloc under every label. Replaced by the labelled
// heap and the scratch allocators.
#include "engine/core/memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* AllocateWithLabel(size_t size, size_t alignment, MemoryLabel, int, const char*, int)
{
    if (alignment < kDefaultMemoryAlignment)
        alignment = kDefaultMemoryAlignment;
    size = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, size ? size : alignment);
}

void* ReallocateWithLabel(void* block, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    void* fresh = AllocateWithLabel(size, alignment, label, options, file, line);
    if (block && fresh)
    {
        size_t old = malloc_usable_size(block);
        std::memcpy(fresh, block, old < size ? old : size);
    }
    std::free(block);
    return fresh;
}

void FreeWithLabel(void* block, MemoryLabel)
{
    std::free(block);
}

const char* GetMemoryLabelName(MemoryLabel) { return "Unknown"; }
MemoryLabel CreateMemoryLabel(const char*) { return kMemLabelBuiltinCount; }

void InitializeMainThreadScratch() {}
void InitializeCurrentThreadScratch(size_t) {}
void ReleaseCurrentThreadAllocators() {}
