/*
 * Surrounds blocks with bookkeeping so that memory damage shows up when they are freed. Allocate
 * pads the request and places a header and front guard before the user block and a back guard
 * after it; the other methods find the header again at a fixed distance before the user pointer.
 * Free runs Check, marks and fills the block and parks it in a ring, whose oldest entry then goes
 * back to the heap through Release. The mutex covers the heap, the ring and the live counters,
 * while headers and fill patterns are written outside it.
 */
#include "engine/core/memory/DebugAllocator.h"

#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/HeapAllocator.h"

// Sits right before the front guard. The base offset leads back to the heap block
// when the alignment pushed the user block forward.
struct DebugAllocator::Header
{
    uint64_t magic;
    uint64_t size;
    const char* file;
    int32_t line;
    int32_t label;
    // Distance from the start of the heap block to the user block, not to this header.
    uint32_t baseOffset;
    uint32_t alignment;
};

namespace
{
constexpr uint64_t kLiveMagic = 0x4f5256584c495645ull;  // live block
constexpr uint64_t kFreedMagic = 0x4f52565846524545ull; // already freed

// Header plus front guard, in front of every user block.
constexpr size_t kFrontBytes = 56;

bool AllBytes(const void* p, size_t n, uint8_t value)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != value)
            return false;
    return true;
}
} // namespace

DebugAllocator::DebugAllocator()
    // Chunks are never handed back, so Contains() may run without the lock.
    : m_Heap(size_t(8) << 20, false)
{
}

void* DebugAllocator::Allocate(size_t size, size_t alignment, MemoryLabel label, const char* file, int line)
{
    static_assert(sizeof(Header) + kGuardBytes == kFrontBytes);
    if (size > memory_internal::kMaxHeapRequest)
        return nullptr;
    // With at least 16 here, the header, 56 bytes below the user block, still lands on an 8-byte
    // boundary.
    if (alignment < 16)
        alignment = 16;
    size_t front = kFrontBytes;
    // Adding the full alignment leaves room for the round-up below.
    size_t total = front + alignment + size + kGuardBytes;
    char* base;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        base = static_cast<char*>(m_Heap.Allocate(total, 16));
        if (!base)
            return nullptr;
        m_LiveBlocks++;
        m_LiveBytes += size;
    }
    // Skips the front bytes, then rounds up, which needs a power-of-two alignment. With base
    // 0x1000 and alignment 16, 0x1047 is masked to 0x1040, so the header starts at 0x1008 and
    // baseOffset becomes 64.
    uintptr_t user = (reinterpret_cast<uintptr_t>(base) + front + alignment - 1) & ~(uintptr_t(alignment) - 1);
    char* block = reinterpret_cast<char*>(user);
    Header* h = reinterpret_cast<Header*>(block - front);
    h->magic = kLiveMagic;
    h->size = size;
    h->file = file;
    h->line = line;
    h->label = label;
    h->baseOffset = static_cast<uint32_t>(block - base);
    h->alignment = static_cast<uint32_t>(alignment);
    std::memset(block - kGuardBytes, kGuardFill, kGuardBytes);
    std::memset(block, kNewFill, size);
    std::memset(block + size, kGuardFill, kGuardBytes);
    memory_internal::CountLabel(label, static_cast<int64_t>(size), 1);
    return block;
}

