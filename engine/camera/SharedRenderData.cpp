#include "engine/camera/SharedRenderData.h"

#include <new>

#include "engine/core/memory/MemoryManager.h"

SharedRenderData* CreateSharedRenderData()
{
    void* memory = AllocateWithLabel(sizeof(SharedRenderData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    return new (memory) SharedRenderData(kMemTempJobAlloc);
}

void RetainSharedRenderData(SharedRenderData& data)
{
    data.refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSharedRenderData(SharedRenderData* data)
{
    if (!data || data->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Every holder's last use is ordered before the destruction.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const MemoryLabel label = data->label;
    data->~SharedRenderData();
    FreeWithLabel(data, label);
}
