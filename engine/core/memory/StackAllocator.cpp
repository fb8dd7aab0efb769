/*
 * Each block carries a 16-byte header right before it, and the headers form a chain back from
 * m_Last through 32-bit offsets. Allocate pushes onto that chain, Free marks a block and has
 * PopFreedBlocks unwind the marked end of it, and Reallocate resizes the top block or moves the
 * data to a new one. No lock is taken, so callers must not share an instance between threads
 * unguarded.
 */
#include "engine/core/memory/StackAllocator.h"

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ORVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ORVEX_POISON(p, n) ((void)(p), (void)(n))
#define ORVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Under AddressSanitizer the unused part of the stack and the payload of freed
// blocks are poisoned, so scratch overruns and use after free are caught too.

StackAllocator::StackAllocator(void* memory, size_t bytes)
    : m_Begin(static_cast<char*>(memory)),
      m_End(static_cast<char*>(memory) + (bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : bytes)), m_Top(static_cast<char*>(memory))
{
    PoisonAbove();
}

StackAllocator::~StackAllocator()
{
    // The memory outlives this object, so its owner must find no byte of it still poisoned.
    ORVEX_UNPOISON(m_Begin, Capacity());
}

void StackAllocator::PoisonAbove()
{
    ORVEX_POISON(m_Top, static_cast<size_t>(m_End - m_Top));
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    uintptr_t top = reinterpret_cast<uintptr_t>(m_Top);
    // Adding the header before rounding up leaves room for it above the old top. With the top at
    // 0x1024 and alignment 64, the block lands at 0x1040 and its header at 0x1030.
    uintptr_t block = (top + sizeof(Header) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_End);
    // Testing block against end first keeps end - block from wrapping around.
    if (block > end || size > end - block)
        return nullptr;
    char* b = reinterpret_cast<char*>(block);
    ORVEX_UNPOISON(m_Top, static_cast<size_t>(b + size - m_Top));
    Header* h = HeaderOf(b);
    h->prevTop = static_cast<uint32_t>(m_Top - m_Begin);
    h->prevLast = m_Last ? static_cast<uint32_t>(m_Last - m_Begin) : kNone;
    h->size = static_cast<uint32_t>(size);
    h->freed = 0;
    m_Last = b;
    m_Top = b + size;
    m_LiveBlocks++;
    if (Used() > m_Peak)
        m_Peak = Used();
    return b;
}

void StackAllocator::PopFreedBlocks()
{
    // With A, B and C allocated in that order, freeing B only marks it; freeing C then drops the
    // top to the end of A.
    while (m_Last && HeaderOf(m_Last)->freed)
    {
        Header* h = HeaderOf(m_Last);
        m_Top = m_Begin + h->prevTop;
        m_Last = h->prevLast == kNone ? nullptr : m_Begin + h->prevLast;
    }
    PoisonAbove();
}

void StackAllocator::Free(void* block)
{
    if (!block)
        return;
    Header* h = HeaderOf(block);
    if (h->freed)
        return;
    h->freed = 1;
    m_LiveBlocks--;
    if (block == m_Last)
        PopFreedBlocks();
    else
        ORVEX_POISON(block, h->size);
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (!block)
        return Allocate(size, alignment);
    Header* h = HeaderOf(block);
    char* b = static_cast<char*>(block);
    bool aligned = alignment <= 16 || reinterpret_cast<uintptr_t>(b) % alignment == 0;
    if (b == m_Last && aligned && size <= static_cast<size_t>(m_End - b))
    {
        ORVEX_UNPOISON(b, size);
        h->size = static_cast<uint32_t>(size);
        m_Top = b + size;
        if (Used() > m_Peak)
            m_Peak = Used();
        PoisonAbove();
        return b;
    }
    size_t old = h->size;
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, block, old < size ? old : size);
    // The new block lies above the old one, so this only marks the old space until the new block
    // goes.
    Free(block);
    return fresh;
}

size_t StackAllocator::BlockSize(const void* block) const
{
    return block ? HeaderOf(block)->size : 0;
}
