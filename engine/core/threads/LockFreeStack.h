#pragma once
// Unbounded thread-safe stack of caller-owned nodes whose first word is the
// link. Any thread may push and pop. Nodes must be 8-byte aligned and must stay
// readable while the stack is in use (they are pooled, never freed under it).
#include <atomic>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

class LockFreeStack
{
public:
    LockFreeStack() = default;
    LockFreeStack(const LockFreeStack&) = delete;
    LockFreeStack& operator=(const LockFreeStack&) = delete;

    // An empty stack allocated under the label; Destroy frees the head only,
    // never the nodes.
    static LockFreeStack* Create(MemoryLabel label = kMemThread);
    static void Destroy(LockFreeStack* stack, MemoryLabel label = kMemThread);

    // Returns false (and reports) for a node that cannot be linked.
    bool Push(void* node);
    // Pushes an already linked chain first..last in one step.
    bool PushChain(void* first, void* last);
    // Most recently pushed node, or null when empty.
    void* Pop();
    bool IsEmpty() const;

private:
    alignas(64) std::atomic<uint64_t> m_Head{0};
};
