#pragma once
// Which of the camera's active lights light one object, and how: ranked by
// importance, the first ones (up to the pixel-light limit) light it per
// pixel, the next four per vertex, the rest through its harmonics, with a
// cross-fade where the ranking crosses from one path to the next.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"

struct ActiveLight;
struct ActiveLights;
struct ObjectLightBlock;

// One light of an object's ranking: its index in the active lights and its
// importance; rankings run from the most important down.
struct RankedLight
{
    uint32_t index;
    float importance;
};

enum ForwardLightsFlags : uint8_t
{
    kForwardLightsNoVertexOrSH = 1, // lights past the pixel ones are dropped
    kForwardLightsVertexLit = 2,    // the vertex-lit path: up to 8 vertex lights
    // Per-light probe-occlusion factors; the harmonics start from zero and
    // take the object's probe lighting.
    kForwardLightsProbeOcclusion = 4,
    kForwardLightsNoPixelLights = 8,  // every light goes the cheaper way
    kForwardLightsOnlyMainLight = 16, // the main light alone
};

struct ForwardLightsSettings
{
    uint8_t flags = 0;
    int32_t pixelLightLimit = 4;
    const float* sh = nullptr; // 27 floats, the object's own harmonics (null: zero)
    // With probe-occlusion factors: how the object takes light probes (0
    // none, 1 the interpolated probe, 2 its proxy volume), that probe
    // lighting (27 floats; null: none), and its baked occlusion per channel
    // (null: nothing occluded).
    int32_t probeUsage = 0;
    const float* probeSH = nullptr;
    const float* probeOcclusion = nullptr;
};

// The probe-occlusion factor of each light (and of the main light): 1 for a
// light without a probe-occlusion channel, else the object's occlusion in
// that channel, as read from a proxy volume, or from the interpolated probe
// plus `occlusionBias`, clamped to 0..1.
void ComputeProbeOcclusionFactors(ObjectLightBlock& block, float* factors, const ActiveLight* const* lights,
                                  int32_t count, const ForwardLightsSettings& settings, float occlusionBias);

// The importance of `light` for an object at `position`: its luminance,
// times 16 for a directional light with shadows, times the distance fade
// 1 / (25 d / r^2 + 1) for other lights, plus the render-mode bias.
float ComputeLightImportance(const ActiveLight& light, const Vector3f& position);
// Whether `light` reaches an object on `layer` with world bounds `bounds`:
// its culling mask takes the layer, and for local lights their bounding
// sphere touches the bounds.
bool LightReachesObject(const ActiveLight& light, uint32_t layer, const AABB& bounds);
// The lights that reach the object, most important first.
void RankLightsForObject(const ActiveLights& lights, uint32_t layer, const AABB& bounds,
                         dynamic_array<RankedLight>& out);
// Appends one object's light block (with its light pointers and fades, the
// whole rounded up to 8 bytes) to `blocks`; returns its offset. With
// `skipOffscreen` (outside the vertex-lit path) offscreen lights are left out.
uint32_t BuildForwardLightsBlock(dynamic_array<uint8_t>& blocks, const RankedLight* ranked, int32_t count,
                                 const ActiveLights& lights, uint32_t layer, const AABB& bounds,
                                 const ForwardLightsSettings& settings, bool skipOffscreen = false,
                                 float occlusionBias = 0.0f);
// The light pointers and fades that follow a block.
const ActiveLight* const* GetBlockLights(const ObjectLightBlock& block);
const float* GetBlockLightFades(const ObjectLightBlock& block);
