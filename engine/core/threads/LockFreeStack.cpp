#include "engine/core/threads/LockFreeStack.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/TaggedPointer.h"

using namespace tagged_pointer;

LockFreeStack* LockFreeStack::Create(MemoryLabel label)
{
    void* block = AllocateWithLabel(sizeof(LockFreeStack), alignof(LockFreeStack), label, 0, __FILE__, __LINE__);
    return block ? new (block) LockFreeStack() : nullptr;
}

void LockFreeStack::Destroy(LockFreeStack* stack, MemoryLabel label)
{
    DeleteWithLabel(stack, label);
}

bool LockFreeStack::Push(void* node)
{
    return PushChain(node, node);
}

bool LockFreeStack::PushChain(void* first, void* last)
{
    if (first == nullptr || last == nullptr || !IsRepresentable(first) || !IsRepresentable(last))
    {
        LogReport("LockFreeStack: node is null or not 8-byte aligned", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    uint64_t head = m_Head.load(std::memory_order_relaxed);
    for (;;)
    {
        StoreLink(static_cast<void**>(last), Pointer(head));
        uint64_t next = Make(first, Counter(head) + 1);
        if (m_Head.compare_exchange_weak(head, next, std::memory_order_release, std::memory_order_relaxed))
            return true;
    }
}

void* LockFreeStack::Pop()
{
    uint64_t head = m_Head.load(std::memory_order_acquire);
    for (;;)
    {
        void* node = Pointer(head);
        if (node == nullptr)
            return nullptr;
        void* next = LoadLink(static_cast<void* const*>(node));
        if (m_Head.compare_exchange_weak(head, Make(next, Counter(head) + 1), std::memory_order_acquire,
                                         std::memory_order_acquire))
            return node;
    }
}

bool LockFreeStack::IsEmpty() const
{
    return Pointer(m_Head.load(std::memory_order_acquire)) == nullptr;
}