// The magic is tested first because the back guard is located through h->size, which means nothing
// under an unknown magic. A failure, a repeated free included, is counted and reported, and the
// block is left as it is.
bool DebugAllocator::Check(const Header* h, const void* block)
{
    const char* b = static_cast<const char*>(block);
    const char* what = nullptr;
    if (h->magic == kFreedMagic)
        what = "the block was already freed";
    else if (h->magic != kLiveMagic)
        what = "its header was overwritten";
    else if (!AllBytes(b - kGuardBytes, kGuardBytes, kGuardFill))
        what = "the guard bytes before it were overwritten";
    else if (!AllBytes(b + h->size, kGuardBytes, kGuardFill))
        what = "the guard bytes after it were overwritten";
    if (!what)
        return true;
    m_Corruptions.fetch_add(1, std::memory_order_relaxed);
    char message[512];
    // Under an unknown magic the file pointer and label may be garbage, so placeholders are
    // printed instead.
    bool headerOk = h->magic == kLiveMagic || h->magic == kFreedMagic;
    std::snprintf(message, sizeof(message),
                  "Memory corruption detected at %p: %s (block of %llu B, label %s, allocated at line %d in %s)", block,
                  what, headerOk ? static_cast<unsigned long long>(h->size) : 0ull,
                  headerOk ? GetMemoryLabelName(static_cast<MemoryLabel>(h->label)) : "unknown", headerOk ? h->line : 0,
                  headerOk && h->file ? h->file : "unknown");
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

bool DebugAllocator::Free(void* block)
{
    if (!block)
        return true;
    char* b = static_cast<char*>(block);
    Header* h = reinterpret_cast<Header*>(b - kFrontBytes);
    bool intact = Check(h, block);
    if (!intact)
    {
        // A damaged header cannot be trusted to find the heap block: leak it rather
        // than corrupt the heap. A double free is simply ignored.
        if (h->magic != kLiveMagic || h->baseOffset > h->alignment + kFrontBytes)
            return false;
    }
    // Also reached with a damaged guard: if the header still looks usable the block is retired as
    // usual, and the result stays false.
    size_t size = h->size;
    memory_internal::CountLabel(static_cast<MemoryLabel>(h->label), -static_cast<int64_t>(size), -1);
    h->magic = kFreedMagic;
    std::memset(b, kFreedFill, size);
    std::lock_guard<std::mutex> guard(m_Lock);
    m_LiveBlocks--;
    m_LiveBytes -= size;
    // Once the ring is full this slot holds the oldest parked block, so the 257th free hands the
    // first one back to the heap.
    void*& slot = m_Quarantine[m_QuarantineNext];
    m_QuarantineNext = (m_QuarantineNext + 1) % kQuarantine;
    if (slot)
        Release(slot);
    slot = block;
    return intact;
}

// Under the lock.
void DebugAllocator::Release(void* block)
{
    const Header* h = reinterpret_cast<const Header*>(static_cast<char*>(block) - kFrontBytes);
    m_Heap.Free(static_cast<char*>(block) - h->baseOffset);
}

// Moves the block even when it shrinks, so stale pointers to the old place meet the freed pattern.
void* DebugAllocator::Reallocate(void* block, size_t size, size_t alignment, MemoryLabel label, const char* file,
                                 int line)
{
    if (!block)
        return Allocate(size, alignment, label, file, line);
    void* fresh = Allocate(size, alignment, label, file, line);
    if (!fresh)
        return nullptr;
    size_t old = UsableSize(block);
    std::memcpy(fresh, block, old < size ? old : size);
    Free(block);
    return fresh;
}

size_t DebugAllocator::UsableSize(const void* block) const
{
    if (!block)
        return 0;
    return reinterpret_cast<const Header*>(static_cast<const char*>(block) - kFrontBytes)->size;
}

size_t DebugAllocator::FormatOverview(char* buffer, size_t capacity)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    int n = std::snprintf(buffer, capacity,
                          "[ALLOC_DEBUG] checking allocator: %zu live blocks, %zu B requested, reserved %zu B, "
                          "%llu corrupted blocks found\n",
                          m_LiveBlocks, m_LiveBytes, m_Heap.ReservedBytes(),
                          static_cast<unsigned long long>(CorruptionCount()));
    // snprintf returns the untruncated length, so it is cut to what was stored: capacity 64 and n
    // 120 give 63, and capacity 0 gives 0.
    return n < 0 ? 0 : (static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity ? capacity - 1 : 0);
}
