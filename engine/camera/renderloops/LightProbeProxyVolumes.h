#pragma once
// Light-probe proxy volumes as the render loops see them: the manager's
// records, copied into a camera's culling data when it culls, and the index
// a renderer draws with. The lighting module owns the volumes and fills the
// probe services below; until it registers, the services answer with the
// defaults of a scene without probes.
#include <cstdint>

#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/InstanceIDMap.h"

class BaseRenderer;
struct LightProbeDataView;
class LightProbeProxyVolume;
struct RenderNode;

// What the render loops ask of lighting about probes. Every entry is set:
// the defaults stand until lighting replaces them.
struct ProbeLightingServices
{
    // The blend of objects that use no reflection probe (culling probe data
    // may be null). Default: all zero.
    void (*getDefaultReflectionProbeBlend)(const void* probeData, ReflectionProbeBlend& out);
    // The node's blend. Default: the default blend.
    void (*computeNodeReflectionProbes)(const void* probeData, const RenderNode& node,
                                        const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& out);
    // The node's baked probe occlusion. Default: (1, 1, 1, 1).
    Vector4f (*evaluateNodeProbeOcclusion)(const RenderNode& node);
    // Light probes in the loaded scenes. Default: 0.
    int32_t (*sceneLightProbeCount)();
    // The index stored in the proxy-volume component on the game object of a
    // loaded object (a renderer or a game object; no loading), -1 without
    // one. Default: -1.
    int32_t (*findProxyVolumeIndex)(InstanceID gameObject);
    // The probe cell around a position, searched from the hint, with its
    // corners' weights; -1 for none. Default: -1.
    int32_t (*findProbeTetrahedron)(const LightProbeDataView& probes, const Vector3f& position, int32_t hint,
                                    Vector4f& weights);
};
ProbeLightingServices& GetProbeLightingServices();
// Puts the defaults back (lighting shut-down, tests).
void ResetProbeLightingServices();
// True while nodes take the default reflection blend (no lighting module has
// replaced the node service), so a draw job tracks that blend once.
bool NodeReflectionProbesAreDefault();

// The volumes in their list order (lighting keeps them) and, at the same
// indices, their render data.
struct LightProbeProxyVolumeManager
{
    dynamic_array<LightProbeProxyVolume*> volumes{kMemDynamicArray};
    dynamic_array<LightProbeVolumeRecord> records{kMemRenderer};
    bool enabled = false;
};
LightProbeProxyVolumeManager& GetLightProbeProxyVolumeManager();

// True for the device renderers whose programs take proxy volumes.
bool RendererTakesLightProbeVolumes(int32_t renderer);
// Clears the records and decides whether proxy volumes are used this frame:
// the scene has light probes, the device's renderer takes 3D textures in its
// programs, and the current tier's "enableLPPV" is set.
void RefreshLightProbeVolumeSupport(LightProbeProxyVolumeManager& manager, int32_t renderer, bool tierEnablesLPPV);
void CopyLightProbeVolumeRecords(dynamic_array<LightProbeVolumeRecord>& cullingRecords,
                                 const LightProbeProxyVolumeManager& manager);
// The index a renderer draws with, or -1.
int32_t GetRendererLightProbeVolumeIndex(const LightProbeProxyVolumeManager& manager, const BaseRenderer& renderer);
