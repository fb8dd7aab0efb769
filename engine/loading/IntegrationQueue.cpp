#include "engine/loading/IntegrationQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"

namespace
{
uint64_t LargestPowerOfTwoAtMost(uint64_t value)
{
    uint64_t p = 1;
    while (p <= value / 2)
        p <<= 1;
    return p;
}
} // namespace

IntegrationQueue::IntegrationQueue(size_t firstBlockBytes, MemoryLabel label, uint64_t limitBytes)
    : m_Label(label), m_FirstBlockBytes(firstBlockBytes), m_Limit(limitBytes)
{
    Reset();
}

IntegrationQueue::~IntegrationQueue()
{
    ReleaseBlocks();
}

IntegrationQueue::Block* IntegrationQueue::NewBlock(uint64_t size)
{
    void* memory = ORVEX_MALLOC(m_Label, sizeof(Block) + size);
    if (memory == nullptr)
        return nullptr;
    Block* block = new (memory) Block();
    block->data = reinterpret_cast<uint8_t*>(block + 1);
    block->size = size;
    m_Capacity.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void IntegrationQueue::FreeBlock(Block* block)
{
    m_Capacity.fetch_sub(block->size, std::memory_order_relaxed);
    block->~Block();
    ORVEX_FREE(m_Label, block);
}

void IntegrationQueue::ReleaseBlocks()
{
    Block* block = m_First;
    while (block)
    {
        Block* next = block->next.load(std::memory_order_relaxed);
        FreeBlock(block);
        block = next;
    }
    m_First = m_Last = nullptr;
    m_InUse.store(0, std::memory_order_relaxed);
}

void IntegrationQueue::Reset()
{
    ReleaseBlocks();
    m_First = m_Last = NewBlock(LargestPowerOfTwoAtMost(std::max<size_t>(m_FirstBlockBytes, 1)));
}

bool IntegrationQueue::Push(const void* entry, size_t bytes)
{
    if (m_Last == nullptr || bytes == 0)
        return false;
    for (;;)
    {
        Block* block = m_Last;
        uint64_t write = block->writeCount.load(std::memory_order_relaxed);
        uint64_t read = block->readCount.load(std::memory_order_acquire);
        uint64_t position = write & (block->size - 1);
        uint64_t toEnd = block->size - position;
        uint64_t free = block->size + read - write;
        uint64_t inUse = m_InUse.load(std::memory_order_relaxed);
        uint64_t allowed = m_Limit > inUse ? m_Limit - inUse : 0;
        uint64_t room = std::min({toEnd, free, allowed, static_cast<uint64_t>(bytes)});
        if (room == bytes)
        {
            std::memcpy(block->data + position, entry, bytes);
            m_InUse.fetch_add(bytes, std::memory_order_relaxed);
            block->writeCount.store(write + bytes, std::memory_order_release);
            return true;
        }
        if (room > 0 && room == toEnd && free > toEnd)
        {
            // The block's end is too close: pad up to it and start over at the block's start.
            m_InUse.fetch_add(room, std::memory_order_relaxed);
            block->writeCount.store(write + room, std::memory_order_release);
            continue;
        }
        if (allowed < bytes)
            return false;
        // No room in the last block: add one as large as the queue so far.
        uint64_t capacity = m_Capacity.load(std::memory_order_relaxed);
        uint64_t size = LargestPowerOfTwoAtMost(std::max<uint64_t>(2 * capacity - 1, bytes));
        if (size < bytes)
            size <<= 1;
        Block* added = NewBlock(size);
        if (added == nullptr)
            return false;
        block->next.store(added, std::memory_order_release);
        m_Last = added;
    }
}

void IntegrationQueue::DropFirstIfDone()
{
    Block* block = m_First;
    Block* next = block->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return;
    // The producer never writes a block again once it has a successor.
    if (block->readCount.load(std::memory_order_relaxed) != block->writeCount.load(std::memory_order_acquire))
        return;
    m_First = next;
    FreeBlock(block);
}

const void* IntegrationQueue::Peek(size_t bytes)
{
    while (m_First)
    {
        Block* block = m_First;
        uint64_t read = block->readCount.load(std::memory_order_relaxed);
        uint64_t write = block->writeCount.load(std::memory_order_acquire);
        uint64_t position = read & (block->size - 1);
        uint64_t readable = std::min(block->size - position, write - read);
        if (readable == 0)
        {
            if (block->next.load(std::memory_order_acquire) == nullptr)
                return nullptr;
            // Read the count again: the producer may have written more before moving on.
            if (block->writeCount.load(std::memory_order_acquire) != read)
                continue;
            DropFirstIfDone();
            continue;
        }
        if (readable < bytes)
        {
            // Padding at the block's end.
            m_InUse.fetch_sub(readable, std::memory_order_relaxed);
            block->readCount.store(read + readable, std::memory_order_release);
            DropFirstIfDone();
            continue;
        }
        return block->data + position;
    }
    return nullptr;
}

void IntegrationQueue::Pop(size_t bytes)
{
    Block* block = m_First;
    if (block == nullptr)
        return;
    m_InUse.fetch_sub(bytes, std::memory_order_relaxed);
    block->readCount.store(block->readCount.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
    DropFirstIfDone();
}
