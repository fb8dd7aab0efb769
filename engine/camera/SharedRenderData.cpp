#include "engine/camera/SharedRenderData.h"

#include <new>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"

SharedRenderData::~SharedRenderData()
{
    WaitForJobTicket(lightingJobTicket);
    ReleaseDrawLightmaps(lightmaps);
    // The members go in reverse order.
}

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
    // A full-barrier decrement: every holder's last use is ordered before the
    // destruction.
    if (!data || data->refCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    const MemoryLabel label = data->label;
    data->~SharedRenderData();
    FreeWithLabel(data, label);
}
