/*
 * Holds the table of lighting callbacks the forward loop calls through, and takes and lets go the
 * lightmaps of a pass. The table starts with defaults that describe an unlit scene; lighting
 * overwrites entries through the returned reference, and a reset restores them together.
 * CaptureDrawLightmaps and ReleaseDrawLightmaps form a pair around a pass's draws.
 */
#include "engine/camera/renderloops/ForwardLighting.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"

namespace
{
void NoSceneLighting(ShaderPassContext&) {}

void BlackEnvironment(SceneLightingEnvironment& out)
{
    out = SceneLightingEnvironment();
}

const ActiveLight* NoMainLight(const ActiveLights*, uint32_t)
{
    return nullptr;
}

// Writes zeros rather than nothing, so a base pass does not read values left by an earlier draw.
void UnlitBaseLights(const ObjectLightBlock&, ShaderPassContext&)
{
    GfxDevice& device = GetGfxDevice();
    device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

void NoAddLight(const ObjectLightBlock&, int32_t, ShaderPassContext&) {}

void NoLightmaps(ForwardLightmaps& out)
{
    out = ForwardLightmaps();
}

// Entries are matched by position, so their order must follow the struct. Null ones have to be
// tested before a call.
constexpr ForwardLightingServices kDefaultServices = {
    &NoSceneLighting, &BlackEnvironment, &NoMainLight, &UnlitBaseLights, &NoAddLight,
    nullptr,          &NoLightmaps,      nullptr,      nullptr,          nullptr};
ForwardLightingServices s_Services = kDefaultServices;
} // namespace

ForwardLightingServices& GetForwardLightingServices()
{
    return s_Services;
}

void ResetForwardLightingServices()
{
    s_Services = kDefaultServices;
}

void CaptureDrawLightmaps(ForwardLightmaps& lightmaps, DrawLightmapData& data, const ForwardLightmaps* shared)
{
    static_assert(sizeof(LightmapEntry) == 3 * sizeof(TextureID), "an entry is three texture ids");
    if (shared && shared->snapshot)
    {
        lightmaps = *shared;
        // The copy borrows the shared snapshot; clearing these keeps ReleaseDrawLightmaps from
        // releasing it.
        lightmaps.snapshot = nullptr;
        lightmaps.release = nullptr;
    }
    else
    {
        const auto acquire = GetForwardLightingServices().acquireLightmaps;
        if (!acquire)
            return;
        acquire(lightmaps);
    }
    data.lightmapsMode = 0;
    data.directionality = lightmaps.lightmapsMode == 1 ? 1 : 0;
    auto copy = [](dynamic_array<LightmapEntry>& out, const TextureID* ids, int32_t count)
    {
        // A null array or a negative count gives an empty list.
        out.resize_uninitialized(size_t(count > 0 && ids ? count : 0));
        if (!out.empty())
            std::memcpy(static_cast<void*>(out.data()), ids, out.size() * sizeof(LightmapEntry));
    };
    copy(data.lightmaps, lightmaps.baked, lightmaps.bakedCount);
    copy(data.dynamicLightmaps, lightmaps.realtime, lightmaps.realtimeCount);
}

void ReleaseDrawLightmaps(ForwardLightmaps& lightmaps)
{
    if (lightmaps.snapshot && lightmaps.release)
        lightmaps.release(lightmaps.snapshot);
    // A second call then finds nothing to release.
    lightmaps.snapshot = nullptr;
}
