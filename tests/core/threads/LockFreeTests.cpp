/*
 * Exercises the lock-free stack and queue, first on one thread for plain ordering, then with
 * several threads that recycle a fixed set of nodes. The caller supplies the nodes: the stack test
 * owns them in an array, while queue nodes are heap blocks that move between queues. Worker
 * threads only bump atomic counters, and the main thread judges these after joining. Each
 * contention test ends by draining its pool, so a lost node shows up in the final count.
 */
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/LockFreeStack.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
struct StackNode
{
    // No test writes this field after setup; it is the room a node offers the stack while pushed.
    void* link;
    int owner; // written only while the node is popped
};

// Queue nodes change hands (the queue keeps one as its spare and frees it on
// Destroy), so they all come from the queue's label.
LockFreeQueueNode* NewNode()
{
    return static_cast<LockFreeQueueNode*>(ORVEX_MALLOC(kMemThread, sizeof(LockFreeQueueNode)));
}
} // namespace

TEST(LockFreeStack, LastInFirstOut)
{
    LockFreeStack* stack = LockFreeStack::Create();
    StackNode nodes[3] = {};
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    for (StackNode& n : nodes)
        stack->Push(&n);
    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->Pop(), &nodes[1]);
    EXPECT_EQ(stack->Pop(), &nodes[0]);
    EXPECT_TRUE(stack->IsEmpty());
    LockFreeStack::Destroy(stack);
}

TEST(LockFreeStack, PoolUnderContentionNeverHandsANodeToTwoThreads)
{
    LockFreeStack stack;
    constexpr int kNodes = 64, kThreads = 4, kRounds = 20000;
    // Sized once and never resized, so the node addresses held by the stack stay valid.
    std::vector<StackNode> nodes(kNodes);
    for (StackNode& n : nodes)
        stack.Push(&n);
    std::atomic<int> collisions{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    StackNode* n = static_cast<StackNode*>(stack.Pop());
                    if (n == nullptr)
                        continue;
                    // A popped node should belong to this thread alone. If a second thread popped
                    // it too, its different t would overwrite the stamp, and the check after the
                    // yield would see it.
                    n->owner = t;
                    std::this_thread::yield();
                    if (n->owner != t)
                        ++collisions;
                    stack.Push(n);
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(collisions.load(), 0);
    int count = 0;
    while (stack.Pop() != nullptr)
        ++count;
    EXPECT_EQ(count, kNodes);
}

TEST(LockFreeQueue, FifoAndEveryPayloadOnceUnderContention)
{
    LockFreeQueue* queue = LockFreeQueue::Create();
    ASSERT_TRUE(queue->IsEmpty());
    queue->Enqueue(NewNode(), reinterpret_cast<void*>(1));
    queue->Enqueue(NewNode(), reinterpret_cast<void*>(2));
    LockFreeQueueNode* first = queue->Dequeue();
    LockFreeQueueNode* second = queue->Dequeue();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Compare payloads, not node addresses: the queue keeps a spare, so a payload may come back in
    // another node than the one it was enqueued with.
    EXPECT_EQ(first->payload, reinterpret_cast<void*>(1));
    EXPECT_EQ(second->payload, reinterpret_cast<void*>(2));
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    ORVEX_FREE(kMemThread, first);
    ORVEX_FREE(kMemThread, second);

    // Producers recycle the nodes consumers hand back; payloads are
    // producer * kPerProducer + sequence, and each must arrive exactly once and,
    // per producer, in order.
    constexpr int kProducers = 3, kConsumers = 3, kPerProducer = 20000;
    // The 256 nodes cap what is in flight; a producer that finds none yields and retries the same
    // i, so no sequence number is skipped.
    LockFreeQueue* spares = LockFreeQueue::Create(); // a node pool of its own
    for (int i = 0; i < 256; ++i)
        spares->Enqueue(NewNode(), nullptr);
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> outOfOrder{0}, received{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kPerProducer;)
                {
                    LockFreeQueueNode* n = spares->Dequeue();
                    if (n == nullptr)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    // The +1 keeps the payload non-null. Producer 1 at i = 5 sends 20006; the
                    // consumer subtracts 1 and splits 20005 into producer 1, sequence 5.
                    queue->Enqueue(n, reinterpret_cast<void*>(static_cast<intptr_t>(p * kPerProducer + i + 1)));
                    ++i;
                }
            });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back(
            [&]
            {
                // Each consumer sees only part of a producer's run, but that part must still rise.
                // Starting at -1 lets sequence 0 pass, and a repeat counts as out of order.
                std::vector<int> last(kProducers, -1);
                while (received.load() < kProducers * kPerProducer)
                {
                    LockFreeQueueNode* n = queue->Dequeue();
                    if (n == nullptr)
                        continue;
                    // Read the payload before returning the node: once in spares, a producer may
                    // take it and overwrite the payload.
                    int value = static_cast<int>(reinterpret_cast<intptr_t>(n->payload)) - 1;
                    spares->Enqueue(n, nullptr);
                    seen[value].fetch_add(1);
                    int producer = value / kPerProducer, sequence = value % kPerProducer;
                    if (sequence <= last[producer])
                        ++outOfOrder;
                    last[producer] = sequence;
                    ++received;
                }
            });
    for (auto& t : threads)
        t.join();
    int wrong = 0;
    // Counts lost payloads (0) and duplicates (2 or more) alike.
    for (auto& s : seen)
        wrong += s.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outOfOrder.load(), 0);
    int pooled = 0;
    // Every enqueue adds one node and every successful dequeue removes one, so all 256 are back
    // here whichever queue they started in.
    while (LockFreeQueueNode* n = spares->Dequeue())
    {
        ORVEX_FREE(kMemThread, n);
        ++pooled;
    }
    EXPECT_EQ(pooled, 256);
    LockFreeQueue::Destroy(spares);
    LockFreeQueue::Destroy(queue);
}
