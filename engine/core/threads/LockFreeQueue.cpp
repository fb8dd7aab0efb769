/*
 * Implements a linked first-in, first-out queue for several producers and consumers without locks.
 * The head always points at a spare node, and the oldest payload sits in the node after it.
 * Enqueue links a node behind the last one and then moves the tail; Dequeue moves the head and
 * hands out the old spare carrying the payload. Head, tail and links pair a pointer with a
 * counter, so a swap based on an outdated value fails even if the same node is back in place.
 */
#include "engine/core/threads/LockFreeQueue.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/TaggedPointer.h"

using namespace tagged_pointer;

LockFreeQueue* LockFreeQueue::Create(MemoryLabel label)
{
    void* block = AllocateWithLabel(sizeof(LockFreeQueue), alignof(LockFreeQueue), label, 0, __FILE__, __LINE__);
    LockFreeQueueNode* spare = static_cast<LockFreeQueueNode*>(
        AllocateWithLabel(sizeof(LockFreeQueueNode), kDefaultMemoryAlignment, label, 0, __FILE__, __LINE__));
    if (block == nullptr || spare == nullptr)
    {
        FreeWithLabel(block, label);
        FreeWithLabel(spare, label);
        return nullptr;
    }
    LockFreeQueue* queue = new (block) LockFreeQueue();
    spare->next = nullptr;
    spare->payload = nullptr;
    // Relaxed stores are enough because no other thread can know the queue before Create returns.
    queue->m_Head.store(Make(spare, 0), std::memory_order_relaxed);
    queue->m_Tail.store(Make(spare, 0), std::memory_order_relaxed);
    return queue;
}

void LockFreeQueue::Destroy(LockFreeQueue* queue, MemoryLabel label)
{
    if (queue == nullptr)
        return;
    // Only the current spare is freed, so nodes still queued must be dequeued first, and no thread
    // may be using the queue. After a dequeue the spare is a node some caller enqueued, so nodes
    // must come from the same allocator and label.
    FreeWithLabel(Pointer(queue->m_Head.load(std::memory_order_acquire)), label);
    queue->~LockFreeQueue();
    FreeWithLabel(queue, label);
}

void LockFreeQueue::Enqueue(LockFreeQueueNode* node, void* payload)
{
    // The payload is stored before the node is linked; the releasing swap in CasNext then makes it
    // visible to consumers.
    __atomic_store_n(&node->payload, payload, __ATOMIC_RELAXED);
    Enqueue(node);
}

namespace
{
// Links are tagged like the head and tail: a node that was dequeued and
// enqueued again carries a new counter in its link, so a producer that read the
// link before that cannot attach its node to the recycled one.
inline uint64_t LoadNext(const LockFreeQueueNode* node)
{
    return __atomic_load_n(reinterpret_cast<const uint64_t*>(&node->next), __ATOMIC_ACQUIRE);
}

inline bool CasNext(LockFreeQueueNode* node, uint64_t expected, uint64_t desired)
{
    return __atomic_compare_exchange_n(reinterpret_cast<uint64_t*>(&node->next), &expected, desired, false,
                                       __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
}
} // namespace

void LockFreeQueue::Enqueue(LockFreeQueueNode* node)
{
    uint64_t* link = reinterpret_cast<uint64_t*>(&node->next);
    // The node's old link counter is carried on rather than reset, so a late producer's swap
    // against the former link value fails.
    __atomic_store_n(link, Make(nullptr, Counter(__atomic_load_n(link, __ATOMIC_RELAXED)) + 1), __ATOMIC_RELAXED);
    for (;;)
    {
        uint64_t tail = m_Tail.load(std::memory_order_acquire);
        LockFreeQueueNode* last = static_cast<LockFreeQueueNode*>(Pointer(tail));
        uint64_t next = LoadNext(last);
        // If the tail moved meanwhile, last and next may not belong together, so the round starts
        // again.
        if (tail != m_Tail.load(std::memory_order_acquire))
            continue;
        if (Pointer(next) == nullptr)
        {
            if (CasNext(last, next, Make(node, Counter(next) + 1)))
            {
                // The result can be ignored: the node is already linked, and a failure means
                // another thread has moved the tail on.
                m_Tail.compare_exchange_strong(tail, Make(node, Counter(tail) + 1), std::memory_order_release,
                                               std::memory_order_relaxed);
                return;
            }
        }
        else
        {
            // Another producer linked its node but has not moved the tail yet: help it.
            m_Tail.compare_exchange_strong(tail, Make(Pointer(next), Counter(tail) + 1), std::memory_order_release,
                                           std::memory_order_relaxed);
        }
    }
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    for (;;)
    {
        uint64_t head = m_Head.load(std::memory_order_acquire);
        uint64_t tail = m_Tail.load(std::memory_order_acquire);
        LockFreeQueueNode* first = static_cast<LockFreeQueueNode*>(Pointer(head));
        LockFreeQueueNode* next = static_cast<LockFreeQueueNode*>(Pointer(LoadNext(first)));
        if (head != m_Head.load(std::memory_order_acquire))
            continue;
        if (next == nullptr)
            return nullptr;
        // An element exists but the tail still points at the spare. The tail is moved first, so
        // that the head never overtakes it and the tail is not left on a node handed back to a
        // caller.
        if (Pointer(head) == Pointer(tail))
        {
            m_Tail.compare_exchange_strong(tail, Make(next, Counter(tail) + 1), std::memory_order_release,
                                           std::memory_order_relaxed);
            continue;
        }
        // Read before the swap: once the head moves, another consumer may own next.
        void* payload = __atomic_load_n(&next->payload, __ATOMIC_RELAXED);
        // On failure the payload just read is dropped and the loop retries. Starting with spare S
        // at counter 0 and one queued node A, success sets the head to A with counter 1 and
        // returns S holding A's payload. The caller thus gets a different node from the one that
        // was enqueued with that payload.
        if (m_Head.compare_exchange_strong(head, Make(next, Counter(head) + 1), std::memory_order_acq_rel,
                                           std::memory_order_relaxed))
        {
            // The old spare leaves with the payload; next becomes the new spare.
            __atomic_store_n(&first->payload, payload, __ATOMIC_RELAXED);
            return first;
        }
    }
}

bool LockFreeQueue::IsEmpty() const
{
    LockFreeQueueNode* first = static_cast<LockFreeQueueNode*>(Pointer(m_Head.load(std::memory_order_acquire)));
    // The answer is a snapshot; other threads may change it before the caller acts on it.
    return Pointer(LoadNext(first)) == nullptr;
}
