#include "engine/meshes/renderers/SkinningCallbacks.h"

#include <atomic>

namespace
{
// Read by skinning jobs while modules start or stop on the main thread.
std::atomic<SkinningCallback> s_Callbacks[kSkinningCallbackCount];
} // namespace

void SetSkinningCallback(int index, SkinningCallback callback)
{
    if (index < 0 || index >= kSkinningCallbackCount)
        return;
    s_Callbacks[index].store(callback, std::memory_order_release);
}

SkinningCallback GetSkinningCallback(int index)
{
    if (index < 0 || index >= kSkinningCallbackCount)
        return nullptr;
    return s_Callbacks[index].load(std::memory_order_acquire);
}
