#pragma once
// Two-level segregated fit allocator: O(1) allocate and free over memory pools
// handed in by the caller. The first level splits sizes by power of two, the
// second level splits each power-of-two range into 32 linear classes; two bitmaps
// find a non-empty list with one find-first-set each. Neighbouring free blocks are
// merged on free, so fragmentation stays bounded.
//
// Not thread-safe: callers serialise access. Every block is 16-byte aligned and
// carries a 16-byte header (previous physical block, size and flags).
#include <cstddef>
#include <cstdint>

namespace tlsf
{
constexpr size_t kAlignment = 16;
constexpr size_t kBlockOverhead = 16;
// Smallest pool worth adding: header, one minimal block and the end sentinel.
constexpr size_t kMinPoolBytes = 64;
// Largest block a single pool can describe (the first-level index tops out here).
constexpr size_t kMaxBlockBytes = size_t(1) << 40;
// Bytes of the control structure (lists and bitmaps).
constexpr size_t kControlBytes = 8448;

struct Control;

// Places the control structure in caller memory of kControlBytes bytes,
// 16-byte aligned.
Control* CreateControl(void* memory);

// Adds [memory, memory + bytes) as a pool; the start must be 16-byte aligned.
// Returns false when the range is too small or too big.
bool AddPool(Control* control, void* memory, size_t bytes);
// When the pool holds no used block, takes its free block off the lists and
// returns true; the caller may then release the memory.
bool RemovePoolIfEmpty(Control* control, void* memory);

void* Allocate(Control* control, size_t size);
void* AllocateAligned(Control* control, size_t alignment, size_t size);
// Grows or shrinks in place when the neighbour allows, else moves; null (and the
// block untouched) when no memory is left. Alignment is kept.
void* Reallocate(Control* control, void* block, size_t size, size_t alignment);
void Free(Control* control, void* block);

// Takes `count` used blocks of `blockSize` bytes lying back to back, the first
// aligned to `alignment`, and writes them to `out`; returns how many it got
// (fewer only when no run of that length fits). Thread caches refill this way so
// that one thread's blocks share no cache line with another's.
size_t AllocateRun(Control* control, size_t blockSize, size_t count, size_t alignment, void** out);

// Usable bytes of a block (at least the size asked for): the header word right
// before the block holds the size, its two low bits are flags. Inline because
// the thread caches in front of the heap read it on every call.
inline size_t BlockSize(const void* block)
{
    return block ? static_cast<const size_t*>(block)[-1] & ~size_t(3) : 0;
}

// Walks every list and pool checking links, flags and merge invariants; used by
// tests and by the debug paths. Returns false on the first broken invariant.
bool CheckIntegrity(const Control* control);

struct PoolUsage
{
    size_t usedBytes;
    size_t freeBytes;
    size_t usedBlocks;
    size_t freeBlocks;
    size_t largestFree;
};
PoolUsage WalkPool(const void* memory);
} // namespace tlsf
