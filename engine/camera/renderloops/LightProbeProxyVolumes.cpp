/*
 * Decides which light-probe proxy volume a renderer draws with, and holds the replaceable table of
 * probe functions that the render loops call. The refresh step empties the volume records and sets
 * the manager's enabled flag, and the index lookup tests that flag before anything else, so a
 * refresh has to come first. The table and the shared manager are process-wide state, and nothing
 * here locks them.
 */
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"

#include <cstring>

#include "engine/meshes/renderers/BaseRenderer.h"

namespace
{
void DefaultReflectionBlend(const void*, ReflectionProbeBlend& out)
{
    // The byte fill relies on a blend being plain data for which zero bytes are a valid value. The
    // probe data is not read, so null will do.
    std::memset(static_cast<void*>(&out), 0, sizeof out);
}

void DefaultNodeReflectionProbes(const void*, const RenderNode&, const ReflectionProbeBlend& defaultBlend,
                                 ReflectionProbeBlend& out)
{
    out = defaultBlend;
}

Vector4f DefaultProbeOcclusion(const RenderNode&)
{
    return Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
}

int32_t NoLightProbes()
{
    return 0;
}

int32_t NoProxyVolume(InstanceID)
{
    return -1;
}

int32_t NoProbeTetrahedron(const LightProbeDataView&, const Vector3f&, int32_t, Vector4f&)
{
    return -1;
}

constexpr ProbeLightingServices kDefaultServices = {&DefaultReflectionBlend, &DefaultNodeReflectionProbes,
                                                    &DefaultProbeOcclusion,  &NoLightProbes,
                                                    &NoProxyVolume,          &NoProbeTetrahedron};
ProbeLightingServices s_Services = kDefaultServices;

// Renderers that take proxy volumes in their programs (3D textures in the
// vertex and fragment stages). OpenGL ES 3 (11) samples 3D float textures
// too, and the lit shaders of this program read the volumes there.
constexpr int32_t kLPPVRenderers[] = {2, 18, 17, 14, 13, 21, 16, 11};
constexpr uint32_t kUseProxyVolume = 2;
constexpr uint32_t kLastRendererTypeWithOwnVolume = 10;
} // namespace

ProbeLightingServices& GetProbeLightingServices()
{
    return s_Services;
}

void ResetProbeLightingServices()
{
    s_Services = kDefaultServices;
}

bool NodeReflectionProbesAreDefault()
{
    // Compares the function pointer, so a registered replacement counts as non-default even when
    // it returns the same blend.
    return s_Services.computeNodeReflectionProbes == &DefaultNodeReflectionProbes;
}

LightProbeProxyVolumeManager& GetLightProbeProxyVolumeManager()
{
    static LightProbeProxyVolumeManager s_Manager;
    return s_Manager;
}

bool RendererTakesLightProbeVolumes(int32_t renderer)
{
    for (int32_t id : kLPPVRenderers)
        if (id == renderer)
            return true;
    return false;
}

void RefreshLightProbeVolumeSupport(LightProbeProxyVolumeManager& manager, int32_t renderer, bool tierEnablesLPPV)
{
    manager.records.clear();
    manager.enabled =
        s_Services.sceneLightProbeCount() > 0 && RendererTakesLightProbeVolumes(renderer) && tierEnablesLPPV;
}

void CopyLightProbeVolumeRecords(dynamic_array<LightProbeVolumeRecord>& cullingRecords,
                                 const LightProbeProxyVolumeManager& manager)
{
    cullingRecords.assign(manager.records.begin(), manager.records.end());
}

int32_t GetRendererLightProbeVolumeIndex(const LightProbeProxyVolumeManager& manager, const BaseRenderer& renderer)
{
    if (!manager.enabled)
        return -1;
    const uint32_t usage =
        (renderer.GetFlags() & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift;
    if (usage != kUseProxyVolume)
        return -1;
    // Types up to 10 try the volume on their own object first and turn to the override only on -1.
    // With type 4, own index 3 and an override at index 5 the answer is 3; type 11 goes straight
    // to the override and gets 5.
    if (renderer.GetRendererType() <= kLastRendererTypeWithOwnVolume)
    {
        const int32_t own = s_Services.findProxyVolumeIndex(renderer.GetOwnerInstanceID());
        if (own != -1)
            return own;
    }
    const InstanceID overrideObject = renderer.GetLightProbeVolumeOverride();
    return overrideObject != 0 ? s_Services.findProxyVolumeIndex(overrideObject) : -1;
}
