#pragma once
// A queue between one producer thread and one consumer thread, made of a
// chain of blocks whose sizes are powers of two. Entries are copied in whole
// and never straddle two blocks: when the end of a block is too close, the
// producer pads up to it and goes on at the block's start (the counts only
// grow; a position is the count modulo the size). When the last block has no
// room, the producer appends a block as large as all blocks so far, so the
// capacity doubles; the consumer drops a block that is fully read once it
// has a successor.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

class IntegrationQueue
{
public:
    static constexpr uint64_t kNoLimit = 0xFFFFFFFFu;

    IntegrationQueue(size_t firstBlockBytes, MemoryLabel label, uint64_t limitBytes = kNoLimit);
    ~IntegrationQueue();
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Producer. False when the limit leaves no room (or the entry is larger
    // than a block could be).
    bool Push(const void* entry, size_t bytes);
    // Consumer: the next entry of `bytes`, or null when the queue is empty.
    const void* Peek(size_t bytes);
    // Consumer: removes the entry Peek returned.
    void Pop(size_t bytes);
    // Consumer: whether no entry of `bytes` is readable.
    bool IsEmpty(size_t bytes) { return Peek(bytes) == nullptr; }
    // Frees every block (no other thread may use the queue any more); the
    // queue is unusable afterwards until Reset.
    void ReleaseBlocks();
    // Frees every block and starts again with one block of `firstBlockBytes`.
    void Reset();

    uint64_t GetCapacity() const { return m_Capacity.load(std::memory_order_relaxed); }
    uint64_t GetBytesInUse() const { return m_InUse.load(std::memory_order_relaxed); }

    template <typename T> bool Push(const T& value) { return Push(&value, sizeof(T)); }
    template <typename T> bool PeekValue(T& out)
    {
        const void* p = Peek(sizeof(T));
        if (p == nullptr)
            return false;
        out = *static_cast<const T*>(p);
        return true;
    }

private:
    struct Block
    {
        uint8_t* data;
        uint64_t size;
        std::atomic<uint64_t> readCount{0};
        std::atomic<uint64_t> writeCount{0};
        std::atomic<Block*> next{nullptr};
    };

    Block* NewBlock(uint64_t size);
    void FreeBlock(Block* block);
    void DropFirstIfDone();

    MemoryLabel m_Label;
    size_t m_FirstBlockBytes;
    uint64_t m_Limit;
    std::atomic<uint64_t> m_Capacity{0};
    std::atomic<uint64_t> m_InUse{0};
    Block* m_First = nullptr; // consumer's
    Block* m_Last = nullptr;  // producer's
};
