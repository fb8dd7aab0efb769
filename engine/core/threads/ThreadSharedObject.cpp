#include "engine/core/threads/ThreadSharedObject.h"

#include "engine/core/memory/MemoryManager.h"

void ThreadSharedObject::Release()
{
    ReleaseRefs(1);
}

void ThreadSharedObject::ReleaseRefs(int32_t count)
{
    // acq_rel: every other holder's writes happen before the destructor runs.
    if (count <= 0 || m_RefCount.fetch_sub(count, std::memory_order_acq_rel) != count)
        return;
    MemoryLabel label = m_Label;
    this->~ThreadSharedObject();
    FreeWithLabel(this, label);
}
