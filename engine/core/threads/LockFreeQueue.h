#pragma once
// Unbounded multi-producer multi-consumer FIFO of caller-owned nodes of two
// words: a link and a payload. The queue always holds one spare node; Dequeue
// hands back a node carrying the oldest payload, which need not be the node
// that payload was enqueued with. Nodes are therefore interchangeable pool
// members (same size, same label), 8-byte aligned, never freed under the queue.
#include <atomic>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

struct LockFreeQueueNode
{
    void* next;
    void* payload;
};

class LockFreeQueue
{
public:
    // Allocates the queue and its first spare node under the label.
    static LockFreeQueue* Create(MemoryLabel label = kMemThread);
    // Frees the queue and the spare node it holds; nodes still queued stay the
    // caller's.
    static void Destroy(LockFreeQueue* queue, MemoryLabel label = kMemThread);

    void Enqueue(LockFreeQueueNode* node);
    // Stores the payload into the node and enqueues it. Prefer this form when
    // nodes are recycled while other threads still dequeue: a consumer that lost
    // a race may still be reading the old payload word.
    void Enqueue(LockFreeQueueNode* node, void* payload);
    // The oldest payload in a node now owned by the caller, or null when empty.
    LockFreeQueueNode* Dequeue();
    bool IsEmpty() const;

private:
    LockFreeQueue() = default;
    alignas(64) std::atomic<uint64_t> m_Head{0};
    alignas(64) std::atomic<uint64_t> m_Tail{0};
};
