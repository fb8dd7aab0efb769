#pragma once
// The labelled heap ("ALLOC_DEFAULT"): the two-level segregated fit allocator
// under one lock, with a per-thread cache of small blocks in front so that the
// common small allocation takes no lock at all. Sanitizer builds hand every block
// to the C library instead, so the sanitizer sees each one.
//
// Statistics are per label, kept in per-thread counters that are summed on
// demand; a thread's counters fold into the process totals when it exits.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"

namespace memory_internal
{
// Adds to a label's totals from the calling thread (cheap, no lock).
void CountLabel(MemoryLabel label, int64_t bytes, int64_t count);
MemoryLabelStatistics SumLabel(MemoryLabel label);

// Largest request the heap accepts; bigger ones fail as out of memory.
constexpr size_t kMaxHeapRequest = size_t(1) << 39;

void* HeapAllocate(size_t size, size_t alignment, MemoryLabel label);
// Null (block untouched) when out of memory.
void* HeapReallocate(void* block, size_t size, size_t alignment, MemoryLabel label);
void HeapFree(void* block, MemoryLabel label);
size_t HeapBlockSize(const void* block);

// Returns the calling thread's cached blocks to the shared heap.
void HeapFlushCurrentThread();
size_t HeapFormatOverview(char* buffer, size_t capacity);
bool HeapCheckIntegrity();
} // namespace memory_internal
