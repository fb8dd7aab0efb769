#pragma once
// What camera culling asks of an occlusion-culling module, when one has
// published itself (GetOcclusionCullingInterface; none does in the shipped
// program, so the scene never hands out occlusion data).
#include <cstdint>

class IOcclusionCulling
{
public:
    virtual ~IOcclusionCulling() = default;
    // The most static renderers the occlusion data can report visible.
    virtual uint32_t GetMaxVisibleCount(const void* occlusionData) = 0;
    // A query over the data for one camera's static renderers.
    virtual void* CreateQuery(const void* occlusionData) = 0;
    virtual void ReleaseQuery(void* query) = 0;
    // A shadowed light's handle into the data.
    virtual void ReleaseHandle(void* handle) = 0;
};
