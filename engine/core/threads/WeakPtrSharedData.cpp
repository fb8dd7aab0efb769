#include "engine/core/threads/WeakPtrSharedData.h"

#include "engine/core/memory/MemoryManager.h"

void WeakPtrSharedData::Release()
{
    // acq_rel: every other holder's writes happen before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    MemoryLabel label = static_cast<MemoryLabel>(m_Label);
    this->~WeakPtrSharedData();
    FreeWithLabel(this, label);
}
