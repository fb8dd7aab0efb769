#include "engine/core/threads/ThreadSharedObject.h"

#include "engine/core/memory/MemoryManager.h"

void ThreadSharedObject::Release()
{
    // acq_rel: every other holder's writes happen before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    MemoryLabel label = m_Label;
    this->~ThreadSharedObject();
    FreeWithLabel(this, label);
}
