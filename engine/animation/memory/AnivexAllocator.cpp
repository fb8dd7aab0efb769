/*
 * Hands out aligned memory in three ways: from the memory manager, from a chain of blocks, or from
 * a region the caller supplies. The last two only advance a position, so single allocations are
 * not given back. In the chain only the last block is carved; when it runs out, a new one is
 * appended.
 */
#include "engine/animation/memory/AnivexAllocator.h"

#include <algorithm>

#include "engine/core/memory/MemoryManager.h"

namespace anivex
{
namespace memory
{
namespace
{
// Room for the three fields of Block, which sits at the front of the memory it describes; another
// field would need this raised.
constexpr size_t kHeaderSize = 3 * sizeof(void*);

// The mask needs a to be a power of two: for 20 and 16, 35 with its low four bits cleared gives
// 32.
size_t RoundUp(size_t n, size_t a)
{
    return (n + a - 1) & ~(a - 1);
}

uint8_t* AlignUp(uint8_t* p, size_t a)
{
    return reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(p), a));
}
} // namespace

void* AnivexAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, alignment, m_Label, 0, __FILE__, __LINE__);
}

void AnivexAllocator::Deallocate(void* pointer)
{
    FreeWithLabel(pointer, m_Label);
}

ChainedAllocator::Block* ChainedAllocator::MakeBlock(size_t size, size_t alignment)
{
    const size_t usableSize = std::max(m_BlockSize, size);
    const size_t a = std::max<size_t>(alignment, 16);
    const size_t total = RoundUp(kHeaderSize, a) + RoundUp(usableSize, a);
    void* memory = AllocateWithLabel(total, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->usable = AlignUp(static_cast<uint8_t*>(memory) + kHeaderSize, alignment);
    block->usableSize = usableSize;
    return block;
}

void ChainedAllocator::Append(Block* block)
{
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    m_Position = block->usable;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_First == nullptr)
    {
        Block* block = MakeBlock(size, alignment);
        if (block == nullptr)
            return nullptr;
        Append(block);
    }
    uint8_t* aligned = AlignUp(m_Position, alignment);
    if (aligned + size > m_Last->usable + m_Last->usableSize)
    {
        // The rest of the old block is abandoned. On failure the chain and position stay as they
        // were, so a smaller request can still be served.
        Block* block = MakeBlock(size, alignment);
        if (block == nullptr)
            return nullptr;
        Append(block);
        aligned = m_Position;
    }
    m_Position = aligned + size;
    return aligned;
}

void ChainedAllocator::Reserve(size_t n)
{
    if (n == 0)
        return;
    // With 64-bit pointers the 24-byte header rounds up to 32, so Reserve(100) asks for 112 + 32 =
    // 144 bytes.
    void* memory =
        AllocateWithLabel(RoundUp(n, 16) + 32, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->usable = AlignUp(static_cast<uint8_t*>(memory) + kHeaderSize, 16);
    block->usableSize = n;
    Append(block);
}

void ChainedAllocator::Release()
{
    for (Block* b = m_First; b != nullptr;)
    {
        // The link lives inside the block about to be freed, so it is read first.
        Block* next = b->next;
        FreeWithLabel(b, m_Label);
        b = next;
    }
    m_First = m_Last = nullptr;
    m_Position = nullptr;
}

int ChainedAllocator::BlockCount() const
{
    int n = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        ++n;
    return n;
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    uint8_t* aligned = AlignUp(m_Position, alignment);
    // Alignment padding counts against the region, and a refusal leaves the position unmoved.
    if (aligned + size > m_Start + m_Size)
        return nullptr;
    m_Position = aligned + size;
    return aligned;
}
} // namespace memory
} // namespace anivex
