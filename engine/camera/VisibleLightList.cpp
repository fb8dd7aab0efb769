/*
 * Keeps the reference counts right while a light list is emptied, copied and destroyed. It reaches
 * lighting only through a table of function pointers and skips a call whose pointer is unset.
 * Clear is the common step: Release runs it before freeing the storage, and CopyTo runs it on its
 * target.
 */
#include "engine/camera/VisibleLightList.h"

VisibleLightServices& GetVisibleLightServices()
{
    static VisibleLightServices s_Services;
    return s_Services;
}

namespace
{
void DropReferences(dynamic_array<ActiveLight>& lights)
{
    // Render-loop jobs may still hold copies: lighting's release is an
    // atomic decrement that orders this thread's uses before it.
    const VisibleLightServices& services = GetVisibleLightServices();
    for (ActiveLight& a : lights)
    {
        if (a.light && services.releaseSharedLightData)
            services.releaseSharedLightData(a.light);
        a.light = nullptr;
    }
}
} // namespace

void ActiveLights::Clear()
{
    // The pointers below are nulled only after this call, which needs the table and its ticket.
    if (perObjectLists && GetVisibleLightServices().destroyPerObjectLists)
        GetVisibleLightServices().destroyPerObjectLists(perObjectLists, listTicket);
    perObjectLists = nullptr;
    listNodes = nullptr;
    listNodeCount = 0;
    DropReferences(lights);
    lights.clear();
    hasMainLight = 0;
    numDirLights = numSpotLights = numPointLights = 0;
    numOffScreenSpotLights = numOffScreenPointLights = 0;
    hasDirectionalShadowLights = directionalBit3 = localBit3 = hasShadowLights = 0;
}

void ActiveLights::Release()
{
    Clear();
    lights.clear_dealloc();
}

// The per-object lists and their ticket are not copied: the source alone may destroy them, and
// `out` is left with none.
void ActiveLights::CopyTo(ActiveLights& out) const
{
    out.Clear();
    out.lights.assign(lights.begin(), lights.end());
    out.hasMainLight = hasMainLight;
    out.numDirLights = numDirLights;
    out.numSpotLights = numSpotLights;
    out.numPointLights = numPointLights;
    out.numOffScreenSpotLights = numOffScreenSpotLights;
    out.numOffScreenPointLights = numOffScreenPointLights;
    out.hasDirectionalShadowLights = hasDirectionalShadowLights;
    out.directionalBit3 = directionalBit3;
    out.localBit3 = localBit3;
    out.hasShadowLights = hasShadowLights;
    const VisibleLightServices& services = GetVisibleLightServices();
    // The copied records point at the same shared data, so each needs a reference of its own;
    // otherwise both lists would drop the same one.
    for (ActiveLight& a : out.lights)
        if (a.light && services.retainSharedLightData)
            services.retainSharedLightData(a.light);
}
